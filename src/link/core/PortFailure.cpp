#include "PortFailure.h"

#include "platform/core/MsgBox.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace vx {

QString PortFailureLines(const QString& reason, int error, const char* group)
{
    if (reason.isEmpty()) return {};
    QString lines = QStringLiteral("\r\n") + reason;
    if (error != EACCES && error != EPERM) return lines;
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("USER");
    const QString command = QStringLiteral("sudo usermod -aG %1 %2").arg(QLatin1String(group), user);
    lines += QStringLiteral("\r\n");
    lines += L("このポートを開けるのはグループ %1 のメンバーだけです。ユーザーを加えて (%2) ログインし直してください。",
               "Only members of the group %1 may open it: add the user (%2), then log in again.")
                 .arg(QLatin1String(group), command);
    return lines;
}

}  // namespace vx
