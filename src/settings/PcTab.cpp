/*
 * Ties together a record of 35 print settings, the controls that show it, and PcList, the commands
 * collected for the printer. build() must run first, because the handlers work through the
 * pointers it fills. A ">" button passes its row's controls through PrintConfigSet and hands the
 * entry to AddPCListEntry, which may send it at once before adding a row. showList() then copies
 * PcList to the widget, so PcList holds the rows and the selection. Common.CommError is cleared
 * before each send and Common.CancelFlag before each model check, so an old result cannot carry
 * over.
 */
#include "PcTab.h"

#include "ModelCheck.h"
#include "core/PrintConfig.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace vx {
namespace {
// Needs the main window; functions that may run without one test HasMain() before they come here.
PcTab& tab() { return Main().pc; }

// Indexed by setting number, in the same order as PcSetting() and the table in buildPages(). Equal
// captions are separate settings: "Under Line" is both 5 and 22.
const char* const kCommentCaptions[35] = {
    "Code Page",     "International Chars", "Font",          "Download Char Set",
    "Bold",          "Under Line",          "Size",          "Reverse",
    "Smooth",        "R i g h t   S p a c e", "Print Color", "LF Pitch",
    "Print Alignment", "Left Margin",       "Print Area",    "Page Print Direction",
    "Tab Position",  "Height",              "Width",         "HRI Position",
    "HRI Font",      "Code",                "Under Line",    "S p a c e",
    "Size",          "Font",                "JIS Mode",      "Calculation Pitch",
    "ASB",           "PE signal for Parallel", "Paper Out",  "Feed Button",
    "DLE command control", "Invert",        "90 Degree Turn"};

// The rows of each page of SSTabPC, top to bottom.
const QList<QList<int>>& pageRows()
{
    // Each number from 0 to 34 must appear exactly once. One left out would get no controls, and
    // its ">" button would still be null in connectHandlers(). The order is that of the screen, so
    // 33 and 34 follow 16 on the third page.
    static const QList<QList<int>> rows{{0, 1, 2, 3},
                                        {4, 5, 6, 7, 8, 9, 10},
                                        {11, 12, 13, 14, 15, 16, 33, 34},
                                        {17, 18, 19, 20},
                                        {21, 22, 23, 24, 25, 26},
                                        {27, 28, 29, 30, 31, 32}};
    return rows;
}

QComboBox* newCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(16);
    c->setEditable(false);
    // The object name picks the choices, so renaming a box also changes what it offers. A name
    // without fixed items leaves the box empty, with index -1; otherwise the first item becomes
    // current.
    const QStringList items = PcFixedItems(c->objectName());
    if (!items.isEmpty()) c->addItems(items);
    return c;
}
QLabel* newLabel(QWidget* parent, const QString& name, const char* caption)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}
QPushButton* newButton(QWidget* parent, const QString& name, const char* caption)
{
    // UTF-8 is needed here because the up and down buttons have arrow characters as captions.
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    return b;
}

// True only for OK. Cancel is the preset button, so confirming takes a deliberate choice.
bool ask(const char* japanese, const char* english, const char* title)
{
    return MsgBox(L(japanese, english), vbOKCancel | vbInformation | vbDefaultButton2, QString::fromLatin1(title)) ==
           vbOK;
}

// Puts the list widget in line with PcList and, with a selected row, runs the
// selection handler (as selecting a row does).
bool g_rendering = false;
void showList()
{
    PcTab& t = tab();
    // Rebuilding the list and setting its row would otherwise fire currentRowChanged, and that
    // handler writes PcList.selected. Both guards must stay on until the row is set; the selection
    // handler is then called once, below.
    g_rendering = true;
    t.LstPrnCustom->blockSignals(true);
    QStringList shown;
    for (int i = 0; i < t.LstPrnCustom->count(); ++i) shown << t.LstPrnCustom->item(i)->text();
    // The items are rebuilt only when the texts differ. If two rows with the same text change
    // places, just the current row moves.
    if (shown != PcList.rows) {
        t.LstPrnCustom->clear();
        t.LstPrnCustom->addItems(PcList.rows);
    }
    // A selection of -1 leaves the widget without a current row.
    t.LstPrnCustom->setCurrentRow(PcList.selected);
    t.LstPrnCustom->blockSignals(false);
    g_rendering = false;
    // With nothing selected the handler is skipped, so the buttons and the command text keep their
    // last state. CmdPCClear_Click() therefore resets them itself.
    if (PcList.selected >= 0) LstPrnCustom_Click();
}

void setCount() { tab().LblPCCount->setText(PcCountText(PcList.count())); }

void selectIndex(QComboBox* box, int index)
{
    // A null box is normal: most settings have no second box, and setting 16 has none at all.
    if (box) box->setCurrentIndex(index);
}
}  // namespace

// ------------------------------------------------------------------ building

void PcTab::build(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    SSTabPC = new QTabWidget(page);
    SSTabPC->setObjectName(QStringLiteral("SSTabPC"));
    const char* captions[6] = {"Font Sel.", "Font Format", "Print", "Barcode", "Japanese", "Other"};
    for (int i = 0; i < 6; ++i) {
        // Created without a parent because addTab() hands the page to the tab widget. All six must
        // exist before buildPages() fills them.
        Page[i] = new QWidget;
        Page[i]->setObjectName(QStringLiteral("SSTabPC_Page%1").arg(i));
        SSTabPC->addTab(Page[i], QString::fromLatin1(captions[i]));
    }
    grid->addWidget(SSTabPC, 0, 0, 1, 4);
    buildPages();

    LstPrnCustom = new QListWidget(page);
    LstPrnCustom->setObjectName(QStringLiteral("LstPrnCustom"));
    grid->addWidget(LstPrnCustom, 0, 4, 2, 4);
    LblPCCount = newLabel(page, QStringLiteral("LblPCCount"), "0/50");
    LblPCCmds = newLabel(page, QStringLiteral("LblPCCmds"), "");
    LblPCCmds->setWordWrap(true);
    grid->addWidget(LblPCCount, 2, 4);
    grid->addWidget(LblPCCmds, 2, 5, 1, 3);
    CmdPCUpDown[0] = newButton(page, QStringLiteral("CmdPCUpDown(0)"), "▲");
    CmdPCUpDown[1] = newButton(page, QStringLiteral("CmdPCUpDown(1)"), "▼");
    CmdPCClear = newButton(page, QStringLiteral("CmdPCClear"), "Clear");
    CmdPCDel = newButton(page, QStringLiteral("CmdPCDel"), "Delete");
    CmdPCSend = newButton(page, QStringLiteral("CmdPCSend"), "Send");
    CmdPCRegistSet = newButton(page, QStringLiteral("CmdPCRegistSet"), "Register and Initial set");
    CmdPCRegistInit = newButton(page, QStringLiteral("CmdPCRegistInit"), "Return to Initial set");
    CmdPCInit = newButton(page, QStringLiteral("CmdPCInit"), "Initial View");
    CmdPCInit->setToolTip(QStringLiteral("Initial value"));
    grid->addWidget(CmdPCUpDown[0], 3, 4);
    grid->addWidget(CmdPCUpDown[1], 3, 5);
    grid->addWidget(CmdPCDel, 3, 6);
    grid->addWidget(CmdPCClear, 3, 7);
    grid->addWidget(CmdPCSend, 4, 4, 1, 2);
    grid->addWidget(CmdPCRegistSet, 4, 6, 1, 2);
    grid->addWidget(CmdPCRegistInit, 5, 6, 1, 2);
    grid->addWidget(CmdPCInit, 2, 0);
    // These act on a selected row, so they stay off until LstPrnCustom_Click() finds one.
    for (QPushButton* b : {CmdPCUpDown[0], CmdPCUpDown[1], CmdPCDel}) b->setEnabled(false);

    // Connected last, because it uses controls from both buildPages() and the code above, and so
    // that filling the ASB box runs no handler.
    connectHandlers();
}

void PcTab::buildPages()
{
    // Maps each setting to the members that hold its boxes. A second entry exists only for 6, 23,
    // 24 and 27, and 16 has neither because it uses a text box. addCombo() writes through these
    // pointers without a test, so a row may ask only for boxes listed here.
    QComboBox** named[35][2] = {
        {&CboPCCodePage, nullptr},       {&CboPCINChar, nullptr},         {&CboPCFont, nullptr},
        {&CboPCDLChar, nullptr},         {&CboPCBold, nullptr},           {&CboPCULine, nullptr},
        {&CboPCFontSizeX, &CboPCFontSizeY}, {&CboPCReverse, nullptr},     {&CboPCSmooth, nullptr},
        {&CboPCRightSPC, nullptr},       {&CboPCPaperColor, nullptr},     {&CboPCLFPitch, nullptr},
        {&CboPCAlign, nullptr},          {&CboPCLeftMargin, nullptr},     {&CboPCPrintArea, nullptr},
        {&CboPCPageDirection, nullptr},  {nullptr, nullptr},              {&CboPCBCHeight, nullptr},
        {&CboPCBCWidth, nullptr},        {&CboPCBCPosition, nullptr},     {&CboPCBCFont, nullptr},
        {&CboPCKnjCode, nullptr},        {&CboPCKnjULine, nullptr},       {&CboPCKnjSpaceL, &CboPCKnjSpaceR},
        {&CboPCKnjSizeX, &CboPCKnjSizeY}, {&CboPCKnjFont, nullptr},       {&CboPCKnjSetJIS, nullptr},
        {&CboPCCalcPitchX, &CboPCCalcPitchY}, {&CboPCASB, nullptr},       {&CboPCPESignal, nullptr},
        {&CboPCPrintStop, nullptr},      {&CboPCPanelOperation, nullptr}, {&CboPCDLEDC4Control, nullptr},
        {&CboPCInvert, nullptr},         {&CboPC90Degree, nullptr},
    };
    for (int p = 0; p < 6; ++p) {
        QWidget* pg = Page[p];
        auto* g = new QGridLayout(pg);
        // Next free grid row. On the first page the message label takes row 0 and the four
        // settings rows 1 to 4, so CmdInitCommand lands in row 5 and the stretch in row 6.
        int r = 0;
        if (p == 0) {
            LblPCInvalidValid = newLabel(pg, QStringLiteral("LblPCInvalidValid"), "");
            g->addWidget(LblPCInvalidValid, r++, 0, 1, 4);
        }
        for (int n : pageRows()[p]) {
            const PcSettingSpec& s = PcSetting(n);
            LblPCComment[n] = newLabel(pg, QStringLiteral("LblPCComment(%1)").arg(n), kCommentCaptions[n]);
            LblPCComment[n]->setToolTip(QString::fromLatin1(s.tooltip));
            g->addWidget(LblPCComment[n], r, 0);
            // This layout has no parent until addLayout() takes it below; the widgets put in it
            // are already children of the page.
            auto* box = new QHBoxLayout;
            box->setContentsMargins(0, 0, 0, 0);
            auto fixed = [&](QLabel** slot, const QString& name, const char* caption) {
                *slot = newLabel(pg, name, caption);
                box->addWidget(*slot);
            };
            auto addCombo = [&](int which) {
                QComboBox* c = newCombo(pg, which == 0 ? s.control : s.control2);
                *named[n][which] = c;
                // The same box is stored twice: in its named member for direct use, and in Boxes
                // so that code can reach it by setting number.
                Boxes[n][which] = c;
                box->addWidget(c, 1);
            };
            // Only rows with more than a single box need a case of their own; the others take the
            // default.
            switch (n) {
            case 6:
                fixed(&LblPCFontSize[0], QStringLiteral("LblPCFontSize(0)"), "Width");
                addCombo(0);
                fixed(&LblPCFontSize[1], QStringLiteral("LblPCFontSize(1)"), "Height");
                addCombo(1);
                break;
            case 16:
                // Boxes[16] stays null, so code that reads or draws settings must treat 16
                // separately and use this text box.
                TxtPCTabPosition = new QLineEdit(QStringLiteral("7,15,23,31,39"), pg);
                TxtPCTabPosition->setObjectName(QStringLiteral("TxtPCTabPosition"));
                box->addWidget(TxtPCTabPosition, 1);
                break;
            case 23:
                fixed(&LblPCKnjSpace[0], QStringLiteral("LblPCKnjSpace(0)"), "Left");
                addCombo(0);
                fixed(&LblPCKnjSpace[1], QStringLiteral("LblPCKnjSpace(1)"), "Right");
                addCombo(1);
                break;
            case 24:
                fixed(&LblPCKnjSize[0], QStringLiteral("LblPCKnjSize(0)"), "Width");
                addCombo(0);
                fixed(&LblPCKnjSize[1], QStringLiteral("LblPCKnjSize(1)"), "Height");
                addCombo(1);
                ChkPCKnjULine = new QCheckBox(QStringLiteral("Under Line"), pg);
                ChkPCKnjULine->setObjectName(QStringLiteral("ChkPCKnjULine"));
                box->addWidget(ChkPCKnjULine);
                break;
            case 27:
                fixed(&LblPCCalcPitch[0], QStringLiteral("LblPCCalcPitch(0)"), "X");
                addCombo(0);
                fixed(&LblPCCalcPitch[1], QStringLiteral("LblPCCalcPitch(1)"), "Y");
                addCombo(1);
                break;
            case 28:
                addCombo(0);
                LblPCASB = newLabel(pg, QStringLiteral("LblPCASB"), kPcAsbInitialCaption);
                box->addWidget(LblPCASB, 1);
                break;
            case 32:
                fixed(&LblPCDLEControl, QStringLiteral("LblPCDLEControl"), "DLE+DC4");
                addCombo(0);
                break;
            default: addCombo(0); break;
            }
            g->addLayout(box, r, 1);
            CmdPCListSet[n] = newButton(pg, QStringLiteral("CmdPCListSet(%1)").arg(n), ">");
            CmdPCListSet[n]->setFixedWidth(32);
            g->addWidget(CmdPCListSet[n], r, 2);
            ++r;
        }
        if (p == 0) {
            CmdInitCommand = newButton(pg, QStringLiteral("CmdInitCommand"), "Clear Printer  >");
            CmdInitCommand->setToolTip(QStringLiteral("ESC+@"));
            g->addWidget(CmdInitCommand, r++, 1, 1, 2, Qt::AlignRight);
        }
        // The empty row after the last control takes the spare height, which keeps the settings
        // together at the top.
        g->setRowStretch(r, 1);
        g->setColumnStretch(1, 1);
    }
}

void PcTab::connectHandlers()
{
    // n is captured by value, so each button keeps its own setting number after the loop ends. The
    // button is also the context object, so the connection ends with it.
    for (int n = 0; n < 35; ++n)
        QObject::connect(CmdPCListSet[n], &QPushButton::clicked, CmdPCListSet[n], [n] { CmdPCListSet_Click(n); });
    QObject::connect(CboPCASB, &QComboBox::currentIndexChanged, CboPCASB, [] { CboPCASB_Click(); });
    QObject::connect(LstPrnCustom, &QListWidget::currentRowChanged, LstPrnCustom, [](int row) {
        if (g_rendering || row < 0) return;
        // Stored before the call because LstPrnCustom_Click() reads the selection from PcList, not
        // from the widget. Row -1 is ignored above, so losing the current row does not clear the
        // stored selection.
        PcList.selected = row;
        LstPrnCustom_Click();
    });
    QObject::connect(CmdPCClear, &QPushButton::clicked, CmdPCClear, [] { CmdPCClear_Click(); });
    QObject::connect(CmdPCDel, &QPushButton::clicked, CmdPCDel, [] { CmdPCDel_Click(); });
    for (int i = 0; i < 2; ++i)
        QObject::connect(CmdPCUpDown[i], &QPushButton::clicked, CmdPCUpDown[i], [i] { CmdPCUpDown_Click(i); });
    QObject::connect(CmdPCSend, &QPushButton::clicked, CmdPCSend, [] { CmdPCSend_Click(); });
    QObject::connect(CmdPCInit, &QPushButton::clicked, CmdPCInit, [] { CmdPCInit_Click(); });
    QObject::connect(CmdPCRegistSet, &QPushButton::clicked, CmdPCRegistSet, [] { CmdPCRegistSet_Click(); });
    QObject::connect(CmdPCRegistInit, &QPushButton::clicked, CmdPCRegistInit, [] { CmdPCRegistInit_Click(); });
    QObject::connect(CmdInitCommand, &QPushButton::clicked, CmdInitCommand, [] { CmdInitCommand_Click(); });
}

// ------------------------------------------------------------------ the record

void ResetPrintConfigDefaults()
{
    ResetPrintConfigRecord();
    // The record is reset even without a main window; only the three check boxes need one.
    if (!HasMain()) return;
    CvTab& cv = Main().cv;
    cv.ChkCVRegist->setChecked(true);
    cv.ChkCVRegistIF->setChecked(true);
    cv.ChkCVRegistSpecial->setChecked(false);
}

void ShowPrintConfigSetting(int n)
{
    // Numbers out of range are ignored. Boxes has 35 rows, so kPcSettingCount must not grow beyond
    // that without enlarging the arrays.
    if (!HasMain() || n < 0 || n >= kPcSettingCount) return;
    PcTab& t = tab();
    const PcControls c = PrintConfigShown(n);
    if (n == 16) {
        t.TxtPCTabPosition->setText(c.text);
        return;
    }
    // Both boxes are set for every setting; where the second is missing, selectIndex() drops the
    // value.
    selectIndex(t.combo(n, 0), c.index);
    selectIndex(t.combo(n, 1), c.index2);
    if (n == 24) t.ChkPCKnjULine->setChecked(c.checked);
    // Selecting the item that is already shown raises no change; the label
    // must follow the record all the same.
    if (n == 28) CboPCASB_Click();
}

void ShowPrintConfig()
{
    if (!HasMain()) return;
    for (int n = 0; n < kPcSettingCount; ++n) ShowPrintConfigSetting(n);
}

void CmdPCInit_Click()
{
    const Operation op;
    MainWindow& m = Main();
    m.setHourglass(true);
    // The record must be reset before it is drawn, since ShowPrintConfig() only copies it to the
    // controls. Rows already in the list stay.
    ResetPrintConfigDefaults();
    ShowPrintConfig();
    m.setHourglass(false);
}

void CboPCASB_Click()
{
    PcTab& t = tab();
    const QString caption = PcAsbCaption(t.CboPCASB->currentIndex());
    // An empty caption means there is no text for this index, and the label keeps its previous
    // one.
    if (!caption.isEmpty()) t.LblPCASB->setText(caption);
}

void CmdPCListSet_Click(int Index)
{
    const Operation op;
    if (!HasMain() || Index < 0 || Index >= kPcSettingCount) return;
    PcTab& t = tab();
    PcControls c;
    if (Index == 16) {
        c.text = t.TxtPCTabPosition->text();
    } else {
        // A box with nothing selected reports -1, which is taken as the first choice, 0. Where a
        // setting has no such box, the field keeps its initial value.
        if (QComboBox* b = t.combo(Index, 0)) c.index = qMax(0, b->currentIndex());
        if (QComboBox* b = t.combo(Index, 1)) c.index2 = qMax(0, b->currentIndex());
        if (Index == 24) c.checked = t.ChkPCKnjULine->isChecked();
    }
    const PcEntry e = PrintConfigSet(Index, c);
    // Writes the accepted text back, so the box shows the same value as the new list row.
    if (Index == 16) t.TxtPCTabPosition->setText(e.ValueText);
    // The record was updated before this call, so a failed send or a full list does not undo it.
    AddPCListEntry(e.Title, e.ValueText, e.HexCommand, e.Key, e.FileValue);
}

// ------------------------------------------------------------------ the list

void AddPCListEntry(const QString& Title, const QString& ValueText, const QString& HexCommand, const QString& Key,
                    const QString& FileValue)
{
    MainWindow& m = Main();
    PcTab& t = tab();
    // Cleared first because the flag decides below whether the row is added; an earlier failure
    // would otherwise block this one.
    Common.CommError = false;
    m.setHourglass(true);

    // Immediate way: the printer gets the command now; the window stays enabled.
    if (t.CmdPCSend->isHidden()) {
        // isHidden() asks whether the button itself was hidden. isVisible() would not do, as it is
        // also false while another tab is in front.
        m.ShpPrBase->show();
        m.setProgress(50);
        m.ShpProgress->show();
        // Lets the bar appear before the send starts.
        DoEvents();
        SendHex(HexCommand);
        // After a failed send the bar stays at 50 and is then removed, and no row is added.
        if (!Common.CommError) m.setProgress(m.progressFull());
        DoEvents();
        Wait(200);
        m.ShpProgress->hide();
        m.ShpPrBase->hide();
        DoEvents();
    }

    if (!Common.CommError) {
        // A false result means the list is full. In the immediate way the printer has already
        // received the command by then.
        if (PcListAdd(PcList, PcRowText(Title, ValueText), HexCommand, PcFileLine(Key, FileValue))) {
            showList();
        } else {
            // The wait cursor goes before the message box opens, because the box waits for the
            // user.
            m.setHourglass(false);
            ShowPcListFull();
        }
        setCount();
    }
    m.setHourglass(false);
}

void ShowPcListFull()
{
    MsgBox(L("カスタマイズデータリストがいっぱいです。", "PC Setting list is full."), vbOKOnly | vbInformation,
           QStringLiteral("LIST Full"));
}

void CmdPCClear_Click()
{
    const Operation op;
    if (!HasMain()) return;
    // Both conditions must hold for the question to appear. CmdPCDel_Click() relies on this,
    // setting StartUpMode to clear without asking.
    if (!Common.StartUpMode && Common.Interactive &&
        !ask("プリンターカスタム設定リストをクリアします。", "Clearing the List for Printer customization.",
             "Clear List"))
        return;
    PcTab& t = tab();
    PcListClear(PcList);
    // An empty list has no selection, so showList() does not run the selection handler; the count,
    // buttons and command text are reset by hand below.
    showList();
    t.LblPCCount->setText(PcCountText(0));
    t.CmdPCUpDown[0]->setEnabled(false);
    t.CmdPCUpDown[1]->setEnabled(false);
    t.CmdPCDel->setEnabled(false);
    t.LblPCCmds->clear();
}

void LstPrnCustom_Click()
{
    PcTab& t = tab();
    const int i = PcList.selected;
    const int n = PcList.count();
    if (i < 0 || i >= n) return;
    // The first row cannot go up and the last cannot go down. With three rows, row 0 enables only
    // down, row 1 both and row 2 only up; a single row enables neither.
    t.CmdPCUpDown[0]->setEnabled(i != 0);
    t.CmdPCUpDown[1]->setEnabled(i != n - 1);
    t.CmdPCDel->setEnabled(true);
    // PrnCustomCmd runs parallel to the rows, so the same index finds the command of the selected
    // one.
    t.LblPCCmds->setText(PcCommandPairs(PcList.PrnCustomCmd[static_cast<size_t>(i)]));
}

void CmdPCUpDown_Click(int Index)
{
    // Index 0 is the up button and 1 the down button. A false result skips the redraw; the count
    // cannot change here, so it is left alone.
    if (PcListMove(PcList, Index)) showList();
}

void CmdPCDel_Click()
{
    const Operation op;
    if (!PcListDelete(PcList)) return;
    showList();
    if (PcList.count() == 0) {
        // An empty list is cleared the quiet way, as at start-up.
        const bool was = Common.StartUpMode;
        // The old value is put back afterwards, not simply false, so a delete during start-up does
        // not end that mode.
        Common.StartUpMode = true;
        CmdPCClear_Click();
        Common.StartUpMode = was;
    }
    setCount();
}

void CmdPCSend_Click()
{
    const Operation op;
    MainWindow& m = Main();
    // Without Interactive the question and the ShowAtReg() dialog are skipped, but the progress
    // bar, the send and FinishAtReg() still run.
    if (Common.Interactive) {
        if (!ask("プリンターカスタマイズ設定をプリンターに送信します。",
                 "Sending the printer customization set to printer.", "Printer Customization"))
            return;
        Common.RequestCode = 3;
        ShowAtReg();
    }
    ShowProgressBar();
    Common.CommError = false;
    // The frame is built from the whole list and also depends on whether the interface is
    // IfWinDriver. An empty result means there is nothing to send, and a message takes the place
    // of the send and its long wait.
    const QString frame = PcListSendFrame(PcList, Common.Interface == IfWinDriver);
    if (!frame.isEmpty()) {
        m.setProgress(50);
        SendHex(frame);
        Wait(3000);
    } else {
        MsgBox(L("送信データがありません。", "No send data."), vbOKOnly | vbInformation, QStringLiteral("No Send Data"));
    }
    m.setProgress(m.progressFull());
    Wait(500);
    HideProgressBar();
    DoEvents();
    FinishAtReg();
}

void CmdPCRegistSet_Click()
{
    const Operation op;
    MainWindow& m = Main();
    if (Common.Interactive &&
        !ask("プリンターカスタマイズを登録し初期設定とします。",
             "Registering the printer customization, and Setting to the initial value.", "Printer Customization"))
        return;
    Common.CommError = false;
    if (Common.Interactive) {
        Common.RequestCode = 4;
        ShowAtReg();
    }
    ShowProgressBar();
    m.setProgress(20);
    // Must be cleared before PassModelCheck(), because the test below reads the flag as that
    // check's answer. Without Interactive there is no check, and the frame is sent directly.
    Common.CancelFlag = false;
    if (Common.Interactive) PassModelCheck();
    if (!Common.CancelFlag) {
        m.setProgress(50);
        SendHex(QString::fromLatin1(kPcRegistSetFrame));
        Wait(3000);
        m.setProgress(m.progressFull());
        Wait(500);
    }
    // Reached after a cancelled check too, so the bar and the dialog opened earlier are closed on
    // both paths.
    HideProgressBar();
    DoEvents();
    FinishAtReg();
}

void CmdPCRegistInit_Click()
{
    const Operation op;
    MainWindow& m = Main();
    // Unlike the send and register buttons, this asks even when Interactive is false.
    if (!ask("プリンターカスタマイズ設定を初期値に戻します。",
             "Restoring the printer customization to the initial setting.", "Printer Customization"))
        return;
    ShowProgressBar();
    m.setHourglass(true);
    m.setProgress(20);
    Common.CancelFlag = false;
    if (Common.Interactive) PassModelCheck();
    // Here the dialog opens only after the check has passed. This flag remembers that, so
    // EndAtReg() is called only for a dialog that was opened.
    bool shown = false;
    if (!Common.CancelFlag) {
        Common.RequestCode = 15;
        ShowAtReg();
        shown = true;
        Common.CommError = false;
        m.setProgress(50);
        SendHex(QString::fromLatin1(kPcRegistInitFrame));
        m.setProgress(100);
        Wait(3000);
        m.setProgress(m.progressFull());
    }
    Wait(300);
    // The wait cursor was switched on before the check, so it must be switched off on the
    // cancelled path as well.
    m.setHourglass(false);
    HideProgressBar();
    DoEvents();
    if (shown) EndAtReg();
}

void CmdInitCommand_Click()
{
    const Operation op;
    MainWindow& m = Main();
    if (!ask("初期化コマンドを送信します。", "Sending the Initial command.", "Initial Command")) return;
    ShowProgressBar();
    Common.CommError = false;
    m.setProgress(60);
    SendHex(PrinterResetFrame());
    // In the immediate way the list mirrors the printer, which has just
    // forgotten those settings.
    if (tab().CmdPCDel->isHidden()) {
        m.setProgress(80);
        // CmdPCClear_Click() may ask its own question here. Cancel keeps the rows, although the
        // reset has already been sent.
        CmdPCClear_Click();
    }
    m.setProgress(m.progressFull());
    Wait(200);
    HideProgressBar();
}

}  // namespace vx
