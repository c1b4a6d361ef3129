// The customized-value tab: the start view, where each value stands, the
// view of the record (ShowCustomizedValues), the "Initial value" button, the
// density's paper label, user choices that leave the record alone, values
// outside a list, the button dispatch and the captions.
#include "TestSupport.h"

#include "platform/core/SerialControl.h"
#include "settings/CvTab.h"
#include "settings/core/CvState.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
using Values = std::array<quint8, kCvCount>;

// Starts a complete program on a fake serial port and gives the tests short access to its window,
// tab and boxes. Program receives ownership of the port through its options; serial is only a
// borrowed pointer, taken before the move, and must not be used once program is gone. Starting the
// program also resets the global record Cv, so a test that needs its own values has to set them
// after building a Rig.
struct Rig {
    FakeSerial* serial = nullptr;
    std::unique_ptr<Program> program;
    explicit Rig(bool special = false)
    {
        auto fake = std::make_unique<FakeSerial>();
        serial = fake.get();
        ProgramOptions o;
        o.serial = std::move(fake);
        // The switch decides whether the special page and its check box are enabled; startView
        // checks both cases.
        o.commandLine = special ? "-Q" : "";
        program = std::make_unique<Program>(std::move(o));
        // Message boxes and serial output from the start-up are dropped, so a later check for
        // "nothing shown, nothing sent" covers only what the test itself did.
        program->boxes.clear();
        serial->written.clear();
    }
    MainWindow& w() { return program->window(); }
    CvTab& t() { return program->window().cv; }
    // Reads the boxes in record order, so the result can be compared directly with positionsOf().
    // A box without a selection contributes -1, the same number CvListPosition gives for a value
    // outside its list.
    QList<int> positions()
    {
        QList<int> l;
        for (int i = 0; i < kCvCount; ++i) l << t().Boxes[i]->currentIndex();
        return l;
    }
    QString paper() { return t().LblCVDensityPaper->text(); }
};

// Works out where each box should stand from the mapping alone, without touching the tab. A paper
// width of 80, for example, is expected at position 22.
QList<int> positionsOf(const Values& v)
{
    QList<int> l;
    for (int i = 0; i < kCvCount; ++i) l << CvListPosition(i, v[i]);
    return l;
}

// The record as a fresh program has it, which differs from CvDefaultValues() only in the second
// density. Tests of the "Initial value" button must compare with the defaults instead.
Values startValues()
{
    Values v = CvDefaultValues();
    v[Cv2ndDensity] = 2;
    return v;
}
}  // namespace

// Drives the real tab through its widgets and through the free functions ShowCustomizedValues,
// CmdCV_Click and SetCvTabCaptions. Data flows one way in these tests: the record Cv is drawn into
// the boxes, while a choice in a box changes only the view. The "Initial value" button is the one
// action here that writes the record, and it redraws the boxes afterwards. Each test builds its
// own Rig, since Cv is global and would otherwise carry values over.
class TestCvTab : public QObject {
    Q_OBJECT
private slots:
    void startView_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management") << true;
    }
    void startView()
    {
        QFETCH(bool, special);
        // Must come before the Rig: the start-up itself has to replace these values.
        Cv.CvValues.fill(99);  // whatever an earlier program life left
        Rig r(special);
        QCOMPARE(Cv.CvValues, startValues());
        QCOMPARE(r.positions(), positionsOf(startValues()));
        // The second colour density starts at x 2, one below its default.
        QCOMPARE(r.t().CboCV2ndDensity->currentText(), QStringLiteral(" x 2"));
        QCOMPARE(r.t().CboCVPaperWidth->currentText(), QStringLiteral(" 80mm"));
        QCOMPARE(r.paper(), QStringLiteral("(F230AA)"));
        QVERIFY(r.t().ChkCVRegist->isChecked());
        QVERIFY(r.t().ChkCVRegistIF->isChecked());
        QVERIFY(!r.t().ChkCVRegistSpecial->isChecked());
        // The special check box stays unticked in both modes; only whether it can be used depends
        // on the switch.
        QCOMPARE(r.t().ChkCVRegistSpecial->isEnabled(), special);
        QCOMPARE(r.t().SSTabCV->isTabEnabled(2), special);
    }

    void layout()
    {
        Rig r;
        CvTab& t = r.t();
        // Value indexes by page. Together the three lists hold each index from 0 to 19 once, but
        // not in record order: the second density, index 3, sits on the last page.
        const QList<int> pages[3] = {{0, 1, 2, 4, 5, 6, 11, 19}, {7, 8, 9, 10}, {3, 12, 13, 14, 15, 16, 17, 18}};
        for (int p = 0; p < 3; ++p) {
            for (int i : pages[p]) {
                QVERIFY2(t.Page[p]->isAncestorOf(t.Boxes[i]), CvSpecOf(i).combo);
                QVERIFY(t.Page[p]->isAncestorOf(t.LblCVComment[i]));
            }
            QCOMPARE(t.LblCVFnction[p]->text(), CvFunctionLabel(p));
            QCOMPARE(t.LblCVFnction[p]->objectName(), QStringLiteral("LblCVFnction(%1)").arg(p));
        }
        QVERIFY(t.Page[0]->isAncestorOf(t.CmdCV[3]));
        QVERIFY(t.Page[1]->isAncestorOf(t.CmdCV[4]));
        QVERIFY(t.Page[2]->isAncestorOf(t.ChkCVRegistSpecial));
        QVERIFY(t.Page[0]->isAncestorOf(t.LblCVDensityPaper));
        // These controls stay in view whichever page is open, so they must not be children of the
        // tab widget. The casts give the braced list a single element type, which the loop needs
        // to deduce it from check boxes and buttons.
        for (QWidget* outside : {static_cast<QWidget*>(t.ChkCVRegist), static_cast<QWidget*>(t.ChkCVRegistIF),
                                 static_cast<QWidget*>(t.CmdCV[0]), static_cast<QWidget*>(t.CmdCV[1]),
                                 static_cast<QWidget*>(t.CmdCV[2])})
            QVERIFY(!t.SSTabCV->isAncestorOf(outside));

        for (int i = 0; i < kCvCount; ++i) {
            const CvSpec& s = CvSpecOf(i);
            QCOMPARE(t.Boxes[i]->objectName(), QString::fromLatin1(s.combo));
            QCOMPARE(t.Boxes[i]->count(), s.count);
            QCOMPARE(t.LblCVComment[i]->objectName(), QStringLiteral("LblCVComment(%1)").arg(i));
            QCOMPARE(t.LblCVComment[i]->text(), QString::fromLatin1(s.english));
            QCOMPARE(t.LblCVComment[i]->toolTip(), CvCodeHint(i));
            // The first item's text is not compared for the voltages and the LF values; their item
            // count is checked above. The range test relies on the indexes from CvLfPower to
            // CvLfCut lying side by side.
            if (i != CvHighVoltage && i != CvLowVoltage && !(i >= CvLfPower && i <= CvLfCut))
                QCOMPARE(t.Boxes[i]->itemText(0), CvItems(i).value(0));
        }
        // The named members are the same boxes.
        QCOMPARE(t.CboCVDensity, t.Boxes[CvDensity]);
        QCOMPARE(t.CboCVHeadHeat, t.Boxes[CvHeadOverHeatRecovery]);
        QCOMPARE(t.CboCVPaperWidth, t.Boxes[CvPaperWidth]);
        // The start-up replaced the paper-width box's design list.
        QCOMPARE(t.CboCVPaperWidth->itemText(0), QStringLiteral(" 58mm"));
        // 58 + 25 = 83, the last width. The density list used in the design has only 15 items, so
        // this position exists only after the replacement.
        QCOMPARE(t.CboCVPaperWidth->itemText(25), QStringLiteral(" 83mm"));

        // The last two buttons have the same caption; only their tooltips tell them apart.
        const QStringList captions{"Initial value", "Receive", "Register", "Standard Defaults", "Standard Defaults"};
        const QStringList tips{"Initial value", "Receiving Customized value", "Registering Customized value",
                               "Initial Customization value set", "Initial I/F value set"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(t.CmdCV[i]->objectName(), QStringLiteral("CmdCV(%1)").arg(i));
            QCOMPARE(t.CmdCV[i]->text(), captions[i]);
            QCOMPARE(t.CmdCV[i]->toolTip(), tips[i]);
        }
        QCOMPARE(t.ChkCVRegist->text(), QStringLiteral("User value"));
        QCOMPARE(t.ChkCVRegistIF->text(), QStringLiteral("Serial I/F"));
        QCOMPARE(t.ChkCVRegistSpecial->text(), QStringLiteral("Regist"));
        QCOMPARE(t.SSTabCV->tabText(1), QStringLiteral("for Serial I/F"));
    }

    // Each row is a full record of 20 values in record order. The first puts every box at position
    // 0, the second at its last item, so both ends of each list are drawn.
    void showRecord_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("paper");
        QTest::newRow("lowest of every list")
            << QList<int>{0, 1, 1, 2, 1, 1, 1, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 58} << "(1)";
        QTest::newRow("highest of every list")
            << QList<int>{14, 9, 2, 6, 6, 3, 4, 4, 2, 8, 1, 1, 5, 255, 255, 255, 255, 255, 255, 83} << "(15)";
        // Density 5 stands at position 5, and the label counts from one, hence (6).
        QTest::newRow("mixed") << QList<int>{5, 4, 2, 4, 2, 2, 3, 1, 1, 7, 1, 0, 3, 1, 12, 16, 2, 198, 120, 72}
                               << "(6)";
    }
    void showRecord()
    {
        QFETCH(QList<int>, values);
        QFETCH(QString, paper);
        Rig r;
        // Set after the Rig, whose start-up would overwrite it.
        for (int i = 0; i < kCvCount; ++i) Cv.CvValues[i] = static_cast<quint8>(values[i]);
        // This copy allows the check at the end that drawing the view did not write to the record.
        const Values record = Cv.CvValues;
        ShowCustomizedValues();
        QCOMPARE(r.positions(), positionsOf(record));
        QCOMPARE(r.paper(), paper);
        // Read back from the boxes, the view gives the record again.
        for (int i = 0; i < kCvCount; ++i) QCOMPARE(CvValueOfPosition(i, r.t().Boxes[i]->currentIndex()), values[i]);
        QCOMPARE(Cv.CvValues, record);
    }

    void initialValueAfterEdits()
    {
        Rig r(true);
        CvTab& t = r.t();
        // Boxes go to their last item and the record to all ones, so the button has to set both.
        // If it merely redrew the record, the density would land on position 1 instead of 6.
        for (int i = 0; i < kCvCount; ++i) t.Boxes[i]->setCurrentIndex(t.Boxes[i]->count() - 1);
        Cv.CvValues.fill(1);
        // Both check boxes are turned away from their start state, so a button that reset them
        // would be noticed below.
        t.ChkCVRegist->setChecked(false);
        t.ChkCVRegistSpecial->setChecked(true);
        t.CmdCV[0]->click();
        QCOMPARE(Cv.CvValues, CvDefaultValues());
        QCOMPARE(r.positions(), positionsOf(CvDefaultValues()));
        // The button restores the default x 3, not the x 2 of a fresh program.
        QCOMPARE(t.CboCV2ndDensity->currentText(), QStringLiteral(" x 3"));
        QCOMPARE(r.paper(), QStringLiteral("(F230AA)"));
        // Nothing is sent and nothing else in the tab changes.
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(r.program->boxes.boxes.isEmpty());
        QVERIFY(!t.ChkCVRegist->isChecked());
        QVERIFY(t.ChkCVRegistSpecial->isChecked());
        QVERIFY(r.w().isEnabled());
    }

    // Choosing an item shows its paper name but leaves the record alone; the
    // next view of the record puts the box back.
    void userChoice_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("paper");
        // None of the rows uses position 6, where the box already stands: selecting the current
        // index again is no change for a QComboBox.
        QTest::newRow("95 %") << 5 << "(6)";
        QTest::newRow("105 %") << 7 << "(8)";
        QTest::newRow("70 %") << 0 << "(1)";
        QTest::newRow("140 %") << 14 << "(15)";
    }
    void userChoice()
    {
        QFETCH(int, position);
        QFETCH(QString, paper);
        Rig r;
        const Values before = Cv.CvValues;
        r.t().CboCVDensity->setCurrentIndex(position);
        // A second box without a paper label, moved to check that the redraw restores more than
        // the density.
        r.t().CboCVLFCut->setCurrentIndex(200);
        QCOMPARE(r.paper(), paper);
        QCOMPARE(Cv.CvValues, before);
        ShowCustomizedValues();
        QCOMPARE(r.positions(), positionsOf(before));
        QCOMPARE(r.paper(), QStringLiteral("(F230AA)"));
    }

    // The label follows the record even when the density box already shows
    // the record's position.
    void labelFollowsUnchangedPosition()
    {
        Rig r;
        // The density box stays at position 6, so Qt sends no index change that could refresh the
        // label. ShowCustomizedValues has to set the text itself.
        r.t().LblCVDensityPaper->setText(QStringLiteral("stale"));
        ShowCustomizedValues();
        QCOMPARE(r.paper(), QStringLiteral("(F230AA)"));
        r.t().LblCVDensityPaper->setText(QStringLiteral("stale"));
        // Called directly, the density's selection handler must also rewrite the label without any
        // change of position.
        SelectCboCVDensity();
        QCOMPARE(r.paper(), QStringLiteral("(F230AA)"));
    }

    // A value outside its list leaves that box without a selection and the
    // density label as it was; the other boxes are drawn as usual.
    void valueOutsideList_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::newRow("density 15") << int(CvDensity) << 15;
        // 255 is the largest value a record byte can hold, far past the density's last position,
        // 14.
        QTest::newRow("density 255") << int(CvDensity) << 255;
        QTest::newRow("speed 0") << int(CvSpeed) << 0;
        QTest::newRow("bit length 6") << int(CvBitLength) << 6;
        QTest::newRow("paper width 84") << int(CvPaperWidth) << 84;
        // Subtracting the first width, 58, would give a negative number here; the result must
        // still be exactly -1.
        QTest::newRow("paper width 0") << int(CvPaperWidth) << 0;
    }
    void valueOutsideList()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        Rig r;
        // A marker in another box: 100 differs from its start value of 8, so finding it drawn
        // proves that the bad value did not stop the others. No row may use CvLfPower, or it would
        // overwrite the marker.
        Cv.CvValues[CvLfPower] = 100;
        Cv.CvValues[index] = static_cast<quint8>(value);
        ShowCustomizedValues();
        QCOMPARE(r.t().Boxes[index]->currentIndex(), -1);
        QCOMPARE(r.t().CboCVLFPower->currentIndex(), 100);
        // In the density rows this is the label left from the start-up; in the others the density
        // is still 6 and gives the same text.
        QCOMPARE(r.paper(), QStringLiteral("(F230AA)"));
        // The view does not correct the record; the value outside the list stays stored.
        QCOMPARE(int(Cv.CvValues[index]), value);
    }

    void dispatchOutsideRange_data()
    {
        QTest::addColumn<int>("index");
        // Valid buttons are 0 to 4. The rows take the neighbours on either side and the limits of
        // a signed 16-bit number.
        QTest::newRow("-1") << -1;
        QTest::newRow("5") << 5;
        QTest::newRow("32767") << 32767;
        QTest::newRow("-32768") << -32768;
    }
    void dispatchOutsideRange()
    {
        QFETCH(int, index);
        Rig r;
        // The box now shows position 0 while the record still holds speed 9. A dispatch that
        // wrongly redrew the view would move it back to position 8.
        r.t().CboCVSpeed->setCurrentIndex(0);
        CmdCV_Click(index);
        QVERIFY(r.program->boxes.boxes.isEmpty());
        QVERIFY(r.serial->written.isEmpty());
        QCOMPARE(r.t().CboCVSpeed->currentIndex(), 0);
        QCOMPARE(Cv.CvValues, startValues());
    }

    void dispatchInitialValue()
    {
        Rig r;
        r.t().CboCVSpeed->setCurrentIndex(0);
        CmdCV_Click(0);
        // Speed 9 stands at position 8, so the box has been redrawn from the defaults.
        QCOMPARE(r.t().CboCVSpeed->currentIndex(), 8);
        QCOMPARE(Cv.CvValues, CvDefaultValues());
    }

    void japaneseCaptions()
    {
        Rig r;
        // Captions are replaced in the running tab, with no restart; switching back further down
        // must bring the English texts in again.
        SetCvTabCaptions(true);
        CvTab& t = r.t();
        QCOMPARE(t.LblCVComment[0]->text(), QString::fromUtf8("印字濃度"));
        QCOMPARE(t.LblCVComment[6]->text(), QString::fromUtf8("ＢＵＳＹ出力／解除受信バッファサイズ"));
        QCOMPARE(t.CmdCV[3]->text(), QString::fromUtf8("カスタマイズバリュー 設定全クリア"));
        QCOMPARE(t.CmdCV[4]->text(), QString::fromUtf8("シリアルＩ／Ｆ 設定全クリア"));
        QCOMPARE(t.SSTabCV->tabText(2), QString::fromUtf8("特殊仕様"));
        // Hints, item lists and tooltips do not change with the language.
        QCOMPARE(t.LblCVComment[0]->toolTip(), QStringLiteral("a=5"));
        QCOMPARE(t.CboCVPaper->itemText(1), QStringLiteral(" 2 Colors"));
        QCOMPARE(t.CmdCV[1]->toolTip(), QStringLiteral("Receiving Customized value"));
        SetCvTabCaptions(false);
        QCOMPARE(t.LblCVComment[19]->text(), QStringLiteral("Paper Width"));
        QCOMPARE(t.CmdCV[0]->text(), QStringLiteral("Initial value"));
        QCOMPARE(t.SSTabCV->tabText(0), QStringLiteral("Printing"));
    }
};

// The tests create real widgets, so the main() supplied here has to set up a QApplication.
QTEST_MAIN(TestCvTab)
#include "tst_cv_tab.moc"
