#pragma once
// What a case needs of the machine it runs on. Each function is empty where
// the machine has it, else a line that names the need and what is missing,
// for the skip: a case that cannot have what it needs is skipped at once,
// never failed or left waiting out a time-out. Each is found out once a
// process (the answers do not change while a suite runs).
#include <QString>
#include <QtTest>

namespace vxtest {

// A loopback interface that is up: 127.0.0.1 takes a connection. A private
// network namespace's loopback is down until it is set up, and a listener
// there still binds; only the connection fails.
QString lackOfLoopback();

// Real root: root of the machine, not only inside a user namespace (whose
// other users are not mapped), with the right to give a file to another
// user (kOrdinaryUid in OrdinaryUser.h).
QString lackOfRealRoot();

// A process that is an ordinary user, or may become one for a case: any
// user but root, or real root. (Root only inside a user namespace cannot
// change its user.)
QString lackOfOrdinaryUser();

// A network adapter other than the loopback that is up.
QString lackOfAdapter();

// Folders the program trusts a site file in: the temporary folder, where the
// tests make their program folders, and every folder above it up to /
// belong to root or this user, and no one else may write them (unless
// sticky, as /tmp). Inside a user namespace as an ordinary user no folder is
// such: / itself shows as owned by the unmapped user (65534, nobody).
QString lackOfTrustedFolders();

}  // namespace vxtest

// In a test function (or initTestCase, for the whole suite): skips where the
// machine lacks what the case needs (one of the functions above).
#define VX_NEED(lack)                                          \
    do {                                                       \
        const QString vxLack_ = (lack);                        \
        if (!vxLack_.isEmpty()) QSKIP(qPrintable(vxLack_));    \
    } while (false)
