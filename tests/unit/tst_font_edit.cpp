// The User Fonts tab: the character map and its colours, the edit grid with
// its mouse painting, the Edit menu and buttons, the clear-all box, the
// registration over a fake serial line and the font data file through the
// dialog seam.
#include "TestSupport.h"

#include "graphics/FontTab.h"
#include "graphics/PictureBox.h"
#include "graphics/core/FontFile.h"
#include "graphics/core/FontStore.h"
#include "platform/FileDialogs.h"
#include "platform/core/SerialControl.h"
#include "shell/DlgAtReg.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <sys/stat.h>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// In the code map, white is an untouched glyph, yellow an edited one, blue one marked for
// exclusion, cyan the current cell and magenta the current cell with that mark. Blue also serves
// for grid lines and small glyph pixels, and red for a set dot in the edit grid.
const QColor kWhite(255, 255, 255), kYellow(255, 255, 0), kBlue(0, 0, 255), kCyan(0, 255, 255),
    kMagenta(255, 0, 255), kRed(255, 0, 0);
// The fake line answers when these three bytes have gone out, and the registration tests expect
// them ahead of the font data.
const QByteArray kModelQuery("\x1d\x49\x01", 3);

// Starts a whole program on a fake serial line and opens the fonts tab. The Program takes
// ownership of the fake, so the raw serial pointer is valid only while program lives. The output
// callback holds this, so a Rig has to stay at one address.
struct Rig {
    FakeSerial* serial = nullptr;
    std::unique_ptr<Program> program;
    QByteArray modelReply = QByteArray(1, '\x75');
    std::function<void()> onByte;
    explicit Rig(bool japanese = false)
    {
        auto fake = std::make_unique<FakeSerial>();
        serial = fake.get();
        // Runs as output is written and looks at the tail of everything sent so far, so the reply
        // is queued once the last byte of the query arrives. modelReply is read at that moment,
        // which lets a test change it after construction. onByte comes last and so sees the reply
        // already queued.
        serial->onOutput = [this](quint8) {
            if (serial->written.endsWith(kModelQuery)) serial->input += modelReply;
            if (onByte) onByte();
        };
        ProgramOptions o;
        o.serial = std::move(fake);
        o.japanese = japanese;
        program = std::make_unique<Program>(std::move(o));
        // Boxes and bytes from the program start are dropped, so that a test can compare the full
        // record of what it caused itself.
        program->boxes.clear();
        serial->written.clear();
        w().SSTabMain->setCurrentIndex(4);
    }
    MainWindow& w() { return program->window(); }
    FontTab& t() { return program->window().font; }
    vxtest::MsgBoxRecorder& boxes() { return program->boxes; }
    // The colour that fills the map cell of code index i.
    QColor cell(int i) { return t().PicFont->Point(24 * (i % 16) + 4, 32 * (i / 16) + 32); }
    // QComboBox reports a change only when the index differs, so choosing the font that is already
    // current triggers no handler.
    void selectFont(int f) { t().CboEditFont->setCurrentIndex(f); }
};

// Delivers the event synchronously, so the handler has finished when this returns. button is the
// one that caused the event and buttons are those held afterwards: a drag is a move with NoButton
// and a held LeftButton, a release has the left button but an empty held set.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}
void click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}
// A point well inside a map cell, away from the grid lines: index 17 gives (38, 50).
QPointF cellPoint(int i) { return QPointF(24 * (i % 16) + 14, 32 * (i / 16) + 18); }
// Dot squares repeat every 8 pixels and the first clickable pixel area starts at 4, so this is the
// middle of a dot: (11, 23) gives (96, 192).
QPointF dotPoint(int c, int r) { return QPointF(8 * c + 8, 8 * r + 8); }

// Reads the stored bits, not the pixels, so tests check the painting separately. Dots come out
// column by column and top to bottom, and expected lists must use that order. The whole array is
// scanned whatever the font size, so a dot outside a smaller font would show up too.
QList<QPoint> gridDots()
{
    QList<QPoint> out;
    for (int c = 0; c < kGridColumns; ++c)
        for (int r = 0; r < kGridRows; ++r)
            if (Fonts.EditBits[c][r] == kDotOn) out << QPoint(c, r);
    return out;
}
}  // namespace

// Qt Test runs the private slots as tests, and a slot with a _data partner once per row. Fonts and
// Common are reached as globals beside the Rig, so tests prepare glyphs and marks by writing to
// them directly and then drive the widgets.
class TestFontEdit : public QObject {
    Q_OBJECT
    // One program life serves the rows of the table-driven view tests; every
    // other test starts its own.
    std::unique_ptr<Rig> m_shared;
    // Returns the shared program with the given font freshly selected, creating it on first use.
    // Callers rely on finding code index 0 and an empty grid.
    Rig& shared(int font)
    {
        if (!m_shared) m_shared = std::make_unique<Rig>();
        m_shared->selectFont(font);
        // Called directly because two rows in a row may use the same font, as "B x 75" and "B x
        // 76" do. The combo box would then stay silent and the dot of the earlier row would remain
        // in the grid.
        CboEditFont_Click();
        return *m_shared;
    }

private slots:
    // Runs before each data row as well as before plain tests. For the two table tests the shared
    // program is kept; otherwise it is dropped first, so that it does not live beside the Rig the
    // test is about to build.
    void init()
    {
        const QByteArray name = QTest::currentTestFunction();
        if (name != "clickLimits" && name != "gridLimitsByFont") m_shared.reset();
    }
    // Needed when a table test is the last one run, since no further init() follows to drop the
    // shared program.
    void cleanupTestCase() { m_shared.reset(); }

    void startUpMap()
    {
        Rig r;
        FontTab& t = r.t();
        QCOMPARE(t.CboEditFont->count(), 3);
        QCOMPARE(t.CboEditFont->currentIndex(), 0);
        QCOMPARE(t.CboEditFont->itemText(1), QStringLiteral(" Font-B ( 9 x 17)"));
        // The label shows the code index plus 80h, so index 0 reads 80h and index 5 reads 85h.
        QCOMPARE(t.LblEditFontCode->text(), QStringLiteral("80h"));
        QCOMPARE(Fonts.EditCode, quint8(0));
        // Index 0 is current from the start and therefore cyan, while the other 127 cells are
        // untouched.
        QCOMPARE(r.cell(0), kCyan);
        for (int i = 1; i < 128; ++i) QCOMPARE(r.cell(i), kWhite);
        // The blue grid lines.
        QCOMPARE(t.PicFont->Point(2, 100), kBlue);
        QCOMPARE(t.PicFont->Point(386, 258), kBlue);
        QCOMPARE(t.PicFont->Point(100, 34), kBlue);
        QCOMPARE(t.LblEditFontX[15]->text(), QStringLiteral("F"));
        QCOMPARE(t.LblEditFontY[7]->text(), QStringLiteral("F0h"));
        QCOMPARE(t.LblEditFontY[7]->objectName(), QStringLiteral("LblEditFontY(7)"));
        // Array controls carry their index in parentheses in the object name, and findChild()
        // matches that exact text.
        QVERIFY(r.w().findChild<QPushButton*>(QStringLiteral("CmdEditFontSlide(3)")));
        // The empty grid: cyan background, white dot squares.
        QCOMPARE(t.PicEditFont->Point(0, 0), kCyan);
        QCOMPARE(t.PicEditFont->Point(8, 8), kWhite);
        // This is (99, 195), the far corner of the last dot of a 12 by 24 font. The next check,
        // (12, 12), lies just past the first square and shows the background between dots.
        QCOMPARE(t.PicEditFont->Point(8 * 11 + 11, 8 * 23 + 11), kWhite);
        QCOMPARE(t.PicEditFont->Point(12, 12), kCyan);
        QVERIFY(!r.w().MnuEditPaste->isEnabled());
        QVERIFY(gridDots().isEmpty());
    }

    // Follows the state value of one glyph through the clicks: 1 means edited and 2 is added by
    // the exclusion mark, so Shift-clicks take glyph 5 from 1 to 3, back to 1 and to 3 again.
    void clickAndShiftClick()
    {
        Rig r;
        PictureBox* map = r.t().PicFont;
        Fonts.FontStat[5][0] = kGlyphEdited;
        // A Shift-click on a cell that is not current does two things at once: it selects the cell
        // and toggles its mark. That is why cell 0 loses its cyan here.
        click(map, cellPoint(5), Qt::ShiftModifier);
        QCOMPARE(Fonts.FontStat[5][0], quint8(3));
        QCOMPARE(r.cell(5), kMagenta);
        QCOMPARE(r.cell(0), kWhite);
        QCOMPARE(r.t().LblEditFontCode->text(), QStringLiteral("85h"));
        click(map, cellPoint(5), Qt::ShiftModifier);
        QCOMPARE(Fonts.FontStat[5][0], quint8(1));
        QCOMPARE(r.cell(5), kCyan);
        // Marks the glyph again so that leaving it shows the blue of an excluded cell. The mark
        // wins over the yellow of an edited one.
        click(map, cellPoint(5), Qt::ShiftModifier);
        click(map, cellPoint(6));
        QCOMPARE(r.cell(5), kBlue);
        QCOMPARE(r.cell(6), kCyan);
        Fonts.FontStat[6][0] = kGlyphEdited;  // a plain click on the current cell repaints nothing
        click(map, cellPoint(6));
        QCOMPARE(r.cell(6), kCyan);
        // Leaving cell 6 repaints it from its present state, so the value written behind the map's
        // back two steps earlier now appears as yellow.
        click(map, cellPoint(0));
        QCOMPARE(r.cell(6), kYellow);
    }

    // Probes the pixel edges of the map. An expected 0 means the click was ignored, because index
    // 0 is current beforehand. At (30, 257) the click falls in row 7, column 1, giving 7 * 16 + 1
    // = 113.
    void clickLimits_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("code");
        QTest::newRow("x 2 ignored") << QPointF(2, 100) << 0;
        QTest::newRow("x 386 ignored") << QPointF(386, 100) << 0;
        QTest::newRow("x 385 column 15") << QPointF(385, 5) << 15;
        QTest::newRow("y 257 row 7") << QPointF(30, 257) << 113;
        QTest::newRow("y 258 ignored") << QPointF(30, 258) << 0;
        QTest::newRow("second row") << QPointF(4, 40) << 16;
    }
    void clickLimits()
    {
        QFETCH(QPointF, at);
        QFETCH(int, code);
        Rig& r = shared(0);
        // Confirms that shared() undid the selection of the row before; without this, an ignored
        // click could not be told from a stale index.
        QCOMPARE(int(Fonts.EditCode), 0);
        click(r.t().PicFont, at);
        QCOMPARE(int(Fonts.EditCode), code);
        // Another button than the left one selects nothing.
        mouse(r.t().PicFont, QEvent::MouseButtonPress, cellPoint(40), Qt::RightButton, Qt::RightButton);
        QCOMPARE(int(Fonts.EditCode), code);
    }

    void paintEraseAndLabel()
    {
        Rig r;
        PictureBox* grid = r.t().PicEditFont;
        // Moving without a button only updates the label, which counts from 1 and pads to two
        // places: dot (2, 4) reads " 3, 5".
        mouse(grid, QEvent::MouseMove, dotPoint(2, 4), Qt::NoButton, Qt::NoButton);
        QCOMPARE(r.t().LblEditFontXY->text(), QStringLiteral(" 3, 5"));
        QVERIFY(gridDots().isEmpty());
        mouse(grid, QEvent::MouseButtonPress, dotPoint(2, 4), Qt::LeftButton, Qt::LeftButton);
        // During a drag no button causes the event, so painting has to follow the held buttons.
        mouse(grid, QEvent::MouseMove, dotPoint(3, 4), Qt::NoButton, Qt::LeftButton);
        mouse(grid, QEvent::MouseMove, dotPoint(4, 4), Qt::NoButton, Qt::LeftButton);
        mouse(grid, QEvent::MouseButtonRelease, dotPoint(4, 4), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(gridDots(), (QList<QPoint>{{2, 4}, {3, 4}, {4, 4}}));
        QCOMPARE(grid->Point(8 * 3 + 8, 8 * 4 + 8), kRed);
        // The preview draws one pixel per dot, shifted by 3 in both directions, so dot (3, 4) is
        // at (6, 7).
        QCOMPARE(r.t().PicEditFont2->Point(3 + 3, 4 + 3), kBlue);
        // Right button held erases on the grid and in the preview.
        mouse(grid, QEvent::MouseButtonPress, dotPoint(3, 4), Qt::RightButton, Qt::RightButton);
        mouse(grid, QEvent::MouseMove, dotPoint(4, 4), Qt::NoButton, Qt::RightButton);
        QCOMPARE(gridDots(), (QList<QPoint>{{2, 4}}));
        QCOMPARE(grid->Point(8 * 3 + 8, 8 * 4 + 8), kWhite);
        QCOMPARE(r.t().PicEditFont2->Point(3 + 3, 4 + 3), kWhite);
        // Both buttons: only the label.
        mouse(grid, QEvent::MouseMove, dotPoint(5, 5), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
        QCOMPARE(gridDots(), (QList<QPoint>{{2, 4}}));
        QCOMPARE(r.t().LblEditFontXY->text(), QStringLiteral(" 6, 6"));
        // Outside the grid the label is emptied, and the tab's own moves empty it too.
        mouse(grid, QEvent::MouseMove, QPointF(100, 197), Qt::NoButton, Qt::NoButton);
        QVERIFY(r.t().LblEditFontXY->text().isEmpty());
        mouse(grid, QEvent::MouseMove, dotPoint(0, 0), Qt::NoButton, Qt::NoButton);
        QCOMPARE(r.t().LblEditFontXY->text(), QStringLiteral(" 1, 1"));
        // Once the pointer has left the grid, its moves reach the tab page instead, which must
        // clear the label as well.
        mouse(r.w().TabPage[4], QEvent::MouseMove, QPointF(600, 300), Qt::NoButton, Qt::NoButton);
        QVERIFY(r.t().LblEditFontXY->text().isEmpty());
    }

    // The clickable area starts at 4 and covers 8 pixels per dot, so the first pixel outside is 4
    // + 8 * count. Font B with 9 by 17 dots ends before x 76 and y 140, font A with 12 columns
    // before x 100, font C with 16 rows before y 132.
    void gridLimitsByFont_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("inside");
        QTest::newRow("B x 75") << 1 << QPointF(75, 10) << true;
        QTest::newRow("B x 76") << 1 << QPointF(76, 10) << false;
        QTest::newRow("B y 139") << 1 << QPointF(10, 139) << true;
        QTest::newRow("B y 140") << 1 << QPointF(10, 140) << false;
        QTest::newRow("A x 99 y 195") << 0 << QPointF(99, 195) << true;
        QTest::newRow("A x 100") << 0 << QPointF(100, 20) << false;
        QTest::newRow("A x 3") << 0 << QPointF(3, 20) << false;
        QTest::newRow("C y 131") << 2 << QPointF(20, 131) << true;
        QTest::newRow("C y 132") << 2 << QPointF(20, 132) << false;
    }
    void gridLimitsByFont()
    {
        QFETCH(int, font);
        QFETCH(QPointF, at);
        QFETCH(bool, inside);
        Rig& r = shared(font);
        QVERIFY(gridDots().isEmpty());
        mouse(r.t().PicEditFont, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // A press inside sets exactly one dot and one outside sets none; the label must agree with
        // that in both cases.
        QCOMPARE(gridDots().size(), inside ? 1 : 0);
        QCOMPARE(!r.t().LblEditFontXY->text().isEmpty(), inside);
    }

    void doubleClickLoadsGlyph()
    {
        Rig r;
        // Glyph text is stored by column, top bit first. Hex 81 is 1000 0001, so rows 0 and 7 of
        // column 0 are set. Font A needs 12 columns of 24 bits, which makes 72 digits.
        Fonts.FontData[0x11][0] = QStringLiteral("81") + QString(70, u'0');
        click(r.t().PicFont, cellPoint(0x11));
        QVERIFY(gridDots().isEmpty());  // selecting does not load
        mouse(r.t().PicFont, QEvent::MouseButtonDblClick, cellPoint(0x11), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(gridDots(), (QList<QPoint>{{0, 0}, {0, 7}}));
        QCOMPARE(r.t().PicEditFont->Point(8, 8), kRed);
        QCOMPARE(r.t().PicEditFont->Point(8, 64), kRed);
        QCOMPARE(r.t().PicEditFont2->Point(3, 10), kBlue);
        // The thumbnail of a glyph: one blue pixel per dot.
        Fonts.FontData[0x12][0] = QStringLiteral("80") + QString(70, u'0');
        Fonts.FontStat[0x12][0] = kGlyphEdited;
        // The glyph was written straight into the store, so switching fonts and back is what makes
        // the map draw it.
        r.selectFont(1);
        r.selectFont(0);
        // Index 0x12 is column 2, row 1. Its top left dot lands 7 pixels into the cell, at (55,
        // 39).
        QCOMPARE(r.t().PicFont->Point(24 * 2 + 4 + 3, 32 + 4 + 3), kBlue);
        QCOMPARE(r.cell(0x12), kYellow);
    }

    void editMenuOperations()
    {
        Rig r;
        MainWindow& w = r.w();
        QVERIFY(w.MnuEdit->isEnabled());
        mouse(r.t().PicEditFont, QEvent::MouseButtonPress, dotPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
        w.MnuEditCopy->trigger();
        // Copy takes the grid as it stands, with no Set needed first, and uses the same hex text
        // as the glyph store.
        QCOMPARE(Fonts.FontClipboard, QStringLiteral("80") + QString(70, u'0'));
        QVERIFY(w.MnuEditPaste->isEnabled());
        // A single corner dot makes the turns easy to follow: VTurn flips the rows, 0 to 23, HTurn
        // flips the columns, 0 to 11, and Invert takes the dot across both axes back to (0, 0).
        w.MnuEditVTurn->trigger();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(0, 23)});
        w.MnuEditHTurn->trigger();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(11, 23)});
        w.MnuEditInvert->trigger();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(0, 0)});
        QCOMPARE(r.t().PicEditFont->Point(8, 8), kRed);
        QCOMPARE(r.t().PicEditFont->Point(8 * 11 + 8, 8 * 23 + 8), kWhite);
        w.MnuEditReverse->trigger();
        // Reverse swaps set and empty dots, so one dot out of 288 becomes 287, and a second
        // Reverse restores it.
        QCOMPARE(gridDots().size(), 12 * 24 - 1);
        w.MnuEditReverse->trigger();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(0, 0)});
        r.t().CmdEditFontSlide[1]->click();
        r.t().CmdEditFontSlide[3]->click();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(1, 1)});
        // Sliding wraps at the edges. From (1, 1), two steps back on both axes pass through 0 and
        // come in at the far side, at column 11 and row 23.
        r.t().CmdEditFontSlide[0]->click();
        r.t().CmdEditFontSlide[0]->click();
        r.t().CmdEditFontSlide[2]->click();
        r.t().CmdEditFontSlide[2]->click();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(11, 23)});
        QCOMPARE(r.t().PicEditFont2->Point(14, 26), kBlue);
        w.MnuEditCut->trigger();
        QVERIFY(gridDots().isEmpty());
        QCOMPARE(r.t().PicEditFont->Point(8 * 11 + 8, 8 * 23 + 8), kWhite);
        // The dot returns at (11, 23) and not at (0, 0), which shows that Cut replaced the text
        // left by the earlier Copy.
        w.MnuEditPaste->trigger();
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(11, 23)});
        w.MnuEditDelete->trigger();
        QVERIFY(gridDots().isEmpty());
        // After a font switch Paste is off and the clipboard empty.
        r.selectFont(2);
        // Glyph text fits only its own font: font A uses 72 digits and font C 32, so a copied
        // glyph must not survive the switch.
        QVERIFY(!w.MnuEditPaste->isEnabled());
        QVERIFY(Fonts.FontClipboard.isEmpty());
        w.MnuEditPaste->trigger();
        QVERIFY(gridDots().isEmpty());
        // The Edit menu follows the tab.
        w.SSTabMain->setCurrentIndex(0);
        QVERIFY(!w.MnuEdit->isEnabled());
    }

    void setStoresGlyph()
    {
        Rig r;
        click(r.t().PicFont, cellPoint(9));
        click(r.t().PicFont, cellPoint(9), Qt::ShiftModifier);
        // Puts the glyph in the edited and excluded state, so that the check after Set can show
        // the mark being removed.
        Fonts.FontStat[9][0] = 3;
        mouse(r.t().PicEditFont, QEvent::MouseButtonPress, dotPoint(0, 23), Qt::LeftButton, Qt::LeftButton);
        r.t().CmdEditFontSet->click();
        // Dot (0, 23) is the lowest bit of column 0, whose 24 bits are written as six digits,
        // hence 000001.
        QCOMPARE(Fonts.FontData[9][0], QStringLiteral("000001") + QString(66, u'0'));
        QCOMPARE(Fonts.FontStat[9][0], quint8(1));
        QCOMPARE(r.cell(9), kCyan);
        QCOMPARE(gridDots(), QList<QPoint>{QPoint(0, 23)});  // the grid stays
        // The bottom row of the thumbnail: column 9 starts at 216, so the dot is at (223, 30).
        QCOMPARE(r.t().PicFont->Point(24 * 9 + 4 + 3, 4 + 23 + 3), kBlue);
        click(r.t().PicFont, cellPoint(10));
        QCOMPARE(r.cell(9), kYellow);
    }

    // Glyphs are indexed by code and then by font, so storing one in font C at the same code must
    // leave font A's entry alone.
    void switchingFontsKeepsGlyphs()
    {
        Rig r;
        Fonts.FontData[0][0] = QStringLiteral("FF") + QString(70, u'0');
        r.selectFont(2);
        QCOMPARE(Fonts.FontWidth, quint8(8));
        QCOMPARE(Fonts.FontHeight, quint8(16));
        mouse(r.t().PicEditFont, QEvent::MouseButtonPress, dotPoint(7, 15), Qt::LeftButton, Qt::LeftButton);
        r.t().CmdEditFontSet->click();
        r.selectFont(0);
        QVERIFY(gridDots().isEmpty());
        QCOMPARE(Fonts.FontData[0][0], QStringLiteral("FF") + QString(70, u'0'));
        // Dot (7, 15) is the last bit of the last column. Font C has 8 columns of 16 bits, so the
        // text has 32 digits and ends in 01.
        QCOMPARE(Fonts.FontData[0][2], QString(30, u'0') + QStringLiteral("01"));
        QCOMPARE(r.t().LblEditFontCode->text(), QStringLiteral("80h"));
        // The font C grid shows only 8 x 16 squares.
        r.selectFont(2);
        // Column 8 and row 16 are the first ones beyond font C. They show plain background, so the
        // larger squares of font A were wiped by the switch.
        QCOMPARE(r.t().PicEditFont->Point(8 * 8 + 8, 8), kCyan);
        QCOMPARE(r.t().PicEditFont->Point(8, 8 * 16 + 8), kCyan);
    }

    void clearAll_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("answer");
        QTest::newRow("English OK") << false << int(vbOK);
        QTest::newRow("English Cancel") << false << int(vbCancel);
        QTest::newRow("Japanese OK") << true << int(vbOK);
    }
    // Clearing blanks the glyphs of the selected font and takes away the edited state but keeps
    // the exclusion marks: states 3, 1 and 2 become 2, 0 and 2. Font A holds data too, to show
    // that it is not touched.
    void clearAll()
    {
        QFETCH(bool, japanese);
        QFETCH(int, answer);
        Rig r(japanese);
        r.selectFont(1);
        Fonts.FontData[4][1] = QString(54, u'F');
        Fonts.FontStat[4][1] = 3;
        Fonts.FontStat[5][1] = 1;
        Fonts.FontStat[6][1] = 2;
        Fonts.FontData[4][0] = QString(72, u'F');
        // Turns Paste on, so the test can tell that OK switches it off and Cancel leaves it alone.
        r.w().MnuEditCopy->trigger();
        // The answer has to be queued before the click, because the box is asked and answered
        // inside the click handler.
        r.boxes().script << MsgBoxResult(answer);
        r.t().CmdEditFontClear->click();
        QCOMPARE(r.boxes().boxes.size(), 1);
        const MsgBoxRequest& box = r.boxes().boxes[0];
        QCOMPARE(box.title, QStringLiteral("User Font Clear"));
        QCOMPARE(box.style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        QCOMPARE(box.text, japanese ? QStringLiteral("フォントBの編集ユーザーフォントを全て消去します。")
                                    : QStringLiteral("Clearing all Edited User Font Data for Font-B."));
        if (answer != vbOK) {
            QCOMPARE(Fonts.FontStat[4][1], quint8(3));
            QVERIFY(r.w().MnuEditPaste->isEnabled());
            return;
        }
        QCOMPARE(Fonts.FontData[4][1], QString(54, u'0'));
        QCOMPARE(Fonts.FontStat[4][1], quint8(2));
        QCOMPARE(Fonts.FontStat[5][1], quint8(0));
        QCOMPARE(Fonts.FontStat[6][1], quint8(2));
        QCOMPARE(Fonts.FontData[4][0], QString(72, u'F'));
        QVERIFY(!r.w().MnuEditPaste->isEnabled());
        QCOMPARE(r.cell(4), kBlue);
        QCOMPARE(r.cell(5), kWhite);
    }

    // ---- registration over the fake line

    void registration_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<QList<int>>("excluded");
        QTest::addColumn<quint8>("interface");
        QTest::newRow("A nothing excluded") << 0 << QList<int>{} << quint8(IfSerial);
        QTest::newRow("B two excluded") << 1 << QList<int>{1, 31} << quint8(IfSerial);
        QTest::newRow("C all excluded") << 2 << [] {
            QList<int> all;
            for (int i = 0; i < 128; ++i) all << i;
            return all;
        }() << quint8(IfSerial);
    }
    // Sends a whole font over the fake line and compares the bytes after the model query with the
    // frame that UserFontFrame() builds from the same store. It also checks the state in the
    // middle of sending and the clean-up afterwards.
    void registration()
    {
        QFETCH(int, font);
        QFETCH(QList<int>, excluded);
        Rig r;
        r.selectFont(font);
        // Neighbouring glyphs get different digits, so a glyph sent in the wrong place changes the
        // frame.
        for (int i = 0; i < 128; ++i) Fonts.FontData[i][font] = QString(FontGlyphLength(font), QLatin1Char("0123456789ABCDEF"[i % 16]));
        // Covers both excluded states: even codes get 2, marked only, and odd codes get 3, marked
        // and edited.
        for (int i : excluded) Fonts.FontStat[i][font] = 2 + (i % 2);
        Fonts.FontStat[7][font] |= 0;  // state 0/1 glyphs go in
        QString leftOut;
        // Built before the click, which also yields the list of excluded codes that the second box
        // must show.
        const QString expected = UserFontFrame(Fonts, font, false, &leftOut);
        int timeOutDuringSend = 0, progressDuringSend = 0;
        bool dialogDuringSend = false;
        r.onByte = [&] {
            // True for the first byte after the query, when the model reply has been accepted and
            // the font data begins. The values are taken here because they hold only during the
            // send: the time-out is 10 now and 7 again afterwards.
            if (r.serial->written.size() == kModelQuery.size() + 1) {
                timeOutDuringSend = Common.IfTimeOut;
                progressDuringSend = r.w().progress();
                dialogDuringSend = AtRegDialog() && AtRegDialog()->isVisible();
            }
        };
        r.boxes().script << vbOK;
        r.t().CmdEditFontRegist->click();
        QByteArray written = r.serial->written;
        QVERIFY(written.startsWith(kModelQuery));
        written.remove(0, kModelQuery.size());
        QCOMPARE(QString::fromLatin1(written.toHex().toUpper()), expected);
        QCOMPARE(timeOutDuringSend, 10);
        QCOMPARE(progressDuringSend, 80);
        QVERIFY(dialogDuringSend);
        QCOMPARE(Common.IfTimeOut, 7);
        QCOMPARE(Common.RequestCode, quint8(20));
        // The dialog may not exist at all or may merely be hidden; the null test has to come
        // first.
        QVERIFY(!AtRegDialog() || !AtRegDialog()->isVisible());
        QVERIFY(r.w().isEnabled());
        QStringList titles{QStringLiteral("User Font Data")};
        if (!excluded.isEmpty()) titles << QStringLiteral("No register Fonts");
        QCOMPARE(r.boxes().titles(), titles);
        const MsgBoxRequest& ask = r.boxes().boxes[0];
        QCOMPARE(ask.text, QStringLiteral("Registering the Edited User Data (Font-%1) to Printer.").arg(QChar(u'A' + font)));
        QCOMPARE(ask.style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        if (!excluded.isEmpty()) {
            QCOMPARE(r.boxes().boxes[1].text,
                     QStringLiteral("The following codes were not registered to the Printer.\r\n") + leftOut);
            QCOMPARE(r.boxes().boxes[1].style, unsigned(vbOKOnly | vbInformation));
        }
        // The store is unchanged by a registration.
        for (int i : excluded) QCOMPARE(Fonts.FontStat[i][font], quint8(2 + (i % 2)));
    }

    void registrationLeftOutList()
    {
        Rig r;
        Fonts.FontStat[1][0] = 2;
        Fonts.FontStat[0x1F][0] = 3;
        r.boxes().script << vbOK;
        r.t().CmdEditFontRegist->click();
        QCOMPARE(r.boxes().boxes.size(), 2);
        // The section drops the heading line. Indexes 1 and 0x1F are listed as codes with 80h
        // added, 81h and 9Fh.
        QCOMPARE(r.boxes().boxes[1].text.section(QStringLiteral("\r\n"), 1), QStringLiteral("81h, 9Fh"));
    }

    void registrationJapaneseAsk()
    {
        Rig r(true);
        r.selectFont(2);
        r.t().CmdEditFontRegist->click();  // default answer: Cancel
        QCOMPARE(r.boxes().boxes.size(), 1);
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("編集ユーザーフォント(Font-C)を設定します。"));
        // Not even the model query has gone out, so the question comes before any use of the line.
        QVERIFY(r.serial->written.isEmpty());
        QCOMPARE(Common.IfTimeOut, 7);
    }

    void registrationModelRefused()
    {
        Rig r;
        r.modelReply = QByteArray(1, '\x20');
        // Answers are used in the order the boxes appear: OK to the registration question, then No
        // to the box that follows the refused model.
        r.boxes().script << vbOK << vbNo;
        r.t().CmdEditFontRegist->click();
        QCOMPARE(r.boxes().titles(), (QStringList{"User Font Data", "Register"}));
        // Only the query was sent. Refusal must still restore the time-out, close the dialog and
        // enable the window, just as a completed registration does.
        QCOMPARE(r.serial->written, kModelQuery);
        QCOMPARE(Common.IfTimeOut, 7);
        QVERIFY(!AtRegDialog() || !AtRegDialog()->isVisible());
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().ShpProgress->isHidden());
    }

    void registrationWithoutModelCheck()
    {
        Rig r;
        r.w().MnuSetModelCheck->setChecked(false);
        r.boxes().script << vbOK;
        r.t().CmdEditFontRegist->click();
        // With the check off, the output begins with the font command itself and no query stands
        // in front.
        QVERIFY(r.serial->written.startsWith(QByteArray::fromHex("1D2845030001494E1D28450400070C1F1E")));
    }

    // ---- the font data file through the dialog seam

    void saveAndRead()
    {
        Rig r;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fonts.cgh"));
        r.selectFont(1);
        for (int i = 0; i < 128; ++i) Fonts.FontData[i][1] = QString(54, QLatin1Char("0123456789ABCDEF"[i % 16]));
        // Stands in for the file dialogs from here on, handing out the queued paths and recording
        // what was asked, so it must exist before a menu action is triggered.
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        // Starting on another tab shows that the menu action itself brings the fonts tab forward.
        r.w().SSTabMain->setCurrentIndex(0);
        r.w().MnuFileSaveFont->trigger();
        QCOMPARE(r.w().SSTabMain->currentIndex(), 4);
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(dialogs.asked[0].save);
        QCOMPARE(dialogs.asked[0].title, QStringLiteral("Save the User Fonts"));
        QCOMPARE(dialogs.asked[0].filter, QStringLiteral("Font Data (*.cgh)|*.cgh"));
        QCOMPARE(dialogs.asked[0].flags, 0x2802u);
        // A new file is created only after the question (answered Yes).
        QCOMPARE(r.boxes().titles(), QStringList{"Save the User Fonts"});
        // Forgets the question about the new file, so that the later check for no boxes covers the
        // reading alone.
        r.boxes().clear();
        QCOMPARE(Common.FontFilePath, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        // The 128 glyph lines leave 22 for headings and comments.
        QCOMPARE(bytes.count("\r\n"), 150);
        QVERIFY(bytes.startsWith("; VELNORIX\r\n"));
        QVERIFY(bytes.contains(";          FontB  (80h-FFh)\r\n"));
        // Index 1 was filled with the digit 1, and its line ends with its own code, 81h.
        QVERIFY(bytes.contains("HD " + QByteArray(54, '1') + " ; 81h\r\n"));
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().ShpProgress->isHidden());

        // Read back into font B after clearing it, with marks to be removed.
        for (int i = 0; i < 128; ++i) {
            Fonts.FontData[i][1] = BlankGlyph(1);
            Fonts.FontStat[i][1] = 3;
        }
        dialogs.answers << path;
        r.w().MnuFileReadFont->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY(!dialogs.asked[1].save);
        QCOMPARE(dialogs.asked[1].title, QStringLiteral("Read the User Fonts"));
        QCOMPARE(dialogs.asked[1].flags, 0x1800u);
        QVERIFY(r.boxes().boxes.isEmpty());
        for (int i = 0; i < 128; ++i) {
            QCOMPARE(Fonts.FontData[i][1], QString(54, QLatin1Char("0123456789ABCDEF"[i % 16])));
            // Reading replaces the state along with the data, so both the edited state and the
            // exclusion mark set above are gone.
            QCOMPARE(Fonts.FontStat[i][1], quint8(0));
        }
        QCOMPARE(r.cell(0), kCyan);
        QCOMPARE(r.cell(1), kWhite);
        QCOMPARE(r.t().LblEditFontCode->text(), QStringLiteral("80h"));
    }

    void readShortFileFillsEdited()
    {
        Rig r;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.cgh"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Ten glyphs only, with a tab after HD and a trailing comment, both of which the reader
        // accepts.
        for (int i = 0; i < 10; ++i) f.write("HD\t" + QByteArray(72, 'F') + " ; comment\r\n");
        f.close();
        r.selectFont(0);
        // Enables Paste beforehand, so the last check shows that reading a file turns it off.
        r.w().MnuEditCopy->trigger();
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        r.w().MnuFileReadFont->trigger();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(Fonts.FontData[9][0], QString(72, u'F'));
        QCOMPARE(Fonts.FontStat[9][0], quint8(0));
        // The file ended at index 9. From there on a glyph gets the edited state, unlike the ten
        // that were read, and so appears yellow.
        QCOMPARE(Fonts.FontStat[10][0], quint8(1));
        QCOMPARE(r.cell(10), kYellow);
        QVERIFY(!r.w().MnuEditPaste->isEnabled());
    }

    void cancelledDialogsDoNothing()
    {
        Rig r;
        Fonts.FontStat[3][0] = 3;
        // With no answer queued the dialogs count as cancelled.
        vxtest::DialogScript dialogs;
        r.w().SSTabMain->setCurrentIndex(1);
        r.w().MnuFileReadFont->trigger();
        // The tab changes even though the dialog is cancelled, whereas marks, file path and window
        // stay as they were.
        QCOMPARE(r.w().SSTabMain->currentIndex(), 4);
        r.w().MnuFileSaveFont->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(Fonts.FontStat[3][0], quint8(3));
        QVERIFY(Common.FontFilePath.isEmpty());
        QVERIFY(r.w().isEnabled());
    }

    void saveIntoMissingFolderFails()
    {
        Rig r;
        QTemporaryDir dir;
        vxtest::DialogScript dialogs;
        // The temporary directory exists but the folders inside it do not, so the file cannot be
        // created. The failure box is the only one shown.
        dialogs.answers << dir.filePath(QStringLiteral("missing/folder/fonts.cgh"));
        r.w().MnuFileSaveFont->trigger();
        QCOMPARE(r.boxes().titles(), QStringList{"Faild to Save Font"});
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("Font data failed to save."));
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbInformation));
        QVERIFY(r.w().ShpProgress->isHidden());
        QVERIFY(r.w().isEnabled());
    }

    void hostileReadChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("The file cannot be read.");
        // The bytes only tell the test to make a named pipe. Opening a pipe that has no writer can
        // block, so a reader that simply opened it would hang the test.
        QTest::newRow("fifo") << QByteArray("fifo") << false << QStringLiteral("The file cannot be read.");
        // The length is given because the text contains a zero byte, at which a plain C string
        // would end.
        QTest::newRow("binary") << QByteArray("HD \x00\x01", 5) << true << QStringLiteral("The file is not a text file.");
        // Exactly the 72 characters font A needs, with only the last one not a hex digit.
        QTest::newRow("not hex") << "HD " + QByteArray(71, '0') + "X\r\n" << true
                                 << QStringLiteral("Line 1 holds font data that is not hexadecimal.");
        // Has carriage returns but no line feeds and starts with a semicolon. Its data has the 54
        // digits of font B while font A is selected.
        QTest::newRow("no data line") << ("; font B\r" + ("HD " + QByteArray(54, '0') + "\r").repeated(128)) << true
                                      << QStringLiteral("No line holds font data for the selected font.");
    }
    void hostileReadChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(QString, reason);
        Rig r;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.cgh"));
        if (bytes == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The inner scope closes the file, so its bytes are on disk before the program reads it.
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Fonts.FontData[2][0] = QString(72, u'A');
        Fonts.FontStat[2][0] = 3;
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        r.w().MnuFileReadFont->trigger();
        QCOMPARE(r.boxes().titles(), QStringList{"Failed to Read Font"});
        // The reason starts on the third line of the message, after two line breaks.
        QCOMPARE(r.boxes().boxes[0].text.section(QStringLiteral("\r\n"), 2), reason);
        QCOMPARE(Fonts.FontData[2][0], QString(72, u'A'));
        QCOMPARE(Fonts.FontStat[2][0], quint8(3));
        // A short but valid file would have set this glyph to 1, so a 0 shows that a failed read
        // does not fill in the rest.
        QCOMPARE(Fonts.FontStat[3][0], quint8(0));
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().ShpProgress->isHidden());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFontEdit)
#include "tst_font_edit.moc"
