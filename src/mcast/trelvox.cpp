// TRELVOX: one process-wide UDP socket joined to an IPv4 multicast group.
// Which symbols leave the library is decided by trelvox.map alone.

#include "trelvox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

static_assert(sizeof(int) == 4, "results and lengths are signed 32-bit");

namespace {

constexpr char MulticastTag[15] = {'K', 'i', 't', 'c', 'h', 'e', 'n', ' ',
                                   'P', 'r', 'i', 'n', 't', 'e', 'r'};
constexpr int TagSize = static_cast<int>(sizeof MulticastTag);
constexpr int MaxDatagram = TRELVOX_MAX_DATAGRAM;
constexpr int MaxPayload = TRELVOX_MAX_PAYLOAD;
static_assert(MaxPayload + TagSize == MaxDatagram);

constexpr unsigned char MulticastScope = 20;  // time to live of what we send

// Library state, one per process.
int Socket = -1;
sockaddr_in GroupAddress{};  // every datagram is sent here
sockaddr_in LocalAddress{};  // bound address; each receive stores the sender

void CloseQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

constexpr int MaxStraysPerCall = 64;

// Whether a received datagram carried the group as its destination.
bool AddressedToGroup(msghdr &msg)
{
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO)
            continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        return info.ipi_addr.s_addr == GroupAddress.sin_addr.s_addr;
    }
    return false;
}

}  // namespace

extern "C" int MC_Close(void)
{
    if (Socket < 0)
        return -1;
    // A datagram socket is never connected, so Linux answers ENOTCONN even
    // though it has shut both directions down.
    if (::shutdown(Socket, SHUT_RDWR) != 0 && errno != ENOTCONN)
        return -1;
    const int fd = Socket;
    Socket = -1;  // the descriptor is released even when close() complains
    return ::close(fd) == 0 ? 0 : -1;
}

int MC_OpenCustom(char *const group, unsigned short port)
{
    if (group == nullptr)
        return -1;
    in_addr groupIp{};
    if (::inet_pton(AF_INET, group, &groupIp) != 1)
        return -1;

    // Reopening replaces the socket; close the old one rather than leak it.
    if (Socket >= 0)
        MC_Close();

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    const int reuse = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        CloseQuietly(fd);
        return -1;
    }

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        CloseQuietly(fd);
        return -1;
    }

    // Only what is addressed to our group is ours. Linux hands a socket bound to
    // the wildcard address the datagrams of every group that any socket of the
    // host joined on this port, unless told not to; unicast datagrams to the
    // port come in as well, and the destination each one carried tells them
    // apart (checked on receive).
    const int off = 0;
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        CloseQuietly(fd);
        return -1;
    }

    const unsigned char ttl = MulticastScope;
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
        CloseQuietly(fd);
        return -1;
    }

    // Membership covers both directions: we receive the group's datagrams and
    // our own sends go to it (loopback stays on, so local members see them).
    ip_mreq membership{};
    membership.imr_multiaddr = groupIp;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        // A failed open leaves nothing half-made behind: no socket that would
        // send to an address that is not a group.
        CloseQuietly(fd);
        return -1;
    }

    GroupAddress = sockaddr_in{};
    GroupAddress.sin_family = AF_INET;
    GroupAddress.sin_addr = groupIp;
    GroupAddress.sin_port = htons(port);
    LocalAddress = local;
    Socket = fd;
    return 0;
}

extern "C" int MC_Open(void)
{
    char group[] = "224.3.0.1";
    return MC_OpenCustom(group, 5050);
}

extern "C" int MC_SendCustom(const void *data, int len)
{
    if (Socket < 0 || len < 0)
        return -1;
    const auto size = static_cast<size_t>(static_cast<unsigned short>(len));
    ssize_t sent;
    do {
        sent = ::sendto(Socket, data, size, 0, reinterpret_cast<const sockaddr *>(&GroupAddress),
                        sizeof GroupAddress);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? -1 : 0;
}

extern "C" int MC_Send(const void *data, int len)
{
    // The tag and the payload must fit one 2048-byte datagram.
    if (len < 0 || len > MaxPayload)
        return -1;
    unsigned char datagram[MaxDatagram] = {};
    std::memcpy(datagram, MulticastTag, TagSize);
    if (len > 0) {
        if (data == nullptr)
            return -1;
        std::memcpy(datagram + TagSize, data, static_cast<size_t>(len));
    }
    return MC_SendCustom(datagram, len + TagSize);
}

extern "C" int MC_RecvCustom(void *dst)
{
    if (Socket < 0 || dst == nullptr)
        return -1;

    // Pending-byte check first. Linux reports the size of the first queued
    // datagram, so 0 means nothing is queued or an empty datagram is at the
    // head; the read below never waits and so takes the head in both cases
    // (an empty datagram left queued would hide everything behind it).
    int pending = 0;
    if (::ioctl(Socket, FIONREAD, &pending) != 0)
        return -1;

    unsigned char datagram[MaxDatagram];
    // Datagrams that were not sent to the group are taken and dropped; a few
    // per call, so that a flood of them cannot hold the caller.
    for (int stray = 0; stray < MaxStraysPerCall; ++stray) {
        sockaddr_in sender{};
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
        iovec io{datagram, sizeof datagram};
        msghdr msg{};
        ssize_t got;
        do {
            msg = msghdr{};
            msg.msg_name = &sender;
            msg.msg_namelen = sizeof sender;
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // MSG_TRUNC makes the result the datagram's real length, so one that
            // did not fit is seen and refused instead of passed on cut short.
            got = ::recvmsg(Socket, &msg, MSG_DONTWAIT | MSG_TRUNC);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        if (!AddressedToGroup(msg))
            continue;
        LocalAddress = sender;
        if (got > MaxDatagram)
            return -1;
        std::memcpy(dst, datagram, static_cast<size_t>(got));
        return static_cast<int>(got);
    }
    return 0;
}

extern "C" int MC_Recv(void *dst)
{
    if (dst == nullptr)
        return -1;
    unsigned char datagram[MaxDatagram];
    const int r = MC_RecvCustom(datagram);
    if (r <= 0)
        return r;
    if (r < TagSize || std::memcmp(datagram, MulticastTag, TagSize) != 0)
        return 0;
    std::memcpy(dst, datagram + TagSize, static_cast<size_t>(r - TagSize));
    return r - TagSize;
}

extern "C" int MC_Send_VB(const void *data, int len)
{
    return MC_Send(data, len);
}

extern "C" int MC_Recv_VB(void *dst)
{
    return MC_Recv(dst);
}
