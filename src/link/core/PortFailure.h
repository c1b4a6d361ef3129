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

// What a send finds of a serial port that its device took away: an adapter
// pulled and put back, a printer with its own USB serial port switched off
// and on, before or after the "Send Error!" box's Yes, and while the program
// was idle or in a send.
struct LostPortFacts {
    bool linkOpen = false;      // the View menu says the link is open
    bool failedBefore = false;  // the operation failed already (CommError): nothing more is sent
    bool portOpen = false;
    // The device whose hang-up closed the port and the port number it was
    // open as; empty when the port was closed otherwise (by the user, by the
    // "Send Error!" box's No) or has been opened since. A failed open keeps
    // it: the device may still come back.
    QString lostDevice;
    int lostPort = 0;
    int configuredPort = 0;      // the port number the link settings name now
    QString configuredDevice;    // the device that number names now
    bool devicePresent = false;  // a terminal device is at configuredDevice now (links followed)
    // The device that hung up was a pseudo-terminal: the kernel hands its
    // name (/dev/pts/N) to whoever makes the next terminal, so one that went
    // away never comes back there.
    bool lostPseudoTerminal = false;
    bool lostThroughLink = false;  // the port's path was a link when the port was opened
    // The device at configuredDevice now has the lost device's number (for
    // a pseudo-terminal: it took the lost one's name).
    bool sameDeviceNumber = false;
    // configuredDevice is a link made or pointed anew since the port was
    // opened by it: someone pointed it at a terminal of their choice. False
    // for a device node named directly and for the very link it was opened by.
    bool linkRepointed = false;
};
enum class LostPortStep {
    None,         // no port lost to its device (or nothing to send): the send goes as it is
    AwaitDevice,  // its device is not back: the send meets the closed port's box
    OtherDevice,  // the settings name another port or device now, or a terminal took the lost one's name: that one is not opened on its account
    OpenAgain,    // its device is back at the configured port's path: the port is opened again first
};
// The path does not tell whether the printer that went away is the one back
// there; it is what the user configured for this port, as View > Open
// Interface port would open it, and never another port or path, nor a
// pseudo-terminal that took the name of the one that went away, whether the
// port names it or a link that still leads there.
LostPortStep StepForLostPort(const LostPortFacts& facts);
// The lost device was a pseudo-terminal whose name another terminal holds
// now, and the port's path still leads there.
bool TerminalNameTaken(const LostPortFacts& facts);

// The lines added under the box of a closed serial port ("Serial port is not
// opening."): how the port opens again, for what the facts show (the link
// closed in the View menu, a device not back, a terminal that took the lost
// one's name, a port closed by the program or that did not open). Each line
// starts with a line break.
QString ClosedPortLines(LostPortFacts facts);
// The lines under "COM port was not opened." when the port was not opened
// because a terminal took the lost one's name; each starts with a line break.
QString TakenTerminalLines(const LostPortFacts& facts);

}  // namespace vx
