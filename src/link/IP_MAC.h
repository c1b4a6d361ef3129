#pragma once
#include <QString>

namespace vx {

// The local machine's identity shown on the LAN panel.
QString GetMACAddress();
QString GetLocalIPAddress();

}  // namespace vx
