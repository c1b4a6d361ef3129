// One operation at a time: while a handler of the main window waits, the
// window takes no new input (clicks, keys, menus, shortcuts), so no second
// handler runs inside the first; the boxes and windows opened meanwhile,
// and the windows of their own, keep working. Outside a wait all input
// reaches the window again.
#include "SimSupport.h"
#include "TestSupport.h"

#include "hrv450/simulator.h"

#include "platform/FileDialogs.h"
#include "platform/core/Clock.h"
#include "link/LinkPanels.h"
#include "platform/core/SocketControl.h"
#include "settings/DlgMemSW.h"
#include "settings/MemSwTab.h"
#include "settings/OtherCommands.h"
#include "shell/CustomizationFile.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

using namespace vx;

Q_DECLARE_METATYPE(std::function<void(MainWindow&)>)

namespace {
using Input = std::function<void(MainWindow&)>;

// File > Open as the user asks for it: the shortcut, or the menu bar and the
// menu item clicked.
void openByShortcut(MainWindow& w) { QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier); }
void openByMenu(MainWindow& w)
{
    QMenuBar* bar = w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.MnuFile->menuAction()).center());
    QTest::mouseClick(w.MnuFile, Qt::LeftButton, {}, w.MnuFile->actionGeometry(w.MnuFileOpen).center());
}

// Answers every box so that the operation goes on, and keeps the titles.
struct Boxes {
    QStringList titles;
    Boxes()
    {
        setMsgBoxPresenter([this](const MsgBoxRequest& r) {
            titles << r.title;
            return vxtest::goOn(r);
        });
    }
};

void showTabOf(MainWindow& w, QWidget* control)
{
    for (QWidget* page : w.TabPage)
        if (page->isAncestorOf(control)) w.SSTabMain->setCurrentWidget(page);
    QTest::qWait(20);
}

// Runs input at the next tick of the signal monitor, inside the dispatch
// that ends the tick: it reaches the window through the window-system
// interface (QTest's QWindow functions), as what a display queued
// meanwhile is read there.
struct AtMonitorTick : QObject {
    std::function<void()> input;
    int depth = 0;
    bool inOperation = true;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Timer && input) {
            QMetaObject::invokeMethod(
                qApp,
                [this, run = std::exchange(input, {})] {
                    depth = DispatchDepth();
                    inOperation = OperationOpen();
                    run();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// A click on a control as the display sends it: press and release in the
// control's middle, through the window-system interface of its window.
void clickThroughWindow(MainWindow& w, QWidget* control)
{
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, control->mapTo(&w, control->rect().center()));
}

// Counts the presses that reach a widget (after the application's filters).
struct PressCount : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};
}  // namespace

class TestWaitInput : public QObject {
    Q_OBJECT
private slots:
    void saveAsThenOpenDuringItsWait_data()
    {
        QTest::addColumn<Input>("open");
        QTest::newRow("Ctrl+O") << Input(openByShortcut);
        QTest::newRow("File menu clicked") << Input(openByMenu);
    }
    // The user asks for File > Open of an unreadable file while Save As is
    // still in its wait: the open is not started, the save is reported as
    // what it was and the saved file stays the current one.
    void saveAsThenOpenDuringItsWait()
    {
        QFETCH(Input, open);
        vxtest::FakeLine line;
        MainWindow& w = line.w();
        Boxes boxes;
        const QString saved = QDir(line.program->folder()).filePath("new.cvf");
        const QString unreadable = QDir(line.program->folder()).filePath("empty.cvf");
        QFile(unreadable).open(QIODevice::WriteOnly);
        vxtest::DialogScript dialogs;
        dialogs.answers = {saved, unreadable};

        // The open is asked for once the file is written, in the save's wait.
        bool inputSent = false;
        int depthAtInput = 0;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (inputSent || !QFile::exists(saved) || !w.isEnabled()) return;
            inputSent = true;
            depthAtInput = DispatchDepth();
            open(w);
        });
        poll.start();
        MnuFileSaveNew_Click();
        poll.stop();

        QVERIFY(inputSent);
        QVERIFY(depthAtInput > 0);
        QCOMPARE(dialogs.asked.size(), 1);  // no open dialog
        QVERIFY(!boxes.titles.contains("Failed to Save"));
        QVERIFY(!boxes.titles.contains("Failed to Read"));
        QCOMPARE(Common.CvFilePath, saved);
        QCOMPARE(Common.HistoryFiles[0], saved);
        QCOMPARE(Common.HistoryCount, 1);
        QVERIFY(w.MnuFileSave->isEnabled());
        QVERIFY(w.isEnabled());

        // Idle again: the same input reaches the window.
        w.activateWindow();
        open(w);
        QVERIFY(vxtest::waitFor([&] { return dialogs.asked.size() == 2; }, vxtest::kHangGuardMs));
        QVERIFY(vxtest::waitFor([&] { return boxes.titles.contains("Failed to Read"); }, vxtest::kHangGuardMs));
    }

    // Receive Data waits (the slow serial speeds give a reply time) with the
    // window enabled; Set Switches clicked then writes nothing.
    void printerOperationDuringAnotherOnesWait()
    {
        vxtest::FakeLine line;
        MainWindow& w = line.w();
        Boxes boxes;
        QPushButton* set = w.memsw.CmdMemSW[3];
        showTabOf(w, set);
        Common.ComBaud = 24;
        line.serial->written.clear();

        bool clicked = false;
        QTimer::singleShot(30, [&] {
            clicked = DispatchDepth() > 0 && w.isEnabled();
            QTest::mouseClick(set, Qt::LeftButton);
        });
        MnuFileReceiveData_Click();
        QVERIFY(clicked);
        QVERIFY2(line.serial->written.isEmpty(), line.serial->written.toHex().constData());
        QCOMPARE(boxes.titles, QStringList{"Receive data"});

        // Idle: the same click writes the switches.
        QTest::mouseClick(set, Qt::LeftButton);
        QVERIFY(!line.serial->written.isEmpty());
    }

    // The window is idle, the serial link open on a line: keys that the
    // display sends while the signal monitor ticks reach the focused field.
    // The tick ends in a dispatch; it is no operation and holds nothing.
    void keysAtAMonitorTick()
    {
        // On the simulator's pseudo-terminal: COM1 by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        vxtest::ProgramOptions o;
        o.commandLine = QStringLiteral("-Q");  // the serial-number field shows
        auto program = vxtest::startOnPty(sim, std::move(o));
        MainWindow& w = program->window();
        QVERIFY(w.MSComm().PortOpen());
        QVERIFY(w.TmrIFSignal->isActive());
        QLineEdit* field = w.other.TxtSerialNo;
        showTabOf(w, field);
        field->clear();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        field->setFocus();

        AtMonitorTick tick;
        tick.input = [&w] {
            for (char c : {'1', '2', '3'}) QTest::keyClick(w.windowHandle(), c);
        };
        w.TmrIFSignal->installEventFilter(&tick);
        QVERIFY(vxtest::runMainLoopUntil([&] { return !tick.input && tick.depth > 0; }, vxtest::kHangGuardMs));
        vxtest::runMainLoopUntil([] { return false; }, 50);
        QVERIFY(!tick.inOperation);
        QCOMPARE(field->text(), QStringLiteral("123"));
        QVERIFY(w.cursor().shape() != Qt::WaitCursor);
    }

    void clickDuringAnOperationsWait_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("Save As, after the file is written") << "save as";
        QTest::newRow("raw send") << "raw send";
        QTest::newRow("send socket error (box, then 500 ms)") << "socket: send error";
        QTest::newRow("send socket closed (200 ms)") << "socket: send close";
        QTest::newRow("receive socket error (box, then 500 ms)") << "socket: receive error";
    }
    // A click that the display sends while an operation waits is still
    // held back, and the window shows the busy cursor meanwhile; once the
    // operation is over the same click reaches the control. A socket handler
    // that waits (its event comes in an idle window) is one: the click
    // starts no operation inside it, whose link flags it would then rewrite.
    void clickDuringAnOperationsWait()
    {
        QFETCH(QString, operation);
        vxtest::FakeLine line;
        MainWindow& w = line.w();
        Boxes boxes;
        const QString saved = QDir(line.program->folder()).filePath("new.cvf");
        vxtest::DialogScript dialogs;
        dialogs.answers = {saved};
        QPushButton* set = w.memsw.CmdMemSW[3];
        showTabOf(w, set);
        PressCount count;
        set->installEventFilter(&count);

        const bool socket = operation.startsWith("socket");
        line.serial->written.clear();

        bool running = false, clicked = false;
        Qt::CursorShape during = Qt::ArrowCursor;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clicked || DispatchDepth() == 0 || !running) return;
            if (operation == "save as" && !QFile::exists(saved)) return;
            if (operation == "raw send" && line.serial->written.isEmpty()) return;
            clicked = true;
            during = w.cursor().shape();
            clickThroughWindow(w, set);
        });
        poll.start();
        running = true;
        const QString reset = QStringLiteral("Connection reset by peer");
        if (operation == "save as")
            w.MnuFileSaveNew->trigger();
        else if (operation == "raw send")
            w.other.CmdSendData->click();
        else if (operation == "socket: send error")
            emit w.link.LANProt->ErrorEvent(10054, reset);
        else if (operation == "socket: send close")
            emit w.link.LANProt->CloseEvent();
        else
            emit w.link.LANProtRec->ErrorEvent(10054, reset);
        running = false;
        poll.stop();

        QVERIFY(clicked);
        QCOMPARE(count.presses, 0);
        QCOMPARE(during, Qt::WaitCursor);
        QVERIFY(w.cursor().shape() != Qt::WaitCursor);
        QVERIFY(w.isEnabled());
        if (operation == "save as") QCOMPARE(Common.CvFilePath, saved);
        if (socket) {
            QVERIFY2(line.serial->written.isEmpty(), line.serial->written.toHex().constData());
            QVERIFY(!boxes.titles.contains("MemSW Data"));
            QVERIFY(Common.LanLinkDown);
        }

        line.serial->written.clear();
        clickThroughWindow(w, set);
        QCOMPARE(count.presses, 1);
        QVERIFY(vxtest::waitFor([&] { return !line.serial->written.isEmpty(); }, vxtest::kHangGuardMs));
    }

    void whoStillTakesInput_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("reachesDuringWait");
        QTest::newRow("a control of the window") << "control" << false;
        QTest::newRow("a list drop-down of the window") << "drop-down" << false;
        QTest::newRow("a box opened on the window") << "box" << true;
        QTest::newRow("a control of that box") << "box control" << true;
        QTest::newRow("a drop-down in that box") << "box drop-down" << true;
        QTest::newRow("the memory-switch detail window") << "detail window" << true;
    }
    // A press sent during a handler's wait, and one sent afterwards.
    void whoStillTakesInput()
    {
        QFETCH(QString, target);
        QFETCH(bool, reachesDuringWait);
        vxtest::FakeLine line;
        MainWindow& w = line.w();

        QDialog box(&w);  // parented to the window, as the program's boxes are
        auto* edit = new QLineEdit(&box);
        auto* boxCombo = new QComboBox(&box);
        boxCombo->addItems({"a", "b"});
        QWidget* widget = nullptr;
        if (target == "control") {
            widget = w.other.TxtSendData;
        } else if (target == "drop-down") {
            widget = w.cv.CboCVPaperWidth->view();
        } else if (target == "box") {
            widget = &box;
        } else if (target == "box control") {
            widget = edit;
        } else if (target == "box drop-down") {
            widget = boxCombo->view();
        } else {
            ShowMemSWInfo();
            widget = MemSWInfoDialog()->OptMemSW[2];
        }
        if (target.startsWith("box")) box.show();
        PressCount count;
        widget->installEventFilter(&count);

        QTimer::singleShot(10, [&] { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1, 1)); });
        {
            const Operation handler;
            Wait(60);
        }
        QCOMPARE(count.presses, reachesDuringWait ? 1 : 0);

        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(count.presses, reachesDuringWait ? 2 : 1);
    }
};

QTEST_MAIN(TestWaitInput)
#include "tst_wait_input.moc"
