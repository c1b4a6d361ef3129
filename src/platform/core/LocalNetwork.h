#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>

namespace vx {

// This computer's identity on the network, as the LAN panel shows it.

using Ipv4Octets = std::array<quint8, 4>;

// One network adapter as the system lists it.
struct NetAdapter {
    QString name;
    bool up = false;
    bool loopback = false;
    std::optional<std::array<quint8, 6>> mac;  // a six-byte hardware address
    QList<Ipv4Octets> ipv4;                    // in the system's order
};

// The adapters in the order the system lists them (getifaddrs).
QList<NetAdapter> LocalAdapters();
// The IPv4 addresses the host's own name resolves to, in the resolver's order.
QList<Ipv4Octets> HostNameIPv4Addresses();
// Runs lookUp on a thread of its own for at most timeoutMs while the calling
// thread serves its events: a host name that is not in /etc/hosts goes to
// the name servers, and one that does not answer holds a look-up for tens
// of seconds. Nothing when the time ran out; the look-up left behind ends
// on its own, and none other starts before it has.
QList<Ipv4Octets> BoundedLookUp(int timeoutMs, const std::function<QList<Ipv4Octets>()>& lookUp);

// The adapter whose MAC address is shown: the first that is not a loopback
// and has a six-byte address other than zeros (tunnels and dummies carry
// none), those that are up before those that are down; -1 when none.
int ShownAdapterIndex(const QList<NetAdapter>& adapters);
// The address shown as this computer's: the first host-name address that is
// not a loopback (on Debian the host name maps to 127.0.1.1), else the first
// IPv4 address of the shown adapter.
std::optional<Ipv4Octets> ChooseLocalIPv4(const QList<Ipv4Octets>& hostNameAddresses,
                                          const QList<NetAdapter>& adapters);

// The two above on this machine; false when nothing is found. The host
// name's look-up has at most timeoutMs (BoundedLookUp); without it the
// shown adapter's address is taken.
bool FirstAdapterMac(std::array<quint8, 6>& mac);
bool HostIPv4Address(Ipv4Octets& ip, int timeoutMs);

}  // namespace vx
