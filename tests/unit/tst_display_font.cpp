// The display font: per-language choice through the font dialog, what the
// apply routine changes and what it leaves alone.
#include "TestSupport.h"

#include "shell/Captions.h"
#include "shell/DisplayFont.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace vx;
using vxtest::Program;

namespace {
// Answers the font dialog from a list and records what it was opened with.
struct FontDialogScript {
    QList<FontDialogResult> answers;
    QList<FontDialogRequest> requests;
    FontDialogScript()
    {
        setFontDialogPresenter([this](const FontDialogRequest& r) {
            requests << r;
            return answers.isEmpty() ? FontDialogResult{false, r.name, r.size} : answers.takeFirst();
        });
    }
    ~FontDialogScript() { setFontDialogPresenter({}); }
    void choose(const QString& name, double size) { answers << FontDialogResult{true, name, size}; }
};

QWidget* control(const QString& name) { return Main().findChild<QWidget*>(name); }

// The controls that take the display font's name, as the window's design
// lists them (kept apart from the program's own list, so a target dropped
// there shows here).
QStringList fontTargets()
{
    QStringList names{"FraSerialIF",    "FraParallelIF",  "FraUSBIF",      "LblPCInvalidValid", "LblAutoRegist",
                      "LblMemSWComment", "LblSerialNoReg", "LblRecDataT",   "LblSamplePrint",    "LblPrintNVBI",
                      "LblTestPrnRepeat", "CmdGetPrinterInfo", "CmdSendData", "CmdPrint20FF",     "CmdRecDataClear",
                      "CmdSerialNoReg", "CmdAllPrinterInit", "CmdPCInit",    "CmdPCRegistSet",    "CmdPCRegistInit",
                      "CmdPCSend",      "CmdEditFontSet", "CmdNVBISet",    "CmdPrintNVBI",      "CmdInitCommand",
                      "CmdEditFontRegist", "ChkSendDataAddLF", "ChkSendDataHex"};
    const std::pair<const char*, int> arrays[] = {
        {"CmdMemSW", 5}, {"CmdCV", 5}, {"LblModelComment", 10}, {"LblCVComment", 20}, {"LblPCComment", 35}};
    for (const auto& [name, count] : arrays)
        for (int i = 0; i < count; ++i) names << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
    return names;
}
}  // namespace

class TestDisplayFont : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> program;

private slots:
    // One program life for the suite; each case starts from the display
    // font defaults in English with a dialog that holds nothing yet.
    void initTestCase()
    {
        program = std::make_unique<Program>();
        QVERIFY(program->loaded());
    }
    void cleanupTestCase() { program.reset(); }
    void init()
    {
        Common.DisplayFontJpn.clear();
        Common.DisplayFontEng.clear();
        Common.DisplayFontSizeJpn = Common.DisplayFontSizeEng = 11;
        ResetDisplayFontDialog();
        MnuViewEnglish_Click();
        QCOMPARE(Common.DisplayFontName, QStringLiteral("Times New Roman"));
        QCOMPARE(Common.DisplayFontSize, 11);
    }

    // Japanese marks the window and its tab controls with the Shift-JIS
    // character set, and they keep it in English.
    // (first: no Japanese switch has happened in this program yet)
    void characterSet()
    {
        MainWindow& m = Main();
        QWidget* four[] = {&m, m.SSTabMain, m.pc.SSTabPC, m.cv.SSTabCV};
        for (QWidget* w : four) QCOMPARE(DisplayFontCharSet(w), 0);
        MnuViewJapanese_Click();
        for (QWidget* w : four) QCOMPARE(DisplayFontCharSet(w), kShiftJisCharSet);
        QVERIFY(m.SSTabMain->tabBar()->font().families().contains(JapaneseFallbackFamily()));
        MnuViewEnglish_Click();
        for (QWidget* w : four) QCOMPARE(DisplayFontCharSet(w), kShiftJisCharSet);
        QCOMPARE(m.SSTabMain->tabBar()->font().family(), QStringLiteral("Times New Roman"));
        // Buttons are not among the four.
        QCOMPARE(DisplayFontCharSet(control(QStringLiteral("CmdMemSW(0)"))), 0);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("rounded");
        QTest::newRow("10.5 to even 10") << 10.5 << 10;
        QTest::newRow("11.5 to even 12") << 11.5 << 12;
        QTest::newRow("9.5 to even 10") << 9.5 << 10;
        QTest::newRow("12.49") << 12.49 << 12;
        QTest::newRow("12.51") << 12.51 << 13;
        QTest::newRow("whole") << 8.0 << 8;
    }
    void rounding()
    {
        QFETCH(double, points);
        QFETCH(int, rounded);
        QCOMPARE(RoundFontSize(points), rounded);
    }

    // What one dialog answer changes, judged by name and size separately.
    void choice_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("expectName");
        QTest::addColumn<int>("expectSize");
        QTest::addColumn<bool>("nameStored");
        QTest::addColumn<bool>("sizeStored");
        QTest::newRow("en new name and size") << false << "DejaVu Sans" << 12.0 << "DejaVu Sans" << 12 << true << true;
        QTest::newRow("en only size") << false << "Times New Roman" << 14.0 << "Times New Roman" << 14 << false << true;
        QTest::newRow("en only name") << false << "DejaVu Serif" << 11.0 << "DejaVu Serif" << 11 << true << false;
        QTest::newRow("en nothing") << false << "Times New Roman" << 11.0 << "Times New Roman" << 11 << false << false;
        QTest::newRow("en name of 3 ignored") << false << "Sym" << 11.0 << "Times New Roman" << 11 << false << false;
        QTest::newRow("en name of 4 taken") << false << "Sans" << 11.0 << "Sans" << 11 << true << false;
        QTest::newRow("en case counts") << false << "times new roman" << 11.0 << "times new roman" << 11 << true << false;
        QTest::newRow("en 10.5 gives 10") << false << "Times New Roman" << 10.5 << "Times New Roman" << 10 << false << true;
        QTest::newRow("en 11.5 gives 12") << false << "Times New Roman" << 11.5 << "Times New Roman" << 12 << false << true;
        QTest::newRow("en 100 kept") << false << "Times New Roman" << 100.0 << "Times New Roman" << 100 << false << true;
        QTest::newRow("ja new name and size") << true << "Noto Serif CJK JP" << 12.0 << "Noto Serif CJK JP" << 12 << true << true;
        QTest::newRow("ja name of 3 ignored") << true << "ＭＳ明" << 9.0 << "ＭＳ Ｐ明朝" << 9 << false << true;
    }
    void choice()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, name);
        QFETCH(double, size);
        QFETCH(QString, expectName);
        QFETCH(int, expectSize);
        QFETCH(bool, nameStored);
        QFETCH(bool, sizeStored);
        if (japanese) MnuViewJapanese_Click();
        FontDialogScript dialog;
        dialog.choose(name, size);
        Main().MnuViewDSPFont->trigger();
        QCOMPARE(dialog.requests.size(), 1);
        QCOMPARE(dialog.requests[0].flags, 0x50401u);
        QCOMPARE(Common.DisplayFontName, expectName);
        QCOMPARE(Common.DisplayFontSize, expectSize);
        const QString& storedName = japanese ? Common.DisplayFontJpn : Common.DisplayFontEng;
        const int storedSize = japanese ? Common.DisplayFontSizeJpn : Common.DisplayFontSizeEng;
        QCOMPARE(storedName, nameStored ? expectName : QString());
        QCOMPARE(storedSize, sizeStored ? expectSize : 11);
        // The other language is not touched.
        QCOMPARE(japanese ? Common.DisplayFontEng : Common.DisplayFontJpn, QString());
        QCOMPARE(japanese ? Common.DisplayFontSizeEng : Common.DisplayFontSizeJpn, 11);
        // And the window shows it.
        QCOMPARE(Main().SSTabMain->tabBar()->font().family(), expectName);
        QCOMPARE(Main().SSTabMain->tabBar()->font().pointSize(), expectSize);
        QCOMPARE(Main().MnuViewDSPFontName->text(), QStringLiteral("     >>>>>  ") + expectName);
    }

    // A font chosen in Japanese comes back with Japanese; English keeps its own.
    void perLanguageFonts()
    {
        FontDialogScript dialog;
        MnuViewJapanese_Click();
        dialog.choose(QStringLiteral("Noto Serif CJK JP"), 12);
        MnuViewDSPFont_Click();
        MnuViewEnglish_Click();
        QCOMPARE(Common.DisplayFontName, QStringLiteral("Times New Roman"));
        QCOMPARE(Common.DisplayFontSize, 11);
        // The dialog opens with what it held last, not the English font.
        dialog.choose(QStringLiteral("DejaVu Sans"), 9);
        MnuViewDSPFont_Click();
        QCOMPARE(dialog.requests.last().name, QStringLiteral("Noto Serif CJK JP"));
        QCOMPARE(dialog.requests.last().size, 12.0);
        MnuViewJapanese_Click();
        QCOMPARE(Common.DisplayFontName, QStringLiteral("Noto Serif CJK JP"));
        QCOMPARE(Common.DisplayFontSize, 12);
        MnuViewEnglish_Click();
        QCOMPARE(Common.DisplayFontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(Common.DisplayFontSize, 9);
    }

    // Accepting the held font unchanged after a switch makes it this
    // language's font too.
    void heldFontAcceptedAfterSwitch()
    {
        FontDialogScript dialog;
        dialog.choose(QStringLiteral("DejaVu Sans"), 13);
        MnuViewDSPFont_Click();
        MnuViewJapanese_Click();
        dialog.answers << FontDialogResult{true, QStringLiteral("DejaVu Sans"), 13};  // as it opens
        MnuViewDSPFont_Click();
        QCOMPARE(dialog.requests.last().name, QStringLiteral("DejaVu Sans"));
        QCOMPARE(Common.DisplayFontJpn, QStringLiteral("DejaVu Sans"));
        QCOMPARE(Common.DisplayFontSizeJpn, 13);
    }

    void cancelChangesNothing()
    {
        FontDialogScript dialog;
        dialog.choose(QStringLiteral("DejaVu Sans"), 12);
        MnuViewDSPFont_Click();
        dialog.answers << FontDialogResult{false, QStringLiteral("DejaVu Serif"), 20};
        MnuViewDSPFont_Click();
        QCOMPARE(Common.DisplayFontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(Common.DisplayFontSize, 12);
        QCOMPARE(Common.DisplayFontEng, QStringLiteral("DejaVu Sans"));
        // The dialog still holds the last accepted font.
        MnuViewDSPFont_Click();
        QCOMPARE(dialog.requests.last().name, QStringLiteral("DejaVu Sans"));
    }

    void nameItemDoesTheSame()
    {
        FontDialogScript dialog;
        dialog.choose(QStringLiteral("DejaVu Sans Mono"), 10);
        Main().MnuViewDSPFontName->trigger();
        QCOMPARE(dialog.requests.size(), 1);
        QCOMPARE(Common.DisplayFontEng, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(Common.DisplayFontSizeEng, 10);
    }

    // The name reaches every caption control, the size only the main tab
    // captions; the other controls keep their fonts.
    void applyTargets()
    {
        MainWindow& m = Main();
        auto* combo = m.findChild<QComboBox*>(QStringLiteral("CboCVDensity"));
        auto* linkLabel = m.findChild<QLabel*>(QStringLiteral("LblSerialPort"));
        auto* button = m.findChild<QPushButton*>(QStringLiteral("CmdMemSW(2)"));
        QVERIFY(combo);
        QVERIFY(linkLabel);
        QVERIFY(button);
        const QString pageLabelFamily = combo->font().family();
        const QString linkFamily = linkLabel->font().family();
        const qreal buttonSize = button->font().pointSizeF();
        const qreal menuSize = m.menuBar()->font().pointSizeF();
        const QString menuFamily = m.menuBar()->font().family();

        FontDialogScript dialog;
        dialog.choose(QStringLiteral("DejaVu Serif"), 20);
        MnuViewDSPFont_Click();

        // A renamed or removed target fails: the font would silently not reach it.
        for (const QString& name : fontTargets()) {
            QWidget* w = control(name);
            QVERIFY2(w, qPrintable(name + QStringLiteral(" is not on the window")));
            QVERIFY2(w->font().family() == QStringLiteral("DejaVu Serif"), qPrintable(name));
        }
        QCOMPARE(m.QWidget::font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(m.SSTabMain->tabBar()->font().pointSize(), 20);
        QCOMPARE(m.pc.SSTabPC->tabBar()->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(m.cv.SSTabCV->tabBar()->font().family(), QStringLiteral("DejaVu Serif"));
        QVERIFY(m.pc.SSTabPC->tabBar()->font().pointSizeF() != 20);
        QCOMPARE(button->font().pointSizeF(), buttonSize);
        QCOMPARE(combo->font().family(), pageLabelFamily);
        QCOMPARE(linkLabel->font().family(), linkFamily);
        QCOMPARE(m.menuBar()->font().family(), menuFamily);
        QCOMPARE(m.menuBar()->font().pointSizeF(), menuSize);
        QVERIFY(!m.SSTabMain->isHidden());
        QVERIFY(m.cursor().shape() != Qt::WaitCursor);
    }

    // While the fonts change the main tabs are hidden under the hourglass.
    void tabsHiddenWhileApplying()
    {
        MainWindow& m = Main();
        bool hidden = false, hourglass = false;
        setFontDialogPresenter([&](const FontDialogRequest&) {
            return FontDialogResult{true, QStringLiteral("DejaVu Sans"), 11};
        });
        QObject watcher;
        // The apply runs after the dialog: look from inside it through the
        // menu caption it sets first.
        QObject::connect(m.MnuViewDSPFontName, &QAction::changed, &watcher, [&] {
            hidden = m.SSTabMain->isHidden();
            hourglass = m.cursor().shape() == Qt::WaitCursor;
        });
        MnuViewDSPFont_Click();
        setFontDialogPresenter({});
        QVERIFY(hidden);
        QVERIFY(hourglass);
        QVERIFY(!m.SSTabMain->isHidden());
    }
};

QTEST_MAIN(TestDisplayFont)
#include "tst_display_font.moc"
