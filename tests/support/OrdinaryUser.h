#pragma once
// Cases that root's right to read and write anything would void (a folder or
// file without write permission, a file another user owns) run in a child
// process as an ordinary user: under root the child becomes nobody first.
#include <QString>
#include <QtTest>
#include <functional>
#include <sys/types.h>

namespace vxtest {

// The user a child of root becomes.
constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;

struct OrdinaryUserRun {
    enum Result { Passed, Failed, CannotRun };
    Result result = CannotRun;
    QString why;  // for Failed and CannotRun
};

// Runs body in a forked child as an ordinary user: root's child drops every
// group and becomes kOrdinaryUid/kOrdinaryGid (losing all its capabilities);
// any other user's child stays that user. QtTest checks inside body report in
// the output as usual and make the run Failed; body must not QSKIP. CannotRun
// where the user cannot be changed or the temporary folder is out of the
// ordinary user's reach. Files body makes belong to the ordinary user;
// whatever the parent makes for it must be within its reach.
OrdinaryUserRun runAsOrdinaryUser(const std::function<void()>& body);

}  // namespace vxtest

// In a test function: runs the body (a lambda) as an ordinary user; a run
// that cannot be made is a skip, a failing one a failure.
#define VX_AS_ORDINARY_USER(...)                                                                \
    do {                                                                                        \
        const vxtest::OrdinaryUserRun vxRun_ = vxtest::runAsOrdinaryUser(__VA_ARGS__);          \
        if (vxRun_.result == vxtest::OrdinaryUserRun::CannotRun) QSKIP(qPrintable(vxRun_.why)); \
        QVERIFY2(vxRun_.result == vxtest::OrdinaryUserRun::Passed, qPrintable(vxRun_.why));     \
    } while (false)
