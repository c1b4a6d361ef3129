// Splits the byte stream that reaches the simulated printer into commands.
//
// Bytes may arrive in arbitrary pieces (one at a time over a serial line, chunks
// of up to 1000 bytes over TCP). Every ESC, GS, FS and DLE command has a length
// rule: fixed, a pL pH count, a per-image size (FS q), or a NUL terminator. Runs
// of ordinary printing bytes (text, LF, CR, HT, ...) between commands become one
// "print" entry.
//
// A command whose length announces more bytes than have arrived stays pending
// until they come; the pending part is capped so that a hostile length cannot
// make the simulator buffer without bound.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hrv450 {

struct Command {
    enum class Kind {
        Command,  // a recognised command with its complete parameters
        Print,    // a run of printing bytes
        Unknown,  // prefix byte + an unknown second byte (consumed as two bytes)
        Overflow  // a command whose announced length exceeded the cap; dropped
    };
    Kind kind = Kind::Command;
    QByteArray bytes;
    // "GS ( E", "GS I", "ESC t", "ESC c 3", "FS q", "DLE EOT", "print", "unknown", "overflow".
    QString family;
    // The selecting byte where the family has one: fn of GS ( x / FS ( x / ESC ( x
    // (for GS ( A the test-print kind m), n of GS I and DLE EOT, fn of DLE DC4.
    // -1 when the family has none.
    int fn = -1;
};

class CommandSplitter {
public:
    // Largest legitimate command: FS q with 100 images of 72 x 50 bytes
    // (about 2.75 MiB), so the default cap leaves room for that.
    static constexpr qsizetype kDefaultMaxPending = 4 * 1024 * 1024;
    // Print runs are cut into entries of at most this many bytes.
    static constexpr qsizetype kMaxPrintRun = 64 * 1024;

    explicit CommandSplitter(qsizetype maxPending = kDefaultMaxPending);

    // Feeds bytes; returns every entry completed by them, in stream order.
    // A print run that is still open at the end is kept until the next command
    // prefix, flush() or the print-run cap ends it.
    QList<Command> push(const QByteArray& bytes);
    // Ends the open print run (if any). A partial command stays pending.
    QList<Command> flush();
    // Drops everything pending (partial command and open print run).
    void reset();

    bool hasPartialCommand() const { return !pending_.isEmpty(); }
    qsizetype pendingBytes() const { return pending_.size() + print_.size(); }
    QByteArray partialCommand() const { return pending_; }
    qsizetype maxPending() const { return maxPending_; }

private:
    void emitPrint(QList<Command>& out);
    void appendPrint(const char* data, qsizetype n, QList<Command>& out);

    qsizetype maxPending_;
    QByteArray pending_;    // the command in progress, starting with its prefix byte
    qsizetype need_ = 0;    // bytes the pending command needs before it is looked at again
    QByteArray print_;      // the open print run
};

// The length rule of one command, exposed for tests and tools.
struct LengthRule {
    enum class Status { NeedMore, Complete, Unknown, PrintByte };
    Status status = Status::NeedMore;
    qsizetype length = 0;  // NeedMore: bytes needed at least; Complete: total length
    QString family;
    int fn = -1;
};
// `b` starts with a prefix byte (ESC, FS, GS or DLE).
LengthRule classifyCommand(const QByteArray& b);

} // namespace hrv450
