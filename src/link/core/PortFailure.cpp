/*
 * Turns a port that failed to open, or that its device took away, into lines for the error box and
 * into a decision whether to open it again. A refused open goes through ExaminePortAccess,
 * AdviseOnPortAccess and PortAccessAdviceText in that order, driven by PortFailureLines. A lost
 * port is judged by StepForLostPort from facts the caller gathered; ClosedPortLines asks the same
 * function, so the box's text follows the same rules as the reopening. Nothing is kept between
 * calls: the device, user and groups are looked up afresh for each refusal.
 */
#include "PortFailure.h"

#include "platform/core/MsgBox.h"
#include "platform/core/Site.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

// A uid without an account entry is shown as its number, so 1000 becomes "1000" and the text never
// has a gap.
QString userNameOf(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString groupNameOf(gid_t gid)
{
    const group* gr = ::getgrgid(gid);
    return gr && gr->gr_name ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// The user's groups as the group database lists them now.
bool databaseHasGroup(uid_t uid, gid_t wanted)
{
    const passwd* pw = ::getpwuid(uid);
    if (!pw || !pw->pw_name) return false;
    // getpwuid returns storage that a later lookup may overwrite, so the name is copied before
    // getgrouplist runs.
    const QByteArray name(pw->pw_name);
    const gid_t primary = pw->pw_gid;
    int n = 32;
    std::vector<gid_t> groups;
    // A user in 100 groups fails the first try with 32 slots; got comes back as 100, and max(100,
    // 64) makes the second try fit. Doubling still makes progress where got is not raised, and the
    // limit of four tries ends the loop.
    for (int tries = 0; tries < 4; ++tries) {
        groups.resize(size_t(n));
        int got = n;
        if (::getgrouplist(name.constData(), primary, groups.data(), &got) >= 0) {
            // Cuts off the unused slots: they hold zero, and a search for gid 0 would otherwise
            // match them.
            groups.resize(size_t(got));
            return std::find(groups.begin(), groups.end(), wanted) != groups.end();
        }
        n = std::max(got, n * 2);  // got is the count needed
    }
    // A list that never fitted counts as no membership.
    return false;
}

// The groups the running process holds: its effective group and the
// supplementary groups it was started with.
bool processHasGroup(gid_t wanted)
{
    // getgroups need not include the effective group, so it is compared on its own.
    if (::getegid() == wanted) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    // got is tested before it is added to begin(), since a failed call returns -1.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, wanted) != groups.begin() + got;
}

// Four octal digits padded with zeros, as chmod takes them: 0660 gives "0660" and 0 gives "0000".
QString modeText(mode_t mode) { return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')); }

}  // namespace

bool ExaminePortAccess(const QString& device, PortAccessFacts* facts)
{
    struct stat st{};
    // On false *facts is left as it was, so a caller must test the result before using the facts.
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0) return false;
    PortAccessFacts f;
    f.owner = st.st_uid;
    f.group = st.st_gid;
    // Drops the file type: a character device's 020660 becomes 0660.
    f.mode = st.st_mode & 07777;
    f.ownerName = userNameOf(st.st_uid);
    f.groupName = groupNameOf(st.st_gid);
    f.user = ::geteuid();
    f.userName = userNameOf(f.user);
    f.userInGroup = databaseHasGroup(f.user, st.st_gid);
    f.programInGroup = processHasGroup(st.st_gid);
    *facts = f;
    return true;
}

// The order of the tests matters, since only one set of bits counts for a process. With owner 0,
// group 20, mode 0660 and user 1000, a user in neither group list gets JoinGroup, one in the
// database only gets LogInAgain, and one whose process holds the group gets OtherCause. With mode
// 0600 all three get OwnerOnly.
PortAccessAdvice AdviseOnPortAccess(const PortAccessFacts& f)
{
    // Ports are opened for reading and writing; the kernel looks at the
    // owner's bits for the owner, the group's for a process in the group and
    // the others' bits for everyone else, and root at none of them.
    const auto readWrite = [&f](mode_t bits) { return (f.mode & bits) == bits; };
    if (f.user == 0) return PortAccessAdvice::OtherCause;
    // The owner's bits decide alone: at mode 0060 the owner is refused even as a member of the
    // group.
    if (f.user == f.owner)
        return readWrite(S_IRUSR | S_IWUSR) ? PortAccessAdvice::OtherCause : PortAccessAdvice::OwnerModeRefuses;
    const bool groupMay = readWrite(S_IRGRP | S_IWGRP);
    // Must come before the test of the others' bits: at 0606 a process in the group is refused
    // although those bits would grant access.
    if (f.programInGroup) return groupMay ? PortAccessAdvice::OtherCause : PortAccessAdvice::OwnerOnly;
    if (readWrite(S_IROTH | S_IWOTH)) return PortAccessAdvice::OtherCause;
    if (!groupMay) return PortAccessAdvice::OwnerOnly;
    return f.userInGroup ? PortAccessAdvice::LogInAgain : PortAccessAdvice::JoinGroup;
}

QString PortAccessAdviceText(PortAccessAdvice advice, const PortAccessFacts& f)
{
    const QString mode = modeText(f.mode);
    // There is no default label, so a compiler that warns about switches can point out an
    // enumerator added without a text.
    switch (advice) {
    case PortAccessAdvice::JoinGroup:
        // adduser as root works where there is no sudo; with sudo, put it in front.
        return L("このポートを開けるのはグループ %1 のメンバーだけです (モード %2)。root でユーザーを加えて (adduser %3 %1) "
                 "ログインし直してください。",
                 "Only members of the group %1 may open it (mode %2): as root, add the user (adduser %3 %1), then log "
                 "in again.")
            .arg(f.groupName, mode, f.userName);
    case PortAccessAdvice::LogInAgain:
        return L("このポートを開けるのはグループ %1 のメンバーだけです (モード %2)。%3 はこのログインの後でグループに"
                 "加わったため、このプログラムにはまだその権利がありません。ログインし直してください。",
                 "Only members of the group %1 may open it (mode %2): %3 joined the group after this login began, so "
                 "this program does not have it yet; log in again.")
            .arg(f.groupName, mode, f.userName);
    case PortAccessAdvice::OwnerOnly:
        return L("このポートを開けるのは所有者 %1 だけです (グループ %2、モード %3)。グループに加わっても開けません。"
                 "デバイスのグループかモードを管理者が変える必要があります。",
                 "Only its owner %1 may open it (group %2, mode %3): joining a group does not help; the administrator "
                 "must change the device's group or mode.")
            .arg(f.ownerName, f.groupName, mode);
    case PortAccessAdvice::OwnerModeRefuses:
        return L("モード %1 では所有者 %2 も読み書きできません (chmod u+rw でモードを変えてください)。",
                 "Its mode %1 lets not even its owner %2 read and write it (chmod u+rw changes that).")
            .arg(mode, f.ownerName);
    case PortAccessAdvice::OtherCause:
        return L("所有者 %1、グループ %2、モード %3 ではこのプログラムも開けるはずですが、別の理由 (アクセス制御リスト、"
                 "nodev でマウントされたファイルシステム、セキュリティモジュール) で拒否されました。",
                 "Its owner %1, group %2 and mode %3 let this program open it: something else refused it (an access "
                 "control list, a file system mounted nodev, a security module).")
            .arg(f.ownerName, f.groupName, mode);
    }
    return {};
}

namespace {
// Why device, the default of port key, was the one tried.
QString siteNotAppliedText(const QString& key, const QString& device, const SiteSettings::NotApplied& site)
{
    if (site.untrusted) {
        return L("%1 は %2 の既定のデバイスです。サイト設定ファイル %3 は、root とこのユーザー以外の人が (所有者、"
                 "モードまたは上のフォルダーにより) 変更できるため読まれず、その設定は使われていません。",
                 "%1 is the default device of %2: the site file %3 is not read, since others than root and this "
                 "user may change it (its owner, its mode or a folder above it), so its settings do not apply.")
            .arg(device, key, site.path);
    }
    return L("%1 は %2 の既定のデバイスです。サイト設定ファイル %3 を読めないため (%4)、その設定は使われていません。",
             "%1 is the default device of %2: the site file %3 cannot be read (%4), so its settings do not apply.")
        .arg(device, key, site.path, site.reason);
}
}  // namespace

// Builds up to three lines in a fixed order: the reason, the access advice, the site file note. An
// ENOENT, for example, skips the advice, but the site note may still follow.
QString PortFailureLines(const QString& reason, int error, const QString& device, const QString& portKey)
{
    if (reason.isEmpty()) return {};
    QString lines = QStringLiteral("\r\n") + reason;
    PortAccessFacts facts;
    // A folder on the way that refused it leaves no facts: the reason says so.
    if ((error == EACCES || error == EPERM) && ExaminePortAccess(device, &facts))
        lines += QStringLiteral("\r\n") + PortAccessAdviceText(AdviseOnPortAccess(facts), facts);
    const SiteSettings::NotApplied site = portKey.isEmpty() ? SiteSettings::NotApplied{}
                                                            : Site().defaultedBy(portKey, device);
    if (!site.path.isEmpty()) lines += QStringLiteral("\r\n") + siteNotAppliedText(portKey, device, site);
    return lines;
}

FailedTryRetry RetryAfterFailedTry(bool portOpen)
{
    return portOpen ? FailedTryRetry::SendRest : FailedTryRetry::ReopenOnly;
}

bool TerminalNameTaken(const LostPortFacts& f)
{
    // A port opened on /dev/pts/3 whose name a new terminal took gives true. With linkRepointed
    // set the same facts give false, and StepForLostPort then answers OpenAgain.
    return !f.lostDevice.isEmpty() && f.lostPort == f.configuredPort && f.lostDevice == f.configuredDevice &&
           f.devicePresent && f.lostPseudoTerminal && f.sameDeviceNumber && !f.linkRepointed;
}

LostPortStep StepForLostPort(const LostPortFacts& f)
{
    // An empty lostDevice must be caught here: the comparison below would otherwise report
    // OtherDevice for a port that the user closed.
    if (!f.linkOpen || f.failedBefore || f.portOpen || f.lostDevice.isEmpty()) return LostPortStep::None;
    if (f.lostPort != f.configuredPort || f.lostDevice != f.configuredDevice) return LostPortStep::OtherDevice;
    // Tested before the name, since TerminalNameTaken is false for an absent device and the last
    // line would then answer OpenAgain.
    if (!f.devicePresent) return LostPortStep::AwaitDevice;
    return TerminalNameTaken(f) ? LostPortStep::OtherDevice : LostPortStep::OpenAgain;
}

namespace {
QString reopenByMenuText()
{
    // The View menu shows only one of its two port items: while the link is
    // open, the open item comes back only after the close.
    return L("表示 > ポートを閉じる、続いて 表示 > ポートを開く で開き直すまで、ポートは閉じたままです。",
             "The port stays closed until View > Close Interface port, then View > Open Interface port opens it "
             "again.");
}

QString reopenByMenuOnceBack()
{
    return L("プリンターの端末がそこにあるときは、表示 > ポートを閉じる、続いて 表示 > ポートを開く で開いてください。",
             "Once the printer's own terminal is there, open the port with View > Close Interface port, then View > "
             "Open Interface port.");
}
QString linkMadeAnewText(const QString& link)
{
    return L("%1 をプリンターの新しい端末を指すように作り直せば、次の操作がポートを開きます。",
             "Once %1 is made anew to lead to the printer's new terminal, the next operation opens the port.")
        .arg(link);
}
}  // namespace

QString TakenTerminalLines(const LostPortFacts& f)
{
    QString lines = QStringLiteral("\r\n") +
                    L("%1: ポートを開いていた疑似端末は切断されました。システムはその名前を次に作られる端末に与えるため、"
                      "今そこにあるのは新しい端末で、別のプログラムのものかもしれません。その端末ではポートを開きません。",
                      "%1: the pseudo-terminal the port was open on went away, and the system gives its name to the "
                      "next terminal made: the one there now is a new one, maybe another program's, so the port is "
                      "not opened on it.")
                        .arg(f.configuredDevice);
    // A directly named terminal has no link to remake, so only the menu advice applies to it.
    if (f.lostThroughLink) lines += QStringLiteral("\r\n") + linkMadeAnewText(f.configuredDevice);
    return lines + QStringLiteral("\r\n") + reopenByMenuOnceBack();
}

// The facts come by value, so clearing the two flags changes only this copy. Either flag would
// make StepForLostPort answer None and hide what became of the device.
QString ClosedPortLines(LostPortFacts f)
{
    // The box comes once the operation failed: what counts is the port.
    f.failedBefore = false;
    f.portOpen = false;
    const QString br = QStringLiteral("\r\n");
    // Handled before the switch because None also covers a closed link, and the text for None asks
    // the user to close the port first.
    if (!f.linkOpen) return br + L("表示 > ポートを開く で開いてください。", "Open it with View > Open Interface port.");
    switch (StepForLostPort(f)) {
    case LostPortStep::AwaitDevice:
        // An ordinary device such as /dev/ttyUSB0 can return under its own name, so waiting for it
        // is enough.
        if (!f.lostPseudoTerminal) {
            return br + L("%1 は切断されたまま戻っていません。戻れば次の操作がポートを開き直します。",
                          "%1 went away and is not back: once it is, the next operation opens the port again.")
                            .arg(f.lostDevice);
        }
        // A pseudo-terminal never comes back: only a link made anew leads
        // to the printer's next one.
        if (f.lostThroughLink) {
            // lostDevice equals configuredDevice here, since StepForLostPort compares them before
            // it answers AwaitDevice.
            return br + L("%1 の先に端末はありません。", "%1 leads to no terminal now.").arg(f.lostDevice) + br +
                   linkMadeAnewText(f.lostDevice);
        }
        return br +
               L("疑似端末 %1 は切断されました。システムはその名前を次に作られる端末に与えるため、そこでポートを自動では"
                 "開き直しません。",
                 "The pseudo-terminal %1 went away, and the system gives its name to the next terminal made: the "
                 "port is not opened there again on its own.")
                   .arg(f.lostDevice) +
               br + reopenByMenuOnceBack();
    case LostPortStep::OtherDevice:
        // Two causes share OtherDevice: a taken name has its own text, while changed settings
        // leave the switch for the menu advice at the end.
        if (TerminalNameTaken(f)) return TakenTerminalLines(f);
        break;
    case LostPortStep::OpenAgain:
        // Its device is back, but would not open (in use, refused): the
        // next operation tries again.
        return br + L("次の操作が %1 をもう一度開こうとします。", "The next operation tries to open %1 again.")
                        .arg(f.configuredDevice);
    // With the link open and both flags cleared, None can only mean that lostDevice is empty, so
    // there is no hang-up to explain.
    case LostPortStep::None: break;
    }
    return br + reopenByMenuText();
}

}  // namespace vx
