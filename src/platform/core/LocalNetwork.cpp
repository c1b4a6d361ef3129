#include "LocalNetwork.h"

#include "Clock.h"
#include "EndSignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx {

namespace {
bool isLoopback(const Ipv4Octets& ip) { return ip[0] == 127; }

Ipv4Octets octetsOf(const sockaddr* a)
{
    const auto* in = reinterpret_cast<const sockaddr_in*>(a);
    Ipv4Octets ip{};
    std::memcpy(ip.data(), &in->sin_addr.s_addr, 4);  // network order: first octet first
    return ip;
}
}  // namespace

QList<NetAdapter> LocalAdapters()
{
    QList<NetAdapter> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        qsizetype i = 0;
        while (i < out.size() && out[i].name != name) ++i;
        if (i == out.size()) {
            NetAdapter n;
            n.name = name;
            out.append(n);
        }
        NetAdapter& n = out[i];
        n.up = a->ifa_flags & IFF_UP;
        n.loopback = a->ifa_flags & IFF_LOOPBACK;
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            if (ll->sll_halen != 6) continue;
            std::array<quint8, 6> mac{};
            std::memcpy(mac.data(), ll->sll_addr, 6);
            n.mac = mac;
        } else if (a->ifa_addr->sa_family == AF_INET) {
            n.ipv4.append(octetsOf(a->ifa_addr));
        }
    }
    freeifaddrs(list);
    return out;
}

QList<Ipv4Octets> HostNameIPv4Addresses()
{
    QList<Ipv4Octets> out;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0) return out;
    for (addrinfo* r = result; r; r = r->ai_next)
        if (r->ai_family == AF_INET && r->ai_addr) out.append(octetsOf(r->ai_addr));
    freeaddrinfo(result);
    return out;
}

int ShownAdapterIndex(const QList<NetAdapter>& adapters)
{
    // Adapters that are up come first, as a network stack binds only those;
    // a machine whose adapters are all down still reports the first of them.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < adapters.size(); ++i) {
            const NetAdapter& a = adapters[i];
            if (a.loopback || !a.mac || (pass == 0 && !a.up)) continue;
            if (*a.mac == std::array<quint8, 6>{}) continue;
            return i;
        }
    }
    return -1;
}

std::optional<Ipv4Octets> ChooseLocalIPv4(const QList<Ipv4Octets>& hostNameAddresses,
                                          const QList<NetAdapter>& adapters)
{
    for (const Ipv4Octets& ip : hostNameAddresses)
        if (!isLoopback(ip)) return ip;
    const int shown = ShownAdapterIndex(adapters);
    if (shown < 0) return std::nullopt;
    for (const Ipv4Octets& ip : adapters[shown].ipv4)
        if (!isLoopback(ip)) return ip;
    return std::nullopt;
}

bool FirstAdapterMac(std::array<quint8, 6>& mac)
{
    const QList<NetAdapter> adapters = LocalAdapters();
    const int shown = ShownAdapterIndex(adapters);
    if (shown < 0) return false;
    mac = *adapters[shown].mac;
    return true;
}

namespace {
struct LookUpRun {
    std::mutex m;
    bool done = false;
    QList<Ipv4Octets> result;
    QObject* waker = nullptr;  // set while the calling thread dispatches
};

// A look-up that ran out of time and may still be running.
std::shared_ptr<LookUpRun>& leftBehind()
{
    static std::shared_ptr<LookUpRun> run;
    return run;
}

bool ended(LookUpRun& run)
{
    std::lock_guard<std::mutex> l(run.m);
    return run.done;
}
}  // namespace

QList<Ipv4Octets> BoundedLookUp(int timeoutMs, const std::function<QList<Ipv4Octets>()>& lookUp)
{
    std::shared_ptr<LookUpRun>& previous = leftBehind();
    if (previous && !ended(*previous)) return {};
    previous.reset();
    auto run = std::make_shared<LookUpRun>();
    // No thread to be had: no look-up either.
    if (!StartDetachedWorker([run, lookUp] {
            QList<Ipv4Octets> found = lookUp();
            std::lock_guard<std::mutex> l(run->m);
            run->result = std::move(found);
            run->done = true;
            // Ends the caller's wait in the event loop at once.
            if (run->waker) QMetaObject::invokeMethod(run->waker, [] {}, Qt::QueuedConnection);
        }))
        return {};
    const bool dispatch = QCoreApplication::instance() != nullptr;
    QObject waker;
    const Deadline end(qMax(0, timeoutMs));
    std::unique_lock<std::mutex> l(run->m);
    if (dispatch) run->waker = &waker;
    while (!run->done && !end.passed()) {
        l.unlock();
        if (dispatch) {
            DoEvents(int(qMax<qint64>(1, end.remaining())));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(end.remaining(), 5)));
        }
        l.lock();
    }
    run->waker = nullptr;
    if (run->done) return run->result;
    l.unlock();
    previous = run;
    return {};
}

bool HostIPv4Address(Ipv4Octets& ip, int timeoutMs)
{
    const auto chosen = ChooseLocalIPv4(BoundedLookUp(timeoutMs, HostNameIPv4Addresses), LocalAdapters());
    if (!chosen) return false;
    ip = *chosen;
    return true;
}

}  // namespace vx
