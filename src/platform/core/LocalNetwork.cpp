#include "LocalNetwork.h"

#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx {

bool FirstAdapterMac(std::array<quint8, 6>& mac)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    // Adapters that are up come first, as a network stack binds only those;
    // a machine whose adapters are all down still reports the first of them.
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
            if (a->ifa_flags & IFF_LOOPBACK) continue;
            if (pass == 0 && !(a->ifa_flags & IFF_UP)) continue;
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            if (ll->sll_halen != 6) continue;
            bool allZero = true;
            for (int i = 0; i < 6; ++i) allZero &= ll->sll_addr[i] == 0;
            if (allZero) continue;  // tunnels and dummies carry no real address
            for (int i = 0; i < 6; ++i) mac[i] = ll->sll_addr[i];
            found = true;
        }
    }
    freeifaddrs(list);
    return found;
}

bool HostIPv4Address(std::array<quint8, 4>& ip)
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
    bool found = false;
    for (addrinfo* r = result; r && !found; r = r->ai_next) {
        if (r->ai_family != AF_INET || !r->ai_addr) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
        quint8 bytes[4];
        std::memcpy(bytes, &in->sin_addr.s_addr, 4);  // network order: first octet first
        for (int i = 0; i < 4; ++i) ip[i] = bytes[i];
        found = true;
    }
    freeaddrinfo(result);
    return found;
}

}  // namespace vx
