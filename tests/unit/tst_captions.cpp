// The language switch: every caption of the main window in both languages,
// the order of the switch, the Japanese-only label and settings tab.
#include "TestSupport.h"

#include "shell/Captions.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {

// The captions as the window must show them: name (empty for the window
// title), tab index (-1 for a control or menu item), Japanese (nullptr where
// only the tab unit decides the wording) and English.
struct Expected {
    // The Qt object name, with the index in brackets as part of the name: "CmdCV(2)" is one name,
    // not an array access.
    const char* name;
    int tab;
    // A null pointer weakens the Japanese check to "not empty and not the English text"; the
    // English column is compared exactly.
    const char* japanese;
    const char* english;
};
// The position in this table is the row number that everyCaption() receives, so rows can be added
// or moved freely. The prefix of the name matters: "Mnu" sends the lookup to the menu actions, and
// a tab index of 0 or more sends it to a tab widget.
const Expected kExpected[] = {
    {"", -1, "ＨＲＶ－４５０ プリンターカスタマイズ", "Printer Customization for HRV-450"},
    {"FraSerialIF", -1, "シリアルインターフェース", "Serial Interface"},
    {"FraParallelIF", -1, "パラレルインターフェース", "Parallel Interface"},
    {"FraUSBIF", -1, "ＵＳＢインターフェース", "USB Interface"},
    {"LblAutoRegist", -1, "自動登録", "Auto Registration"},
    {"MnuFile", -1, "ファイル(&F)", "&File"},
    {"MnuFileOpen", -1, "開く(&O) ...", "&Open ..."},
    {"MnuFileSave", -1, "上書き保存(&S)", "&Save"},
    {"MnuFileSaveNew", -1, "名前を付けて保存(&A) ...", "Save &as ..."},
    {"MnuFileReadFont", -1, "フォントデータ読込(&R) ...", "Open Font &Data ..."},
    {"MnuFileSaveFont", -1, "フォントデータ保存(&F) ...", "Save &Font Data ..."},
    {"MnuFilePrintSub", -1, "補助(&P)", "&Print assist"},
    {"MnuFileSendSelfTest", -1, "セルフ印字", "Self Printing"},
    {"MnuFileSendMemPrint", -1, "メモリスイッチ状態印字", "Memory switches condition print"},
    {"MnuFileSendHexMode", -1, "１６進ダンプ印字モード移行", "Hexadecimal Dump Mode"},
    {"MnuFileSendLF10", -1, "１０行用紙送り", "Paper Feed for 10 lines"},
    {"MnuFileSendInit", -1, "ESC+@コマンド出力", "Reset Printer"},
    {"MnuFileSendPCut", -1, "５行用紙送り＋パーシャルカット", "5 lines and Partial Cut"},
    {"MnuFileSendReset", -1, "リセット信号(200ms)出力", "Reset signal for 200ms"},
    {"MnuFileSendDeviceName", -1, "デバイス名取得", "Get Device name"},
    {"MnuFileCmdBuzzer", -1, "ブザー鳴動", "Buzzer"},
    {"MnuFileCmdDrawer(0)", -1, "ドロワー１駆動", "Drawer1 Operation"},
    {"MnuFileCmdDrawer(1)", -1, "ドロワー２駆動", "Drawer2 Operation"},
    {"MnuFileReceiveData", -1, "データ受信", "Receive Data"},
    {"MnuFileExit", -1, "終了(&X)", "E&xit"},
    {"MnuSet", -1, "設定(&S)", "&Set"},
    {"MnuSetInterface", -1, "インターフェース(&I) ...", "&Interface ..."},
    {"MnuSetAutoRegist", -1, "自動登録(&A)", "&Auto Registration"},
    {"MnuSetModelCheck", -1, "機種ＩＤチェック(&C)", "Model ID &Check"},
    {"MnuSetNVBI", -1, "ＮＶビットイメージ(&B) ...", "NV &Bit Image ..."},
    {"MnuSetSpecialMode", -1, "管理モード(&M) ...", "&Management Mode ..."},
    {"MnuSetHistFileClear", -1, "履歴ファイルクリア(&H)", "&History Files Clear"},
    {"MnuEdit", -1, "編集(&E)", "&Edit"},
    {"MnuEditDelete", -1, "削除(&D)", "&Delete"},
    {"MnuEditCut", -1, "カット(&T)", "Cu&t"},
    {"MnuEditCopy", -1, "コピー(&C)", "&Copy"},
    {"MnuEditPaste", -1, "貼り付け(&P)", "&Paste"},
    {"MnuEditReverse", -1, "反転(&R)", "&Reverse"},
    {"MnuEditInvert", -1, "１８０度回転(&G)", "Rotate &180"},
    {"MnuEditVTurn", -1, "垂直方向回転(&V)", "Flip &Vertical"},
    {"MnuEditHTurn", -1, "水平方向回転(&H)", "Flip &Horizontal"},
    {"MnuView", -1, "表示(&V)", "&View"},
    {"MnuViewCloseSignal", -1, "ポートを閉じる(&C)", "&Close Interface port"},
    {"MnuViewOpenSignal", -1, "ポートを開く(&O)", "&Open Interface port"},
    {"MnuViewSignalTimingT", -1, "Ｉ／Ｆ信号検出間隔(&S)", "&Signal Timing"},
    {"MnuViewChangeTab(0)", -1, "モデル情報(&I)", "Model &Information"},
    {"MnuViewChangeTab(1)", -1, "メモリスイッチ(&M)", "&Memory Switch"},
    {"MnuViewChangeTab(2)", -1, "カスタマイズバリュー(&V)", "Attri&butes"},
    {"MnuViewChangeTab(3)", -1, "プリンターコマンド(&P)", "&Printer Configuration"},
    {"MnuViewChangeTab(4)", -1, "ユーザーフォント(&F)", "User &Fonts"},
    {"MnuViewChangeTab(5)", -1, "その他(&T)", "O&ther"},
    {"MnuViewAutoRegist", -1, "自動登録時メッセージ表示(&A)", "&Auto Registration Message"},
    {"MnuViewJapanese", -1, "日本語表示(&J)", "&Japanese"},
    {"MnuViewDSPFont", -1, "表示フォント設定(&D) ...", "&Display Font Set ..."},
    {"MnuHelp", -1, "ヘルプ(&H)", "&Help"},
    {"MnuHelpVersion", -1, "バージョン情報(&V) ...", "&About ..."},
    {"MnuHelpNotice", -1, "注意事項(&N) ...", "&Notice ..."},
    {"MnuHelpMemSW", -1, "メモリーＳＷ情報詳細(&M) ...", "&MemSW Information ..."},
    {"SSTabMain", 0, "モデル情報", "Information"},
    {"SSTabMain", 1, "メモリースイッチ", "Memory Switches"},
    {"SSTabMain", 2, "カスタマイズバリュー", "Attributes"},
    {"SSTabMain", 3, "プリンターカスタマイズ", "Printing Configuration"},
    {"SSTabMain", 4, "ユーザーフォント", "User Fonts"},
    {"SSTabMain", 5, "その他", "Other"},
    {"SSTabCV", 0, "ユーザー用", "Printing"},
    {"SSTabCV", 1, "シリアルＩ／Ｆ", "for Serial I/F"},
    {"SSTabCV", 2, "特殊仕様", "Other"},
    {"SSTabPC", 0, "文字種", "Font Sel."},
    {"SSTabPC", 1, "文字装飾", "Font Format"},
    {"SSTabPC", 2, "印字位置", "Print"},
    {"SSTabPC", 3, "バーコード", "Barcode"},
    {"SSTabPC", 4, "日本語", "Japanese"},
    {"SSTabPC", 5, "その他", "Other"},
    {"CmdGetPrinterInfo", -1, "情報受信", "Get Information"},
    {"CmdMemSW(0)", -1, "初期状態", "Initial value"},
    {"CmdMemSW(1)", -1, "出荷時状態設定", "Standard Defaults"},
    {"CmdMemSW(2)", -1, "受信", "Get Switches"},
    {"CmdMemSW(3)", -1, "登録", "Set Switches"},
    {"CmdMemSW(4)", -1, "情報", "Info."},
    {"CmdSendData", -1, "送信", "Send"},
    {"CmdPrint20FF", -1, "20h-FFh送信", "Print Character Set"},
    {"CmdSerialNoReg", -1, "登録", "Register"},
    {"ChkSendDataAddLF", -1, "送信時にＬＦコマンド追加", "Add Line Feed"},
    {"ChkSendDataHex", -1, "１６進データ", "Hexadecimal"},
    {"CmdAllPrinterInit", -1, "プリンターカスタム設定全クリア", "Clear All Printer Customization"},
    {"LblSerialNoReg", -1, "シリアル番号登録", "Serial No. Registration"},
    {"LblRecDataT", -1, "受信データ履歴", "Receive Data"},
    {"LblSamplePrint", -1, "サンプル印字", "Test Print"},
    {"CmdNVBISet", -1, "NVビットイメージ設定", "NV BitImage Set ..."},
    {"CmdCV(0)", -1, "初期状態", "Initial value"},
    {"CmdCV(1)", -1, "受信", "Receive"},
    {"CmdCV(2)", -1, "登録", "Register"},
    {"CmdCV(3)", -1, "カスタマイズバリュー 設定全クリア", "Standard Defaults"},
    {"CmdCV(4)", -1, "シリアルＩ／Ｆ 設定全クリア", "Standard Defaults"},
    {"CmdPCRegistSet", -1, "初期値として登録", "Register and Initial set"},
    {"CmdPCRegistInit", -1, "初期設定に戻す", "Return to Initial set"},
    {"CmdPCSend", -1, "送信", "Send"},
    {"CmdPCInit", -1, "初期値表示", "Initial View"},
    {"CmdEditFontRegist", -1, "プリンターへ登録", "Register to Printer"},
    {"CmdEditFontSet", -1, "設定", "Set"},
    {"CmdRecDataClear", -1, "クリア", "Clear"},
    {"LblPrintNVBI", -1, "NVBI印字", "NVBI Print"},
    {"CmdPrintNVBI", -1, "印字", "Print"},
    {"CmdInitCommand", -1, "初期化コマンド >", "Clear Printer  >"},
    {"LblTestPrnRepeat", -1, "繰返回数", "Repeat"},
    {"LblModelComment(0)", -1, "機種ＩＤ", "Model ID"},
    {"LblModelComment(1)", -1, nullptr, "Type ID"},
    {"LblModelComment(2)", -1, nullptr, "Firmware Version ID"},
    {"LblModelComment(3)", -1, nullptr, "Firmware Version"},
    {"LblModelComment(4)", -1, nullptr, "CG Font"},
    {"LblModelComment(5)", -1, nullptr, "Serial No."},
    {"LblModelComment(6)", -1, nullptr, "Manufacturer"},
    {"LblModelComment(7)", -1, nullptr, "Model Name"},
    {"LblModelComment(8)", -1, nullptr, "Check Sum"},
    {"LblModelComment(9)", -1, nullptr, "Device Name"},
    {"LblCVComment(0)", -1, "印字濃度", "Print Density"},
    {"LblCVComment(1)", -1, nullptr, "Print Speed"},
    {"LblCVComment(2)", -1, nullptr, "Print Paper"},
    {"LblCVComment(3)", -1, nullptr, "2nd Color Density"},
    {"LblCVComment(4)", -1, nullptr, "PNE Sensitivity"},
    {"LblCVComment(5)", -1, nullptr, "Ack Position"},
    {"LblCVComment(6)", -1, nullptr, "Input Buffer Size for Busy"},
    {"LblCVComment(7)", -1, nullptr, "Baud rate"},
    {"LblCVComment(8)", -1, nullptr, "Parity Bit"},
    {"LblCVComment(9)", -1, nullptr, "Bit Length"},
    {"LblCVComment(10)", -1, nullptr, "Flow Control"},
    {"LblCVComment(11)", -1, nullptr, "Head Division"},
    {"LblCVComment(12)", -1, nullptr, "Head heat recovery Temp."},
    {"LblCVComment(13)", -1, nullptr, "LF when power-ON"},
    {"LblCVComment(14)", -1, nullptr, "LF when print start"},
    {"LblCVComment(15)", -1, nullptr, "LF after cover close"},
    {"LblCVComment(16)", -1, nullptr, "LF after auto cut"},
    {"LblCVComment(17)", -1, nullptr, "High voltage value"},
    {"LblCVComment(18)", -1, nullptr, "Low voltage value"},
    {"LblCVComment(19)", -1, nullptr, "Paper Width"},
    {"LblPCComment(0)", -1, "コードページ", "Code Page"},
    {"LblPCComment(1)", -1, nullptr, "International Chars"},
    {"LblPCComment(2)", -1, nullptr, "Font"},
    {"LblPCComment(3)", -1, nullptr, "Download Char Set"},
    {"LblPCComment(4)", -1, nullptr, "Bold"},
    {"LblPCComment(5)", -1, nullptr, "Under Line"},
    {"LblPCComment(6)", -1, nullptr, "Size"},
    {"LblPCComment(7)", -1, nullptr, "Reverse"},
    {"LblPCComment(8)", -1, nullptr, "Smooth"},
    {"LblPCComment(9)", -1, "右 ス ペ ー ス 量", "R i g h t   S p a c e"},
    {"LblPCComment(10)", -1, nullptr, "Print Color"},
    {"LblPCComment(11)", -1, nullptr, "LF Pitch"},
    {"LblPCComment(12)", -1, nullptr, "Print Alignment"},
    {"LblPCComment(13)", -1, nullptr, "Left Margin"},
    {"LblPCComment(14)", -1, nullptr, "Print Area"},
    {"LblPCComment(15)", -1, nullptr, "Page Print Direction"},
    {"LblPCComment(16)", -1, nullptr, "Tab Position"},
    {"LblPCComment(17)", -1, nullptr, "Height"},
    {"LblPCComment(18)", -1, nullptr, "Width"},
    {"LblPCComment(19)", -1, nullptr, "HRI Position"},
    {"LblPCComment(20)", -1, nullptr, "HRI Font"},
    {"LblPCComment(21)", -1, nullptr, "Code"},
    {"LblPCComment(22)", -1, nullptr, "Under Line"},
    {"LblPCComment(23)", -1, "ス ペ ー ス 量", "S p a c e"},
    {"LblPCComment(24)", -1, nullptr, "Size"},
    {"LblPCComment(25)", -1, nullptr, "Font"},
    {"LblPCComment(26)", -1, nullptr, "JIS Mode"},
    {"LblPCComment(27)", -1, nullptr, "Calculation Pitch"},
    {"LblPCComment(28)", -1, nullptr, "ASB"},
    {"LblPCComment(29)", -1, nullptr, "PE signal for Parallel"},
    {"LblPCComment(30)", -1, nullptr, "Paper Out"},
    {"LblPCComment(31)", -1, nullptr, "Feed Button"},
    {"LblPCComment(32)", -1, nullptr, "DLE command control"},
    {"LblPCComment(33)", -1, nullptr, "Invert"},
    {"LblPCComment(34)", -1, nullptr, "90 Degree Turn"},
};

// The caption a target shows now; nullopt when the window has no such target.
std::optional<QString> shownCaption(const Expected& e)
{
    // The window is asked for on each call and not kept, because startsInJapanese() replaces the
    // program during the run.
    MainWindow& m = Main();
    const QString name = QString::fromUtf8(e.name);
    if (name.isEmpty()) return m.windowTitle();
    if (e.tab >= 0) {
        // The tab index is tested before the prefix. The rows of one tab widget share its name and
        // differ only in the index, as with SSTabPC 0 to 5.
        auto* t = m.findChild<QTabWidget*>(name);
        // tabText() gives an empty string for an index out of range. Returning nullopt instead
        // lets the test tell a missing tab from one without a caption.
        if (!t || e.tab >= t->count()) return std::nullopt;
        return t->tabText(e.tab);
    }
    // Menus and their items are both found as actions: the row "MnuFile" reads the title of the
    // menu through its action, "MnuFileOpen" the text of an item. The "&" of the shortcut key is
    // part of the text and is compared too.
    if (name.startsWith(QStringLiteral("Mnu"))) {
        if (QAction* a = m.action(name)) return a->text();
        return std::nullopt;
    }
    // The result may be null. qobject_cast passes null on, so a missing control falls through the
    // three casts to nullopt.
    QWidget* w = m.findChild<QWidget*>(name);
    // Push buttons and check boxes both derive from QAbstractButton, so this one cast serves the
    // Cmd and the Chk names. The three classes tried here do not derive from each other, so their
    // order does not matter.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return std::nullopt;
}

// Looked up anew on each call: a stored pointer would dangle once startsInJapanese() has destroyed
// the shared program. The result is null when the window has no such widget, so the callers that
// keep it check it first.
QTabWidget* sstabPC() { return Main().findChild<QTabWidget*>(QStringLiteral("SSTabPC")); }
QLabel* lblPCInvalidValid() { return Main().findChild<QLabel*>(QStringLiteral("LblPCInvalidValid")); }

}  // namespace

// The tests share one program, built in initTestCase(), and Qt Test runs the slots in the order
// they are declared. Language, selected tab, fonts and interface therefore carry over from one
// test to the next. A test that changes the fonts or the interface puts them back at its end, and
// one that needs a certain language switches to it first. startsInJapanese() has to stay last
// because it destroys the shared program.
class TestCaptions : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> program;

    // Calls the routines directly instead of triggering the menu items; languageItems() covers the
    // items themselves. The routine runs even when the language is already in use, so a caller
    // that wants a real change must start from the other language.
    void switchTo(bool japanese)
    {
        if (japanese)
            MnuViewJapanese_Click();
        else
            MnuViewEnglish_Click();
    }

private slots:
    // A failed check in initTestCase() makes Qt Test skip the tests, so they can rely on a loaded
    // window.
    void initTestCase() { program = std::make_unique<Program>(); QVERIFY(program->loaded()); }
    // Destroys the window while the application object still exists. After startsInJapanese() the
    // pointer is already empty and reset() does nothing.
    void cleanupTestCase() { program.reset(); }

    // English after the start, then Japanese, then English and Japanese again:
    // each switch must set every caption, whatever the one before set.
    void everyCaption_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("japanese");
        // Odd passes are Japanese: passes 0 and 2 give English, 1 and 3 Japanese. The first pass
        // reads the captions as the start left them, without a switch.
        const char* passes[] = {"start", "ja", "en", "ja again"};
        for (int p = 0; p < 4; ++p) {
            // The pass is the outer loop, so the whole table is read in one language before the
            // next switch. With the loops exchanged the language would change on nearly each row.
            for (int i = 0; i < int(std::size(kExpected)); ++i) {
                const Expected& e = kExpected[i];
                // The window title has an empty name, which would leave a gap in the row's tag.
                const QString target = *e.name ? QString::fromUtf8(e.name) : QStringLiteral("title");
                // The tab index is added only where there is one: "ja SSTabMain 2", but "ja
                // CmdSendData". Without it the rows of one tab widget would share a tag.
                const QString tag = QStringLiteral("%1 %2%3").arg(QString::fromLatin1(passes[p]), target,
                                                                 e.tab >= 0 ? QStringLiteral(" %1").arg(e.tab) : QString());
                QTest::newRow(qPrintable(tag)) << i << (p % 2 == 1);
            }
        }
    }
    void everyCaption()
    {
        QFETCH(int, row);
        QFETCH(bool, japanese);
        // Only the first row of a pass finds the other language and switches; the rows after it
        // just read the window. Comparing with Common.Language also lets a single row be run
        // alone, because it then makes the switch itself.
        if (Common.Language != japanese) switchTo(japanese);
        const Expected& e = kExpected[row];
        // nullopt means that the target is missing, while an empty string is a caption that is
        // there but blank. Only the first fails in the check below; the second is left to the
        // comparisons.
        const auto shown = shownCaption(e);
        // A renamed or removed control is a failure, not a skip.
        QVERIFY2(shown, "the target is not on the window");
        // For "LblModelComment(1)" in Japanese this fails on an empty label and on "Type ID", the
        // text left over from English. Other wording passes.
        if (japanese && !e.japanese) {
            // The wording is the tab unit's; it must at least be relabelled.
            QVERIFY2(!shown->isEmpty() && *shown != QString::fromUtf8(e.english), qPrintable(*shown));
            return;
        }
        QCOMPARE(*shown, QString::fromUtf8(japanese ? e.japanese : e.english));
    }

    void noTargetMissing()
    {
        // The routine skips what the window lacks; nothing may be lacking.
        QCOMPARE(MissingCaptionTargets(), QStringList());
    }

    void invalidValidLabel_data()
    {
        QTest::addColumn<bool>("japanese");
        // The rows alternate, so the label has to appear and vanish twice. In a full run the
        // window is already Japanese here, which makes the first row a switch to the language in
        // use.
        QTest::newRow("japanese") << true;
        QTest::newRow("english") << false;
        QTest::newRow("japanese again") << true;
        QTest::newRow("english again") << false;
    }
    void invalidValidLabel()
    {
        QFETCH(bool, japanese);
        QLabel* l = lblPCInvalidValid();
        QVERIFY(l);
        switchTo(japanese);
        // In English the text must be empty as well as hidden, so both properties are checked.
        QCOMPARE(l->text(), japanese ? QStringLiteral("Enable:使用可  Disable:使用不可") : QString());
        // isHidden() reads the label's own state. isVisible() would also be false when the label
        // sits on a tab page that is not in front.
        QCOMPARE(l->isHidden(), !japanese);
    }

    void japaneseSettingsTab()
    {
        QTabWidget* pc = sstabPC();
        QVERIFY(pc);
        switchTo(true);
        QVERIFY(pc->isTabEnabled(4));
        // Selects the tab that the next switch takes away, to force the case where the current tab
        // cannot stay.
        pc->setCurrentIndex(4);
        QCOMPARE(pc->currentIndex(), 4);

        switchTo(false);
        // The selection moves from 4 to 0 because the current tab gets disabled. The last part of
        // this test shows that a selection of 2 is kept.
        QCOMPARE(pc->currentIndex(), 0);
        QVERIFY(!pc->isTabEnabled(4));
        pc->setCurrentIndex(4);  // cannot be chosen in English
        QVERIFY(pc->currentIndex() != 4 || !pc->isTabEnabled(4));

        // A known starting point for the second half, whatever the attempt above left selected.
        pc->setCurrentIndex(2);
        switchTo(true);
        QVERIFY(pc->isTabEnabled(4));
        QCOMPARE(pc->currentIndex(), 2);  // available again, not selected

        switchTo(false);  // another tab selected: it stays
        QCOMPARE(pc->currentIndex(), 2);
        // Puts the shared window back on the first settings tab for the tests that follow.
        pc->setCurrentIndex(0);
    }

    // The View menu offers only the language that is not in use, and the
    // menu items themselves switch the language.
    void languageItems()
    {
        MainWindow& m = Main();
        // Makes the start independent of the language the test before this one left.
        switchTo(false);
        // For a QAction isVisible() is its own property and does not depend on the menu being
        // open, so it can be read here without showing the menu.
        QVERIFY(m.MnuViewJapanese->isVisible());
        QVERIFY(!m.MnuViewEnglish->isVisible());
        // Goes through the connection of the item, which switchTo() bypasses.
        m.MnuViewJapanese->trigger();
        QVERIFY(Common.Language);
        QVERIFY(!m.MnuViewJapanese->isVisible());
        QVERIFY(m.MnuViewEnglish->isVisible());
        QCOMPARE(m.MnuViewEnglish->text(), QStringLiteral("&English"));  // the same in both languages
        m.MnuViewEnglish->trigger();
        QVERIFY(!Common.Language);
        QVERIFY(m.MnuViewJapanese->isVisible());
        QVERIFY(!m.MnuViewEnglish->isVisible());
    }

    // While the captions change the main tabs are hidden under the
    // hourglass; afterwards they are back with the default pointer.
    void switchHidesTabsUnderHourglass_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("to japanese") << true;
        QTest::newRow("to english") << false;
    }
    void switchHidesTabsUnderHourglass()
    {
        QFETCH(bool, japanese);
        MainWindow& m = Main();
        // Starts from the opposite language, so that the switch observed below is a real change in
        // both rows.
        switchTo(!japanese);
        bool sawHidden = false, sawHourglass = false, languageSet = false;
        // The timer is queued before the switch and fires as soon as Qt processes events, which
        // has to happen inside switchTo(). It takes its snapshot in the middle of the switch. If
        // no events were processed there, the three flags would still be false at the checks.
        QTimer::singleShot(0, &m, [&] {
            sawHidden = m.SSTabMain->isHidden();
            sawHourglass = m.cursor().shape() == Qt::WaitCursor;
            // Shows that the flag already holds the new language while the tabs are hidden, so
            // code that runs in between sees the new value.
            languageSet = Common.Language == japanese;
        });
        switchTo(japanese);
        QVERIFY(sawHidden);
        QVERIFY(sawHourglass);
        QVERIFY(languageSet);
        // Checked after the return: the hiding and the pointer last only as long as the switch
        // itself.
        QVERIFY(!m.SSTabMain->isHidden());
        QVERIFY(m.cursor().shape() != Qt::WaitCursor);
    }

    // The model-information values were written in the old language: a
    // switch clears them and hides the DIP-switch marks.
    void switchClearsModelInformation()
    {
        auto* value = Main().findChild<QLabel*>(QStringLiteral("LblModelID(0)"));
        QVERIFY(value);
        // Both directions are tried, and the loop ends in English.
        for (bool japanese : {true, false}) {
            // Written by hand, because no printer answers here. Filling it again in each round
            // keeps the second switch from passing on a label the first one cleared.
            value->setText(QStringLiteral("75"));
            auto* mark = Main().findChild<QWidget*>(QStringLiteral("ShpDIPSwitch(0)"));
            // Shown first, so that a hidden mark afterwards is the work of the switch. The mark is
            // optional: without it only the value is checked.
            if (mark) mark->show();
            switchTo(japanese);
            QCOMPARE(value->text(), QString());
            if (mark) QVERIFY(mark->isHidden());
        }
    }

    // The display font of the new language, with the defaults where none
    // is stored; the per-language values stay as they are.
    void switchPicksLanguageFont_data()
    {
        QTest::addColumn<QString>("jpn");
        QTest::addColumn<int>("sizeJpn");
        QTest::addColumn<QString>("eng");
        QTest::addColumn<int>("sizeEng");
        QTest::addColumn<QString>("expectJpn");
        QTest::addColumn<QString>("expectEng");
        // An empty name means that no font is stored, and the expected name is then the default of
        // that language.
        QTest::newRow("defaults") << QString() << 11 << QString() << 11 << QStringLiteral("ＭＳ Ｐ明朝")
                                  << QStringLiteral("Times New Roman");
        QTest::newRow("stored fonts") << QStringLiteral("Noto Serif CJK JP") << 14 << QStringLiteral("DejaVu Sans")
                                      << 9 << QStringLiteral("Noto Serif CJK JP") << QStringLiteral("DejaVu Sans");
        // Name and size are independent: the Japanese name falls back to the default while its
        // stored size of 12 is still used. The English side of the same row uses its stored font,
        // so one language cannot borrow from the other.
        QTest::newRow("only english stored") << QString() << 12 << QStringLiteral("DejaVu Serif") << 10
                                             << QStringLiteral("ＭＳ Ｐ明朝") << QStringLiteral("DejaVu Serif");
    }
    void switchPicksLanguageFont()
    {
        QFETCH(QString, jpn);
        QFETCH(int, sizeJpn);
        QFETCH(QString, eng);
        QFETCH(int, sizeEng);
        QFETCH(QString, expectJpn);
        QFETCH(QString, expectEng);
        // Set directly in Common, as if read from the settings; the switches below have to pick
        // them up.
        Common.DisplayFontJpn = jpn;
        Common.DisplayFontSizeJpn = sizeJpn;
        Common.DisplayFontEng = eng;
        Common.DisplayFontSizeEng = sizeEng;
        switchTo(true);
        QCOMPARE(Common.DisplayFontName, expectJpn);
        QCOMPARE(Common.DisplayFontSize, sizeJpn);
        // QFont::family() returns the family that was asked for, not the one the system found, so
        // the check works on a machine without these fonts.
        QCOMPARE(Main().SSTabMain->tabBar()->font().family(), expectJpn);
        switchTo(false);
        QCOMPARE(Common.DisplayFontName, expectEng);
        QCOMPARE(Common.DisplayFontSize, sizeEng);
        // The default goes into DisplayFontName only. In the row "defaults" DisplayFontJpn must
        // still be empty after both switches, or the fallback would look like a stored choice.
        QCOMPARE(Common.DisplayFontJpn, jpn);
        QCOMPARE(Common.DisplayFontEng, eng);
        // Common outlives this test, so the stored names and sizes go back to the values of the
        // "defaults" row.
        Common.DisplayFontJpn.clear();
        Common.DisplayFontEng.clear();
        Common.DisplayFontSizeJpn = Common.DisplayFontSizeEng = 11;
    }

    // The View menu's tab items select the tab; the Edit menu is available
    // on the user-font tab only, however the tab was chosen.
    void viewChangeTab_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("byMenu");
        // Tab 4 comes first and again after tab 0, so the Edit menu is seen going on, off, on and
        // off again. The order of the rows matters, since each one starts from the tab the last
        // one selected.
        for (int i : {4, 0, 4, 1, 2, 3, 5}) {
            QTest::newRow(qPrintable(QStringLiteral("menu %1").arg(i))) << i << true;
            QTest::newRow(qPrintable(QStringLiteral("tab %1").arg(i))) << i << false;
        }
    }
    void viewChangeTab()
    {
        QFETCH(int, index);
        QFETCH(bool, byMenu);
        MainWindow& m = Main();
        if (byMenu)
            m.MnuViewChangeTab[index]->trigger();
        else
            m.SSTabMain->tabBar()->setCurrentIndex(index);
        QCOMPARE(m.SSTabMain->currentIndex(), index);
        // The action of the menu carries the enabled state that the menu bar shows. It is compared
        // on each row, so tabs 0 to 3 and 5 must turn it off just as tab 4 turns it on.
        QCOMPARE(m.MnuEdit->menuAction()->isEnabled(), index == 4);
        QVERIFY(m.cursor().shape() != Qt::WaitCursor);
    }

    void modelCheckToggle()
    {
        QAction* item = Main().MnuSetModelCheck;
        // Relies on the tests before this one leaving the item alone. The two triggers below bring
        // it back to ticked.
        QVERIFY(item->isChecked());  // ticked at start
        item->trigger();
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
    }

    // The shared USB panel keeps the driver link's caption while that link
    // is in use, in both languages.
    void driverPanelKeepsItsCaption()
    {
        auto* panel = Main().findChild<QGroupBox*>(QStringLiteral("FraUSBIF"));
        QVERIFY(panel);
        // Only the setting is changed and no link is opened; the next line sets the caption by
        // hand in its place.
        Common.Interface = IfWinDriver;
        panel->setTitle(QStringLiteral("Windows Driver"));
        switchTo(true);
        QCOMPARE(panel->title(), QStringLiteral("Windows Driver"));
        switchTo(false);
        QCOMPARE(panel->title(), QStringLiteral("Windows Driver"));
        // With another interface the panel must take its normal caption again. This also ends the
        // driver setting, which would otherwise carry over to later tests.
        Common.Interface = IfSerial;
        // Switching to Japanese and back proves that the caption set by hand is replaced in both
        // languages.
        switchTo(true);
        QCOMPARE(panel->title(), QStringLiteral("ＵＳＢインターフェース"));
        switchTo(false);
        QCOMPARE(panel->title(), QStringLiteral("USB Interface"));
    }

    // A program whose settings say Japanese comes up in Japanese at its
    // first activation.
    void startsInJapanese()
    {
        // Main() and Common are shared by the whole process, so the first program has to be gone
        // before the second one is built.
        program.reset();
        ProgramOptions o;
        o.japanese = true;
        // A local object: it is destroyed at the end of the test, and the shared pointer stays
        // empty.
        Program p(std::move(o));
        QVERIFY(p.loaded());
        QVERIFY(Common.Language);
        // The flag alone would not prove that the captions were switched, so title, menu, language
        // items and font are checked too. No switch is called here: the start has to do it.
        QCOMPARE(p.window().windowTitle(), QStringLiteral("ＨＲＶ－４５０ プリンターカスタマイズ"));
        QCOMPARE(p.window().MnuFile->title(), QStringLiteral("ファイル(&F)"));
        QVERIFY(!p.window().MnuViewJapanese->isVisible());
        QVERIFY(p.window().MnuViewEnglish->isVisible());
        QCOMPARE(Common.DisplayFontName, QStringLiteral("ＭＳ Ｐ明朝"));
        if (QLabel* l = lblPCInvalidValid()) QVERIFY(!l->isHidden());
        // sstabPC() finds the widget of the new window, because it searches from Main() on each
        // call.
        QVERIFY(sstabPC()->isTabEnabled(4));
    }
};

// Creates the application object that the widgets need before the tests run. The .moc include is
// needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
