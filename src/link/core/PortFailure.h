#pragma once
#include <QString>

namespace vx {

// The lines added under a port's failure text: which device failed and the
// system's reason (reason, as "device: reason"), and, when the system refused
// the permission (EACCES, EPERM), the group whose members may open the port,
// since a missing adapter and a port the user may not open look alike
// otherwise. Each line starts with a line break; empty when reason is.
QString PortFailureLines(const QString& reason, int error, const char* group);

}  // namespace vx
