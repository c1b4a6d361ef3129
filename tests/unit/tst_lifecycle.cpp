// What the window manager can do to the main window while the program
// works: a close or a minimize during a printer operation waits for its end;
// a minimize closes the link whatever the window's size; the memory-switch
// detail window stays usable while an operation disables the main window.
#include "TestSupport.h"

#include "link/LinkControl.h"
#include "settings/CvOperations.h"
#include "settings/DlgMemSW.h"
#include "settings/MemSwTab.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

using namespace vx;

Q_DECLARE_METATYPE(std::function<void()>)

namespace {
// The end of every write of printer settings: GS ( E function 2, "OUT".
const QByteArray kSessionEnd = QByteArray::fromHex("1D28450400024F5554");

// Asks the platform window for a state, as the window manager's buttons do.
void requestState(MainWindow& w, Qt::WindowStates state) { w.windowHandle()->setWindowStates(state); }

QString settingsFile(vxtest::FakeLine& line) { return QDir(line.program->folder()).filePath("VELNORIX.ini"); }

// Samples the link and the window every few milliseconds.
struct LinkWatch {
    vxtest::FakeLine& line;
    bool everClosed = false;
    bool fileWritten = false;
    bool windowGone = false;
    QTimer timer;
    explicit LinkWatch(vxtest::FakeLine& l) : line(l)
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] { sample(); });
        timer.start();
    }
    void sample()
    {
        everClosed = everClosed || !line.serial->isOpen;
        fileWritten = fileWritten || QFile::exists(settingsFile(line));
        windowGone = windowGone || !line.w().isVisible();
    }
};
}  // namespace

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    void requestDuringOperation_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<std::function<void()>>("operation");
        const auto memsw = std::function<void()>(SetMemSW);
        const auto cv = std::function<void()>(RegistCustomizedValues);
        for (const char* request : {"close", "minimize", "minimize and restore"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, memory-switch write").arg(request))) << request << memsw;
            QTest::newRow(qPrintable(QStringLiteral("%1, customized-value write").arg(request))) << request << cv;
        }
    }
    // The request arrives once the operation has disabled the window; the
    // link stays open and the settings file unwritten until the frame has
    // gone out whole and the operation has ended.
    void requestDuringOperation()
    {
        QFETCH(QString, request);
        QFETCH(std::function<void()>, operation);
        vxtest::FakeLine line;
        MainWindow& w = line.w();
        setMsgBoxPresenter(vxtest::goOn);
        bool asked = false;
        QTimer ask;
        ask.setInterval(2);
        QObject::connect(&ask, &QTimer::timeout, [&] {
            if (asked || w.isEnabled()) return;
            asked = true;
            if (request == QLatin1String("close")) {
                w.windowHandle()->close();
            } else {
                requestState(w, Qt::WindowMinimized);
                if (request == QLatin1String("minimize and restore")) {
                    QTimer::singleShot(20, [&w] { requestState(w, Qt::WindowNoState); });
                }
            }
        });
        ask.start();
        LinkWatch watch(line);
        operation();
        ask.stop();

        QVERIFY(asked);
        QVERIFY(!watch.everClosed);
        QVERIFY(!watch.fileWritten);
        QVERIFY(!watch.windowGone);
        QVERIFY(line.serial->written.endsWith(kSessionEnd));

        if (request == QLatin1String("close")) {
            QVERIFY(RequestHeld(HeldRequest::Close));
            QVERIFY(vxtest::runMainLoopUntil([&] { return !w.isVisible(); }, vxtest::kHangGuardMs));
            QVERIFY(!line.serial->isOpen);
            QVERIFY(QFile::exists(settingsFile(line)));
        } else if (request == QLatin1String("minimize")) {
            QVERIFY(vxtest::runMainLoopUntil([&] { return !line.serial->isOpen; }, vxtest::kHangGuardMs));
            QVERIFY(LinkIsOpen());  // suspended: the menu still says open
            QVERIFY(w.isVisible());
            QVERIFY(!QFile::exists(settingsFile(line)));
            requestState(w, Qt::WindowNoState);
            QVERIFY(vxtest::runMainLoopUntil([&] { return line.serial->isOpen; }, vxtest::kHangGuardMs));
        } else {
            // Minimized and back before the end: nothing to do afterwards.
            vxtest::runMainLoopUntil([] { return false; }, 200);
            QVERIFY(!watch.everClosed);
            QVERIFY(!RequestHeld(HeldRequest::Resize));
        }
    }

    // A close outside any operation still ends the program at once.
    void closeWhenIdle()
    {
        vxtest::FakeLine line;
        QVERIFY(!OperationRunning());
        line.w().windowHandle()->close();
        QVERIFY(!line.w().isVisible());
        QVERIFY(!line.serial->isOpen);
        QVERIFY(QFile::exists(settingsFile(line)));
    }

    void minimizeClosesTheLinkWhateverTheSize_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("minimized");
        QTest::newRow("normal") << int(Qt::WindowNoState) << int(Qt::WindowMinimized);
        QTest::newRow("maximized, both flags") << int(Qt::WindowMaximized)
                                               << int(Qt::WindowMaximized | Qt::WindowMinimized);
        QTest::newRow("full screen, both flags") << int(Qt::WindowFullScreen)
                                                 << int(Qt::WindowFullScreen | Qt::WindowMinimized);
    }
    void minimizeClosesTheLinkWhateverTheSize()
    {
        QFETCH(int, before);
        QFETCH(int, minimized);
        vxtest::FakeLine line;
        MainWindow& w = line.w();
        LinkWatch watch(line);
        requestState(w, Qt::WindowStates(before));
        vxtest::runMainLoopUntil([&] { return w.windowState() == Qt::WindowStates(before); }, 1000);
        QVERIFY(!watch.everClosed);  // a larger window changes nothing

        requestState(w, Qt::WindowStates(minimized));
        QVERIFY(vxtest::runMainLoopUntil([&] { return !line.serial->isOpen; }, vxtest::kHangGuardMs));
        QVERIFY(w.link.FraSerialIF->isHidden());
        QVERIFY(LinkIsOpen());

        // Back to the size it had: the link opens again.
        requestState(w, Qt::WindowStates(before));
        QVERIFY(vxtest::runMainLoopUntil([&] { return line.serial->isOpen; }, vxtest::kHangGuardMs));
        QVERIFY(!w.link.FraSerialIF->isHidden());
    }

    // The detail window is a window of its own: the busy state of the main
    // window leaves it enabled, and its options still switch the switch
    // shown while the operation runs.
    void memSwDetailUsableDuringOperation()
    {
        vxtest::FakeLine line;
        MainWindow& w = line.w();
        setMsgBoxPresenter(vxtest::goOn);
        ShowMemSWInfo();
        DlgMemSW* d = MemSWInfoDialog();
        QVERIFY(d);
        int busySamples = 0;
        bool enabled = true;
        QString caption;
        QTimer probe;
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (w.isEnabled()) return;
            ++busySamples;
            enabled = enabled && d->isEnabled() && d->OptMemSW[2]->isEnabled();
            if (caption.isEmpty()) {
                QTest::mouseClick(d->OptMemSW[2], Qt::LeftButton);
                caption = d->FraMemSW->title();
            }
        });
        probe.start();
        SetMemSW();
        probe.stop();

        QVERIFY(busySamples > 0);
        QVERIFY(enabled);
        QCOMPARE(caption, QStringLiteral("MemSW3"));
        QVERIFY(line.serial->written.endsWith(kSessionEnd));
        QCOMPARE(MemSWInfoDialog(), d);
        QVERIFY(!w.memsw.CmdMemSW[4]->isEnabled());
        QVERIFY(!w.MnuHelpMemSW->isEnabled());

        d->CmdClose->click();
        QVERIFY(vxtest::runMainLoopUntil([] { return !MemSWInfoDialog(); }, vxtest::kHangGuardMs));
        QVERIFY(w.memsw.CmdMemSW[4]->isEnabled());
        QVERIFY(w.MnuHelpMemSW->isEnabled());
    }
};

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
