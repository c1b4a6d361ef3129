#include "Machine.h"

#include "OrdinaryUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxtest {
namespace {
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Up to ms for fd to be ready for events; the errno-like reason otherwise.
int waitReady(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int n;
    // A signal only interrupts the wait; it starts again with the full ms.
    while ((n = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
    }
    // Any event counts as ready, an error or hang-up included, so 0 does not yet mean that a
    // connection succeeded.
    return n > 0 ? 0 : n == 0 ? ETIMEDOUT : errno;
}

QString probeLoopback()
{
    const QString need = QStringLiteral("needs a loopback interface that is up: ");
    Fd listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (listener.fd < 0) return need + QStringLiteral("no socket (%1)").arg(errnoText(errno));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    // The port in `at` is 0, so bind picks a free one; getsockname writes it back into `at`, which
    // the connect below uses.
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener.fd, 1) != 0 ||
        ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return need + QStringLiteral("127.0.0.1 takes no listener (%1)").arg(errnoText(errno));
    // Non-blocking, so that waitReady can limit the connection attempt to 2 seconds.
    Fd client{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (client.fd < 0) return need + QStringLiteral("no socket (%1)").arg(errnoText(errno));
    int error = 0;
    if (::connect(client.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        error = errno == EINPROGRESS ? waitReady(client.fd, POLLOUT, 2000) : errno;
        socklen_t size = sizeof error;
        // Writable only means that the attempt is over; SO_ERROR tells how it ended.
        if (error == 0 && ::getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    }
    // Waits for the connection to reach the listener, since accept4 on this blocking socket could
    // otherwise hang.
    if (error == 0) error = waitReady(listener.fd, POLLIN, 2000);
    if (error != 0) return need + QStringLiteral("a connection to 127.0.0.1 failed (%1)").arg(errnoText(error));
    Fd accepted{::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC)};
    if (accepted.fd < 0) return need + QStringLiteral("127.0.0.1 took no connection (%1)").arg(errnoText(errno));
    return {};
}

// The user namespace's uid map: the machine's own is the identity of every uid.
QString probeRealRoot()
{
    const QString need = QStringLiteral("needs real root (files of other users, a change of user): ");
    if (::geteuid() != 0) return need + QStringLiteral("this test runs as user %1").arg(::geteuid());
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // A map that can't be opened is not counted as a lack; the change of owner below then decides.
    if (map.open(QIODevice::ReadOnly)) {
        const QByteArray lines = map.readAll().simplified();
        // simplified() turns the padded columns into single spaces. A map with other ranges or
        // more than one line differs from this text and is refused.
        if (lines != "0 0 4294967295")
            return need + QStringLiteral("root here is root only inside a user namespace (uid map \"%1\")")
                              .arg(QString::fromLatin1(lines));
    }
    // Root without the right to change an owner (a container's) is no root for these cases.
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vx-root-probe-XXXXXX"));
    // mkstemp replaces the X's in name, which the unlink needs. The file stays usable through its
    // descriptor and vanishes when that closes.
    Fd probe{::mkstemp(name.data())};
    if (probe.fd < 0) return need + QStringLiteral("no file in the temporary folder (%1)").arg(errnoText(errno));
    ::unlink(name.constData());
    if (::fchown(probe.fd, kOrdinaryUid, kOrdinaryGid) != 0)
        return need + QStringLiteral("root cannot give a file to user %1 here (%2)").arg(kOrdinaryUid).arg(errnoText(errno));
    return {};
}

QString probeTrustedFolders()
{
    const QString need = QStringLiteral("needs folders that belong to root or this user: ");
    QString dir = QDir::cleanPath(QDir(QDir::tempPath()).absolutePath());
    // Checks the temporary folder and then each parent, for example /tmp/a, /tmp and /, and stops
    // at the first that fails.
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
            return need + QStringLiteral("the folder %1 cannot be examined (%2)").arg(dir, errnoText(errno));
        if (st.st_uid != 0 && st.st_uid != ::geteuid())
            return need + QStringLiteral("the folder %1 belongs to user %2%3")
                              .arg(dir)
                              .arg(st.st_uid)
                              .arg(st.st_uid == 65534 ? QStringLiteral(" (nobody, as in a user namespace)") : QString());
        // The sticky bit excuses a shared folder, because others can't replace entries they don't
        // own: mode 1777 passes, 0777 and 0775 don't.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return need + QStringLiteral("the folder %1 can be written by its group or others").arg(dir);
        if (dir == QLatin1String("/")) return {};
        dir = QFileInfo(dir).path();
    }
}

QString probeAdapter()
{
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return QStringLiteral("needs a network adapter: its list cannot be read (%1)").arg(errnoText(errno));
    bool found = false;
    // One interface that is up and not the loopback is enough; whether it has an address is not
    // looked at.
    for (const ifaddrs* a = all; a && !found; a = a->ifa_next)
        found = !(a->ifa_flags & IFF_LOOPBACK) && (a->ifa_flags & IFF_UP);
    ::freeifaddrs(all);
    return found ? QString() : QStringLiteral("needs a network adapter other than the loopback that is up: there is none here");
}
}  // namespace

QString lackOfLoopback()
{
    static const QString lack = probeLoopback();
    return lack;
}

QString lackOfRealRoot()
{
    static const QString lack = probeRealRoot();
    return lack;
}

// A process that isn't root already is an ordinary user. Only root has to change to one, which
// takes real root.
QString lackOfOrdinaryUser() { return ::geteuid() == 0 ? lackOfRealRoot() : QString(); }

QString lackOfTrustedFolders()
{
    static const QString lack = probeTrustedFolders();
    return lack;
}

QString lackOfAdapter()
{
    static const QString lack = probeAdapter();
    return lack;
}

}  // namespace vxtest
