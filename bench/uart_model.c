/* A serial line to a printer for the serial benchmark, preloaded into the
 * program.
 *
 * The device underneath is a pseudo-terminal, whose TIOCOUTQ is always 0 and
 * which has no modem lines. For the descriptors of the one device named by
 * VELNORIX_BENCH_UART this library puts a modelled line and printer in front
 * of it:
 * - every byte written goes through the driver's queue (what TIOCOUTQ
 *   counts) and a hidden buffer of a set size that the driver does not count
 *   (a UART's FIFO, a USB adapter's chip), then over the wire one character
 *   time each (10 bit times at the speed last set with tcsetattr);
 * - with a report lag set, TIOCOUTQ also counts every byte written within
 *   that lag, gone or not, as a USB serial adapter's driver counts the
 *   bytes of a transfer in flight until the adapter has taken them;
 * - TIOCSERGETLSR reports the transmitter empty once the wire is idle;
 * - the printer takes the bytes into its receive buffer and prints from it
 *   at its own pace; it drops DSR (TIOCMGET) when only a set room is left
 *   and raises it again once it has drained down to a set fill. A byte that
 *   comes while the buffer is full is lost.
 * The bytes themselves go to the pseudo-terminal when the benchmark reads
 * the figures, after the send: a write to a pseudo-terminal wakes the
 * kernel's worker that hands the bytes to the far end, on the writer's CPU,
 * and that worker preempts the writer in most writes. On a loaded
 * machine a thread preempted so can wait for the next scheduler tick (4 ms
 * at 250 Hz) before it runs again, inside its write. A UART driver's or a
 * USB serial driver's write wakes no task, so the model's write does not
 * either; a zero-length write still asks the device, so that a hung-up port
 * fails as it would.
 *
 * VELNORIX_BENCH_TRACE=dir writes, for every case, a line to dir/summary.txt
 * (the line's idle time and longest idle spell, writes that took more than
 * 0.5 ms, wake-ups that came more than 0.5 ms late and those of them that
 * waited on the run queue) and, for a case with an idle spell over 3 ms,
 * every call seen to dir/case-N.txt. Reading the run-queue time at every
 * sleep costs some CPU time: the CPU figures are not the ones to quote.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define MAX_FDS 4096
#define RING (1 << 16)

static signed char fdKind[MAX_FDS]; /* 0 unknown, 1 the modelled port, -1 other */
static long long characterNs = 10LL * 1000000000LL / 9600;

/* The set-up. */
static int hidden;
static int bufferSize = 1 << 30;
static int busyRoom;
static int resumeFill;
static long long printNsPerByte;
static long long reportLagNs;

/* The line: write times of the bytes not yet at the printer. */
static long long ring[RING];
static unsigned head, tail;
static long long wireEnd; /* when the last byte reached the printer */

/* The printer. */
static int fill;
static int dsrOn = 1;
static long long printedTo = -1, printCredit;
static long long readyAt, lastDropAt; /* when DSR last came on, last dropped */
static int sinceDrop;

/* Figures since the last reset. */
static long long firstWriteNs, bytesWritten, delivered, lost, drops, mostAfterDrop, readyIdleNs;
static long long outqPolls, sleeps, longestIdleNs;
/* The program's CPU time (all its threads) at the first write and when the
 * transmitter was last seen empty (the send's end), and that moment. */
static long long cpuAtFirstNs, cpuAtEmptyNs, emptySeenNs;

/* The trace: what the send's calls saw, one event each. */
#define TRACE (1 << 16)
struct TraceEvent {
    long long at;
    char kind; /* w write, q TIOCOUTQ, d TIOCMGET, S sleep (a: until), W woken (a: how late) */
    long long a, b;
    long long runQueueNs; /* S and W: the thread's time on the run queue so far */
};
static struct TraceEvent trace[TRACE];
static unsigned traceCount;
static int traceOn = -1, traceCase;
static long long idleFrom, idleTo; /* the longest idle spell */

static long long runQueueNs(void)
{
    char path[64], line[128];
    long long run = 0, waited = 0;
    snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", (long)syscall(SYS_gettid));
    FILE* f = fopen(path, "r");
    if (f) {
        if (fgets(line, sizeof line, f) && sscanf(line, "%lld %lld", &run, &waited) != 2) waited = 0;
        fclose(f);
    }
    return waited;
}

static void traceEvent(char kind, long long a, long long b, long long at)
{
    if (traceOn < 0) traceOn = getenv("VELNORIX_BENCH_TRACE") != NULL;
    if (!traceOn) return;
    struct TraceEvent* e = &trace[traceCount++ % TRACE];
    e->at = at;
    e->kind = kind;
    e->a = a;
    e->b = b;
    e->runQueueNs = kind == 'S' || kind == 'W' ? runQueueNs() : 0;
}

static void writeTrace(void)
{
    const char* dir = getenv("VELNORIX_BENCH_TRACE");
    if (!dir) return;
    const unsigned from = traceCount > TRACE ? traceCount - TRACE : 0;
    int slowWrites = 0, lateWakes = 0, queuedWakes = 0;
    long long slowNs = 0, lateNs = 0, before = 0, queuedBefore = 0;
    for (unsigned i = from; i != traceCount; ++i) {
        const struct TraceEvent* e = &trace[i % TRACE];
        if (e->kind == 'w' && before > 0 && e->at - before > 500000) {
            ++slowWrites;
            slowNs += e->at - before;
        }
        if (e->kind == 'W' && e->a > 500000) {
            ++lateWakes;
            lateNs += e->a;
            if (e->runQueueNs - queuedBefore > 400000) ++queuedWakes;
        }
        if (e->kind == 'S' || e->kind == 'W') queuedBefore = e->runQueueNs;
        before = e->at;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/summary.txt", dir);
    FILE* f = fopen(path, "a");
    if (f) {
        fprintf(f,
                "case %d: idle %.1f ms, longest spell %.1f ms; %d slow writes (%.1f ms); %d late wake-ups (%.1f ms), "
                "%d of them on the run queue\n",
                traceCase, readyIdleNs / 1e6, longestIdleNs / 1e6, slowWrites, slowNs / 1e6, lateWakes, lateNs / 1e6,
                queuedWakes);
        fclose(f);
    }
    if (longestIdleNs <= 3000000) return;
    snprintf(path, sizeof path, "%s/case-%d.txt", dir, traceCase);
    f = fopen(path, "w");
    if (!f) return;
    fprintf(f, "longest idle spell %.3f..%.3f ms from the first write; '>' within 20 ms before it to 5 ms after\n",
            (idleFrom - firstWriteNs) / 1e6, (idleTo - firstWriteNs) / 1e6);
    before = firstWriteNs;
    queuedBefore = 0;
    for (unsigned i = from; i != traceCount; ++i) {
        const struct TraceEvent* e = &trace[i % TRACE];
        const int near = e->at >= idleFrom - 20000000 && e->at <= idleTo + 5000000;
        fprintf(f, "%c%12.3f +%8.3f %c %lld %lld", near ? '>' : ' ', (e->at - firstWriteNs) / 1e6,
                (e->at - before) / 1e6, e->kind, e->a, e->b);
        if (e->kind == 'W') fprintf(f, " queued %.3f", (e->runQueueNs - queuedBefore) / 1e6);
        if (e->kind == 'S' || e->kind == 'W') queuedBefore = e->runQueueNs;
        fputc('\n', f);
        before = e->at;
    }
    fclose(f);
}

static long long cpuNs(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000000LL + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1000LL;
}

static long long nowNs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int isModelled(int fd)
{
    if (fd < 0 || fd >= MAX_FDS) return 0;
    if (fdKind[fd] == 0) {
        const char* path = getenv("VELNORIX_BENCH_UART");
        struct stat want, got;
        fdKind[fd] = -1;
        if (path && stat(path, &want) == 0 && fstat(fd, &got) == 0 && S_ISCHR(got.st_mode) &&
            got.st_rdev == want.st_rdev)
            fdKind[fd] = 1;
    }
    return fdKind[fd] == 1;
}

static void print(long long at)
{
    if (printedTo < 0) printedTo = at;
    if (at <= printedTo) return;
    if (printNsPerByte > 0 && fill > 0) {
        if (!dsrOn) {
            /* The moment the printer is back down to its resume fill. */
            const long long need = fill - resumeFill;
            const long long ready = printedTo + need * printNsPerByte - printCredit;
            if (ready <= at) {
                dsrOn = 1;
                readyAt = ready;
            }
        }
        printCredit += at - printedTo;
        long long n = printCredit / printNsPerByte;
        printCredit -= n * printNsPerByte;
        if (n >= fill) {
            n = fill;
            printCredit = 0;
        }
        fill -= (int)n;
    }
    printedTo = at;
    if (!dsrOn && fill <= resumeFill) {
        dsrOn = 1;
        readyAt = at;
    }
}

static void arrive(long long at)
{
    if (!dsrOn && ++sinceDrop > mostAfterDrop) mostAfterDrop = sinceDrop;
    if (fill >= bufferSize) {
        ++lost;
    } else {
        ++fill;
        ++delivered;
    }
    if (dsrOn && bufferSize - fill <= busyRoom) {
        dsrOn = 0;
        lastDropAt = at;
        ++drops;
        sinceDrop = 0;
    }
}

static void advance(long long now)
{
    while (head != tail) {
        const long long w = ring[tail % RING];
        const long long start = w > wireEnd ? w : wireEnd;
        const long long arrives = start + characterNs;
        if (arrives > now) break;
        ++tail;
        if (start > wireEnd && wireEnd > 0) {
            /* The wire was idle before this byte: count what of it the
             * printer was ready for (DSR drops only when a byte arrives). */
            print(start);
            const int offAtGap = lastDropAt > 0 && lastDropAt <= wireEnd && !(readyAt > lastDropAt && readyAt <= wireEnd);
            long long idle = 0;
            if (!offAtGap) idle = start - wireEnd;
            else if (readyAt > lastDropAt && readyAt <= start) idle = start - readyAt;
            readyIdleNs += idle;
            if (idle > longestIdleNs) {
                longestIdleNs = idle;
                idleFrom = start - idle;
                idleTo = start;
            }
        }
        wireEnd = arrives;
        print(arrives);
        arrive(arrives);
    }
    print(now);
}

static int unsent(void) { return (int)(head - tail); }

/* Bytes written within the report lag before now. */
static int inFlight(long long now)
{
    int n = 0;
    if (reportLagNs <= 0) return 0;
    for (unsigned i = head; i != head - RING && i != 0 && ring[(i - 1) % RING] > now - reportLagNs; --i) ++n;
    return n;
}

static long speedBaud(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

typedef ssize_t (*WriteFn)(int, const void*, size_t);
typedef int (*IoctlFn)(int, unsigned long, void*);
typedef int (*TcsetattrFn)(int, int, const struct termios*);
typedef int (*TcflushFn)(int, int);
typedef int (*CloseFn)(int);
typedef int (*SleepFn)(clockid_t, int, const struct timespec*, struct timespec*);

#define REAL(name, type) \
    static type real_##name; \
    if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

/* The bytes written since the far end was last given them. */
static char passOn[RING];
static size_t passOnCount;
static int passOnFd = -1;

static void passBytesOn(void)
{
    static WriteFn realWrite;
    if (!realWrite) realWrite = (WriteFn)dlsym(RTLD_NEXT, "write");
    size_t done = 0;
    while (done < passOnCount) {
        const ssize_t k = realWrite(passOnFd, passOn + done, passOnCount - done);
        if (k > 0) {
            done += (size_t)k;
        } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
            usleep(1000); /* the far end reads every few milliseconds */
        } else {
            break;
        }
    }
    passOnCount = 0;
}

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write, WriteFn);
    if (!isModelled(fd)) return real_write(fd, buf, n);
    if (unsent() + (long long)n >= RING) {
        errno = EAGAIN; /* the driver's buffer is full */
        return -1;
    }
    const ssize_t probe = real_write(fd, buf, 0);
    if (probe < 0) return probe;
    if (passOnCount + n > sizeof passOn || (passOnFd >= 0 && passOnFd != fd)) passBytesOn();
    memcpy(passOn + passOnCount, buf, n);
    passOnCount += n;
    passOnFd = fd;
    const ssize_t r = (ssize_t)n;
    if (r > 0) {
        const long long now = nowNs();
        traceEvent('w', (long long)n, unsent(), now);
        advance(now);
        if (bytesWritten == 0) {
            firstWriteNs = now;
            cpuAtFirstNs = cpuNs();
        }
        for (ssize_t i = 0; i < r; ++i) ring[head++ % RING] = now;
        bytesWritten += r;
    }
    return r;
}

int ioctl(int fd, unsigned long request, ...)
{
    REAL(ioctl, IoctlFn);
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (!isModelled(fd)) return real_ioctl(fd, request, arg);
    if (request == TIOCOUTQ) {
        /* Ask the device too, so a hung-up port still fails. */
        const int r = real_ioctl(fd, request, arg);
        if (r != 0) return r;
        ++outqPolls;
        const long long now = nowNs();
        advance(now);
        int q = unsent() - hidden;
        const int lagging = inFlight(now);
        if (lagging > q) q = lagging;
        *(int*)arg = q > 0 ? q : 0;
        traceEvent('q', *(int*)arg, unsent(), now);
        return 0;
    }
    if (request == TIOCMGET) {
        int probe = 0;
        if (real_ioctl(fd, TIOCOUTQ, &probe) != 0) return -1;
        const long long now = nowNs();
        advance(now);
        traceEvent('d', dsrOn, fill, now);
        *(int*)arg = TIOCM_CTS | TIOCM_CAR | (dsrOn ? TIOCM_DSR : 0);
        return 0;
    }
    if (request == TIOCSERGETLSR) {
        int probe = 0;
        if (real_ioctl(fd, TIOCOUTQ, &probe) != 0) return -1;
        const long long now = nowNs();
        advance(now);
        *(int*)arg = unsent() == 0 ? TIOCSER_TEMT : 0;
        if (unsent() == 0 && bytesWritten > 0) {
            cpuAtEmptyNs = cpuNs();
            emptySeenNs = now;
        }
        return 0;
    }
    return real_ioctl(fd, request, arg);
}

int tcsetattr(int fd, int action, const struct termios* t)
{
    REAL(tcsetattr, TcsetattrFn);
    const int r = real_tcsetattr(fd, action, t);
    /* The port is set up on every open: see afresh which device this is. */
    if (fd >= 0 && fd < MAX_FDS) fdKind[fd] = 0;
    if (isModelled(fd)) {
        const long baud = speedBaud(cfgetospeed(t));
        if (baud > 0) characterNs = 10LL * 1000000000LL / baud;
    }
    return r;
}

int tcflush(int fd, int queue)
{
    REAL(tcflush, TcflushFn);
    if ((queue == TCOFLUSH || queue == TCIOFLUSH) && isModelled(fd)) {
        /* The driver's queue is discarded; the hidden buffer still goes. */
        advance(nowNs());
        while (unsent() > hidden) {
            --head;
            if (passOnCount > 0) --passOnCount; /* the far end never gets it */
        }
    }
    return real_tcflush(fd, queue);
}

int close(int fd)
{
    REAL(close, CloseFn);
    if (fd >= 0 && fd < MAX_FDS) fdKind[fd] = 0;
    return real_close(fd);
}

/* Counted only: the program's short sleeps between bytes. */
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* t, struct timespec* rest)
{
    REAL(clock_nanosleep, SleepFn);
    ++sleeps;
    const long long until = t->tv_sec * 1000000000LL + t->tv_nsec;
    traceEvent('S', until, flags, nowNs());
    const int r = real_clock_nanosleep(clock, flags, t, rest);
    const long long woken = nowNs();
    traceEvent('W', (flags & TIMER_ABSTIME) ? woken - until : 0, r, woken);
    return r;
}

/* For the benchmark, found with dlsym. A new printer: empty line, the
 * buffer holding startFill bytes, DSR as that fill gives. */
void velnorix_uart_model_setup(int hiddenBytes, int size, int room, int resume, int startFill, long long printNs,
                               long long lagNs)
{
    hidden = hiddenBytes;
    reportLagNs = lagNs;
    bufferSize = size;
    busyRoom = room;
    resumeFill = resume;
    printNsPerByte = printNs;
    head = tail = 0;
    wireEnd = 0;
    fill = startFill;
    dsrOn = bufferSize - fill > busyRoom;
    printedTo = -1;
    printCredit = 0;
    readyAt = lastDropAt = 0;
    sinceDrop = 0;
    traceCount = 0;
    idleFrom = idleTo = 0;
    ++traceCase;
    firstWriteNs = bytesWritten = delivered = lost = drops = mostAfterDrop = readyIdleNs = 0;
    outqPolls = sleeps = longestIdleNs = 0;
    cpuAtFirstNs = cpuAtEmptyNs = emptySeenNs = 0;
}

struct velnorix_uart_stats {
    long long bytes, delivered, lost, drops, mostAfterDrop;
    long long firstNs, endNs, readyIdleNs, charNs, polls, sleeps, longestIdleNs;
    long long sendCpuNs, sendNs; /* from the first write to the end seen */
    int pending;
};

void velnorix_uart_model_stats(struct velnorix_uart_stats* s)
{
    passBytesOn();
    advance(nowNs());
    s->bytes = bytesWritten;
    s->delivered = delivered;
    s->lost = lost;
    s->drops = drops;
    s->mostAfterDrop = mostAfterDrop;
    s->firstNs = firstWriteNs;
    s->endNs = wireEnd;
    s->readyIdleNs = readyIdleNs;
    s->charNs = characterNs;
    s->polls = outqPolls;
    s->sleeps = sleeps;
    s->longestIdleNs = longestIdleNs;
    s->sendCpuNs = cpuAtEmptyNs - cpuAtFirstNs;
    s->sendNs = emptySeenNs - firstWriteNs;
    s->pending = unsent();
    writeTrace();
}
