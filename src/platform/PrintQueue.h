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

// The system print queues: the installed printers and raw jobs.
class PrintQueue {
public:
    virtual ~PrintQueue() = default;
    // The installed printers in the system's order; nullopt when no print
    // system answers.
    virtual std::optional<QList<InstalledPrinter>> printers() = 0;
    // Prints the bytes as one job, unfiltered. False with a reason on failure.
    virtual bool printRaw(const QString& deviceName, const QByteArray& bytes, QString* error) = 0;
};

// The CUPS scheduler named by the usual client settings (CUPS_SERVER,
// client.conf): CUPS-Get-Printers for the list, and a job of the document
// format application/vnd.cups-raw for each print.
class CupsPrintQueue final : public PrintQueue {
public:
    std::optional<QList<InstalledPrinter>> printers() override;
    bool printRaw(const QString& deviceName, const QByteArray& bytes, QString* error) override;
};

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
    std::optional<QList<InstalledPrinter>> printers() override;
    bool printRaw(const QString& deviceName, const QByteArray& bytes, QString* error) override;
};

// The print queue the program uses (CUPS unless a test installed another).
PrintQueue& printQueue();
// Installs a queue; null goes back to CUPS. Returns the one it replaced.
std::unique_ptr<PrintQueue> setPrintQueue(std::unique_ptr<PrintQueue> queue);

}  // namespace vx
