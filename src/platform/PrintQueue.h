#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace vx {

// One installed printer as the interface dialog lists it.
struct InstalledPrinter {
    QString deviceName;  // the queue's name
    QString driverName;  // its make and model
    QString port;        // its device URI
    bool operator==(const InstalledPrinter&) const = default;
};

// Why a job did not reach the print system.
struct PrintFailure {
    // The print system's own words ("The printer or class does not exist."),
    // or what kept it from being reached.
    QString reason;
    // Above 0: it did not answer within that many seconds.
    int silentSeconds = 0;
    // The whole document went to the print system, which never confirmed it
    // (and could not be asked): it may still print.
    bool unconfirmed = false;
    // The connection that made the job was closed or replaced before its
    // document went: no byte of it went, and the job is left alone (its
    // number may name another job by now).
    bool connectionLost = false;
    // Not empty: no thread was to be had for the exchange; the system's reason.
    QString noThread;
};

// The system print queues: the installed printers and raw jobs. Every
// exchange with the print system (a connect, each request) has timeoutSeconds;
// the calling thread keeps dispatching its events while it waits.
class PrintQueue {
public:
    virtual ~PrintQueue() = default;
    // The installed printers in the system's order; nullopt when no print
    // system answers.
    virtual std::optional<QList<InstalledPrinter>> printers(int timeoutSeconds) = 0;
    // Prints the bytes as one job, unfiltered. False with the reason on failure.
    virtual bool printRaw(const QString& deviceName, const QByteArray& bytes, int timeoutSeconds,
                          PrintFailure* failure) = 0;
};

// The CUPS scheduler named by the usual client settings (CUPS_SERVER,
// client.conf), on a connection of our own for each operation: CUPS-Get-Printers
// for the list; Create-Job, a Get-Job-Attributes for its job-uuid (where
// the answer gave none) and one Send-Document of the format
// application/vnd.cups-raw for each print, only on the connection that made
// the job (where that connection is gone before it, no document goes, and
// the failure says so). An answer counts whenever it comes within its
// step's time, however the scheduler splits it. The library's calls run on a
// thread of their own, at most one at a time. An exchange the caller has
// given up on makes no further request; a job it leaves behind is cancelled.
// A document sent in full whose answer does not come is asked about
// (Get-Job-Attributes), and never cancelled. The scheduler's word counts,
// and a job is cancelled, only for a job provably the one its Create-Job
// made: on the connection that made it, or where the job's identity shows it
// (its uuid where the scheduler gave one; where it showed that it gives none,
// its owner, name, queue and creation time; a refused or unanswered uuid
// question, or one the library asked after it reconnected, shows nothing).
class CupsPrintQueue final : public PrintQueue {
public:
    std::optional<QList<InstalledPrinter>> printers(int timeoutSeconds) override;
    bool printRaw(const QString& deviceName, const QByteArray& bytes, int timeoutSeconds,
                  PrintFailure* failure) override;
    // The threads now inside the library for one (0 or 1 outside a call).
    static int workersAlive();

};

// The end of the program, however it comes (the event loop's end, an end
// signal that ends it at once, an exit from inside the toolkit, also one
// from inside the window's wait for a print): a print given up on, or one
// still under way, may have left a job whose number is still to come, or
// whose cancel is under way, or sent its whole document without an answer.
// This waits for it within one deadline for the number, the cancel and its
// confirmation (at most twice timeoutSeconds; a number counts while the
// deadline still leaves the time to cancel its job), or for the document's
// answer and the question about its job, says on standard error what it
// waits for and how long at most, and once the wait is over, what became of
// the job where that is not known, and after how long.
// Nothing is said or waited for when nothing is left. A run is waited for
// by the first call only.
void AwaitPrintLeftBehind(int timeoutSeconds);
// The longest AwaitPrintLeftBehind would wait now, in seconds; 0 for none.
int PrintLeftBehindSeconds(int timeoutSeconds);

// For tests: a fixed list and a record of every job.
class FakePrintQueue final : public PrintQueue {
public:
    struct Job {
        QString deviceName;
        QByteArray bytes;
    };
    bool answers = true;
    QList<InstalledPrinter> installed;
    QList<Job> jobs;
    std::optional<QList<InstalledPrinter>> printers(int timeoutSeconds) override;
    bool printRaw(const QString& deviceName, const QByteArray& bytes, int timeoutSeconds,
                  PrintFailure* failure) override;
};

// The print queue the program uses (CUPS unless a test installed another).
PrintQueue& printQueue();
// Installs a queue; null goes back to CUPS. Returns the one it replaced.
std::unique_ptr<PrintQueue> setPrintQueue(std::unique_ptr<PrintQueue> queue);

}  // namespace vx
