/*
 * TRELVOX: tagged UDP multicast datagrams, one socket per process.
 *
 * A tagged datagram is the 15 ASCII bytes "Kitchen Printer" (no terminator)
 * followed by 0 to 2033 payload bytes; no datagram is longer than 2048 bytes.
 * MC_Send/MC_Recv add and check the tag, MC_SendCustom/MC_RecvCustom move
 * whole datagrams untouched. Only datagrams sent to the joined group are
 * received; others that reach the port (another group's, unicast) are dropped.
 *
 * Results: 0 success, -1 failure; the receive functions return the number of
 * bytes copied to dst, 0 when nothing is pending (they never wait), and -1 on
 * a receive error (a datagram longer than 2048 bytes included).
 *
 * The library keeps no lock: call it from one thread at a time.
 *
 * Usable from C and C++. Eight functions have C linkage. MC_OpenCustom has
 * C++ linkage for compatibility with existing callers, so its symbol is the
 * Itanium-mangled _Z13MC_OpenCustomPct. C++ callers just call MC_OpenCustom;
 * for C callers this header declares the mangled symbol and maps the name
 * MC_OpenCustom onto it with a macro, so C code calls MC_OpenCustom as well.
 */
#ifndef TRELVOX_H
#define TRELVOX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Payload limit of MC_Send and size that MC_Recv's buffer must have. */
#define TRELVOX_MAX_PAYLOAD 2033
/* Datagram limit, and size that MC_RecvCustom's buffer must have. */
#define TRELVOX_MAX_DATAGRAM 2048

/* Opens the library on group 224.3.0.1, port 5050. 0 joined, -1 failed. */
int MC_Open(void);

/* Shuts the socket down and closes it. 0 closed, -1 failed (also when not open). */
int MC_Close(void);

/* Sends one tagged datagram with len payload bytes (0..2033); -1 otherwise. */
int MC_Send(const void *data, int len);

/* Sends one datagram of (len modulo 65536) bytes as given; negative len is -1. */
int MC_SendCustom(const void *data, int len);

/* Takes one pending datagram. dst holds at least 2033 bytes. Returns the
 * payload length; 0 when nothing is pending, the datagram is not tagged or
 * its payload is empty; -1 on a receive error. */
int MC_Recv(void *dst);

/* Takes one pending datagram whole. dst holds at least 2048 bytes. Returns
 * its length; 0 when nothing is pending; -1 on a receive error. */
int MC_RecvCustom(void *dst);

/* The same as MC_Send and MC_Recv, kept for callers that bind these names. */
int MC_Send_VB(const void *data, int len);
int MC_Recv_VB(void *dst);

#ifdef __cplusplus
}

/* Opens the library on the IPv4 multicast group given as dotted-decimal text
 * and the given port; an open library is closed first. 0 joined, -1 failed
 * (the library is then closed). The text is only read. */
int MC_OpenCustom(char *const group, unsigned short port);

#else

/* C++ linkage: the symbol is the mangled form of
 * int MC_OpenCustom(char *, unsigned short). */
int _Z13MC_OpenCustomPct(char *const group, unsigned short port);
#define MC_OpenCustom _Z13MC_OpenCustomPct

#endif

#endif /* TRELVOX_H */
