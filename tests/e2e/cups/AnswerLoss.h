#pragma once
// A relay on 127.0.0.1 in front of a real scheduler's TCP port that loses
// the answer to a document: on the first connection (the one that creates
// the job and sends its document) nothing the scheduler says after the
// document's end reaches the client. Every later connection is relayed
// whole, once holdLater returns true (or 3 s have passed), so that a
// question about the job comes when the test wants it to.
#include "FakeScheduler.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vxtest {

class AnswerLoss {
public:
    AnswerLoss(quint16 schedulerPort, std::function<bool()> laterMayGo)
        : m_target(schedulerPort), m_laterMayGo(std::move(laterMayGo))
    {
        m_listener = listenOnLoopback(&m_port);
        if (m_listener >= 0) m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~AnswerLoss()
    {
        m_stop = true;
        if (m_acceptor.joinable()) m_acceptor.join();
        for (std::thread& t : m_threads) t.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    // Whether an answer after a document's end was lost.
    bool lost() const { return m_lost; }

private:
    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(port);
        return at;
    }
    void acceptLoop()
    {
        int n = 0;
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const bool first = n++ == 0;
            m_threads.emplace_back([this, client, first] { relay(client, first); });
        }
    }
    void relay(int client, bool first)
    {
        if (!first) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!m_stop && !m_laterMayGo() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at = loopback(m_target);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            if (server >= 0) ::close(server);
            ::close(client);
            return;
        }
        QByteArray sent;  // what the client sent on the first connection
        bool dropping = false;
        char buf[65536];
        while (!m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            if (p[0].revents) {
                const ssize_t got = ::recv(client, buf, sizeof buf, 0);
                if (got <= 0) break;
                ::send(server, buf, size_t(got), MSG_NOSIGNAL);
                if (first) {
                    sent.append(buf, int(got));
                    // The second request is the document; its last chunk ends it.
                    if (sent.count("POST ") >= 2 && sent.endsWith("\r\n0\r\n\r\n")) dropping = true;
                }
            }
            if (p[1].revents) {
                const ssize_t got = ::recv(server, buf, sizeof buf, 0);
                if (got <= 0) break;
                if (dropping)
                    m_lost = true;
                else
                    ::send(client, buf, size_t(got), MSG_NOSIGNAL);
            }
        }
        ::close(server);
        ::close(client);
    }

    quint16 m_target;
    std::function<bool()> m_laterMayGo;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lost{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_threads;
};

}  // namespace vxtest
