#include "EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
std::atomic<int> g_first{0};
std::atomic<int> g_refusedThreads{0};

// The asynchronous signals blocked on this thread for the scope's life,
// however it is left.
class AsyncSignalsBlocked {
public:
    AsyncSignalsBlocked()
    {
        sigset_t block;
        sigfillset(&block);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&block, s);
        pthread_sigmask(SIG_BLOCK, &block, &m_before);
    }
    ~AsyncSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    AsyncSignalsBlocked(const AsyncSignalsBlocked&) = delete;
    AsyncSignalsBlocked& operator=(const AsyncSignalsBlocked&) = delete;

private:
    sigset_t m_before;
};

// Async-signal-safe: one write of one byte, errno kept. A full pipe drops the
// byte; the first signal is remembered anyway.
void onEndSignal(int sig)
{
    const int saved = errno;
    int none = 0;
    g_first.compare_exchange_strong(none, sig);
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

bool CatchEndSignals()
{
    if (g_pipe[0] >= 0) return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction sa = {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes of the links go on where they were.
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        // One ignored from the start (nohup, a background job of a script)
        // was meant not to end the program: it stays ignored.
        struct sigaction was = {};
        if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    return true;
}

void WatchEndSignals(std::function<void(int)> onSignal)
{
    if (g_pipe[0] < 0 || !QCoreApplication::instance()) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        unsigned char bytes[16];
        ssize_t n;
        while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) onSignal(bytes[i]);
        }
    });
}

int EndSignalReceived() { return g_first.load(); }

void EndBySignal(int sig)
{
    if (sig == 0) return;
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

bool StartDetachedWorker(std::function<void()> work, QString* why)
{
    try {
        // The new thread inherits the mask in force while it is made.
        const AsyncSignalsBlocked blocked;
        if (const int refused = g_refusedThreads.load()) throw std::system_error(refused, std::generic_category());
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error& e) {
        if (why) *why = QString::fromLocal8Bit(e.code().message().c_str());
        return false;
    }
}

HeldWork HeldWorkOf(bool printQueue, bool checkingModel, bool awaitingReply, bool sentFrame)
{
    // The print queue takes no replies from the printer: whatever the
    // operation asks, it waits for the scheduler.
    if (printQueue) return HeldWork::PrintQueue;
    // The model question comes first in a write and in a read alike.
    if (checkingModel) return HeldWork::ModelCheck;
    if (awaitingReply) return HeldWork::Read;
    // The start, a file being loaded, a dialog's first steps: no frame yet.
    return sentFrame ? HeldWork::Send : HeldWork::NotYetSent;
}

const char* HeldWorkWords(HeldWork work)
{
    switch (work) {
    case HeldWork::Read:
        return "it waits for the printer's replies";
    case HeldWork::ModelCheck:
        return "it asks the printer for its model, then sends or reads all of its data at the line's speed";
    case HeldWork::PrintQueue:
        return "it waits for the printing system's answers, up to the interface time-out for each";
    case HeldWork::NotYetSent:
        return "it has sent nothing to the printer yet; it may still open the link and send or read data at the "
               "line's speed";
    case HeldWork::Send:
        break;
    }
    return "it sends all of its data at the line's speed";
}

void RefuseWorkerThreads(int error) { g_refusedThreads = error; }

}  // namespace vx
