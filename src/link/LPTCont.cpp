#include "LPTCont.h"

#include "shell/core/Common.h"

namespace vx {

// The parallel port is not driven yet: opening it opens nothing, and every
// transfer through it fails like a port that is not there.
void LPTOpen() { Common.CommError = true; }
void LPTClose() { Common.CommError = true; }
void LPTSendHex(const QString&) { Common.CommError = true; }
void LPTReceive() { Common.CommError = true; }
void LPTReadSignals() {}

}  // namespace vx
