// TRELVOX's receive path: the input is cut into up to eight datagrams that a
// second socket sends to the library's group; MC_Recv and MC_RecvCustom must
// hand each back whole (or its payload), refuse the oversized ones and leave
// nothing queued. Everything happens in a private network namespace made at
// start-up, with the multicast range routed over its loopback interface, so
// no datagram can leave the machine; without one the target does not run.
#include "trelvox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
const char kTag[] = "Kitchen Printer";
constexpr int kTagSize = 15;
constexpr unsigned short kPort = 5050;  // MC_Open's
int g_sender = -1;
int g_probe = -1;  // a second member: once it has a datagram, so has the library
sockaddr_in g_group{};

[[noreturn]] void refuse(const char* why)
{
    std::fprintf(stderr, "fuzz_trelvox_recv: %s (%s); not run: multicast needs a private network namespace\n", why,
                 std::strerror(errno));
    std::_Exit(2);
}

void writeFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!::write(fd, text, std::strlen(text));
    ::close(fd);
}

void privateNetwork()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        // Keep our own ids, so crash files are written as ourselves.
        char map[64];
        writeFile("/proc/self/setgroups", "deny");
        std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
        writeFile("/proc/self/uid_map", map);
        std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
        writeFile("/proc/self/gid_map", map);
    } else if (::unshare(CLONE_NEWNET) != 0) {
        refuse("unshare");
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) refuse("socket");
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &lo) != 0) refuse("loopback flags");
    lo.ifr_flags |= IFF_UP;
    if (::ioctl(fd, SIOCSIFFLAGS, &lo) != 0) refuse("loopback up");
    rtentry route{};
    auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
    auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
    dst->sin_family = mask->sin_family = AF_INET;
    dst->sin_addr.s_addr = htonl(0xE0000000);   // 224.0.0.0/4
    mask->sin_addr.s_addr = htonl(0xF0000000);
    route.rt_flags = RTF_UP;
    char dev[] = "lo";
    route.rt_dev = dev;
    if (::ioctl(fd, SIOCADDRT, &route) != 0) refuse("multicast route");
    ::close(fd);
}

int member()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kPort);
    ip_mreq m{};
    m.imr_multiaddr = g_group.sin_addr;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0)
        refuse("probe member");
    return fd;
}

// Waits until the probe has seen n datagrams (all sent before), so the
// library's socket holds them too.
void awaitDelivery(int n)
{
    static unsigned char sink[65536];
    for (int seen = 0; seen < n;) {
        pollfd p{g_probe, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) std::abort();  // loopback lost a datagram
        if (::recv(g_probe, sink, sizeof sink, MSG_DONTWAIT) >= 0) ++seen;
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    privateNetwork();
    g_group.sin_family = AF_INET;
    g_group.sin_port = htons(kPort);
    ::inet_pton(AF_INET, "224.3.0.1", &g_group.sin_addr);
    if (MC_Open() != 0) refuse("MC_Open");
    g_probe = member();
    g_sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (g_sender < 0) refuse("sender");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each datagram: two bytes, the low 13 bits of which are its length (cut
    // at the input's end) and the top bit of which picks MC_Recv over
    // MC_RecvCustom; then its bytes. A leading FFh is replaced by the tag, so
    // tagged datagrams are easy to reach.
    struct Datagram {
        std::vector<unsigned char> bytes;
        bool tagged;
    };
    std::vector<Datagram> sent;
    size_t at = 0;
    while (sent.size() < 8 && at + 2 <= size) {
        const unsigned head = data[at] | unsigned(data[at + 1]) << 8;
        at += 2;
        const size_t len = std::min<size_t>(head & 0x1FFF, size - at);
        Datagram d{{data + at, data + at + len}, bool(head & 0x8000)};
        at += len;
        if (!d.bytes.empty() && d.bytes[0] == 0xFF) {
            d.bytes.erase(d.bytes.begin());
            d.bytes.insert(d.bytes.begin(), kTag, kTag + kTagSize);
        }
        if (::sendto(g_sender, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&g_group),
                     sizeof g_group) != ssize_t(d.bytes.size()))
            std::abort();
        sent.push_back(std::move(d));
    }
    awaitDelivery(int(sent.size()));

    for (const Datagram& d : sent) {
        const int n = int(d.bytes.size());
        if (d.tagged) {
            // Exactly the buffer MC_Recv asks for, so ASan sees any overrun.
            std::vector<unsigned char> dst(TRELVOX_MAX_PAYLOAD);
            const int r = MC_Recv(dst.data());
            const bool tagged = n >= kTagSize && std::memcmp(d.bytes.data(), kTag, kTagSize) == 0;
            const int want = n > TRELVOX_MAX_DATAGRAM ? -1 : tagged ? n - kTagSize : 0;
            if (r != want) std::abort();
            if (r > 0 && std::memcmp(dst.data(), d.bytes.data() + kTagSize, size_t(r)) != 0) std::abort();
        } else {
            std::vector<unsigned char> dst(TRELVOX_MAX_DATAGRAM);
            const int r = MC_RecvCustom(dst.data());
            if (r != (n > TRELVOX_MAX_DATAGRAM ? -1 : n)) std::abort();
            if (r > 0 && std::memcmp(dst.data(), d.bytes.data(), size_t(r)) != 0) std::abort();
        }
    }
    // Nothing is left behind for the next input.
    unsigned char rest[TRELVOX_MAX_DATAGRAM];
    if (MC_RecvCustom(rest) != 0) std::abort();
    return 0;
}
