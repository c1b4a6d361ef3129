#pragma once
#include <QString>
#include <array>

namespace vx {

// The local machine's identity shown on the LAN panel. Each fills its array
// and returns the address as text, or returns empty text and leaves the array
// as it was when the address cannot be found.
QString GetMACAddress(std::array<quint8, 6>& Mac);
QString GetLocalIPAddress(std::array<quint8, 4>& IP);

}  // namespace vx
