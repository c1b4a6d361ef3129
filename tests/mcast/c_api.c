/* The library as a C program sees it: nothing but the shipped header.
 *
 *   trelvox_c_api                     checks every function once
 *   trelvox_c_api --echo GROUP PORT   answers each tagged "ping..." with
 *                                     "pong..." until "quit" (for the
 *                                     two-process test of tst_trelvox)
 *
 * Refuses to run (exit 77, skipped) unless the only network interface is
 * loopback: run it through run_in_netns.sh. */
#define _POSIX_C_SOURCE 200809L

#include "trelvox.h"

#include <net/if.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define SKIP_CODE 77

static int failures;

#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "FAIL %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

static int only_loopback(void)
{
    struct if_nameindex *all = if_nameindex();
    int count = 0, lo = 0;
    struct if_nameindex *i;
    if (all == NULL)
        return 0;
    for (i = all; i->if_index != 0; ++i) {
        ++count;
        if (strcmp(i->if_name, "lo") == 0)
            lo = 1;
    }
    if_freenameindex(all);
    return count == 1 && lo;
}

static void sleep_ms(long ms)
{
    struct timespec t;
    t.tv_sec = ms / 1000;
    t.tv_nsec = (ms % 1000) * 1000000L;
    nanosleep(&t, NULL);
}

/* Polls recv until it returns something other than 0, for up to two seconds. */
static int poll_recv(int (*recv)(void *), void *dst)
{
    int waited, r = 0;
    for (waited = 0; waited < 2000 && r == 0; ++waited) {
        r = recv(dst);
        if (r == 0)
            sleep_ms(1);
    }
    return r;
}

static void check_all(void)
{
    static const char tag[15] = "Kitchen Printer"; /* exactly 15, no terminator */
    char group[] = "224.3.0.9";
    char bad_group[] = "224.3.0";
    unsigned char payload[TRELVOX_MAX_PAYLOAD];
    unsigned char got[TRELVOX_MAX_DATAGRAM];
    unsigned char raw[20];
    int i;

    CHECK(MC_Close() == -1); /* nothing open yet */
    CHECK(MC_Send("x", 1) == -1);
    CHECK(MC_Recv(got) == -1);
    CHECK(MC_OpenCustom(bad_group, 5059) == -1);

    CHECK(MC_Open() == 0);
    CHECK(MC_Recv(got) == 0); /* nothing pending, and no wait */

    for (i = 0; i < TRELVOX_MAX_PAYLOAD; ++i)
        payload[i] = (unsigned char)(i * 7 + 3);
    CHECK(MC_Send(payload, TRELVOX_MAX_PAYLOAD) == 0);
    CHECK(poll_recv(MC_Recv, got) == TRELVOX_MAX_PAYLOAD);
    CHECK(memcmp(got, payload, TRELVOX_MAX_PAYLOAD) == 0);
    CHECK(MC_Send(payload, TRELVOX_MAX_PAYLOAD + 1) == -1);

    CHECK(MC_Send_VB("via VB", 6) == 0);
    CHECK(poll_recv(MC_Recv_VB, got) == 6);
    CHECK(memcmp(got, "via VB", 6) == 0);

    /* Reopening (through the C name of the C++ symbol) moves to the new group. */
    CHECK(MC_OpenCustom(group, 5059) == 0);
    memcpy(raw, tag, 15);
    memcpy(raw + 15, "raw!!", 5);
    CHECK(MC_SendCustom(raw, (int)sizeof raw) == 0);
    CHECK(poll_recv(MC_RecvCustom, got) == (int)sizeof raw);
    CHECK(memcmp(got, raw, sizeof raw) == 0);

    CHECK(MC_Close() == 0);
    CHECK(MC_Close() == -1);
}

static int echo(char *group, const char *port_text)
{
    unsigned char buf[TRELVOX_MAX_PAYLOAD];
    long idle = 0;
    int port = atoi(port_text);
    if (port <= 0 || port > 65535 || MC_OpenCustom(group, (unsigned short)port) != 0) {
        fprintf(stderr, "echo: cannot open %s:%s\n", group, port_text);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    /* Ends on "quit", or after ten quiet seconds so that it never lingers. */
    while (idle < 10000) {
        int r = MC_Recv(buf);
        if (r < 0) {
            fprintf(stderr, "echo: receive error\n");
            MC_Close();
            return 1;
        }
        if (r >= 4 && memcmp(buf, "quit", 4) == 0)
            break;
        if (r >= 4 && memcmp(buf, "ping", 4) == 0) {
            memcpy(buf, "pong", 4);
            if (MC_Send(buf, r) != 0) {
                fprintf(stderr, "echo: send error\n");
                MC_Close();
                return 1;
            }
            idle = 0;
        } else if (r == 0) {
            sleep_ms(1);
            ++idle;
        }
    }
    return MC_Close() == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (!only_loopback()) {
        printf("SKIP: not in a private network namespace with only loopback; "
               "run through run_in_netns.sh\n");
        return SKIP_CODE;
    }
    if (argc == 4 && strcmp(argv[1], "--echo") == 0)
        return echo(argv[2], argv[3]);
    if (argc != 1) {
        fprintf(stderr, "usage: %s [--echo GROUP PORT]\n", argv[0]);
        return 2;
    }
    check_all();
    if (failures == 0)
        printf("c_api: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
