#include "CvOperations.h"

namespace vx {

// Reading and registering the values are not part of the program yet; the
// buttons do nothing until they are.
void CmdCVReceive() {}
void CmdCVRegister() {}

}  // namespace vx
