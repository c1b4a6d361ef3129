#include "IP_MAC.h"

namespace vx {

QString GetMACAddress() { return {}; }
QString GetLocalIPAddress() { return {}; }

}  // namespace vx
