/* A UART's output queue for the serial benchmark, preloaded into the program.
 *
 * The device underneath is a pseudo-terminal, whose TIOCOUTQ is always 0. For
 * the descriptors of the one device named by VELNORIX_BENCH_UART this library
 * puts a line in front of it: every byte written takes one character time
 * (10 bit times at the speed last set with tcsetattr) on the line, one after
 * the other, and TIOCOUTQ reports the bytes written that have not wholly left
 * the line yet, the one being shifted out included. The queue so drains at
 * baud/10 bytes per second and reads 0 only when the line is idle. The bytes
 * themselves go to the pseudo-terminal at once.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define MAX_FDS 4096

static signed char fdKind[MAX_FDS]; /* 0 unknown, 1 the modelled port, -1 other */
static long long characterNs = 10LL * 1000000000LL / 9600;
static long long lineEndNs;   /* when the line has sent every byte written */
static long long firstWriteNs; /* since the last reset */
static long long bytesWritten;
static long long outqPolls;
static long long sleeps;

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

static int queuedNow(void)
{
    const long long left = lineEndNs - nowNs();
    if (left <= 0) return 0;
    return (int)((left + characterNs - 1) / characterNs);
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

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write, WriteFn);
    const ssize_t r = real_write(fd, buf, n);
    if (r > 0 && isModelled(fd)) {
        const long long now = nowNs();
        const long long start = lineEndNs > now ? lineEndNs : now;
        if (bytesWritten == 0) firstWriteNs = now;
        lineEndNs = start + r * characterNs;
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
    if (request == TIOCOUTQ && isModelled(fd)) {
        /* Ask the device too, so a hung-up port still fails. */
        const int r = real_ioctl(fd, request, arg);
        if (r != 0) return r;
        ++outqPolls;
        *(int*)arg = queuedNow();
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
        const long long now = nowNs();
        if (lineEndNs > now + characterNs) lineEndNs = now + characterNs;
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
    return real_clock_nanosleep(clock, flags, t, rest);
}

/* For the benchmark, found with dlsym. */
void velnorix_uart_model_reset(void)
{
    bytesWritten = 0;
    firstWriteNs = 0;
    outqPolls = 0;
    sleeps = 0;
}

void velnorix_uart_model_stats(long long* bytes, long long* firstNs, long long* endNs, long long* charNs,
                               long long* polls, long long* sleepCount)
{
    *sleepCount = sleeps;
    *bytes = bytesWritten;
    *firstNs = firstWriteNs;
    *endNs = lineEndNs;
    *charNs = characterNs;
    *polls = outqPolls;
}
