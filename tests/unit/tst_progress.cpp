// The busy state of the main window and the progress dialog.
#include "TestSupport.h"

#include "graphics/FontTab.h"
#include "settings/CvOperations.h"
#include "settings/MemSwTab.h"
#include "settings/PcTab.h"
#include "settings/SerialNoReg.h"
#include "settings/ShipmentRestore.h"
#include "shell/AutoRegistration.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

using namespace vx;
using vxtest::Program;

// Tests how the main window is blocked while work runs and how the progress dialog behaves
// meanwhile. The first tests call the show, hide and update functions directly and check window,
// bar and label after each step. The last one runs whole operations against a fake serial line
// while a DialogWatch timer samples the dialog from inside the event loops those operations run.
// The request code in Common.RequestCode ties the parts together, since the dialog's label is
// derived from it. The metatype declaration lets a test table carry the operations as
// std::function values.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {
// What the progress dialog looked like while its operation ran, sampled
// every few milliseconds; each sample also tries to close it as a user
// would: Esc, then the window's close box.
struct DialogWatch {
    int samples = 0;
    int withMainDisabled = 0;
    // This flag and the next start true and can only turn false, so a single bad sample decides
    // the result.
    bool alwaysEnabled = true;
    bool survived = true;
    QStringList labels;
    QTimer timer;

    DialogWatch()
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            DlgAtReg* d = AtRegDialog();
            // Ticks before the dialog is shown or after it has gone are not counted, so samples
            // counts only moments when it was visible.
            if (!d || !d->isVisible()) return;
            ++samples;
            if (!Main().isEnabled()) ++withMainDisabled;
            alwaysEnabled = alwaysEnabled && d->isEnabled();
            // Each text is kept once, in order of appearance, because an operation may change the
            // label while it runs.
            if (!labels.contains(d->LblProcess->text())) labels << d->LblProcess->text();
            QTest::keyClick(d, Qt::Key_Escape);
            d->windowHandle()->close();
            // The pointer is compared before d is used again, so a dialog that is gone is not
            // asked for its visibility. A different dialog in its place counts as a failure too.
            survived = survived && AtRegDialog() == d && d->isVisible();
        });
        timer.start();
    }
};
}  // namespace

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void busyState()
    {
        Program p;
        MainWindow& m = p.window();
        m.setProgress(120);
        ShowProgressBar();
        QVERIFY(!m.isEnabled());
        QCOMPARE(m.progress(), 0);  // a width set before is lost
        QVERIFY(!m.ShpPrBase->isHidden());
        QVERIFY(!m.ShpProgress->isHidden());
        // A width other than 0 is needed here, or the next check could not tell a reset from the 0
        // left by the first call.
        m.setProgress(50);
        ShowProgressBar();  // twice: still width 0, still disabled
        QCOMPARE(m.progress(), 0);
        QVERIFY(!m.isEnabled());
        m.setProgress(m.progressFull());
        HideProgressBar();  // one hide undoes both
        QVERIFY(m.isEnabled());
        QVERIFY(m.ShpPrBase->isHidden());
        QVERIFY(m.ShpProgress->isHidden());
    }

    // HideProgressBar always takes the bar away here, but enables the window again only when
    // Common.Interactive is true.
    void hideWhileNotInteractiveKeepsWindowDisabled()
    {
        Program p;
        MainWindow& m = p.window();
        Common.Interactive = false;
        ShowProgressBar();
        HideProgressBar();
        QVERIFY(!m.isEnabled());
        QVERIFY(m.ShpPrBase->isHidden());
        Common.Interactive = true;
        HideProgressBar();  // without a Show: only the pause and the enable
        QVERIFY(m.isEnabled());
        QVERIFY(m.ShpPrBase->isHidden());
    }

    void requestCodeLabels_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        const QList<QPair<int, QString>> rows = {
            {0, ""}, {1, "Memory Switches"}, {2, "Customized Value"}, {3, "Send Command"},
            {4, "Printer Customization"}, {5, ""}, {11, "MemSW Ship set"}, {12, "Cus.Value Ship set"},
            {13, "I/F Value Ship set"}, {14, ""}, {15, "Printer Cmds Ship Set"}, {16, "All Ship Set"},
            {19, "Serial No."}, {20, "User Fonts"}, {65, ""}, {253, ""}, {255, ""}};
        // Each row is named after its code, so a wrong label for 19 is reported as
        // requestCodeLabels(19).
        for (const auto& r : rows) QTest::newRow(qPrintable(QString::number(r.first))) << r.first << r.second;
    }
    void requestCodeLabels()
    {
        QFETCH(int, code);
        QFETCH(QString, label);
        QCOMPARE(RequestCodeLabel(code), label);
    }

    void dialogNamesTheRequestInBothLanguages_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("en") << false;
        QTest::newRow("ja") << true;
    }
    // The expected texts are the same English ones in both rows: the japanese option must not
    // change them.
    void dialogNamesTheRequestInBothLanguages()
    {
        QFETCH(bool, japanese);
        vxtest::ProgramOptions o;
        o.japanese = japanese;
        Program p(std::move(o));
        // The code has to be set before ShowAtReg, which takes the label from it.
        Common.RequestCode = 20;
        ShowAtReg();
        QVERIFY(AtRegDialog());
        QVERIFY(AtRegDialog()->isVisible());
        // A window of its own, kept in front of the main window.
        QVERIFY(AtRegDialog()->isWindow());
        QVERIFY(!AtRegDialog()->parentWidget());
        QCOMPARE(AtRegDialog()->windowHandle()->transientParent(), p.window().windowHandle());
        QCOMPARE(AtRegDialog()->LblProcess->text(), QStringLiteral("User Fonts"));
        QCOMPARE(AtRegDialog()->LblAutoRegist->text(), QStringLiteral("Now Registering..."));
        Common.RequestCode = 2;
        // The open dialog follows the new code only through this call: 20 gave "User Fonts", 2 now
        // gives "Customized Value".
        UpdateAtReg();
        QCOMPARE(AtRegDialog()->LblProcess->text(), QStringLiteral("Customized Value"));
        EndAtReg();
        QVERIFY(!AtRegDialog());
    }

    // Every operation that shows the progress dialog, run to its end on a
    // fake line: the dialog stays enabled while the busy state disables the
    // main window, and neither Esc nor its close box ends it early.
    void dialogStaysEnabledAndOpen_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::function<void()>>("operation");
        // The explicit std::function is needed because a table cell must have exactly its column's
        // type; a bare function or lambda would not match.
        QTest::newRow("1 memory-switch write") << 1 << std::function<void()>(SetMemSW);
        QTest::newRow("1 automatic registration") << 1 << std::function<void()>([] {
            Common.AutoRegistMessage = false;
            AutoRegistCVData();
        });
        QTest::newRow("2 customized values") << 2 << std::function<void()>(RegistCustomizedValues);
        QTest::newRow("3 list send") << 3 << std::function<void()>([] {
            // One entry goes into the list first, so that the send has something to write to the
            // line.
            AddPCListEntry("Bold", "ON", "1B4501", "PCESC_E", " 1");
            CmdPCSend_Click();
        });
        QTest::newRow("4 register and initialize") << 4 << std::function<void()>(CmdPCRegistSet_Click);
        QTest::newRow("11 memory-switch shipment") << 11 << std::function<void()>(RestoreMemSWShipValue);
        QTest::newRow("12 customized-value shipment") << 12 << std::function<void()>(RestoreCVShipValue);
        QTest::newRow("13 interface shipment") << 13 << std::function<void()>(RestoreSerialIFShipValue);
        QTest::newRow("15 initial commands") << 15 << std::function<void()>(CmdPCRegistInit_Click);
        QTest::newRow("16 all shipment") << 16 << std::function<void()>(CmdAllPrinterInit_Click);
        QTest::newRow("19 serial number") << 19 << std::function<void()>(CmdSerialNoReg_Click);
        QTest::newRow("20 user fonts") << 20 << std::function<void()>(CmdEditFontRegist_Click);
    }
    void dialogStaysEnabledAndOpen()
    {
        QFETCH(int, code);
        QFETCH(std::function<void()>, operation);
        vxtest::FakeLine line(true);
        setMsgBoxPresenter(vxtest::goOn);
        DialogWatch watch;
        // The call returns only when the operation is over; the timer ticks in between, whenever
        // the operation processes events.
        operation();
        watch.timer.stop();

        // Without a sample the two flags would still hold their initial true, so this check gives
        // the later ones their meaning.
        QVERIFY(watch.samples > 0);
        // One sample with the main window disabled is enough, as the dialog may also be visible
        // just outside the busy state.
        QVERIFY(watch.withMainDisabled > 0);
        QVERIFY(watch.alwaysEnabled);
        QVERIFY(watch.survived);
        QVERIFY2(watch.labels.contains(RequestCodeLabel(code)), qPrintable(watch.labels.join('|')));
        QVERIFY(!AtRegDialog());  // its operation closed it
        QVERIFY(line.w().isEnabled());
        // Bytes on the fake line show that the operation did its work and did not merely open and
        // close the dialog.
        QVERIFY(!line.serial->written.isEmpty());
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
