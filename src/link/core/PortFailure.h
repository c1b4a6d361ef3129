#pragma once
#include <QString>
#include <sys/types.h>

namespace vx {

// What decides whether the running program may open a port's device: the
// device's owner, group and mode, and the user's groups twice over, as the
// group database lists them now and as the running process holds them (a
// user who joined a group since logging in has it only in the database).
struct PortAccessFacts {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // permission bits
    QString ownerName, groupName;
    uid_t user = 0;  // the effective user of the program
    QString userName;
    bool userInGroup = false;     // the device's group, by the group database
    bool programInGroup = false;  // the device's group, among the process's groups
};

// The device's facts, from stat (links followed, as open does) and the
// user and group databases; false when the device cannot be examined.
bool ExaminePortAccess(const QString& device, PortAccessFacts* facts);

// What to tell a user whose open of a device was refused.
enum class PortAccessAdvice {
    OtherCause,        // the mode lets this program open it: something else refused (an ACL, nodev, a security module)
    OwnerModeRefuses,  // the user owns it, but its mode lets not even its owner read and write it
    JoinGroup,         // its group may open it and the user is not a member
    LogInAgain,        // the user is a member, but joined after this program's login began
    OwnerOnly,         // neither its group nor others may open it: joining a group does not help
};
PortAccessAdvice AdviseOnPortAccess(const PortAccessFacts& facts);
// The advice as one line of text in the program's language.
QString PortAccessAdviceText(PortAccessAdvice advice, const PortAccessFacts& facts);

// The lines added under a port's failure text: which device failed and the
// system's reason (reason, as "device: reason"), and, when the system refused
// the permission (EACCES, EPERM), what the device's owner, group and mode
// mean for this user, since a missing adapter and a port the user may not
// open look alike otherwise. With portKey ("COM1", "LPT2"): when device is
// that port's default because the site file was there but not applied, a
// line that says so and names the file, since the file's port would have
// been tried otherwise. Each line starts with a line break; empty when
// reason is.
QString PortFailureLines(const QString& reason, int error, const QString& device, const QString& portKey = {});

// What Yes in the send's error box does after a try of a frame failed.
enum class FailedTryRetry {
    SendRest,    // the printer stayed on and holds the frame's start: Yes sends the rest
    ReopenOnly,  // the frame failed: Yes only opens the port again
};
// portOpen: the port is still open after the try (a busy printer, a held
// line, a time-out). A device that went away in the send may come back as
// the same printer, which waits inside the frame, or as one that restarted
// (its own USB serial port switched off and on), which holds nothing and
// takes the rest as text and commands. No continuation is right for both,
// and the path does not tell which came back, so the frame fails, however
// much of it was written: none (the frames before it may have begun one
// command, as the columns of an NV image do) or all (what the adapter held
// is lost).
FailedTryRetry RetryAfterFailedTry(bool portOpen);

}  // namespace vx
