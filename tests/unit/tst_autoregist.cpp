// The automatic registration after a customization file: the confirmation,
// the progress dialog's labels, the order of the four writes, the stop at
// the first error, and the Set and View menu items.
#include "TestSupport.h"

#include "link/LinkControl.h"
#include "platform/core/SerialControl.h"
#include "settings/PcTab.h"
#include "settings/core/PrintConfig.h"
#include "shell/AutoRegistration.h"
#include "shell/DlgAtReg.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace vx;

namespace {
// Notes every text the progress dialog shows while a run goes on.
struct LabelWatch {
    QStringList process;
    QStringList autoRegist;
    QTimer timer;
    LabelWatch()
    {
        // The timer fires only while the run lets Qt process events, so a text is noted only if it
        // is on the dialog at such a moment.
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            DlgAtReg* d = AtRegDialog();
            // There is no dialog before the run, after it or after a cancel, and then there is
            // nothing to note.
            if (!d) return;
            // A text is added only when it differs from the last entry, so one that is polled ten
            // times gives one entry and a test can compare the whole list.
            if (process.isEmpty() || process.last() != d->LblProcess->text()) process << d->LblProcess->text();
            if (autoRegist.isEmpty() || autoRegist.last() != d->LblAutoRegist->text())
                autoRegist << d->LblAutoRegist->text();
        });
        timer.start();
    }
};

// A program on a fake serial link. What was recorded during its start is dropped, so a test sees
// only the bytes and message boxes it causes itself.
struct Rig {
    FakeSerial* serial = nullptr;
    std::unique_ptr<vxtest::Program> program;
    Rig()
    {
        auto fake = std::make_unique<FakeSerial>();
        // The pointer is taken before the move below gives the object away. It serves to look at
        // the written bytes and owns nothing.
        serial = fake.get();
        vxtest::ProgramOptions o;
        o.serial = std::move(fake);
        program = std::make_unique<vxtest::Program>(std::move(o));
        w().MnuSetModelCheck->setChecked(false);
        program->boxes.clear();
        serial->written.clear();
    }
    MainWindow& w() { return program->window(); }
    vxtest::MsgBoxRecorder& boxes() { return program->boxes; }
    // Two upper-case hex digits per byte without separators: the bytes 1D 28 read "1D28".
    // Positions found in this text count digits, not bytes.
    QString sent() const { return QString::fromLatin1(serial->written.toHex().toUpper()); }
    void addListRow()
    {
        // Off around the selection and the click, and on again at the end, whatever it was before.
        Common.Interactive = false;
        w().pc.CmdPCSend->setVisible(true);  // rows are collected, not sent at once
        w().pc.combo(4)->setCurrentIndex(1);
        CmdPCListSet_Click(4);
        Common.Interactive = true;
    }
};

// A run sends these bytes twice: at the start of the memory-switch write and again for the
// customized values.
const QString kIn = QStringLiteral("1D2845030001494E");
}  // namespace

class TestAutoRegist : public QObject {
    Q_OBJECT
private slots:
    void completeRun_data()
    {
        QTest::addColumn<bool>("withList");
        QTest::newRow("with a list") << true;
        QTest::newRow("empty list") << false;
    }
    void completeRun()
    {
        QFETCH(bool, withList);
        Rig r;
        if (withList) r.addListRow();
        // The list lives outside Rig, so the count also proves that no row of an earlier run is
        // left in it.
        QCOMPARE(PcList.count(), withList ? 1 : 0);
        // The answer to the question has to be queued before the run starts.
        r.boxes().script << vbOK;
        LabelWatch watch;
        Common.Interactive = false;
        AutoRegistCVData();
        Common.Interactive = true;

        // The whole list of titles is compared, so a further box at the end of the run would fail
        // here.
        QCOMPARE(r.boxes().titles(), QStringList{"Auto Registration"});
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("Registering the customized file data to printer."));
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKCancel | vbInformation));
        // Five texts with a list and four without: an empty list skips its step and its label.
        QStringList expected{"Memory Switches"};
        if (withList) expected << "Send Commands";
        expected << "Printer Customization" << "Customized Value" << "Completed";
        QCOMPARE(watch.process, expected);
        QCOMPARE(watch.autoRegist.last(), QStringLiteral("Auto Registering..."));
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());

        // The four writes in their order.
        const QString s = r.sent();
        const qsizetype memsw = s.indexOf(kIn + "1D2845");
        // Without a list there is no row to look for. The value memsw + 1 only keeps the
        // comparison below valid: 0 < 1 < regist.
        const qsizetype row = withList ? s.indexOf(PcList.PrnCustomCmd[0]) : memsw + 1;
        const qsizetype regist = s.indexOf(QString::fromLatin1(kPcRegistSetFrame));
        // The search starts one digit later, or it would find the memory-switch write at 0 again.
        const qsizetype cv = s.indexOf(kIn, memsw + 1);
        QVERIFY2(memsw == 0, qPrintable(s));
        // indexOf gives -1 for a frame that was not sent, which breaks this chain, so presence is
        // checked together with the order.
        QVERIFY2(memsw < row && row < regist && regist < cv, qPrintable(s));
    }

    void noQuestionWhenTheMessageIsOff()
    {
        Rig r;
        Common.AutoRegistMessage = false;
        LabelWatch watch;
        AutoRegistCVData();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(watch.process.last(), QStringLiteral("Completed"));
    }

    void cancelWritesNothing()
    {
        Rig r;
        r.boxes().script << vbCancel;
        LabelWatch watch;
        AutoRegistCVData();
        QCOMPARE(r.boxes().titles(), QStringList{"Auto Registration"});
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(watch.process.isEmpty());
        QVERIFY(!AtRegDialog());
    }

    // With the link closed the memory-switch write reports it, and the run
    // ends there.
    void stopsAtTheFirstError()
    {
        Rig r;
        // The row gives the run a "Send Commands" step, and its absence from the labels below
        // proves the stop.
        r.addListRow();
        MnuViewCloseSignal_Click();
        // Drops what closing the port may have reported, so that the question comes first in the
        // list.
        r.boxes().clear();
        r.boxes().script << vbOK;
        LabelWatch watch;
        Common.Interactive = false;
        AutoRegistCVData();
        Common.Interactive = true;
        QCOMPARE(watch.process, (QStringList{"Memory Switches", "Stopped (ERROR!)"}));
        // The question, then the closed link's report of the one step tried.
        QCOMPARE(r.boxes().titles().first(), QStringLiteral("Auto Registration"));
        QCOMPARE(r.boxes().titles().count("Port Open"), 1);
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(r.w().isEnabled());
        QVERIFY(!AtRegDialog());
    }

    void japaneseQuestion()
    {
        Rig r;
        // Only the flag is set and no captions are switched: the text of the question follows the
        // flag, while its title is the same in both languages.
        Common.Language = true;
        r.boxes().script << vbCancel;
        AutoRegistCVData();
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("読み込んだデータをプリンターに登録します。"));
        QCOMPARE(r.boxes().boxes[0].title, QStringLiteral("Auto Registration"));
    }

    void setMenuToggles()
    {
        Rig r;
        QAction* item = r.w().MnuSetAutoRegist;
        QVERIFY(!item->isChecked());
        QVERIFY(!MainAutoRegistLabel()->isVisible());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(Common.AutoRegistration);
        QVERIFY(MainAutoRegistLabel()->isVisible());
        QCOMPARE(MainAutoRegistLabel()->text(), QStringLiteral("Auto Registration"));
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!Common.AutoRegistration);
        QVERIFY(!MainAutoRegistLabel()->isVisible());
    }

    // The View item only shows the option of the settings file.
    void viewItemHasNoCommand()
    {
        Rig r;
        QAction* item = r.w().MnuViewAutoRegist;
        QVERIFY(item->isChecked());
        // An enabled checkable QAction flips its own tick on trigger(), so the check after it is
        // no repeat of the one before.
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(Common.AutoRegistMessage);
    }
};

QTEST_MAIN(TestAutoRegist)
#include "tst_autoregist.moc"
