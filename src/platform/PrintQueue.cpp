#include "PrintQueue.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <cups/cups.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace vx {
namespace {
std::unique_ptr<PrintQueue>& current()
{
    static std::unique_ptr<PrintQueue> q = std::make_unique<CupsPrintQueue>();
    return q;
}

using SteadyClock = std::chrono::steady_clock;

// How often a wait inside the library asks whether to go on, and how much
// later than the worker itself the window's thread stops waiting for it (for
// what the library cannot cut short: a name look-up, its own reconnects).
constexpr double kAskSeconds = 0.1;
constexpr int kGraceMs = 1000;

// One run of exchanges with the print system on a thread of its own, and
// the window's thread that waits for it.
struct Exchange {
    std::mutex m;
    std::condition_variable changed;
    int timeoutMs = 0;
    int step = 0;                     // counts the exchanges begun
    SteadyClock::time_point stepEnd;  // when the current one has had its time
    bool cleanup = false;             // it runs its time out even when nobody waits
    bool abandoned = false;           // the window's thread no longer waits
    bool released = false;            // the outcome is known; what follows is cleanup
    bool done = false;
    QObject* waker = nullptr;         // set while the window's thread dispatches

    void wake()  // with m held
    {
        if (waker) QMetaObject::invokeMethod(waker, [] {}, Qt::QueuedConnection);
        changed.notify_all();
    }
};

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The reason the library left for the last call of this thread.
QString lastReason() { return text(cupsLastErrorString()); }

// The worker's side of an exchange: each request it makes begins a step with
// the whole time-out, and every wait inside the library ends with it.
class Link {
public:
    explicit Link(Exchange& x) : m_x(x) {}

    void begin(bool cleanup = false)
    {
        std::lock_guard<std::mutex> l(m_x.m);
        ++m_x.step;
        m_x.cleanup = cleanup;
        m_x.stepEnd = SteadyClock::now() + std::chrono::milliseconds(m_x.timeoutMs);
        m_x.wake();
    }

    // Whether the step begun last has had its time.
    bool timedOut() const
    {
        std::lock_guard<std::mutex> l(m_x.m);
        return SteadyClock::now() >= m_x.stepEnd;
    }

    // The outcome is known: the window's thread goes on, and what follows
    // (the cleanup) ends on its own.
    void release()
    {
        std::lock_guard<std::mutex> l(m_x.m);
        m_x.released = true;
        m_x.wake();
    }

    // A step of its own for the connect, to the server the client settings
    // name now (read again each time, so a changed CUPS_SERVER takes effect).
    http_t* connect(bool cleanup = false)
    {
        begin(cleanup);
        cupsSetServer(nullptr);
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    m_x.timeoutMs, nullptr);
        if (http) httpSetTimeout(http, kAskSeconds, goOn, &m_x);
        return http;
    }

private:
    static int goOn(http_t*, void* data)
    {
        Exchange& x = *static_cast<Exchange*>(data);
        std::lock_guard<std::mutex> l(x.m);
        return SteadyClock::now() < x.stepEnd && (!x.abandoned || x.cleanup);
    }
    Exchange& m_x;
};

// Until x is done (or released, when that is enough), at most allowMs
// (counted again from each new step when eachStep), dispatching the window's
// events meanwhile. False when the time ran out: x is left to end on its own.
bool awaitEnd(Exchange& x, qint64 allowMs, bool eachStep, bool releasedIsEnough)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool dispatch = app && QThread::currentThread() == app->thread();
    QObject waker;
    std::unique_lock<std::mutex> l(x.m);
    if (dispatch) x.waker = &waker;
    int seen = x.step;
    Deadline end(allowMs);
    while (!x.done && !(releasedIsEnough && x.released)) {
        if (eachStep && x.step != seen) {
            seen = x.step;
            end = Deadline(allowMs);
        }
        if (end.passed()) {
            x.abandoned = true;
            x.waker = nullptr;
            return false;
        }
        if (dispatch) {
            l.unlock();
            DoEvents(int(qMax<qint64>(1, end.remaining())));
            l.lock();
        } else {
            x.changed.wait_for(l, std::chrono::milliseconds(end.remaining()));
        }
    }
    x.waker = nullptr;
    return true;
}

std::atomic<int> g_workers{0};

// A run left behind after a time-out or in its cleanup (held in the library,
// or cancelling its job). Every new run waits for it first, so no more than
// one is ever left.
std::shared_ptr<Exchange>& leftBehind()
{
    static std::shared_ptr<Exchange> x;
    return x;
}

// Runs work on a thread of its own while the calling thread keeps serving
// its events; each exchange that work begins has timeoutSeconds. False when
// one did not end in time, or an earlier run still held the print system.
bool runExchanges(int timeoutSeconds, std::function<void(Link&)> work)
{
    const int timeoutMs = qMax(1, timeoutSeconds) * 1000;
    std::shared_ptr<Exchange>& previous = leftBehind();
    if (previous && !awaitEnd(*previous, timeoutMs, false, false)) return false;
    previous.reset();

    auto x = std::make_shared<Exchange>();
    x->timeoutMs = timeoutMs;
    x->stepEnd = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    // The worker starts with every signal blocked: the window's thread takes
    // the end signals, and a peer that closed the connection is an error of
    // the call (EPIPE), not the end of the program.
    sigset_t block;
    sigset_t before;
    sigfillset(&block);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &before);
    ++g_workers;
    std::thread([x, work = std::move(work)] {
        // No password prompt on a terminal from a window program.
        cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                           nullptr);
        Link link(*x);
        work(link);
        std::lock_guard<std::mutex> l(x->m);
        x->done = true;
        x->wake();
        --g_workers;
    }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const bool ended = awaitEnd(*x, qint64(timeoutMs) + kGraceMs, true, true);
    std::lock_guard<std::mutex> l(x->m);
    if (!x->done) previous = x;
    return ended;
}

// Create-Job on the queue; the job's number, 0 when it was not created.
int createJob(http_t* http, const std::string& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "VELNORIX");
    const std::string resource = "/printers/" + queue;
    ipp_t* response = cupsDoRequest(http, request, resource.c_str());
    int job = 0;
    if (response && cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE) {
        if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) job = ippGetInteger(id, 0);
    }
    ippDelete(response);
    return job;
}

// The one document of the job: nullopt when it was taken, else the reason
// of the call that failed.
std::optional<QString> sendDocument(http_t* http, const std::string& queue, int job, const QByteArray& bytes)
{
    if (cupsStartDocument(http, queue.c_str(), job, "frame", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        return lastReason();
    if (!bytes.isEmpty() &&
        cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        // A scheduler that refuses the document (above its request size)
        // answers and closes: its answer, after the "100 Continue" it gave
        // to the request's head, is the reason, not the broken pipe that the
        // rest of the write ran into.
        const QString broken = lastReason();
        http_status_t answer = HTTP_STATUS_CONTINUE;
        while (answer == HTTP_STATUS_CONTINUE && httpWait(http, 0)) answer = httpUpdate(http);
        if (answer >= HTTP_STATUS_BAD_REQUEST) return text(httpStatus(answer));
        return broken;
    }
    // Not cupsFinishDocument: without an answer it returns the last error
    // left before, the Create-Job's success.
    const std::string resource = "/printers/" + queue;
    ipp_t* answer = cupsGetResponse(http, resource.c_str());
    if (!answer) {
        const http_status_t refused = httpGetStatus(http);
        if (refused >= HTTP_STATUS_BAD_REQUEST) return text(httpStatus(refused));
        const int error = httpError(http);
        return error ? text(std::strerror(error)) : lastReason();
    }
    const ipp_status_t status = ippGetStatusCode(answer);
    ippDelete(answer);
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return lastReason();
    return std::nullopt;
}
}  // namespace

int CupsPrintQueue::workersAlive() { return g_workers; }

std::optional<QList<InstalledPrinter>> CupsPrintQueue::printers(int timeoutSeconds)
{
    struct Answer {
        bool answered = false;
        QList<InstalledPrinter> list;
    };
    auto answer = std::make_shared<Answer>();
    const bool ended = runExchanges(timeoutSeconds, [answer](Link& link) {
        http_t* http = link.connect();
        if (!http) return;
        link.begin();
        static const char* const wanted[] = {"printer-name", "printer-make-and-model", "device-uri"};
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
        ipp_t* response = cupsDoRequest(http, request, "/");
        const ipp_status_t status = cupsLastError();
        httpClose(http);
        if (!response) {
            // A scheduler without any queue answers "not found".
            answer->answered = status == IPP_STATUS_ERROR_NOT_FOUND;
            return;
        }
        InstalledPrinter p;
        auto flush = [&] {
            if (!p.deviceName.isEmpty()) answer->list.append(p);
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
        answer->answered = true;
    });
    if (!ended || !answer->answered) return std::nullopt;
    return answer->list;
}

bool CupsPrintQueue::printRaw(const QString& deviceName, const QByteArray& bytes, int timeoutSeconds,
                              PrintFailure* failure)
{
    struct Outcome {
        bool sent = false;
        bool silent = false;
        QString reason;
    };
    auto outcome = std::make_shared<Outcome>();
    const std::string queue = deviceName.toStdString();
    const bool ended = runExchanges(timeoutSeconds, [outcome, queue, bytes](Link& link) {
        Outcome& o = *outcome;
        http_t* http = link.connect();
        if (!http) {
            // A failed connect leaves its own reason ("Host is down", "Name or
            // service not known") as the last error.
            o.silent = link.timedOut();
            const QString why = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? lastReason() : QString();
            o.reason = why.isEmpty() ? QStringLiteral("no print scheduler answers")
                                     : QStringLiteral("no print scheduler answers (%1)").arg(why);
            return;
        }
        link.begin();
        const int job = createJob(http, queue);
        if (job <= 0) {
            o.silent = link.timedOut();
            o.reason = lastReason();
            httpClose(http);
            return;
        }
        link.begin();
        const std::optional<QString> refused = sendDocument(http, queue, job, bytes);
        o.silent = refused && link.timedOut();
        httpClose(http);
        if (!refused) {
            o.sent = true;
            return;
        }
        o.reason = *refused;
        // A job without its document must not wait in the queue: it is
        // cancelled, on a connection of its own and within its own time,
        // while the window goes on.
        link.release();
        if (http_t* again = link.connect(true)) {
            link.begin(true);
            cupsCancelJob2(again, queue.c_str(), job, 0);
            httpClose(again);
        }
    });
    if (ended && outcome->sent) return true;
    if (failure) {
        *failure = PrintFailure{};
        if (!ended || outcome->silent)
            failure->silentSeconds = qMax(1, timeoutSeconds);
        else
            failure->reason = outcome->reason;
    }
    return false;
}

std::optional<QList<InstalledPrinter>> FakePrintQueue::printers(int)
{
    if (!answers) return std::nullopt;
    return installed;
}

bool FakePrintQueue::printRaw(const QString& deviceName, const QByteArray& bytes, int, PrintFailure* failure)
{
    if (!answers) {
        if (failure) *failure = PrintFailure{QStringLiteral("no print scheduler answers"), 0};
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
