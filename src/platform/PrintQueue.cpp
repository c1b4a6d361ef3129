#include "PrintQueue.h"

#include <cups/cups.h>

namespace vx {
namespace {
std::unique_ptr<PrintQueue>& current()
{
    static std::unique_ptr<PrintQueue> q = std::make_unique<CupsPrintQueue>();
    return q;
}

// A scheduler that does not answer must not hold the window for long.
constexpr int kConnectMs = 5000;
constexpr double kIoSeconds = 10.0;

int giveUp(http_t*, void*) { return 0; }

// One connection per operation, to the server the client settings name now
// (re-read every time, so a changed CUPS_SERVER takes effect).
http_t* connectScheduler()
{
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs,
                                nullptr);
    if (http) httpSetTimeout(http, kIoSeconds, giveUp, nullptr);
    return http;
}

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
}  // namespace

std::optional<QList<InstalledPrinter>> CupsPrintQueue::printers()
{
    http_t* http = connectScheduler();
    if (!http) return std::nullopt;
    static const char* const wanted[] = {"printer-name", "printer-make-and-model", "device-uri"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    httpClose(http);
    if (!response) {
        // A scheduler without any queue answers "not found".
        if (status == IPP_STATUS_ERROR_NOT_FOUND) return QList<InstalledPrinter>{};
        return std::nullopt;
    }
    QList<InstalledPrinter> list;
    InstalledPrinter p;
    auto flush = [&] {
        if (!p.deviceName.isEmpty()) list.append(p);
        p = InstalledPrinter{};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name) {  // separator between printers
            flush();
            continue;
        }
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
        const QString key = QString::fromLatin1(name);
        if (key == QLatin1String("printer-name"))
            p.deviceName = text(ippGetString(a, 0, nullptr));
        else if (key == QLatin1String("printer-make-and-model"))
            p.driverName = text(ippGetString(a, 0, nullptr));
        else if (key == QLatin1String("device-uri"))
            p.port = text(ippGetString(a, 0, nullptr));
    }
    flush();
    ippDelete(response);
    return list;
}

bool CupsPrintQueue::printRaw(const QString& deviceName, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    http_t* http = connectScheduler();
    if (!http) {
        // A failed connect leaves its own reason ("Host is down", "Name or
        // service not known") as the last error.
        const QString why = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? text(cupsLastErrorString()) : QString();
        return fail(why.isEmpty() ? QStringLiteral("no print scheduler answers")
                                  : QStringLiteral("no print scheduler answers (%1)").arg(why));
    }
    const QByteArray queue = deviceName.toUtf8();
    const int job = cupsCreateJob(http, queue.constData(), "VELNORIX", 0, nullptr);
    if (job <= 0) {
        const QString why = text(cupsLastErrorString());
        httpClose(http);
        return fail(why);
    }
    bool ok = cupsStartDocument(http, queue.constData(), job, "frame", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    if (ok && !bytes.isEmpty())
        ok = cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http, queue.constData());
    ok = ok && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
    const QString why = ok ? QString() : text(cupsLastErrorString());
    httpClose(http);
    return ok ? true : fail(why);
}

std::optional<QList<InstalledPrinter>> FakePrintQueue::printers()
{
    if (!answers) return std::nullopt;
    return installed;
}

bool FakePrintQueue::printRaw(const QString& deviceName, const QByteArray& bytes, QString* error)
{
    if (!answers) {
        if (error) *error = QStringLiteral("no print scheduler answers");
        return false;
    }
    jobs.append({deviceName, bytes});
    return true;
}

PrintQueue& printQueue() { return *current(); }

std::unique_ptr<PrintQueue> setPrintQueue(std::unique_ptr<PrintQueue> queue)
{
    std::unique_ptr<PrintQueue> old = std::move(current());
    current() = queue ? std::move(queue) : std::make_unique<CupsPrintQueue>();
    return old;
}

}  // namespace vx
