#include "PrintQueue.h"

#include "platform/core/Clock.h"
#include "platform/core/EndSignals.h"
#include "platform/core/EndWait.h"
#include "platform/core/JobWord.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cups/cups.h>
#include <functional>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {
std::unique_ptr<PrintQueue>& current()
{
    static std::unique_ptr<PrintQueue> q = std::make_unique<CupsPrintQueue>();
    return q;
}

using SteadyClock = std::chrono::steady_clock;
// The steady clock in ms, the one every step's end, the window's wait and
// the end's deadlines are on (a test's model where it gives one).
qint64 nowMs(Clock::SteadyRead read = Clock::SteadyRead::Look) { return Clock::steadyMs(read); }

// How often a wait inside the library asks whether to go on (the
// connection's time-out, which the library's own IPP read takes for the
// whole wait for a body: answers are read by readAnswer), and how much
// later than the worker itself the window's thread stops waiting for it (for
// what the library cannot cut short: a name look-up, its own reconnects).
constexpr double kAskSeconds = 0.1;
constexpr int kGraceMs = 1000;
// How long a worker still listens for the number of a job whose creation
// had no answer in time, so that the job it names can be cancelled.
constexpr int kLateJobNumberMs = 30000;
// The question about a job whose document went without an answer
// (JobQuestionMs: at most 2 s, never longer than the time-out) is asked
// again this often while the job still waits for a document that may be on
// its way.
constexpr int kAskAgainMs = 200;

using Step = StepKind;

// What the window reports of a print.
struct Outcome {
    bool sent = false;
    bool silent = false;       // no answer within the time-out
    bool unconfirmed = false;  // the whole document went, unconfirmed
    QString reason;
    bool lost = false;  // the connection that made the job was gone before the document
};

// One run of exchanges with the print system on a thread of its own, and
// the window's thread that waits for it.
struct Exchange {
    std::mutex m;
    std::condition_variable changed;
    int timeoutMs = 0;
    int step = 0;                     // counts the exchanges begun
    Step kind = Step::Request;        // the current one's
    qint64 stepEnd = 0;               // when the current one has had its time (nowMs)
    bool abandoned = false;           // the window's thread no longer waits
    bool released = false;            // the outcome is settled; what follows is cleanup
    bool documentSent = false;        // its end went: from here on, no answer is not "not printed"
    bool done = false;
    Outcome outcome;
    // Once the program's end waits for this run: its deadlines, which every
    // step keeps from then on.
    std::optional<EndDeadlines> end;
    JobFate fate = JobFate::NotAsked;  // of the job its Create-Job made
    int jobId = 0;
    QObject* waker = nullptr;         // set while the window's thread dispatches

    void wake()  // with m held
    {
        if (waker) QMetaObject::invokeMethod(waker, [] {}, Qt::QueuedConnection);
        changed.notify_all();
    }
    // The first outcome counts, and only while the window waits for it.
    void settle(Outcome o)  // with m held
    {
        if (released || abandoned) return;
        outcome = std::move(o);
        released = true;
        wake();
    }
};

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The reason the library left for the last call of this thread.
QString lastReason() { return text(cupsLastErrorString()); }

// The worker's side of an exchange: each request it makes begins a step with
// the whole time-out, and every wait inside the library ends with it. Once
// the window has given up or the outcome is settled, no request but a
// cleanup begins.
class Link {
public:
    explicit Link(Exchange& x) : m_x(x) {}

    // The next request, when the step before ended in time (a call that
    // returned late, the connect with a slow name look-up in it, settles the
    // outcome as no answer) and the window still waits.
    bool next(Step kind = Step::Request)
    {
        std::lock_guard<std::mutex> l(m_x.m);
        if (m_x.abandoned || m_x.released) return false;
        if (nowMs() >= m_x.stepEnd) {
            m_x.settle({false, true, false, {}});
            return false;
        }
        beginLocked(kind, m_x.timeoutMs);
        // From here on a job may come of it, to be waited for at the end.
        if (kind == Step::JobNumber) m_x.fate = JobFate::Unanswered;
        return true;
    }

    // Whether the request under way may send its next part: not once the
    // window has given up or its step has run out (a reconnect inside the
    // library that took long), which settles the outcome as no answer. The
    // part that ends the document is the point from which an exchange
    // given up on may have printed.
    bool mayWrite(bool documentEnds = false)
    {
        std::lock_guard<std::mutex> l(m_x.m);
        if (m_x.abandoned || m_x.released) return false;
        if (nowMs() >= m_x.stepEnd) {
            m_x.settle({false, true, false, {}});
            return false;
        }
        if (documentEnds) m_x.documentSent = true;
        return true;
    }

    // The wait for the answer to a document that went in full: a step of
    // its own, whatever the writing took.
    void awaitAnswer()
    {
        std::lock_guard<std::mutex> l(m_x.m);
        beginLocked(Step::Answer, m_x.timeoutMs);
    }

    // A question after a step that had no answer, within ms; false when
    // the window no longer waits for it.
    bool ask(int ms)
    {
        std::lock_guard<std::mutex> l(m_x.m);
        if (m_x.abandoned || m_x.released) return false;
        beginLocked(Step::Request, ms);
        return true;
    }

    void cleanup()
    {
        std::lock_guard<std::mutex> l(m_x.m);
        beginLocked(Step::Cleanup, m_x.timeoutMs);
    }

    // Whether the step begun last has had its time.
    bool timedOut() const
    {
        std::lock_guard<std::mutex> l(m_x.m);
        return nowMs() >= m_x.stepEnd;
    }

    // The outcome is known: the window's thread goes on, and what follows
    // (the cleanup) ends on its own.
    void settle(Outcome o)
    {
        std::lock_guard<std::mutex> l(m_x.m);
        m_x.settle(std::move(o));
    }

    // What the Create-Job's answer gave (id 0: it made no job, answered:
    // whether it came at all), and later what became of that job.
    void created(int id, bool answered)
    {
        std::lock_guard<std::mutex> l(m_x.m);
        m_x.jobId = id;
        m_x.fate = id > 0 ? JobFate::Open : answered ? JobFate::NoJob : JobFate::Unanswered;
        m_x.changed.notify_all();
    }
    void jobSettled()
    {
        std::lock_guard<std::mutex> l(m_x.m);
        m_x.fate = JobFate::Settled;
        m_x.changed.notify_all();
    }

    // A connection, within what is left of the current step, to the server
    // the client settings name now (read again each time, so a changed
    // CUPS_SERVER takes effect).
    http_t* connect()
    {
        int ms;
        {
            std::lock_guard<std::mutex> l(m_x.m);
            ms = int(qBound<qint64>(0, m_x.stepEnd - nowMs(), qint64(INT_MAX)));
        }
        cupsSetServer(nullptr);
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, qMax(1, ms),
                                    nullptr);
        if (http) httpSetTimeout(http, kAskSeconds, goOn, &m_x);
        return http;
    }

private:
    void beginLocked(Step kind, int ms)
    {
        ++m_x.step;
        m_x.kind = kind;
        m_x.stepEnd = StepEndAt(nowMs(), ms, m_x.end, kind);
        m_x.wake();
    }

    static int goOn(http_t*, void* data)
    {
        Exchange& x = *static_cast<Exchange*>(data);
        std::lock_guard<std::mutex> l(x.m);
        const qint64 now = nowMs(Clock::SteadyRead::Waiting);
        // The window goes on at the number's time; the worker may listen on.
        if (x.kind == Step::JobNumber && now >= x.stepEnd) x.settle({false, true, false, {}});
        return WaitGoesOn(x.kind, now, x.stepEnd, x.abandoned, x.end, kLateJobNumberMs);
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
    qint64 endAt = nowMs() + allowMs;
    while (!x.done && !(releasedIsEnough && x.released)) {
        const qint64 now = nowMs();
        if (eachStep && x.step != seen) {
            seen = x.step;
            endAt = now + allowMs;
        }
        if (now >= endAt) {
            x.abandoned = true;
            x.waker = nullptr;
            return false;
        }
        const qint64 block = Clock::steadyBlockMs(endAt - now);
        if (dispatch) {
            l.unlock();
            DoEvents(int(qMax<qint64>(1, block)));
            l.lock();
        } else {
            x.changed.wait_for(l, std::chrono::milliseconds(qMax<qint64>(1, block)));
        }
    }
    x.waker = nullptr;
    return true;
}

std::atomic<int> g_workers{0};

// A run left behind after a time-out or in its cleanup (held in the library,
// listening for a late job number, or cancelling its job). Every new run
// waits for it first, so no more than one is ever left.
std::shared_ptr<Exchange>& leftBehind()
{
    // Never destroyed: the end's wait may ask for it from an exit handler,
    // after the statics made later are gone.
    static auto* x = new std::shared_ptr<Exchange>();
    return *x;
}
// The run the window's thread waits for now: the end can come from inside
// that wait (the toolkit exits when the X server goes away).
std::shared_ptr<Exchange>& underWay()
{
    static auto* x = new std::shared_ptr<Exchange>();
    return *x;
}

struct RunEnd {
    bool ended = false;         // the work ended, or settled its outcome, in time
    Outcome outcome;            // as settled
    bool documentSent = false;
    QString noThread;           // no thread to be had: the system's reason
};

// Runs work on a thread of its own while the calling thread keeps serving
// its events; each exchange that work begins has timeoutSeconds. Not ended
// when one did not end in time, or an earlier run still held the print
// system.
RunEnd runExchanges(int timeoutSeconds, std::function<void(Link&)> work)
{
    RunEnd result;
    const int timeoutMs = qMax(1, timeoutSeconds) * 1000;
    std::shared_ptr<Exchange>& previous = leftBehind();
    if (previous && !awaitEnd(*previous, timeoutMs, false, false)) return result;
    previous.reset();

    auto x = std::make_shared<Exchange>();
    x->timeoutMs = timeoutMs;
    x->stepEnd = nowMs() + timeoutMs;
    ++g_workers;
    const bool started = StartDetachedWorker(
        [x, work = std::move(work)] {
            // No password prompt on a terminal from a window program.
            cupsSetPasswordCB2(
                [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; }, nullptr);
            Link link(*x);
            work(link);
            std::lock_guard<std::mutex> l(x->m);
            x->done = true;
            x->wake();
            --g_workers;
        },
        &result.noThread);
    if (!started) {
        --g_workers;
        return result;
    }
    underWay() = x;
    result.ended = awaitEnd(*x, qint64(timeoutMs) + kGraceMs, true, true);
    underWay().reset();
    std::lock_guard<std::mutex> l(x->m);
    if (!x->done) previous = x;
    result.outcome = x->outcome;
    result.documentSent = x->documentSent;
    return result;
}

std::string printerUri(const std::string& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    return uri;
}

// The scheduler's answer to one request. The library's own IPP read waits
// the connection's time-out (the ask interval) for a body and gives up
// without asking the time-out callback; here every wait, for the head and
// for each part of the body, asks it, so that an answer counts whenever it
// comes within the step's time, however the scheduler splits it, and the
// step's end and the window's giving up still end the wait.
struct Answer {
    std::unique_ptr<ipp_t, decltype(&ippDelete)> ipp{nullptr, &ippDelete};  // in full, else null
    http_status_t http = HTTP_STATUS_ERROR;
    ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;  // the answer's, where it came
    // What it says: the scheduler's status-message or its status, the HTTP
    // status, or what broke the connection.
    QString reason;
    bool ok() const { return ipp && status <= IPP_STATUS_OK_EVENTS_COMPLETE; }
};

QString brokenReason(http_t* http)
{
    const int error = httpError(http);
    return error ? text(std::strerror(error)) : QStringLiteral("the answer broke off");
}

// The body's bytes as the IPP reader asks for them, each read waiting as
// the connection's time-out callback allows.
ssize_t readBody(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    http_t* http = static_cast<http_t*>(context);
    size_t got = 0;
    while (got < bytes && httpGetState(http) != HTTP_STATE_WAITING) {
        const ssize_t n = httpRead2(http, reinterpret_cast<char*>(buffer) + got, bytes - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// The answer to the request just sent on http, as cupsGetResponse reads it
// (authentication and encryption included), but with the body read as above.
Answer readAnswer(http_t* http, const char* resource)
{
    Answer a;
    auto postState = [http] {
        const http_state_t state = httpGetState(http);
        return state == HTTP_STATE_POST_RECV || state == HTTP_STATE_POST_SEND;
    };
    if (!postState()) {
        a.reason = brokenReason(http);
        return a;
    }
    http_status_t status;
    do {
        status = httpUpdate(http);
    } while (status == HTTP_STATUS_CONTINUE && postState());
    a.http = status;
    if (status == HTTP_STATUS_OK) {
        ipp_t* response = ippNew();
        ipp_state_t state;
        while ((state = ippReadIO(http, readBody, 1, nullptr, response)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
        }
        if (state == IPP_STATE_ERROR) {
            ippDelete(response);
            a.http = HTTP_STATUS_ERROR;
            a.reason = brokenReason(http);
            return a;
        }
        // What follows the message (a chunked body's last chunk) ends the
        // answer, so that the connection waits for the next request.
        char rest[256];
        while (postState() && httpRead2(http, rest, sizeof rest) > 0) {
        }
        a.ipp.reset(response);
        a.status = ippGetStatusCode(response);
        ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
        a.reason = message ? text(ippGetString(message, 0, nullptr)) : text(ippErrorString(a.status));
        return a;
    }
    if (status == HTTP_STATUS_ERROR || status == HTTP_STATUS_CONTINUE) {
        a.http = HTTP_STATUS_ERROR;
        a.reason = brokenReason(http);
        return a;
    }
    httpFlush(http);
    if (status == HTTP_STATUS_UNAUTHORIZED) {
        if (cupsDoAuthentication(http, "POST", resource) == 0)
            httpReconnect2(http, 30000, nullptr);
        else
            a.http = HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED;
    } else if (status == HTTP_STATUS_UPGRADE_REQUIRED) {
        if (httpReconnect2(http, 30000, nullptr) == 0) httpEncryption(http, HTTP_ENCRYPTION_REQUIRED);
    }
    a.reason = text(httpStatus(a.http));
    return a;
}

// One request and its answer, as cupsDoRequest makes them (sent again
// after an authentication, a few times at most), with the answer read by
// readAnswer. Takes request.
Answer exchange(http_t* http, ipp_t* request, const char* resource)
{
    Answer a;
    for (int tries = 0; tries < 4; ++tries) {
        http_status_t status = cupsSendRequest(http, request, resource, ippLength(request));
        if (status <= HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
            a = readAnswer(http, resource);
        } else {
            a = Answer{};
            a.http = status;
            a.reason = text(httpStatus(status));
        }
        status = a.http;
        if (a.ipp || status == HTTP_STATUS_ERROR ||
            (status >= HTTP_STATUS_BAD_REQUEST && status != HTTP_STATUS_UNAUTHORIZED &&
             status != HTTP_STATUS_UPGRADE_REQUIRED))
            break;
        if (httpGetState(http) != HTTP_STATE_WAITING) httpFlush(http);
    }
    ippDelete(request);
    return a;
}

constexpr const char* kJobName = "VELNORIX";

// Create-Job on the queue: what identifies the job it made (its id is 0
// when none was made, and reason says why; answered: whether an answer came
// at all).
CreatedJob createJob(http_t* http, const std::string& queue, bool* answered, QString* reason)
{
    CreatedJob job;
    job.user = text(cupsUser());
    job.name = text(kJobName);
    job.queue = QString::fromStdString(queue);
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
    const std::string resource = "/printers/" + queue;
    const auto asked = SteadyClock::now();
    const Answer answer = exchange(http, request, resource.c_str());
    ipp_t* response = answer.ipp.get();
    job.exchangeMs = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - asked).count();
    *answered = response != nullptr;
    *reason = answer.reason;
    if (response && answer.status < IPP_STATUS_REDIRECTION_OTHER_SITE) {
        if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            job.id = ippGetInteger(id, 0);
        if (ipp_attribute_t* uuid = ippFindAttribute(response, "job-uuid", IPP_TAG_URI))
            job.uuid = text(ippGetString(uuid, 0, nullptr));
        if (ipp_attribute_t* at = ippFindAttribute(response, "time-at-creation", IPP_TAG_INTEGER))
            job.createdAt = ippGetInteger(at, 0);
        const char* date = httpGetField(http, HTTP_FIELD_DATE);
        if (const time_t at = date && *date ? httpGetDateTime(date) : 0; at > 0) job.answeredAt = qint64(at);
        // A success without a number names no job: its status is no reason.
        if (job.id <= 0) *reason = QStringLiteral("the printing system gave no job number");
    }
    return job;
}

// The socket a connection had when it was pinned, held open (so that no new
// one can take its identity) until the pin goes. The library reconnects on
// its own where a request finds the connection broken; a request that went
// on the pinned socket went to the scheduler that answered there before,
// since a scheduler that restarted cannot be reached by it.
class SocketPin {
public:
    explicit SocketPin(http_t* http)
    {
        const int fd = http ? httpGetFd(http) : -1;
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) return;
        m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        m_dev = st.st_dev;
        m_ino = st.st_ino;
    }
    ~SocketPin() { release(); }
    // Once its connection is closed: the socket goes with it.
    void release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    SocketPin(const SocketPin&) = delete;
    SocketPin& operator=(const SocketPin&) = delete;
    bool holds(http_t* http) const
    {
        const int fd = http ? httpGetFd(http) : -1;
        struct stat st {};
        return m_fd >= 0 && fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
    }

private:
    int m_fd = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

// How the one document of a job went.
struct Delivery {
    enum Result {
        Taken,       // the scheduler answered that it has it
        Refused,     // it did not go in full, or the scheduler refused it
        Unanswered,  // it went in full; the answer did not come
    } result = Taken;
    QString reason;
    bool silent = false;
    bool lost = false;  // Refused: the connection that made the job was gone before it
};

// Whether the connection is one the scheduler has closed (or broken), as
// far as the socket shows without waiting.
bool closedByPeer(http_t* http)
{
    const int fd = httpGetFd(http);
    if (fd < 0) return true;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The document for the job, only on the connection that made it (pin): the
// number may name another job on any other, such as one a restarted
// scheduler made. The library reconnects on its own where it finds the
// connection closed; a start that went over a new connection sends no byte
// of the frame, and without its end the scheduler takes none of it.
Delivery sendDocument(Link& link, http_t* http, const SocketPin& pin, const std::string& queue, int job,
                      const QByteArray& bytes)
{
    auto refused = [&](const QString& why) { return Delivery{Delivery::Refused, why, link.timedOut()}; };
    const Delivery lost{Delivery::Refused, {}, false, true};
    if (!pin.holds(http) || httpGetState(http) != HTTP_STATE_WAITING || closedByPeer(http)) return lost;
    const http_status_t start = cupsStartDocument(http, queue.c_str(), job, "frame", CUPS_FORMAT_RAW, 1);
    if (!pin.holds(http) || start == HTTP_STATUS_ERROR) return lost;
    if (start != HTTP_STATUS_CONTINUE) return refused(text(httpStatus(start)));
    // The start may have taken longer than the window waited: then no byte
    // of the frame follows, and without its end no part of it prints.
    if (!link.mayWrite()) return refused({});
    if (!bytes.isEmpty() &&
        cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        // A scheduler that refuses the document (above its request size)
        // answers and closes: its answer, after the "100 Continue" it gave
        // to the request's head, is the reason, not the broken pipe that the
        // rest of the write ran into.
        const QString broken = lastReason();
        http_status_t answer = HTTP_STATUS_CONTINUE;
        while (answer == HTTP_STATUS_CONTINUE && httpWait(http, 0)) answer = httpUpdate(http);
        if (answer >= HTTP_STATUS_BAD_REQUEST) return refused(text(httpStatus(answer)));
        return refused(broken);
    }
    // The last chunk ends the document: once it is written, the scheduler
    // may have all of it, answer or not.
    if (!link.mayWrite(true)) return refused({});
    if (httpWrite2(http, "", 0) < 0 || httpError(http) != 0) return refused(text(std::strerror(httpError(http))));
    link.awaitAnswer();
    // Not cupsFinishDocument: without an answer it returns the last error
    // left before, the Create-Job's success.
    const std::string resource = "/printers/" + queue;
    const Answer answer = readAnswer(http, resource.c_str());
    if (!answer.ipp) {
        if (answer.http >= HTTP_STATUS_BAD_REQUEST) return refused(answer.reason);
        return {Delivery::Unanswered, answer.reason, link.timedOut()};
    }
    if (!answer.ok()) return refused(answer.reason);
    return {};
}

std::string jobUri(int job)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", job);
    return uri;
}

// What the scheduler at the other end of http says of the job with that
// number: its identity and its state (Get-Job-Attributes); nullopt without
// an answer.
std::optional<SeenJob> lookUp(http_t* http, int job)
{
    static const char* const wanted[] = {"job-id",        "job-state",           "number-of-documents",
                                         "job-state-message", "job-originating-user-name", "job-name",
                                         "job-printer-uri",   "time-at-creation",     "job-uuid"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(job).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    const Answer answer = exchange(http, request, "/");
    ipp_t* response = answer.ipp.get();
    std::optional<SeenJob> seen;
    if (answer.ok()) {
        SeenJob j;
        auto integer = [&](const char* name, ipp_tag_t tag) -> std::optional<int> {
            ipp_attribute_t* a = ippFindAttribute(response, name, tag);
            return a ? std::optional<int>(ippGetInteger(a, 0)) : std::nullopt;
        };
        auto string = [&](const char* name, ipp_tag_t tag) {
            ipp_attribute_t* a = ippFindAttribute(response, name, tag);
            return a ? text(ippGetString(a, 0, nullptr)) : QString();
        };
        j.id = integer("job-id", IPP_TAG_INTEGER);
        j.state = integer("job-state", IPP_TAG_ENUM);
        j.documents = integer("number-of-documents", IPP_TAG_INTEGER);
        if (const std::optional<int> at = integer("time-at-creation", IPP_TAG_INTEGER)) j.createdAt = *at;
        // Names and texts come with or without a language of their own.
        j.stateMessage = string("job-state-message", IPP_TAG_TEXT);
        j.owner = string("job-originating-user-name", IPP_TAG_NAME);
        j.name = string("job-name", IPP_TAG_NAME);
        j.printerUri = string("job-printer-uri", IPP_TAG_URI);
        j.uuid = string("job-uuid", IPP_TAG_URI);
        seen = j;
    }
    return seen;
}

// The job-uuid of the job just created, asked on the connection that created
// it (a scheduler such as CUPS 2.4 gives it there to the job's owner, not
// with the Create-Job's answer). Only an answer there counts: once the
// library has reconnected on the way, the number may name another job of a
// scheduler that restarted. An answer without a uuid shows that the
// scheduler gives none; a refusal shows nothing. False when the connection
// that made the job is gone (reconnected, or closed before the answer came
// in full): no document may follow.
bool askUuid(http_t* http, const SocketPin& pin, CreatedJob& job)
{
    static const char* const wanted[] = {"job-uuid"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(job.id).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    const Answer answer = exchange(http, request, "/");
    if (!pin.holds(http) || !answer.ipp) return false;
    if (!answer.ok()) return true;
    if (ipp_attribute_t* a = ippFindAttribute(answer.ipp.get(), "job-uuid", IPP_TAG_URI))
        job.uuid = text(ippGetString(a, 0, nullptr));
    job.givesNoUuid = job.uuid.isEmpty();
    return true;
}

// The scheduler's word on a job of ours whose document went in full without
// an answer, within the question's time. A job that still waits without a
// document is asked about again: the document may still be on its way.
JobVerdict askJob(Link& link, int timeoutMs, const CreatedJob& job)
{
    const qint64 end = nowMs() + JobQuestionMs(timeoutMs);
    http_t* http = nullptr;
    JobVerdict word;
    for (;;) {
        // Between two questions the worker waits like the library does.
        const qint64 left = end - nowMs(Clock::SteadyRead::Waiting);
        if (left <= 0 || !link.ask(int(left))) break;
        if (!http && !(http = link.connect())) break;
        const std::optional<SeenJob> seen = lookUp(http, job.id);
        word = seen ? JudgeJob(job, *seen) : JobVerdict{};
        if (word.kind != JobVerdict::Waiting) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(kAskAgainMs, left)));
    }
    if (http) httpClose(http);
    return word;
}

// Cancel-Job for the job on the pinned connection, only while it still is
// the pinned one and between requests; true when the scheduler answered it
// there (a connection that the scheduler had closed, as after a refused
// document, takes the write and answers nothing). The request is written
// here, not by the library's request calls, which reconnect and send again
// on a broken connection: a reconnect inside the post leaves the operation
// unsent.
bool cancelOn(http_t* http, const SocketPin& pin, int job)
{
    if (!pin.holds(http) || httpGetState(http) != HTTP_STATE_WAITING) return false;
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(job).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(request));
    bool answered = false;
    if (httpPost(http, "/jobs/") == 0 && pin.holds(http)) {
        ipp_state_t state;
        while ((state = ippWrite(http, request)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
        }
        if (state == IPP_STATE_DATA) answered = readAnswer(http, "/jobs/").ipp != nullptr;
    }
    ippDelete(request);
    return answered;
}

// A job that cannot print what it was made for must not wait in the queue:
// it is cancelled within its own time while the window goes on, but only
// where it is provably ours. On the connection that created it, while that
// connection holds (creating: null when it is gone); otherwise after the
// scheduler said, on the connection the cancel then goes on, that the job
// is ours and still waits without a document. Takes creating and closes it.
void cancelJob(Link& link, http_t* creating, SocketPin& pin, const CreatedJob& job)
{
    link.cleanup();
    const bool done = creating && cancelOn(creating, pin, job.id);
    // Closed first: a document cut off in the middle goes with it.
    if (creating) httpClose(creating);
    pin.release();
    if (done) return link.jobSettled();
    link.cleanup();
    http_t* http = link.connect();
    if (!http) return;
    link.cleanup();
    const SocketPin asked(http);
    const std::optional<SeenJob> seen = lookUp(http, job.id);
    if (seen && MayCancelJob(job, *seen) && asked.holds(http)) {
        link.cleanup();
        if (cancelOn(http, asked, job.id)) link.jobSettled();
    } else if (seen && asked.holds(http) && FateOfSeenJob(IsOwnJob(job, *seen), seen->state) == JobFate::Settled) {
        // Already cancelled (a cancel answered too late), ended or printed.
        link.jobSettled();
    }
    httpClose(http);
}
}  // namespace

namespace {
// What the run holds for the end (with x.m held). A run that never sent its
// Create-Job makes none once given up on; one whose job is settled, or that
// made none, leaves nothing to cancel.
LeftPrint leftOf(const Exchange& x)
{
    if (x.done || x.fate == JobFate::NotAsked || x.fate == JobFate::NoJob || x.fate == JobFate::Settled)
        return LeftPrint::None;
    switch (x.kind) {
    case Step::JobNumber:
        return LeftPrint::AwaitingNumber;
    case Step::Cleanup:
        return LeftPrint::Cancelling;
    case Step::Answer:
        return LeftPrint::Delivered;
    case Step::Request:
        break;
    }
    // After the document: the question about its job.
    return x.documentSent ? LeftPrint::Delivered : LeftPrint::Sending;
}

// The run the end waits for: one left behind, else the one under way, which
// the end gives up on when giveUp (as the window's wait would have at its
// time-out: no request follows, and the job it made is cancelled). A run
// whose document went is not given up: its answer, or the question about
// its job, tells what became of the print before the end says anything.
std::shared_ptr<Exchange> runAtEnd(bool giveUp)
{
    for (const std::shared_ptr<Exchange>& x : {leftBehind(), underWay()}) {
        if (!x) continue;
        std::lock_guard<std::mutex> l(x->m);
        if (x->done) continue;
        if (giveUp && !x->documentSent) x->abandoned = true;
        return x;
    }
    return nullptr;
}

template <class... Args>
void say(const char* format, Args... args)
{
    std::fprintf(stderr, format, args...);
    std::fflush(stderr);
}
}  // namespace

int CupsPrintQueue::workersAlive() { return g_workers; }

int PrintLeftBehindSeconds(int timeoutSeconds)
{
    const std::shared_ptr<Exchange> x = runAtEnd(false);
    if (!x) return 0;
    std::lock_guard<std::mutex> l(x->m);
    return EndBoundSeconds(leftOf(*x), timeoutSeconds);
}

void AwaitPrintLeftBehind(int timeoutSeconds)
{
    const std::shared_ptr<Exchange> x = runAtEnd(true);
    if (!x) return;
    std::unique_lock<std::mutex> l(x->m);
    // An end already waited for this run (a signal's end, then the exit's).
    if (x->end) return;
    const LeftPrint left = leftOf(*x);
    if (left == LeftPrint::None) return;
    // One deadline for all that follows, the worker's steps included.
    const qint64 start = nowMs();
    const EndDeadlines end = PlanEnd(start, left, timeoutSeconds);
    x->end = end;
    x->stepEnd = StepEndWithin(x->kind, x->stepEnd, end);
    x->changed.notify_all();
    const int bound = EndBoundSeconds(left, timeoutSeconds);
    switch (left) {
    case LeftPrint::AwaitingNumber:
        say("VELNORIX: waiting up to %d s for the printing system's answer about a job it left, to cancel it\n",
            bound);
        break;
    case LeftPrint::Sending:
        say("VELNORIX: waiting up to %d s for a print under way to end, to cancel its job if the document did "
            "not go\n",
            bound);
        break;
    case LeftPrint::Delivered:
        say("VELNORIX: waiting up to %d s for the printing system's word on a print whose document went\n",
            bound);
        break;
    case LeftPrint::Cancelling:
        say("VELNORIX: waiting up to %d s for the printing system to cancel a job it left\n", bound);
        break;
    case LeftPrint::None:
        break;
    }
    for (qint64 now; EndWaitGoesOn(now = nowMs(), x->done, end);)
        x->changed.wait_for(l, std::chrono::milliseconds(qMax<qint64>(1, Clock::steadyBlockMs(end.endBy - now))));
    // The figure is the time the end waited, not the bound it allowed.
    const QByteArray waitedFor = WaitedSecondsText(nowMs() - start);
    switch (WordAfterEnd(x->fate, x->documentSent)) {
    case EndWord::NoNumber:
        say("VELNORIX: the printing system gave no job number within %s s; a job it may have made stays in its "
            "queue without a document until the scheduler's own limit (MultipleOperationTimeout) removes it\n",
            waitedFor.constData());
        break;
    case EndWord::FateUnknown:
        say("VELNORIX: the printing system did not confirm within %s s what became of job %d; the job may "
            "stay in its queue until the scheduler's own limit (MultipleOperationTimeout) removes it\n",
            waitedFor.constData(), x->jobId);
        break;
    case EndWord::PrintUnknown:
        say("VELNORIX: the printing system did not confirm within %s s what became of job %d, whose document "
            "went; it may still print\n",
            waitedFor.constData(), x->jobId);
        break;
    case EndWord::Nothing:
        break;
    }
}

std::optional<QList<InstalledPrinter>> CupsPrintQueue::printers(int timeoutSeconds)
{
    struct Listed {
        bool answered = false;
        QList<InstalledPrinter> list;
    };
    auto answer = std::make_shared<Listed>();
    const RunEnd run = runExchanges(timeoutSeconds, [answer](Link& link) {
        if (!link.next()) return;
        http_t* http = link.connect();
        if (!http) return;
        if (!link.next()) {
            httpClose(http);
            return;
        }
        static const char* const wanted[] = {"printer-name", "printer-make-and-model", "device-uri"};
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
        const Answer reply = exchange(http, request, "/");
        ipp_t* response = reply.ipp.get();
        httpClose(http);
        if (!response) {
            // A scheduler without any queue answers "not found".
            answer->answered = reply.http == HTTP_STATUS_NOT_FOUND;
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
        answer->answered = true;
    });
    if (!run.ended || !answer->answered) return std::nullopt;
    return answer->list;
}

bool CupsPrintQueue::printRaw(const QString& deviceName, const QByteArray& bytes, int timeoutSeconds,
                              PrintFailure* failure)
{
    const std::string queue = deviceName.toStdString();
    const int timeoutMs = qMax(1, timeoutSeconds) * 1000;
    const RunEnd run = runExchanges(timeoutSeconds, [queue, bytes, timeoutMs](Link& link) {
        if (!link.next()) return;
        http_t* http = link.connect();
        if (!http) {
            // A failed connect leaves its own reason ("Host is down", "Name or
            // service not known") as the last error.
            const QString why = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? lastReason() : QString();
            link.settle({false, link.timedOut(), false,
                         why.isEmpty() ? QStringLiteral("no print scheduler answers")
                                       : QStringLiteral("no print scheduler answers (%1)").arg(why)});
            return;
        }
        // A connect that outlasted its time (a slow look-up of the
        // scheduler's name) is no answer, and no request follows it.
        if (!link.next(Step::JobNumber)) {
            httpClose(http);
            return;
        }
        bool answered = false;
        QString why;
        CreatedJob job = createJob(http, queue, &answered, &why);
        link.created(job.id, answered);
        if (job.id <= 0) {
            link.settle({false, link.timedOut(), false, why});
            httpClose(http);
            return;
        }
        SocketPin creating(http);
        // A number that came after the window went on names a job that
        // will get no document.
        if (!link.next()) {
            cancelJob(link, http, creating, job);
            return;
        }
        // Before the document, while the connection that made the job is
        // the one asked: from here on the job is known by its uuid.
        if (job.uuid.isEmpty()) {
            const bool held = askUuid(http, creating, job);
            if (!link.next()) {
                cancelJob(link, http, creating, job);
                return;
            }
            if (!held) {
                link.settle({false, false, false, {}, true});
                cancelJob(link, http, creating, job);
                return;
            }
        }
        const Delivery sent = sendDocument(link, http, creating, queue, job.id, bytes);
        if (sent.result == Delivery::Taken) {
            httpClose(http);
            creating.release();
            link.jobSettled();
            link.settle({true, false, false, {}});
            return;
        }
        if (sent.result == Delivery::Refused) {
            link.settle({false, sent.silent, false, sent.reason, sent.lost});
            cancelJob(link, http, creating, job);
            return;
        }
        httpClose(http);
        creating.release();
        // The whole document went and the answer did not come: the
        // scheduler may be printing it. Only its word on a job provably
        // ours decides; a job that still waits may yet get the document,
        // and a cancel could cut one that starts printing meanwhile, so
        // nothing is cancelled here.
        const JobVerdict word = askJob(link, timeoutMs, job);
        switch (word.kind) {
        case JobVerdict::Taken:
            link.jobSettled();
            link.settle({true, false, false, {}});
            return;
        case JobVerdict::Failed:
            link.jobSettled();
            link.settle({false, false, false, word.reason});
            return;
        case JobVerdict::Waiting:
        case JobVerdict::Unknown:
            link.settle({false, sent.silent, true, sent.reason});
            return;
        }
    });
    if (run.ended && run.outcome.sent) return true;
    if (failure) {
        *failure = PrintFailure{};
        if (!run.noThread.isEmpty()) {
            failure->noThread = run.noThread;
        } else if (!run.ended) {
            failure->silentSeconds = qMax(1, timeoutSeconds);
            failure->unconfirmed = run.documentSent;
        } else {
            if (run.outcome.silent)
                failure->silentSeconds = qMax(1, timeoutSeconds);
            else
                failure->reason = run.outcome.reason;
            failure->connectionLost = run.outcome.lost && !run.outcome.silent;
            failure->unconfirmed = run.outcome.unconfirmed;
        }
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
        if (failure) {
            *failure = PrintFailure{};
            failure->reason = QStringLiteral("no print scheduler answers");
        }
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
