// Behaviour of libtrelvox.so against plain UDP sockets and a second process.
// Runs only inside a private network namespace whose one interface is
// loopback (run_in_netns.sh); anywhere else it exits with the skip code.

#include "HangGuard.h"
#include "trelvox.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The C test program exits with the same number when it skips, so one runner can treat both alike.
constexpr int SkipCode = 77;
// Fifteen bytes with no terminator on the wire. It fills the gap between the two limits used
// below: 2048 bytes of datagram less 15 of tag leave a payload of 2033.
const QByteArray Tag("Kitchen Printer");
const char *const TestGroup = "224.3.0.7";
constexpr unsigned short TestPort = 5057;

bool onlyLoopback()
{
    // The list ends at an entry whose index is 0 and has to be given back with if_freenameindex.
    // Both conditions at the end matter: "lo" beside a second interface gives a count of 2 and so
    // false.
    struct if_nameindex *all = if_nameindex();
    if (!all)
        return false;
    int count = 0;
    bool lo = false;
    for (struct if_nameindex *i = all; i->if_index != 0; ++i) {
        ++count;
        lo = lo || std::strcmp(i->if_name, "lo") == 0;
    }
    if_freenameindex(all);
    return count == 1 && lo;
}

// Repeatable test bytes: the same size and seed give the same content. With seed 1 the first two
// bytes are 17 and 48. The term i >> 8 shifts the sequence by one every 256 bytes, so data
// displaced by a whole 256-byte block does not compare equal.
QByteArray pattern(int size, int seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 17 + (i >> 8)) & 0xff);
    return bytes;
}

// Hands over a writable copy of the text, because MC_OpenCustom takes a pointer to non-const
// characters and the callers pass literals.
int openGroup(const char *group, unsigned short port)
{
    QByteArray text(group);
    return MC_OpenCustom(text.data(), port);
}

// Counts the entries of /proc/self/fd. Reading the directory takes a descriptor of its own, so use
// the result for comparing two calls and not as an absolute number. QDir::System is needed to have
// sockets listed, and sockets are what the tests look for.
int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// Also used for the plain loopback address further down; nothing here requires a multicast
// address.
sockaddr_in groupAddress(const char *group, unsigned short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, group, &a.sin_addr);
    return a;
}

// A member of the group made of a plain socket, not the library.
class PlainListener
{
public:
    // Opens, binds and joins in one chain that stops at the first failure. A constructor cannot
    // fail a test by itself, so the outcome is left in ok and each test verifies it before relying
    // on the listener.
    PlainListener(const char *group, unsigned short port)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        ip_mreq m{};
        inet_pton(AF_INET, group, &m.imr_multiaddr);
        // SO_REUSEADDR must be set before bind, since the library's socket holds the same port in
        // these tests. The local address stays zero, which binds to any address, and IP_RECVTTL
        // makes the kernel attach the TTL that receive() looks for.
        ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0
             && ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
             && ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0
             && ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &one, sizeof one) == 0;
    }
    ~PlainListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The destructor closes fd, so a copy would close the same descriptor twice.
    PlainListener(const PlainListener &) = delete;
    PlainListener &operator=(const PlainListener &) = delete;

    struct Datagram
    {
        QByteArray bytes;
        // Stays -1 when the datagram came without a TTL control message, a value no real TTL can
        // have.
        int ttl = -1;
    };

    // Waits up to timeoutMs for one datagram. Timeout and error both give nullopt, while an empty
    // datagram gives a value with empty bytes, so the two can be told apart.
    std::optional<Datagram> receive(int timeoutMs)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        // Larger than any UDP datagram over IPv4, so an overlong send would show its real length
        // here and not a truncated one.
        QByteArray buf(70000, '\0');
        iovec io{buf.data(), size_t(buf.size())};
        // The CMSG macros read cmsghdr structures straight out of this array, which therefore
        // needs their alignment.
        alignas(cmsghdr) char control[64];
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &msg, 0);
        if (n < 0)
            return std::nullopt;
        Datagram d;
        d.bytes = buf.left(int(n));
        // The TTL travels beside the data as a control message. It is copied out with memcpy
        // because the payload of such a message has no guaranteed alignment for an int.
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                std::memcpy(&d.ttl, CMSG_DATA(c), sizeof d.ttl);
        return d;
    }

    int fd = -1;
    bool ok = false;
};

// Sends to the group from a plain socket that is no member itself.
bool plainSend(const QByteArray &datagram, const char *group = TestGroup,
               unsigned short port = TestPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in to = groupAddress(group, port);
    const ssize_t n = ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                               reinterpret_cast<const sockaddr *>(&to), sizeof to);
    ::close(fd);
    // True means that the kernel took the whole datagram, not that anyone received it.
    return n == datagram.size();
}

// Selects the library function a data row exercises. recvOnce() treats everything except Recv as
// RecvCustom, so the send values make no sense there.
enum class Fn { Recv, RecvCustom, Send, SendCustom, SendVB };

// Room that MC_Recv and MC_RecvCustom are documented to need, followed by a
// guard zone that must come back untouched.
constexpr int GuardSize = 256;
constexpr unsigned char GuardByte = 0xA5;

// The outcome of one receive call, compared as a whole: a marker matches only if length, bytes and
// guard zone all agree.
struct RecvResult
{
    int result;
    QByteArray bytes;
    bool guardIntact;
    bool operator==(const RecvResult &o) const
    {
        return result == o.result && bytes == o.bytes && guardIntact == o.guardIntact;
    }
};

// Makes one receive call into a buffer of exactly the documented room plus the guard zone. MC_Recv
// gets the smaller room because it delivers the payload without its tag.
RecvResult recvOnce(Fn fn)
{
    const int room = fn == Fn::Recv ? TRELVOX_MAX_PAYLOAD : TRELVOX_MAX_DATAGRAM;
    QByteArray buf(room + GuardSize, char(GuardByte));
    const int r = fn == Fn::Recv ? MC_Recv(buf.data()) : MC_RecvCustom(buf.data());
    const QByteArray guard = buf.mid(room);
    // On 0 or a negative result bytes stays empty, so such results compare equal whatever the call
    // left in the buffer. The guard zone is checked in every case.
    return {r, r > 0 ? buf.left(r) : QByteArray(), guard == QByteArray(GuardSize, char(GuardByte))};
}

// Reads with fn until the marker result shows up (the marker datagram was sent
// last, so everything before it has been taken); returns the non-zero results
// that came before it. Fails the test if the marker never comes.
std::optional<QList<RecvResult>> recvUntil(Fn fn, const RecvResult &marker)
{
    QList<RecvResult> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {  // only a guard: the marker comes at once
        const RecvResult got = recvOnce(fn);
        if (got == marker)
            return seen;
        // A zero with an intact guard only means nothing was delivered, so it is not recorded. A
        // zero that damaged the guard is kept for the caller to see, and so are errors, after
        // which reading goes on.
        if (got.result != 0 || !got.guardIntact)
            seen.append(got);
        else
            QThread::msleep(1);
    }
    return std::nullopt;
}

// Discards what the library has queued, including its own sends that loop back. It ends after 20
// zero results in a row, a millisecond apart, or after two seconds. An error resets the count as
// well, so call it with the library open; closed, it would spin until the time limit.
void drainLibrary()
{
    unsigned char buf[TRELVOX_MAX_DATAGRAM];
    QElapsedTimer clock;
    clock.start();
    int quiet = 0;
    while (quiet < 20 && clock.elapsed() < 2000) {
        if (MC_RecvCustom(buf) == 0) {
            ++quiet;
            QThread::msleep(1);
        } else {
            quiet = 0;
        }
    }
}

}  // namespace

// Lets Fn be a column type for addColumn and QFETCH. The macro has to stand at global scope, hence
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Fn)

class TstTrelvox : public QObject
{
    Q_OBJECT

private slots:
    // Runs first, before anything has been opened in this process.
    void closeBeforeAnyOpenFails();
    void callsWhileClosedFail();
    void openRefusesBadGroup_data();
    void openRefusesBadGroup();
    void openDefaultsToGroupAndPortWithScope20();
    void reopenKeepsOneSocket();
    void recvWithNothingPendingReturnsAtOnce();
    void sendReachesPlainMember_data();
    void sendReachesPlainMember();
    void sendRefusesWhatDoesNotFit_data();
    void sendRefusesWhatDoesNotFit();
    void recvFromPlainSender_data();
    void recvFromPlainSender();
    void twoProcessesExchangeTaggedDatagrams();
    void onlyTheGroupsDatagramsAreDelivered_data();
    void onlyTheGroupsDatagramsAreDelivered();

    // Qt Test calls this after every test function and data row. A failed check returns from its
    // test early, so this is what closes the library for the next one; the result is ignored
    // because the test may have closed it already.
    void cleanup() { MC_Close(); }
};

void TstTrelvox::closeBeforeAnyOpenFails()
{
    QCOMPARE(MC_Close(), -1);
}

// Opens and closes first, so that the state tested is "closed again" rather than "never opened".
// The second close must already report that there is nothing to close.
void TstTrelvox::callsWhileClosedFail()
{
    unsigned char buf[TRELVOX_MAX_DATAGRAM];
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    QCOMPARE(MC_Close(), 0);
    QCOMPARE(MC_Close(), -1);
    QCOMPARE(MC_Send("x", 1), -1);
    QCOMPARE(MC_SendCustom("x", 1), -1);
    QCOMPARE(MC_Recv(buf), -1);
    QCOMPARE(MC_RecvCustom(buf), -1);
}

void TstTrelvox::openRefusesBadGroup_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("three parts") << QByteArray("224.3.0");
    QTest::newRow("five parts") << QByteArray("224.3.0.1.1");
    QTest::newRow("number over 255") << QByteArray("224.3.0.256");
    QTest::newRow("with port") << QByteArray("224.3.0.1:5050");
    QTest::newRow("leading blank") << QByteArray(" 224.3.0.1");
    QTest::newRow("trailing text") << QByteArray("224.3.0.1x");
    QTest::newRow("name") << QByteArray("kitchen");
    QTest::newRow("IPv6 group") << QByteArray("ff02::1");
    // Well-formed but no group: the join is refused.
    QTest::newRow("loopback unicast") << QByteArray("127.0.0.1");
    QTest::newRow("any address") << QByteArray("0.0.0.0");
}

void TstTrelvox::openRefusesBadGroup()
{
    QFETCH(QByteArray, group);
    // Taken before the attempt, so that a socket created and then forgotten on the failure path
    // shows up as one descriptor more.
    const int before = openDescriptors();
    QCOMPARE(MC_OpenCustom(group.data(), TestPort), -1);
    // Nothing half-open stays behind that could send anywhere.
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(MC_Send("x", 1), -1);
    QCOMPARE(MC_Close(), -1);
}

void TstTrelvox::openDefaultsToGroupAndPortWithScope20()
{
    // Joined before the library sends: multicast is not kept for members that arrive later.
    PlainListener member("224.3.0.1", 5050);
    QVERIFY(member.ok);
    QCOMPARE(MC_Open(), 0);

    QCOMPARE(MC_Send("default", 7), 0);
    const auto got = member.receive(2000);
    QVERIFY(got);
    QCOMPARE(got->bytes, Tag + "default");
    // The TTL as it arrived. Loopback passes no router that would lower it, so it equals the value
    // the sender set.
    QCOMPARE(got->ttl, 20);

    // The library is a member of the group it sends to and can hear "default" itself. Without
    // draining, that datagram would count as a stray before the marker below.
    drainLibrary();
    QVERIFY(plainSend(Tag + "to default", "224.3.0.1", 5050));
    // The marker is the payload alone, 10 bytes, because MC_Recv strips the tag that was sent in
    // front of it.
    const auto seen = recvUntil(Fn::Recv, {10, "to default", true});
    QVERIFY2(seen, "the library did not receive on 224.3.0.1:5050");
    QCOMPARE(seen->size(), 0);
}

void TstTrelvox::reopenKeepsOneSocket()
{
    const int before = openDescriptors();
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    QCOMPARE(openGroup("224.3.0.8", 5058), 0);
    // Three successful opens add one descriptor, so each reopen has given up the socket of the one
    // before.
    QCOMPARE(openDescriptors(), before + 1);

    {
        // Sends now go to the group of the last open.
        PlainListener oldMember(TestGroup, TestPort), newMember("224.3.0.8", 5058);
        // Both listeners live only inside this block. They hold descriptors too, and the counts
        // that follow would be two too high if they were still open.
        QVERIFY(oldMember.ok && newMember.ok);
        QCOMPARE(MC_Send("moved", 5), 0);
        const auto got = newMember.receive(2000);
        QVERIFY(got);
        QCOMPARE(got->bytes, Tag + "moved");
        // Silence can only be shown by waiting a while. The new member has already received the
        // datagram, so 200 ms is ample for a copy to turn up here.
        QVERIFY(!oldMember.receive(200));
    }

    // Malformed text is refused before anything changes: still open.
    QCOMPARE(openGroup("224.3.0", 5058), -1);
    QCOMPARE(openDescriptors(), before + 1);
    QCOMPARE(MC_Close(), 0);
    QCOMPARE(openDescriptors(), before);

    // A reopen that fails past the parse leaves the library closed, not leaking.
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    // The text parses, so this gets past the check that protected the open socket above; the
    // refusal comes from the join. By then the earlier socket is gone, which is why the count
    // returns to before and the close fails.
    QCOMPARE(openGroup("127.0.0.1", TestPort), -1);
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(MC_Close(), -1);
}

void TstTrelvox::recvWithNothingPendingReturnsAtOnce()
{
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    drainLibrary();
    // A call that waited would give up the CPU each time (a voluntary
    // context switch); one that returns at once does not, however often a
    // loaded machine preempts the thread (those switches are involuntary).
    const auto waits = [] {
        // RUSAGE_THREAD limits the count to this thread, so that other threads of the process
        // cannot add to it.
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return u.ru_nvcsw;
    };
    const long before = waits();
    for (int i = 0; i < 500; ++i) {
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(recvOnce(Fn::Recv), (RecvResult{0, {}, true}));
        QCOMPARE(recvOnce(Fn::RecvCustom), (RecvResult{0, {}, true}));
    }
    const long waited = waits() - before;
    // The loop makes 1000 calls. If each one waited, the count would reach about 1000, so 100
    // leaves room for incidental switches and still separates the two cases.
    QVERIFY2(waited < 100, qPrintable(QString("1000 polls gave up the CPU %1 times").arg(waited)));
}

void TstTrelvox::sendReachesPlainMember_data()
{
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("len");
    QTest::addColumn<QByteArray>("expected");

    // Covers no payload, where the tag travels alone, one byte, a payload as long as the tag, and
    // the largest that fits. The seed follows the size, so the rows do not share their content.
    for (int n : {0, 1, 15, 1000, TRELVOX_MAX_PAYLOAD}) {
        const QByteArray payload = pattern(n, n);
        QTest::addRow("MC_Send %d bytes", n) << Fn::Send << payload << n << Tag + payload;
    }
    QTest::newRow("MC_Send_VB") << Fn::SendVB << QByteArray("vb") << 2 << Tag + "vb";
    // Also serves the wraparound row: 65536 + 5 becomes 5, so five bytes are expected. The buffer
    // holds just 2048, so that row depends on the length being reduced before any data is read.
    const QByteArray full = pattern(TRELVOX_MAX_DATAGRAM, 9);
    QTest::newRow("MC_SendCustom empty") << Fn::SendCustom << QByteArray() << 0 << QByteArray();
    QTest::newRow("MC_SendCustom untagged") << Fn::SendCustom << QByteArray("raw") << 3 << QByteArray("raw");
    QTest::newRow("MC_SendCustom 2048 bytes") << Fn::SendCustom << full << int(full.size()) << full;
    // The length is taken modulo 65536.
    QTest::newRow("MC_SendCustom 65536 + 5") << Fn::SendCustom << full << 65536 + 5 << full.left(5);
}

void TstTrelvox::sendReachesPlainMember()
{
    QFETCH(Fn, fn);
    QFETCH(QByteArray, data);
    QFETCH(int, len);
    QFETCH(QByteArray, expected);

    PlainListener member(TestGroup, TestPort);
    QVERIFY(member.ok);
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    const int r = fn == Fn::Send     ? MC_Send(data.constData(), len)
                  : fn == Fn::SendVB ? MC_Send_VB(data.constData(), len)
                                     : MC_SendCustom(data.constData(), len);
    QCOMPARE(r, 0);
    const auto got = member.receive(2000);
    QVERIFY(got);
    // Length and tag are compared ahead of the whole content, so that a failure first says which
    // of them is wrong.
    QCOMPARE(got->bytes.size(), expected.size());
    QCOMPARE(got->bytes.left(15), expected.left(15));
    QCOMPARE(got->bytes, expected);
}

void TstTrelvox::sendRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<int>("len");
    // One byte too many: 2034 plus the 15 of the tag make 2049.
    QTest::newRow("MC_Send 2034") << Fn::Send << TRELVOX_MAX_PAYLOAD + 1;
    QTest::newRow("MC_Send 4096") << Fn::Send << 4096;
    QTest::newRow("MC_Send 65535") << Fn::Send << 65535;
    // Adding the tag length to INT_MAX overflows an int, so the length has to be refused before
    // that sum is formed.
    QTest::newRow("MC_Send INT_MAX") << Fn::Send << INT_MAX;
    QTest::newRow("MC_Send -1") << Fn::Send << -1;
    // With the tag added this becomes 0, which would pass a check made on the sum alone.
    QTest::newRow("MC_Send -15") << Fn::Send << -15;
    QTest::newRow("MC_Send INT_MIN") << Fn::Send << INT_MIN;
    QTest::newRow("MC_Send_VB 2034") << Fn::SendVB << TRELVOX_MAX_PAYLOAD + 1;
    QTest::newRow("MC_SendCustom -1") << Fn::SendCustom << -1;
}

void TstTrelvox::sendRefusesWhatDoesNotFit()
{
    QFETCH(Fn, fn);
    QFETCH(int, len);

    PlainListener member(TestGroup, TestPort);
    QVERIFY(member.ok);
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    // As large as the caller claims, up to what is reasonable to allocate.
    const QByteArray data = pattern(qBound(0, len, 70000));
    // The buffer behind data is capped: a negative len gives an empty one and INT_MAX one of 70000
    // bytes. The calls therefore must refuse on the number alone, without reading len bytes.
    const int r = fn == Fn::Send     ? MC_Send(data.constData(), len)
                  : fn == Fn::SendVB ? MC_Send_VB(data.constData(), len)
                                     : MC_SendCustom(data.constData(), len);
    QCOMPARE(r, -1);
    // A refusal must also send nothing, not even a shortened datagram.
    QVERIFY(!member.receive(200));
}

void TstTrelvox::recvFromPlainSender_data()
{
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QList<int>>("results");  // non-zero results before the marker
    QTest::addColumn<QByteArray>("bytes");    // what the positive result copied

    // One datagram with what each of the two receive functions makes of it. A result of 0 means
    // the call looks as if nothing had been pending.
    struct Case
    {
        const char *name;
        QByteArray datagram;
        int recv;           // MC_Recv
        QByteArray payload;
        int recvCustom;     // MC_RecvCustom
    };
    const QByteArray longest = pattern(TRELVOX_MAX_PAYLOAD, 4);
    const Case cases[] = {
        {"tagged", Tag + "hello", 5, "hello", 20},
        {"tag only", Tag, 0, {}, 15},
        {"empty datagram", QByteArray(), 0, {}, 0},
        {"shorter than the tag", "Kitchen", 0, {}, 7},
        {"other 15 bytes", "Kitchen Printe!payload", 0, {}, 22},
        {"tag in other case", "kitchen printer" + QByteArray("x"), 0, {}, 16},
        {"2048 bytes tagged", Tag + longest, TRELVOX_MAX_PAYLOAD, longest, 2048},
        {"2048 bytes untagged", pattern(2048, 5), 0, {}, 2048},
        {"2049 bytes", Tag + pattern(2034, 6), -1, {}, -1},
        {"60000 bytes", Tag + pattern(60000 - 15, 7), -1, {}, -1},
    };
    for (const Case &c : cases) {
        // recvUntil() does not record plain zeros, so an expected 0 becomes an empty list and not
        // a list holding 0.
        const QList<int> viaRecv = c.recv ? QList<int>{c.recv} : QList<int>{};
        const QList<int> viaCustom = c.recvCustom ? QList<int>{c.recvCustom} : QList<int>{};
        QTest::addRow("%s / MC_Recv", c.name) << Fn::Recv << c.datagram << viaRecv << c.payload;
        QTest::addRow("%s / MC_RecvCustom", c.name)
            << Fn::RecvCustom << c.datagram << viaCustom
            << (c.recvCustom > 0 ? c.datagram : QByteArray());
    }
}

void TstTrelvox::recvFromPlainSender()
{
    QFETCH(Fn, fn);
    QFETCH(QByteArray, datagram);
    QFETCH(QList<int>, results);
    QFETCH(QByteArray, bytes);

    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    drainLibrary();
    // A tagged marker follows the datagram under test; seeing it proves the
    // one before was taken and did not block the queue.
    const QByteArray markerPayload("marker");
    // The same marker datagram looks different to the two functions: 6 bytes without the tag
    // through MC_Recv, 21 with it through MC_RecvCustom.
    const RecvResult marker = fn == Fn::Recv
                                  ? RecvResult{int(markerPayload.size()), markerPayload, true}
                                  : RecvResult{int(Tag.size() + markerPayload.size()), Tag + markerPayload, true};
    QVERIFY(plainSend(datagram));
    QVERIFY(plainSend(Tag + markerPayload));

    const auto seen = recvUntil(fn, marker);
    QVERIFY2(seen, "the datagram after the one under test never arrived");
    QList<int> gotResults;
    for (const RecvResult &r : *seen) {
        QVERIFY2(r.guardIntact, "wrote past the documented buffer size");
        gotResults.append(r.result);
    }
    QCOMPARE(gotResults, results);
    // Bytes are compared for a positive result only; an error delivers none.
    if (!results.isEmpty() && results.first() > 0)
        QCOMPARE(seen->first().bytes, bytes);
}

void TstTrelvox::twoProcessesExchangeTaggedDatagrams()
{
    QProcess peer;
    // The peer's error messages go straight to this program's error output, while its standard
    // output stays readable for the "ready" line.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(TRELVOX_C_API_PATH, {"--echo", TestGroup, QString::number(TestPort)});
    QVERIFY2(peer.waitForStarted(vxtest::kHangGuardMs), qPrintable(peer.errorString()));
    QVERIFY(peer.waitForReadyRead(vxtest::kHangGuardMs));
    // The peer prints this after it has joined the group, so no ping is sent before it can hear
    // one.
    QCOMPARE(peer.readLine().trimmed(), QByteArray("ready"));

    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    unsigned char buf[TRELVOX_MAX_PAYLOAD];
    for (int i = 0; i < 5; ++i) {
        // The number makes each ping unique, and the payload grows from nothing to 400 bytes over
        // the five rounds.
        const QByteArray ping = "ping " + QByteArray::number(i) + ' ' + pattern(100 * i, i);
        const QByteArray pong = "pong" + ping.mid(4);
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        // Far enough in the past for the first pass to send at once: 0 - (-1000) is over the 200
        // ms interval. After that the ping is repeated every 200 ms until answered, so one lost
        // datagram does not fail the test.
        qint64 lastSend = -1000;
        while (!answered && clock.elapsed() < vxtest::kHangGuardMs) {
            if (clock.elapsed() - lastSend >= 200) {
                QCOMPARE(MC_Send(ping.constData(), int(ping.size())), 0);
                lastSend = clock.elapsed();
            }
            const int r = MC_Recv(buf);
            QVERIFY(r >= 0);
            if (r == 0)
                QThread::msleep(1);
            // Our own pings come back too (loopback); only the answer counts.
            answered = QByteArray(reinterpret_cast<const char *>(buf), r) == pong;
        }
        QVERIFY2(answered, qPrintable(QString("no answer to ping %1").arg(i)));
    }

    // Ends the peer's echo loop. Its exit code is 0 only if closing its own side succeeded as
    // well.
    QCOMPARE(MC_Send("quit", 4), 0);
    QVERIFY(peer.waitForFinished(vxtest::kHangGuardMs));
    QCOMPARE(peer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(peer.exitCode(), 0);
}

void TstTrelvox::onlyTheGroupsDatagramsAreDelivered_data()
{
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<int>("unicasts");
    QTest::newRow("MC_Recv") << Fn::Recv << 1;
    QTest::newRow("MC_RecvCustom") << Fn::RecvCustom << 1;
    // More strays queued than one call drops: later calls go on dropping.
    QTest::newRow("MC_Recv, 100 strays first") << Fn::Recv << 100;
    QTest::newRow("MC_RecvCustom, 100 strays first") << Fn::RecvCustom << 100;
}

// Another socket of this host joined another group on the same port, and a
// plain sender aims straight at the port: none of their tagged datagrams is
// the group's, and the group's own datagram behind them still comes through.
void TstTrelvox::onlyTheGroupsDatagramsAreDelivered()
{
    QFETCH(Fn, fn);
    QFETCH(int, unicasts);
    const char *const otherGroup = "224.3.0.8";
    QCOMPARE(openGroup(TestGroup, TestPort), 0);
    drainLibrary();
    {
        PlainListener other(otherGroup, TestPort);
        QVERIFY(other.ok);
        QVERIFY(plainSend(Tag + "for the other group", otherGroup));
        // Proves that the datagram really travelled on this host. Otherwise its absence from the
        // library's results would say nothing about filtering.
        const auto there = other.receive(2000);
        QVERIFY2(there, "the other group's member got nothing");
        QCOMPARE(there->bytes, Tag + "for the other group");
    }
    // Unicast while the library's socket is the only one on the port, so that
    // it is the one the datagram goes to.
    const sockaddr_in loopback = groupAddress("127.0.0.1", TestPort);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    for (int i = 0; i < unicasts; ++i) {
        // Tagged like a genuine datagram, so the tag alone cannot get it rejected, and numbered so
        // that a failure message shows which ones slipped through.
        const QByteArray unicast = Tag + "straight to the port " + QByteArray::number(i);
        QCOMPARE(::sendto(fd, unicast.constData(), size_t(unicast.size()), 0,
                          reinterpret_cast<const sockaddr *>(&loopback), sizeof loopback),
                 ssize_t(unicast.size()));
    }
    ::close(fd);

    const QByteArray markerPayload("the group's own");
    QVERIFY(plainSend(Tag + markerPayload));
    const RecvResult marker = fn == Fn::Recv
                                  ? RecvResult{int(markerPayload.size()), markerPayload, true}
                                  : RecvResult{int(Tag.size() + markerPayload.size()), Tag + markerPayload, true};
    const auto seen = recvUntil(fn, marker);
    QVERIFY2(seen, "the group's datagram never arrived");
    // Collected for the failure message only, which then lists the text of whatever was wrongly
    // delivered.
    QStringList strays;
    for (const RecvResult &r : *seen)
        strays << QString::fromLatin1(r.bytes);
    QVERIFY2(seen->isEmpty(), qPrintable(strays.join(" | ")));
    // Nothing left behind either.
    QCOMPARE(recvOnce(fn).result, 0);
}

int main(int argc, char **argv)
{
    // Checked before any test runs, so that nothing is sent on a machine with a real network.
    if (!onlyLoopback()) {
        std::printf("SKIP: not in a private network namespace with only loopback; "
                    "run through run_in_netns.sh\n");
        return SkipCode;
    }
    QCoreApplication app(argc, argv);
    TstTrelvox suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_trelvox.moc"
