/*
 * Builds the tab with the customized values and keeps its boxes in line with the record
 * Cv.CvValues. CvTab::build creates the widgets and fills the pointers that the free functions
 * dereference, so it has to run before them. ShowCustomizedValues carries the record to the boxes;
 * the way back, from box to record, is taken only when values are registered, so choosing an item
 * here leaves the record as it was. Clicks on the first three buttons pass through CmdCV_Click to
 * the operations.
 */
#include "CvTab.h"

#include "CvOperations.h"
#include "ShipmentRestore.h"
#include "settings/core/CvState.h"
#include "shell/MainWindow.h"
#include "platform/core/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

// Needs the main window, so callers test HasMain() first.
CvTab& tab() { return Main().cv; }

// The values on each page, in the order they stand there.
constexpr CvIndex kPage0[] = {CvDensity,     CvSpeed,           CvPaperColor,   CvPneSensitivity,
                              CvAckPosition, CvInputBufferBusy, CvHeadDivision, CvPaperWidth};
constexpr CvIndex kPage1[] = {CvBaud, CvParity, CvBitLength, CvFlow};
constexpr CvIndex kPage2[] = {Cv2ndDensity, CvHeadOverHeatRecovery, CvLfPower,     CvLfStart,
                              CvLfCover,    CvLfCut,                CvHighVoltage, CvLowVoltage};

struct ButtonText {
    const char* english;
    const char* japanese;
    const char* tooltip;
};
// The position is the button's index in CmdCV and the case number in CmdCV_Click, so the three
// must be reordered together. The tooltips are set once in build and do not follow the language.
const ButtonText kButtons[5] = {
    {"Initial value", "初期状態", "Initial value"},
    {"Receive", "受信", "Receiving Customized value"},
    {"Register", "登録", "Registering Customized value"},
    {"Standard Defaults", "カスタマイズバリュー 設定全クリア", "Initial Customization value set"},
    {"Standard Defaults", "シリアルＩ／Ｆ 設定全クリア", "Initial I/F value set"},
};

struct TabText {
    const char* english;
    const char* japanese;
};
const TabText kTabs[3] = {{"Printing", "ユーザー用"}, {"for Serial I/F", "シリアルＩ／Ｆ"}, {"Other", "特殊仕様"}};

// Returns the pointer itself by reference, so that addRow can store a new box in the named field
// belonging to a value.
QComboBox*& member(CvTab& t, CvIndex i)
{
    switch (i) {
    case CvDensity: return t.CboCVDensity;
    case CvSpeed: return t.CboCVSpeed;
    case CvPaperColor: return t.CboCVPaper;
    case Cv2ndDensity: return t.CboCV2ndDensity;
    case CvPneSensitivity: return t.CboCVPNE;
    case CvAckPosition: return t.CboCVAckPosition;
    case CvInputBufferBusy: return t.CboCVBufferBusy;
    case CvBaud: return t.CboCVBaud;
    case CvParity: return t.CboCVParity;
    case CvBitLength: return t.CboCVBitLen;
    case CvFlow: return t.CboCVFlow;
    case CvHeadDivision: return t.CboCVHeadDivision;
    case CvHeadOverHeatRecovery: return t.CboCVHeadHeat;
    case CvLfPower: return t.CboCVLFPower;
    case CvLfStart: return t.CboCVLFStart;
    case CvLfCover: return t.CboCVLFCover;
    case CvLfCut: return t.CboCVLFCut;
    case CvHighVoltage: return t.CboCVHighVolt;
    case CvLowVoltage: return t.CboCVLowVolt;
    // Leaves the switch for the return below, which also serves any index without a case. A new
    // value therefore needs its own case, or its box would overwrite the paper-width pointer.
    case CvPaperWidth: break;
    }
    return t.CboCVPaperWidth;
}

// One value row of a page: caption label, box (and the density's paper label).
void addRow(CvTab& t, QWidget* page, QGridLayout* grid, int row, CvIndex i)
{
    const CvSpec& def = CvSpecOf(i);
    auto* label = new QLabel(QString::fromLatin1(def.english), page);
    label->setObjectName(QStringLiteral("LblCVComment(%1)").arg(int(i)));
    label->setToolTip(CvCodeHint(i));
    t.LblCVComment[i] = label;

    auto* box = new QComboBox(page);
    box->setObjectName(QString::fromLatin1(def.combo));
    box->setMaxVisibleItems(16);
    // The window's design gives the paper-width box the density list; the
    // start-up replaces it with the widths.
    box->addItems(i == CvPaperWidth ? CvPaperWidthDesignItems() : CvItems(i));
    // Each box is stored twice: by name for code that wants one particular box, and by record
    // position for loops over the values. Both must point to the same widget.
    member(t, i) = box;
    t.Boxes[i] = box;

    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    // Only the density row uses column 2. Column 3 stays empty on each page and takes the spare
    // width.
    if (i == CvDensity) {
        t.LblCVDensityPaper = new QLabel(QStringLiteral("(paper name)"), page);
        t.LblCVDensityPaper->setObjectName(QStringLiteral("LblCVDensityPaper"));
        grid->addWidget(t.LblCVDensityPaper, row, 2);
    }
}

// N is deduced from the array, so each page gets as many rows as its list has values. Row 0 holds
// the function label and the values start at row 1. The grid is returned so that the caller can
// add its own widget below them.
template <size_t N>
QGridLayout* buildPage(CvTab& t, int p, const CvIndex (&values)[N])
{
    QWidget* page = t.Page[p];
    auto* grid = new QGridLayout(page);
    t.LblCVFnction[p] = new QLabel(CvFunctionLabel(p), page);
    t.LblCVFnction[p]->setObjectName(QStringLiteral("LblCVFnction(%1)").arg(p));
    grid->addWidget(t.LblCVFnction[p], 0, 0);
    int row = 1;
    for (CvIndex i : values) addRow(t, page, grid, row++, i);
    grid->setColumnStretch(3, 1);
    return grid;
}
}  // namespace

void CvTab::build(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    SSTabCV = new QTabWidget(page);
    SSTabCV->setObjectName(QStringLiteral("SSTabCV"));
    for (int i = 0; i < 3; ++i) {
        // Created without a parent because addTab hands the page to the tab widget, which then
        // owns it.
        Page[i] = new QWidget;
        Page[i]->setObjectName(QStringLiteral("SSTabCV_Page%1").arg(i));
        SSTabCV->addTab(Page[i], QString::fromLatin1(kTabs[i].english));
    }
    v->addWidget(SSTabCV);

    for (int i = 0; i < 5; ++i) {
        CmdCV[i] = new QPushButton(QString::fromLatin1(kButtons[i].english), page);
        CmdCV[i]->setObjectName(QStringLiteral("CmdCV(%1)").arg(i));
        CmdCV[i]->setToolTip(QString::fromLatin1(kButtons[i].tooltip));
    }

    QGridLayout* g0 = buildPage(*this, 0, kPage0);
    CmdCV[3]->setParent(Page[0]);
    // rowCount() is the first free row: eight values fill rows 1 to 8, so the button lands in row
    // 9. The stretch then goes to the empty row 10, which keeps the rows above packed at the top.
    g0->addWidget(CmdCV[3], g0->rowCount(), 1);
    g0->setRowStretch(g0->rowCount(), 1);

    QGridLayout* g1 = buildPage(*this, 1, kPage1);
    CmdCV[4]->setParent(Page[1]);
    g1->addWidget(CmdCV[4], g1->rowCount(), 1);
    g1->setRowStretch(g1->rowCount(), 1);

    QGridLayout* g2 = buildPage(*this, 2, kPage2);
    ChkCVRegistSpecial = new QCheckBox(QStringLiteral("Regist"), Page[2]);
    ChkCVRegistSpecial->setObjectName(QStringLiteral("ChkCVRegistSpecial"));
    ChkCVRegistSpecial->setChecked(false);
    // Enabled by management mode.
    ChkCVRegistSpecial->setEnabled(false);
    g2->addWidget(ChkCVRegistSpecial, g2->rowCount(), 1);
    g2->setRowStretch(g2->rowCount(), 1);

    auto* row = new QHBoxLayout;
    ChkCVRegist = new QCheckBox(QStringLiteral("User value"), page);
    ChkCVRegist->setObjectName(QStringLiteral("ChkCVRegist"));
    // This box and the serial one start ticked, so Register sends both groups unless the user
    // changes that. With both unticked Register returns at once, even if the management box is
    // ticked.
    ChkCVRegist->setChecked(true);
    ChkCVRegistIF = new QCheckBox(QStringLiteral("Serial I/F"), page);
    ChkCVRegistIF->setObjectName(QStringLiteral("ChkCVRegistIF"));
    ChkCVRegistIF->setChecked(true);
    row->addWidget(ChkCVRegist);
    row->addWidget(ChkCVRegistIF);
    row->addStretch();
    for (int i = 0; i < 3; ++i) row->addWidget(CmdCV[i]);
    v->addLayout(row);

    // Connected only after the pages are built, because the box does not exist earlier. Filling it
    // made its first item current without running the handler, so the label keeps its placeholder
    // text until the density is first shown or chosen.
    QObject::connect(CboCVDensity, &QComboBox::currentIndexChanged, CboCVDensity, [] { CboCVDensity_Click(); });
    // Buttons 3 and 4 are wired by the shipment-value restores themselves.
    for (int i = 0; i < 3; ++i)
        QObject::connect(CmdCV[i], &QPushButton::clicked, CmdCV[i], [i] { CmdCV_Click(i); });
}

void InitCvModule() { ResetCvState(); }

// Overwrites whatever the user has selected but not yet registered, since the boxes are set from
// the record alone.
void ShowCustomizedValues()
{
    if (!HasMain()) return;
    CvTab& t = tab();
    for (CvIndex i : CvShowOrder()) {
        QComboBox* box = t.Boxes[i];
        box->setCurrentIndex(CvListPosition(i, Cv.CvValues[i]));
        // Setting the same position again raises no change signal, but the
        // paper label must follow the record all the same.
        if (i == CvDensity) CboCVDensity_Click();
    }
}

// Replaces the whole record, the management values included, whatever the check boxes say. There
// is no HasMain() test here, so the main window must exist.
void SetCVInitialValue()
{
    MainWindow& m = Main();
    m.setHourglass(true);
    Cv.CvValues = CvDefaultValues();
    ShowCustomizedValues();
    m.setHourglass(false);
}

void SelectCboCVDensity()
{
    if (!HasMain()) return;
    tab().CboCVDensity->setCurrentIndex(CvListPosition(CvDensity, Cv.CvValues[CvDensity]));
    // Called directly because the index may already be the right one, in which case the box raises
    // no signal.
    CboCVDensity_Click();
}

// Updates the label only. It runs from the box's signal and also by direct call, so it may run
// twice for one change, which merely sets the same text again.
void CboCVDensity_Click()
{
    if (!HasMain()) return;
    CvTab& t = tab();
    const int k = t.CboCVDensity->currentIndex();
    // Without a selection the label keeps what it shows.
    if (k < 0 || k >= CvSpecOf(CvDensity).count) return;
    t.LblCVDensityPaper->setText(DensityPaperLabel(k));
}

void CmdCV_Click(int Index)
{
    // A named object lives until the chosen command has returned; an unnamed temporary would be
    // gone before the switch.
    const Operation op;
    switch (Index) {
    case 0: SetCVInitialValue(); break;
    case 1: CmdCVReceive(); break;
    case 2: CmdCVRegister(); break;
    case 3: RestoreCVShipValue(); break;
    case 4: RestoreSerialIFShipValue(); break;
    default: break;
    }
}

// Japanese texts are decoded as UTF-8 and English ones as Latin-1; decoding the Japanese as
// Latin-1 would garble it. Each entry of CvSpecs() needs a label made by addRow, so a value
// missing from the page lists would leave a null pointer here.
void SetCvTabCaptions(bool japanese)
{
    if (!HasMain()) return;
    CvTab& t = tab();
    for (const CvSpec& s : CvSpecs())
        t.LblCVComment[s.index]->setText(japanese ? QString::fromUtf8(s.japanese) : QString::fromLatin1(s.english));
    for (int i = 0; i < 5; ++i)
        t.CmdCV[i]->setText(japanese ? QString::fromUtf8(kButtons[i].japanese) : QString::fromLatin1(kButtons[i].english));
    for (int i = 0; i < 3; ++i)
        t.SSTabCV->setTabText(i, japanese ? QString::fromUtf8(kTabs[i].japanese) : QString::fromLatin1(kTabs[i].english));
}

}  // namespace vx
