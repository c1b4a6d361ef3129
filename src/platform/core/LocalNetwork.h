#pragma once
#include <QString>
#include <QtGlobal>
#include <array>

namespace vx {

// This computer's identity on the network, as the LAN panel shows it.

// The hardware address of the first adapter that is not a loopback and has a
// six-byte address, in the order the system lists its adapters (those that
// are up before those that are down).
bool FirstAdapterMac(std::array<quint8, 6>& mac);
// The first IPv4 address that the host's own name resolves to.
bool HostIPv4Address(std::array<quint8, 4>& ip);

}  // namespace vx
