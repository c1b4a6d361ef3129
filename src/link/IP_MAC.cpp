#include "IP_MAC.h"

#include "link/core/LanCore.h"
#include "platform/core/LocalNetwork.h"
#include "shell/core/Common.h"

namespace vx {

QString GetMACAddress(std::array<quint8, 6>& Mac)
{
    std::array<quint8, 6> found{};
    if (!FirstAdapterMac(found)) return {};
    Mac = found;
    return MacText(found);
}

QString GetLocalIPAddress(std::array<quint8, 4>& IP)
{
    std::array<quint8, 4> found{};
    if (!HostIPv4Address(found, qMax(1, Common.IfTimeOut) * 1000)) return {};
    IP = found;
    return IpText(found);
}

}  // namespace vx
