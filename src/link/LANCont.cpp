#include "LANCont.h"

#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>

namespace vx {

void LANOpen() { Main().link.FraLANIF->show(); }
void LANClose()
{
    Main().link.FraLANIF->hide();
    Common.CommError = true;
}
void LANSendHex(const QString&) {}
void LANReceive() {}

}  // namespace vx
