/* A library preloaded into a test (LD_PRELOAD) that makes the system calls
 * of a save fail the way a full or failing disk does, for chosen files only.
 * VX_FAILIO="CALL:TEXT" acts on files whose path contains TEXT:
 *   write   every write fails with ENOSPC
 *   short   every write writes at most 7 bytes (a slow or interrupted disk)
 *   fsync   fsync and fdatasync fail with ENOSPC (the data never reached it)
 *   close   close closes, then reports ENOSPC (as NFS does)
 *   rename  the process is killed (SIGKILL) at the rename onto such a path
 * Without VX_FAILIO every call goes straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int vx_failio_present(void) { return 1; }

static int matches(const char* call, const char* path)
{
    const char* rule = getenv("VX_FAILIO");
    if (!rule || !path) return 0;
    const size_t n = strlen(call);
    if (strncmp(rule, call, n) != 0 || rule[n] != ':') return 0;
    return strstr(path, rule + n + 1) != NULL;
}

static int fdMatches(const char* call, int fd)
{
    if (!getenv("VX_FAILIO")) return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return 0;
    path[n] = 0;
    return matches(call, path);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t count)
{
    if (fdMatches("write", fd)) {
        errno = ENOSPC;
        return -1;
    }
    if (count > 7 && fdMatches("short", fd)) count = 7;
    return REAL(write)(fd, buf, count);
}

int fsync(int fd)
{
    if (fdMatches("fsync", fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    if (fdMatches("fsync", fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(fdatasync)(fd);
}

int close(int fd)
{
    const int fail = fdMatches("close", fd);
    const int r = REAL(close)(fd);
    if (fail && r == 0) {
        errno = ENOSPC;
        return -1;
    }
    return r;
}

int rename(const char* from, const char* to)
{
    if (matches("rename", to)) raise(SIGKILL);
    return REAL(rename)(from, to);
}
