// User-font registration and the font data file against the simulated
// printer on a real pseudo-terminal: what the printer keeps of the user-
// defined characters after the registration frame.
#include "SimSupport.h"

#include "graphics/FontTab.h"
#include "graphics/core/FontStore.h"
#include "hrv450/simulator.h"
#include "platform/FileDialogs.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;
using vxtest::Program;

namespace {
// A glyph of the font that differs for every code.
QString patternGlyph(int font, int i)
{
    // FontGlyphLength counts hex digits, two to a byte, hence the half. For font 0 and i = 1 the
    // bytes begin 05, 10, 1B. The factor 5 is odd, so the first byte already differs for each of
    // the 128 codes, and a glyph stored under the wrong code is caught.
    QString g;
    for (int k = 0; k < FontGlyphLength(font) / 2; ++k)
        g += QStringLiteral("%1").arg((i * 5 + k * 11 + font) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return g;
}

// Starts the program on the simulator with a short restart and opens tab 4 before a case works the
// font controls. The simulator must outlive the returned program.
std::unique_ptr<Program> startOn(hrv450::Simulator& sim)
{
    sim.setRestartMs(100);
    auto p = vxtest::startOnPty(sim);
    p->window().SSTabMain->setCurrentIndex(4);
    return p;
}

// The user-setting commands the printer took (GS ( E), as (fn, effect).
QList<QPair<int, QString>> gsE(const hrv450::Simulator& sim)
{
    // Keeps the order of the log, so a case can check the sequence by fn and the outcome by
    // effect.
    QList<QPair<int, QString>> out;
    for (const QJsonObject& o : vxtest::simLog(sim))
        if (o.value(QStringLiteral("family")).toString() == QLatin1String("GS ( E"))
            out << qMakePair(o.value(QStringLiteral("fn")).toInt(), o.value(QStringLiteral("effect")).toString());
    return out;
}
}  // namespace

// The cases fill the global Fonts directly or through a file, click the register button and then
// inspect the simulator's userChars, which holds one set of glyphs per font area.
class TestFontE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case drives the program on the simulator's pseudo-terminal, its COM1 by the site file.
    void initTestCase() { VX_NEED(vxtest::lackOfTrustedFolders()); }
    // Here a is the key of the font's area in the printer, and y and x are the glyph dimensions
    // the printer must have stored with each character.
    void registerEachFont_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("x");
        QTest::newRow("A") << 0 << 0x0C << 3 << 12;
        QTest::newRow("B") << 1 << 0x0A << 3 << 9;
        QTest::newRow("C") << 2 << 0x11 << 2 << 8;
    }
    // Registers a whole font except three codes and checks the message, the command sequence and
    // each stored glyph.
    void registerEachFont()
    {
        QFETCH(int, font);
        QFETCH(int, a);
        QFETCH(int, y);
        QFETCH(int, x);
        hrv450::Simulator sim;
        auto p = startOn(sim);
        p->window().font.CboEditFont->setCurrentIndex(font);
        for (int i = 0; i < kFontCodes; ++i) Fonts.FontData[i][font] = patternGlyph(font, i);
        const QList<int> excluded{0x01, 0x1F, 0x7F};
        // Status 2 takes a code out of the registration. The three are the second, one in the
        // middle and the last, so a skipped code must not shift its neighbours.
        for (int i : excluded) Fonts.FontStat[i][font] = 2;
        p->boxes.script << vbOK;
        p->window().font.CmdEditFontRegist->click();
        QCOMPARE(p->boxes.titles(), (QStringList{"User Font Data", "No register Fonts"}));
        // The message names printer codes, which are 80h plus the index: 01h becomes 81h, 1Fh
        // becomes 9Fh and 7Fh becomes FFh.
        QVERIFY(p->boxes.boxes[1].text.endsWith(QStringLiteral("81h, 9Fh, FFh")));

        // IN, copy in, 125 definitions, copy out, OUT: all applied.
        const auto cmds = gsE(sim);
        QCOMPARE(cmds.size(), 1 + 1 + 125 + 1 + 1);
        for (const auto& [fn, effect] : cmds) QVERIFY2(effect == QLatin1String("applied"), qPrintable(effect));
        // Function 1 opens the setting mode, 7 copies the characters, 8 defines one and 2 closes
        // the mode.
        QCOMPARE(cmds.first().first, 1);
        QCOMPARE(cmds[1].first, 7);
        QCOMPARE(cmds[2].first, 8);
        QCOMPARE(cmds.last().first, 2);

        // value() returns a copy, which the const reference keeps alive to the end of the case.
        const auto& stored = sim.state().userChars.value(quint8(a));
        QCOMPARE(stored.size(), 125);
        for (int i = 0; i < kFontCodes; ++i) {
            const quint8 code = quint8(0x80 + i);
            if (excluded.contains(i)) {
                // A skipped code must be absent altogether, not stored as a blank glyph.
                QVERIFY(!stored.contains(code));
                continue;
            }
            QVERIFY2(stored.contains(code), qPrintable(QString::number(code, 16)));
            const hrv450::Glyph& g = stored[code];
            QCOMPARE(int(g.y), y);
            QCOMPARE(int(g.x), x);
            QCOMPARE(QString::fromLatin1(g.data.toHex().toUpper()), patternGlyph(font, i));
        }
        // The other fonts' areas stay untouched.
        for (int other : {0x0C, 0x0A, 0x11})
            if (other != a) QVERIFY(sim.state().userChars.value(quint8(other)).isEmpty());
        // The time-out must stand at 7 after a completed registration, and
        // modelCheckRefusedSendsNothing expects the same after a refused one.
        QCOMPARE(Common.IfTimeOut, 7);
    }

    // Takes the data the long way round: save, clear, read, register. Whatever reaches the printer
    // must therefore have passed through the file.
    void fileIntoPrinter()
    {
        // A font saved from the editor, cleared, read back and registered
        // arrives in the printer as it was drawn.
        hrv450::Simulator sim;
        auto p = startOn(sim);
        FontTab& t = p->window().font;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.cgh"));
        t.CboEditFont->setCurrentIndex(2);
        for (int i = 0; i < kFontCodes; ++i) Fonts.FontData[i][2] = patternGlyph(2, i);
        // One path for the save and one for the read, taken in that order; a further dialog would
        // get an empty string.
        QStringList answers{path, path};
        const FileDialogPresenter previous = setFileDialogPresenter([&](const FileDialogRequest&) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        p->window().MnuFileSaveFont->trigger();
        QCOMPARE(p->boxes.titles(), QStringList{"Save the User Fonts"});  // create the new file: Yes
        p->boxes.clear();
        p->boxes.script << vbOK;
        t.CmdEditFontClear->click();
        // Proves that the pattern is gone from memory, so the later match cannot come from the
        // data set above.
        QCOMPARE(Fonts.FontData[5][2], BlankGlyph(2));
        p->window().MnuFileReadFont->trigger();
        // The presenter refers to the local answers, so the previous one goes back as soon as both
        // dialogs are done.
        setFileDialogPresenter(previous);
        QCOMPARE(p->boxes.titles(), QStringList{"User Font Clear"});
        p->boxes.script << vbOK;
        t.CmdEditFontRegist->click();
        // The boxes were last cleared before the font was, so the earlier title is still in the
        // list.
        QCOMPARE(p->boxes.titles(), (QStringList{"User Font Clear", "User Font Data"}));
        const auto& stored = sim.state().userChars.value(quint8(0x11));
        // All 128 codes arrive, so the clear and the read have left none of them excluded.
        QCOMPARE(stored.size(), 128);
        for (int i = 0; i < kFontCodes; ++i)
            QCOMPARE(QString::fromLatin1(stored[quint8(0x80 + i)].data.toHex().toUpper()), patternGlyph(2, i));
    }

    // The first answer confirms the registration, the second declines to go on with the unexpected
    // model. No GS ( E command may follow, not even the one that opens the setting mode.
    void modelCheckRefusedSendsNothing()
    {
        hrv450::Simulator sim;
        sim.setModelId(QByteArray(1, '\x20'));
        auto p = startOn(sim);
        p->boxes.script << vbOK << vbNo;
        p->window().font.CmdEditFontRegist->click();
        QCOMPARE(p->boxes.titles(), (QStringList{"User Font Data", "Register"}));
        QVERIFY(gsE(sim).isEmpty());
        QVERIFY(sim.state().userChars.isEmpty());
        QCOMPARE(Common.IfTimeOut, 7);
    }
};

QTEST_MAIN(TestFontE2E)
#include "tst_font_e2e.moc"
