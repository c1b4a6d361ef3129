#pragma once
// A print scheduler on 127.0.0.1 that speaks just enough IPP over HTTP/1.1
// for one raw print (CUPS-Get-Printers with the one queue hrv450, Create-Job,
// Send-Document, Get-Job-Attributes, Cancel-Job), and answers as the test
// scripts it: late, never, or not at all because it went away after it took
// the document; and says of the job what the script says (a scheduler that
// keeps no job files, a document still on its way, a number that a
// restarted scheduler gave to another user's job); closes the connection
// where the script says; and may send an answer's head and its body apart.
// It records what it received, so a test can tell what would have printed.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vxtest {

// A listening socket on a free port of 127.0.0.1; -1 (port left 0) where
// none can be had.
inline int listenOnLoopback(quint16* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), len) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(at.sin_port);
    return fd;
}

class FakeScheduler {
public:
    // What follows a document taken in full. Refuse: an error answer
    // (client-error-document-format-not-supported), then the connection
    // closed.
    enum class Document { Answer, LateAnswer, Close, Refuse };
    // The answer to a question about the job.
    enum class JobState { Answer, Silent, Gone };
    struct Script {
        int createJobDelayMs = 0;
        // The answer to Create-Job waits until releaseCreateJob().
        bool createJobHeld = false;
        // After the answer to Create-Job the scheduler answers nothing more,
        // on any connection (hung).
        bool frozenAfterNumber = false;
        // How late it answers Cancel-Job and, after the document, the
        // questions about the job (below 0: never).
        int cancelDelayMs = 0;
        int questionDelayMs = 0;
        Document document = Document::Answer;
        int documentDelayMs = 0;  // for LateAnswer
        // Gone: the scheduler stops listening as soon as it took the document.
        JobState jobState = JobState::Answer;
        int state = 9;      // job-state (9: completed)
        int documents = 1;  // number-of-documents
        QByteArray stateMessage;  // job-state-message; none when empty
        // At or above 0: so long after the first question the job has its
        // document (number-of-documents 1), as one still on its way.
        int documentArrivesMs = -1;
        // Who the job is, as Get-Job-Attributes tells it; empty: as the
        // Create-Job asked (its requesting-user-name, job-name,
        // printer-uri). identity false: no owner or name at all, as for
        // another user's job that the scheduler keeps private.
        QByteArray owner, jobName, printerUri;
        bool identity = true;
        int createdShiftS = 0;  // its time-at-creation after the Create-Job came
        QByteArray uuid = "urn:uuid:6b1d1d0e-7a0c-3b7e-5c2f-0a9d3c4e5f61";
        // The job-uuid of the job the Create-Job made, as the question for it
        // on the creating connection before the document tells it (the
        // uuid above is that of the job the number names later, which a
        // restarted scheduler gives to another job); Silent: that question
        // is never answered; None: the answer gives no job-uuid; Refused: an
        // error status (server-error-busy); Close: the connection is closed
        // instead of an answer; CloseAfter: it is closed right after the
        // answer, before the document.
        enum class UuidAnswer { Answer, None, Silent, Refused, Close, CloseAfter } uuidAnswer = UuidAnswer::Answer;
        QByteArray createdUuid = "urn:uuid:6b1d1d0e-7a0c-3b7e-5c2f-0a9d3c4e5f61";
        // Not empty: the answer to Create-Job gives this job-uuid (CUPS 2.4
        // gives none).
        QByteArray answerUuid;
        // Above 0: the answer to Create-Job closes the connection, and for
        // that long the scheduler takes no new one (its queue of connections
        // full, as when overloaded): the client's reconnect hangs in its
        // connect, where no time-out callback is asked.
        int reconnectStallMs = 0;
        // The answer to Create-Job closes the connection (the next request
        // goes on a new one).
        bool createJobCloses = false;
        // The answer to Create-Job is a success that gives no job-id.
        bool createJobWithoutNumber = false;
        // The answers to these requests (named as requests() names them)
        // send their head, splitMs later the first half of their body, and
        // splitMs after that the rest (below 0: the head alone).
        QStringList split;
        int splitMs = 0;
        // Every answer comes chunked (its last chunk after the message).
        bool chunked = false;
    };
    static constexpr int kJob = 7;

    explicit FakeScheduler(Script script) : m_script(script)
    {
        m_listener = listenOnLoopback(&m_port);
        if (m_listener >= 0) m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~FakeScheduler()
    {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_stop = true;
            for (int fd : m_clients) ::shutdown(fd, SHUT_RDWR);
        }
        m_changed.notify_all();
        if (m_acceptor.joinable()) m_acceptor.join();
        for (std::thread& t : m_threads) t.join();
        closeListener();
        for (int fd : m_fillers) ::close(fd);
    }
    quint16 port() const { return m_port; }
    // "CUPS-Get-Printers", "Create-Job", "Get-Job-Attributes 7 (job-uuid)"
    // (the question for the job's uuid alone), "Send-Document 7",
    // "Get-Job-Attributes 7", "Cancel-Job 7", in order.
    QStringList requests() const
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_requests;
    }
    // Those of them answered, in the order the answers went.
    QStringList answered() const
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_answered;
    }
    void releaseCreateJob()
    {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_released = true;
            // Busy from here until the held answer has gone.
            if (m_holdingCreateJob) ++m_working;
        }
        m_changed.notify_all();
    }
    // Whether the scheduler has work in hand that it does not hold back on
    // purpose: a request come in that it has not yet read, or one it reads
    // or answers now (not while it pauses as scripted). A model clock stands
    // still meanwhile, so that how late the scheduler's threads run decides
    // nothing.
    bool busy() const
    {
        std::lock_guard<std::mutex> l(m_m);
        if (m_working > 0) return true;
        for (int fd : m_clients) {
            int unread = 0;
            if (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) return true;
        }
        return false;
    }
    QList<QByteArray> documents() const
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_documents;
    }

private:
    struct Request {
        int op = 0;
        quint32 id = 0;
        int job = 0;
        QMap<QByteArray, QByteArray> attributes;  // the first value of each
        QByteArray data;  // what follows the attributes
    };

    bool stopped() const
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_stop;
    }
    // Waits ms (forever when negative); false when the scheduler is stopped.
    // A scripted pause is no work in hand.
    bool pause(int ms, bool inWork = true)
    {
        std::unique_lock<std::mutex> l(m_m);
        if (inWork) --m_working;
        if (ms < 0) {
            m_changed.wait(l, [this] { return m_stop; });
        } else {
            m_changed.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_stop; });
        }
        if (inWork) ++m_working;
        return !m_stop;
    }
    // A request read and not yet answered, for busy().
    struct Working {
        explicit Working(FakeScheduler& f) : f(f)
        {
            std::lock_guard<std::mutex> l(f.m_m);
            ++f.m_working;
        }
        ~Working()
        {
            std::lock_guard<std::mutex> l(f.m_m);
            --f.m_working;
        }
        FakeScheduler& f;
    };
    void closeListener()
    {
        std::lock_guard<std::mutex> l(m_m);
        if (m_listener >= 0) ::close(m_listener);
        m_listener = -1;
    }

    void acceptLoop()
    {
        while (!stopped()) {
            int listener;
            {
                std::lock_guard<std::mutex> l(m_m);
                listener = m_listener;
            }
            if (listener < 0) return;
            if (acceptsHeld()) {
                pause(20, false);
                continue;
            }
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || acceptsHeld()) continue;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> l(m_m);
            if (m_stop) {
                ::close(fd);
                return;
            }
            m_clients.push_back(fd);
            m_threads.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Until releaseCreateJob(); false when the scheduler is stopped.
    bool held()
    {
        std::unique_lock<std::mutex> l(m_m);
        // Held back on purpose: no work in hand until the release, which
        // counts it again (releaseCreateJob).
        if (m_released) return !m_stop;
        --m_working;
        m_holdingCreateJob = true;
        m_changed.wait(l, [this] { return m_stop || m_released; });
        m_holdingCreateJob = false;
        // The release counted this work again; a stop did not.
        if (!m_released) ++m_working;
        return !m_stop;
    }
    bool frozen()
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_frozen;
    }
    // The answer to a request named what, its body apart from its head
    // where the script splits it.
    bool reply(int fd, QByteArray bytes, const QString& what)
    {
        int body = bytes.indexOf("\r\n\r\n") + 4;
        if (m_script.chunked) {
            const int length = bytes.indexOf("Content-Length:");
            const QByteArray message = bytes.mid(body);
            bytes = bytes.left(length) + "Transfer-Encoding: chunked\r\n\r\n";
            body = int(bytes.size());
            bytes += QByteArray::number(message.size(), 16) + "\r\n" + message + "\r\n0\r\n\r\n";
        }
        if (!m_script.split.contains(what)) return send(fd, bytes);
        const int half = body + int(bytes.size() - body) / 2;
        return send(fd, bytes.left(body)) && pause(m_script.splitMs) && send(fd, bytes.mid(body, half - body)) &&
               pause(m_script.splitMs) && send(fd, bytes.mid(half));
    }
    // The answer to a request recorded as what, after ms (never below 0).
    bool answerLate(int fd, const QByteArray& bytes, const QString& what, int ms)
    {
        if ((ms != 0 && !pause(ms)) || !reply(fd, bytes, what)) return false;
        std::lock_guard<std::mutex> l(m_m);
        m_answered << what;
        return true;
    }

    // One connection: requests one after another (keep-alive).
    void serve(int fd)
    {
        QByteArray in;
        Request r;
        while (readRequest(fd, in, r)) {
            const Working working(*this);
            // Hung: what comes is read, and never answered.
            if (frozen()) {
                record(name(r));
                pause(-1);
                break;
            }
            if (!answer(fd, r)) break;
        }
        std::lock_guard<std::mutex> l(m_m);
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
        ::close(fd);
    }

    static QString name(const Request& r)
    {
        switch (r.op) {
        case 0x4002:
            return QStringLiteral("CUPS-Get-Printers");
        case 0x0005:
            return QStringLiteral("Create-Job");
        case 0x0006:
            return QStringLiteral("Send-Document %1").arg(r.job);
        case 0x0008:
            return QStringLiteral("Cancel-Job %1").arg(r.job);
        case 0x0009:
            return QStringLiteral("Get-Job-Attributes %1").arg(r.job) +
                   (r.attributes.value("requested-attributes") == "job-uuid" ? QStringLiteral(" (job-uuid)")
                                                                             : QString());
        default:
            return QStringLiteral("operation %1").arg(r.op);
        }
    }

    bool answer(int fd, const Request& r)
    {
        switch (r.op) {
        case 0x4002:  // CUPS-Get-Printers
            record(name(r));
            return reply(fd,
                         response(r, {attribute(0x42, "printer-name", "hrv450"),
                                      attribute(0x41, "printer-make-and-model", "Local Raw Printer"),
                                      attribute(0x45, "device-uri", "socket://127.0.0.1:9")},
                                  0, false, 0x04),
                         name(r));
        case 0x0005: {  // Create-Job
            record(QStringLiteral("Create-Job"));
            {
                std::lock_guard<std::mutex> l(m_m);
                m_created = r.attributes;
                m_createdAt = QDateTime::currentSecsSinceEpoch();
            }
            if (!pause(m_script.createJobDelayMs)) return false;
            if (m_script.createJobHeld && !held()) return false;
            QList<QByteArray> job{integer(0x21, "job-id", kJob),
                                  attribute(0x45, "job-uri", "ipp://localhost/jobs/" + QByteArray::number(kJob))};
            if (!m_script.answerUuid.isEmpty()) job << attribute(0x45, "job-uuid", m_script.answerUuid);
            if (m_script.createJobWithoutNumber) job.clear();
            if (m_script.reconnectStallMs > 0 || m_script.createJobCloses) {
                if (m_script.reconnectStallMs > 0) holdAccepts(m_script.reconnectStallMs);
                send(fd, response(r, job, 0, true));
                return false;
            }
            if (!reply(fd, response(r, job), name(r))) return false;
            if (m_script.frozenAfterNumber) {
                std::lock_guard<std::mutex> l(m_m);
                m_frozen = true;
            }
            return true;
        }
        case 0x0006:  // Send-Document
            record(QStringLiteral("Send-Document %1").arg(r.job), r.data);
            if (m_script.jobState == JobState::Gone) closeListener();
            if (m_script.document == Document::Close) return false;
            if (m_script.document == Document::Refuse) {
                // Closed without saying so in its head: the client learns of
                // it only from the next request on that connection.
                send(fd, response(r, {}, 0x040A));
                ::shutdown(fd, SHUT_RDWR);
                return false;
            }
            if (m_script.document == Document::LateAnswer && !pause(m_script.documentDelayMs)) return false;
            return reply(fd, response(r, {}), name(r));
        case 0x0009:  // Get-Job-Attributes
            record(name(r));
            if (name(r).endsWith(QLatin1String("(job-uuid)")) && documents().isEmpty()) {
                using U = Script::UuidAnswer;
                if (m_script.uuidAnswer == U::Silent) return pause(-1);
                if (m_script.uuidAnswer == U::Close) return false;
                QList<QByteArray> a{integer(0x21, "job-id", kJob)};
                if (m_script.uuidAnswer == U::Answer || m_script.uuidAnswer == U::CloseAfter)
                    a << attribute(0x45, "job-uuid", m_script.createdUuid);
                const int status = m_script.uuidAnswer == U::Refused ? 0x0507 : 0;
                if (m_script.uuidAnswer == U::Refused) a.clear();
                return answerLate(fd, response(r, a, status), name(r), 0) && m_script.uuidAnswer != U::CloseAfter;
            }
            if (m_script.jobState != JobState::Answer) return pause(-1);
            return answerLate(fd, response(r, jobAttributes()), name(r), m_script.questionDelayMs);
        case 0x0008:  // Cancel-Job
            record(name(r));
            if (m_script.cancelDelayMs < 0) return pause(-1);
            return answerLate(fd, response(r, {}), name(r), m_script.cancelDelayMs);
        default:
            record(QStringLiteral("operation %1").arg(r.op));
            return send(fd, response(r, {}, 0x0501));
        }
    }

    QList<QByteArray> jobAttributes()
    {
        std::lock_guard<std::mutex> l(m_m);
        const auto now = std::chrono::steady_clock::now();
        if (!m_asked) {
            m_asked = true;
            m_firstAsked = now;
        }
        const bool arrived = m_script.documentArrivesMs >= 0 &&
                             now - m_firstAsked >= std::chrono::milliseconds(m_script.documentArrivesMs);
        auto either = [](const QByteArray& scripted, const QByteArray& asked) {
            return scripted.isEmpty() ? asked : scripted;
        };
        QList<QByteArray> a{integer(0x21, "job-id", kJob), integer(0x23, "job-state", m_script.state),
                            integer(0x21, "number-of-documents", arrived ? 1 : m_script.documents),
                            attribute(0x45, "job-printer-uri", either(m_script.printerUri, m_created.value("printer-uri"))),
                            integer(0x21, "time-at-creation", int(m_createdAt + m_script.createdShiftS)),
                            attribute(0x45, "job-uuid", m_script.uuid)};
        if (m_script.identity) {
            a << attribute(0x42, "job-originating-user-name",
                           either(m_script.owner, m_created.value("requesting-user-name")))
              << attribute(0x42, "job-name", either(m_script.jobName, m_created.value("job-name")));
        }
        if (!m_script.stateMessage.isEmpty()) a << attribute(0x41, "job-state-message", m_script.stateMessage);
        return a;
    }

    // Whether the queue is held; past its time the fillers go.
    bool acceptsHeld()
    {
        std::lock_guard<std::mutex> l(m_m);
        if (!m_holding) return false;
        if (std::chrono::steady_clock::now() < m_fillersUntil) return true;
        m_holding = false;
        for (int fd : m_fillers) ::close(fd);
        m_fillers.clear();
        return false;
    }
    // Fills the listener's queue with connections of its own, so that a
    // client's connect goes unanswered (its SYNs are dropped) until ms
    // have passed; then they go and connections are taken again.
    void holdAccepts(int ms)
    {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_holding = true;
            m_fillersUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        }
        std::vector<int> fillers;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(m_port);
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
            fillers.push_back(fd);
        }
        ::usleep(50 * 1000);  // their handshakes fill the queue
        std::lock_guard<std::mutex> l(m_m);
        m_fillers = fillers;
    }

    void record(const QString& request, const QByteArray& document = {})
    {
        std::lock_guard<std::mutex> l(m_m);
        m_requests << request;
        if (request.startsWith(QLatin1String("Send-Document"))) m_documents << document;
    }

    // At least n bytes in `in`; false at the end of the connection.
    bool fill(int fd, QByteArray& in, int n)
    {
        while (in.size() < n) {
            char buf[4096];
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) return false;
            in.append(buf, int(got));
        }
        return true;
    }
    bool line(int fd, QByteArray& in, QByteArray& out)
    {
        int end;
        while ((end = in.indexOf("\r\n")) < 0) {
            if (!fill(fd, in, in.size() + 1)) return false;
        }
        out = in.left(end);
        in.remove(0, end + 2);
        return true;
    }

    bool readRequest(int fd, QByteArray& in, Request& r)
    {
        QByteArray l;
        if (!line(fd, in, l)) return false;
        qint64 length = -1;
        bool chunked = false, expect = false;
        while (line(fd, in, l) && !l.isEmpty()) {
            const QByteArray h = l.toLower();
            if (h.startsWith("content-length:")) length = h.mid(15).trimmed().toLongLong();
            if (h.startsWith("transfer-encoding:") && h.contains("chunked")) chunked = true;
            if (h.startsWith("expect:") && h.contains("100-continue")) expect = true;
        }
        if (expect && !send(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return false;
        QByteArray body;
        if (chunked) {
            for (;;) {
                if (!line(fd, in, l)) return false;
                const int size = l.trimmed().toInt(nullptr, 16);
                if (size == 0) {
                    if (!line(fd, in, l)) return false;  // the blank line after the last chunk
                    break;
                }
                if (!fill(fd, in, size + 2)) return false;
                body += in.left(size);
                in.remove(0, size + 2);
            }
        } else if (length > 0) {
            if (!fill(fd, in, int(length))) return false;
            body = in.left(int(length));
            in.remove(0, int(length));
        }
        return parse(body, r);
    }

    static quint32 be(const QByteArray& b, int at, int n)
    {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | quint8(b[at + i]);
        return v;
    }
    static bool parse(const QByteArray& b, Request& r)
    {
        r = Request{};
        if (b.size() < 9) return false;
        r.op = int(be(b, 2, 2));
        r.id = be(b, 4, 4);
        int at = 8;
        while (at < b.size()) {
            const quint8 tag = quint8(b[at++]);
            if (tag == 0x03) break;
            if (tag < 0x10) continue;
            if (at + 2 > b.size()) return false;
            const int nameLength = int(be(b, at, 2));
            const QByteArray name = b.mid(at + 2, nameLength);
            at += 2 + nameLength;
            if (at + 2 > b.size()) return false;
            const int valueLength = int(be(b, at, 2));
            const QByteArray value = b.mid(at + 2, valueLength);
            at += 2 + valueLength;
            if (name == "job-id" && valueLength == 4) r.job = int(be(value, 0, 4));
            if (name == "job-uri") r.job = value.mid(value.lastIndexOf('/') + 1).toInt();
            if (!name.isEmpty() && !r.attributes.contains(name)) r.attributes.insert(name, value);
        }
        r.data = b.mid(at);
        return true;
    }

    static QByteArray attribute(quint8 tag, const QByteArray& name, const QByteArray& value)
    {
        QByteArray a;
        a += char(tag);
        a += char(name.size() >> 8);
        a += char(name.size());
        a += name;
        a += char(value.size() >> 8);
        a += char(value.size());
        a += value;
        return a;
    }
    static QByteArray integer(quint8 tag, const QByteArray& name, int v)
    {
        QByteArray value(4, '\0');
        for (int i = 0; i < 4; ++i) value[i] = char(quint32(v) >> (24 - 8 * i));
        return attribute(tag, name, value);
    }
    static QByteArray response(const Request& r, const QList<QByteArray>& jobAttributes, int status = 0,
                               bool close = false, char group = 0x02)
    {
        QByteArray b;
        b += char(2);
        b += char(0);
        b += char(status >> 8);
        b += char(status);
        for (int i = 0; i < 4; ++i) b += char(r.id >> (24 - 8 * i));
        b += char(0x01);
        b += attribute(0x47, "attributes-charset", "utf-8");
        b += attribute(0x48, "attributes-natural-language", "en");
        if (!jobAttributes.isEmpty()) {
            b += group;
            for (const QByteArray& a : jobAttributes) b += a;
        }
        b += char(0x03);
        const QByteArray date = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'")
                                    .toLatin1();
        return "HTTP/1.1 200 OK\r\nDate: " + date + "\r\nContent-Type: application/ipp\r\n" +
               QByteArray(close ? "Connection: close\r\n" : "") + "Content-Length: " + QByteArray::number(b.size()) +
               "\r\n\r\n" + b;
    }

    static bool send(int fd, const QByteArray& bytes)
    {
        qint64 at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += n;
        }
        return true;
    }

    Script m_script;
    mutable std::mutex m_m;
    std::condition_variable m_changed;
    bool m_stop = false;
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_clients;
    std::vector<int> m_fillers;  // held in the listener's queue
    bool m_holding = false;
    std::chrono::steady_clock::time_point m_fillersUntil;
    std::thread m_acceptor;
    std::vector<std::thread> m_threads;  // one a connection; the acceptor's until it ends
    QStringList m_requests;
    QStringList m_answered;
    bool m_released = false;
    bool m_frozen = false;
    int m_working = 0;                // requests read and being answered (busy())
    bool m_holdingCreateJob = false;  // a Create-Job's answer waits for the release
    QList<QByteArray> m_documents;
    QMap<QByteArray, QByteArray> m_created;  // what the Create-Job asked
    qint64 m_createdAt = 0;                  // when it came, in seconds since the epoch
    bool m_asked = false;
    std::chrono::steady_clock::time_point m_firstAsked;
};

}  // namespace vxtest
