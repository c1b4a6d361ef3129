/*
 * Reads the printer's identity and DIP switch over the current link and shows them on the
 * information tab. CmdGetPrinterInfo_Click drives a read: it clears the view, drains the link,
 * runs readStandardRows and, in SpecialMode, adds the service rows. A step sends one query, waits,
 * calls ReceiveData and decodes what Common.ReceiveBuffer then holds, so two queries must not
 * overlap. Common.CommError, cleared once at the start, ends the standard rows early.
 * InfoTab::build creates the widgets that the other functions use through plain pointers, so it
 * has to run before them.
 */
#include "InfoTab.h"

#include "link/Dispatch.h"
#include "link/LPTReverse.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/OtherTab.h"
#include "settings/core/InfoReplies.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx {
namespace {

struct CommentRow {
    const char* english;
    const char* japanese;
    const char* tooltip;
};
// Indexed by caption number, not by value label; valueBesideCaption gives the label that belongs
// to a row.
const CommentRow kComments[10] = {
    {"Model ID", "機種ＩＤ", "GS+I+1"},
    {"Type ID", "タイプＩＤ", "GS+I+2"},
    {"Firmware Version ID", "ファームウェアバージョンＩＤ", "GS+I+3"},
    {"Firmware Version", "ファームウェアバージョン", "GS+I+65"},
    {"CG Font", "ＣＧフォント", "GS+I+69"},
    {"Serial No.", "シリアル番号", "GS+I+68"},
    {"Manufacturer", "メーカー名", "GS+I+66"},
    {"Model Name", "モデル名", "GS+I+67"},
    {"Check Sum", "チェックサム", "GS+I+250"},
    {"Device Name", "デバイス名", nullptr},
};

// Which value label sits beside caption row r: captions 4 and 5 name the
// values 5 and 4.
int valueBesideCaption(int r) { return r == 4 ? 5 : r == 5 ? 4 : r; }

InfoTab& tab() { return Main().info; }

// One black switch mark, hidden until readDipSwitch shows it. The parent owns it.
QFrame* switchMark(QWidget* parent, int index)
{
    auto* s = new QFrame(parent);
    s->setObjectName(QStringLiteral("ShpDIPSwitch(%1)").arg(index));
    s->setFixedSize(14, 12);
    // Without this a child widget does not paint its own Window colour, and the black set below
    // would not appear.
    s->setAutoFillBackground(true);
    QPalette p = s->palette();
    p.setColor(QPalette::Window, Qt::black);
    s->setPalette(p);
    // A hidden mark keeps its cell, so the two rows never shift.
    QSizePolicy sp = s->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    s->setSizePolicy(sp);
    s->hide();
    return s;
}

// One identity query after the model id: empty the buffer, send, wait,
// receive, and show the reply in its value label.
void runQuery(quint8 n, int label)
{
    MainWindow& m = Main();
    // Emptied before the send, so that text left from the previous query cannot be taken for this
    // reply.
    Common.ReceiveBuffer.clear();
    // Each call moves the bar by 10 in two steps: the five standard queries take it from 20 to 70,
    // just below the 75 at which readDipSwitch starts.
    m.setProgress(m.progress() + 5);
    SendHex(PrinterIdQuery(n));
    Wait(100);
    m.setProgress(m.progress() + 5);
    Common.RequestCode = n;
    ReceiveData();

    const QString reply = Common.ReceiveBuffer;
    const InfoShown shown = InfoReplyShown(n, reply, Common.SpecialMode);
    tab().LblModelID[label]->setText(shown.text);
    // The serial number also feeds the edit field of the other tab. When the reply is not
    // accepted, the field falls back to Common.SerialNumber, while the label still shows the text
    // made from the reply.
    if (n == 68) {
        m.other.TxtSerialNo->setText(shown.accepted ? SerialNoFieldText(shown.text) : Common.SerialNumber);
    }
}

// Query 112 returns the eight switches as one byte. If no byte can be read from the reply, a box
// tells the user and all marks stay as ResetInfoDisplay left them, hidden.
void readDipSwitch()
{
    MainWindow& m = Main();
    InfoTab& t = tab();
    Common.ReceiveBuffer.clear();
    m.setProgress(75);
    SendHex(PrinterIdQuery(112));
    Wait(100);
    m.setProgress(80);
    Common.RequestCode = 112;
    ReceiveData();

    const QString reply = Common.ReceiveBuffer;
    quint8 value = 0;
    if (!DipSwitchByte(reply, &value)) {
        MsgBox(DipSwitchErrorText(reply, Common.SpecialMode, Common.Language), vbOKOnly | vbExclamation,
               QStringLiteral("Receive ERROR!"));
        return;
    }
    const DipSwitchView v = DecodeDipSwitch(value, Common.Language);
    for (int k = 0; k < 8; ++k) {
        // Marks are only shown here, never hidden, so the display must have been reset first or a
        // switch could carry both marks. Switch 3 (k = 2) shows mark 10 in the ON row when on, and
        // mark 2 in the OFF row when off.
        t.ShpDIPSwitch[v.on[k] ? k + 8 : k]->show();
        t.LblDIPSwitchT[k]->setToolTip(v.tooltips[k]);
    }
}

// The standard rows up to the DIP switch; false when the link failed.
bool readStandardRows()
{
    MainWindow& m = Main();
    InfoTab& t = tab();

    // The model query is written out instead of using runQuery because it checks the link before
    // receiving and has a warning of its own.
    SendHex(PrinterIdQuery(1));
    Wait(100);
    if (Common.CommError) return false;

    m.setProgress(20);
    Common.RequestCode = 1;
    ReceiveData();
    const InfoShown model = InfoReplyShown(1, Common.ReceiveBuffer, Common.SpecialMode);
    t.LblModelID[0]->setText(model.text);
    // A wrong model only warns: the rest of the identity is still worth reading.
    if (!model.accepted) MsgBox(ModelErrorText(Common.Language), vbOKOnly | vbExclamation, QStringLiteral("Model ERROR"));
    DoEvents();

    struct Row {
        quint8 n;
        int label;
    };
    // Pairs of query number and value label. The last two are crossed on purpose: the CG font
    // reply (69) goes to label 5, which build places beside caption 4, and the serial number (68)
    // goes to label 4 beside caption 5.
    constexpr Row rows[] = {{2, 1}, {3, 2}, {65, 3}, {69, 5}, {68, 4}};
    for (const Row& r : rows) {
        // Tested before each query, so a failure in one row stops the next from being sent; the
        // test after the loop covers the last row.
        if (Common.CommError) return false;
        runQuery(r.n, r.label);
    }
    if (Common.CommError) return false;

    // The DIP switch answers only on the links that can carry its reply.
    if (Common.Interface != IfParallel && Common.Interface != IfWinDriver) readDipSwitch();
    // Only a link failure counts. An unreadable DIP switch reply has had its message and does not
    // by itself stop the service rows.
    return !Common.CommError;
}
}  // namespace

void InfoTab::build(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    ImgLXQ900 = new QLabel(page);
    ImgLXQ900->setObjectName(QStringLiteral("ImgLXQ900"));
    ImgLXQ900->setText(QStringLiteral("HRV-450"));
    ImgLXQ900->setAlignment(Qt::AlignCenter);
    ImgLXQ900->setMinimumSize(120, 80);
    ImgLXQ900->setFrameShape(QFrame::StyledPanel);
    // The picture takes rows 0 to 4 of the left column and the DIP switch frame rows 5 to 10,
    // beside the ten identity rows and the button.
    grid->addWidget(ImgLXQ900, 0, 0, 5, 1);

    for (int i = 0; i < 10; ++i) {
        LblModelComment[i] = new QLabel(QString::fromLatin1(kComments[i].english), page);
        LblModelComment[i]->setObjectName(QStringLiteral("LblModelComment(%1)").arg(i));
        if (kComments[i].tooltip) LblModelComment[i]->setToolTip(QString::fromLatin1(kComments[i].tooltip));
        LblModelID[i] = new QLabel(page);
        LblModelID[i]->setObjectName(QStringLiteral("LblModelID(%1)").arg(i));
        LblModelID[i]->setFrameShape(QFrame::Panel);
        LblModelID[i]->setFrameShadow(QFrame::Sunken);
        LblModelID[i]->setMinimumWidth(220);
        // A long raw reply (management mode) must not widen the window.
        LblModelID[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // One text line plus six pixels as a floor, so that a row keeps its height while its value
        // is empty.
        LblModelID[i]->setMinimumHeight(LblModelID[i]->fontMetrics().height() + 6);
        LblModelID[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    for (int r = 0; r < 10; ++r) {
        grid->addWidget(LblModelComment[r], r, 1);
        grid->addWidget(LblModelID[valueBesideCaption(r)], r, 2);
    }
    grid->setColumnStretch(2, 1);

    CmdGetPrinterInfo = new QPushButton(QStringLiteral("Get Information"), page);
    CmdGetPrinterInfo->setObjectName(QStringLiteral("CmdGetPrinterInfo"));
    grid->addWidget(CmdGetPrinterInfo, 10, 2);

    FraDIPSwitch = new QGroupBox(QStringLiteral("DIP Switch (DS1)"), page);
    FraDIPSwitch->setObjectName(QStringLiteral("FraDIPSwitch"));
    FraDIPSwitch->setToolTip(QStringLiteral("GS+I+112"));
    auto* dip = new QGridLayout(FraDIPSwitch);
    dip->setHorizontalSpacing(4);
    dip->setVerticalSpacing(2);
    for (int k = 0; k < 10; ++k) {
        const QString caption = k < 8 ? QString::number(k + 1) : k == 8 ? QStringLiteral("OFF") : QStringLiteral("ON");
        LblDIPSwitchT[k] = new QLabel(caption, FraDIPSwitch);
        LblDIPSwitchT[k]->setObjectName(QStringLiteral("LblDIPSwitchT(%1)").arg(k));
        LblDIPSwitchT[k]->setAlignment(Qt::AlignCenter);
    }
    // The ON label (9) goes in the upper row and OFF (8) in the lower, matching the marks placed
    // below: k + 8 above, k beneath.
    dip->addWidget(LblDIPSwitchT[9], 0, 0);
    dip->addWidget(LblDIPSwitchT[8], 1, 0);
    for (int k = 0; k < 8; ++k) {
        ShpDIPSwitch[k] = switchMark(FraDIPSwitch, k);
        ShpDIPSwitch[k + 8] = switchMark(FraDIPSwitch, k + 8);
        dip->addWidget(ShpDIPSwitch[k + 8], 0, k + 1, Qt::AlignCenter);
        dip->addWidget(ShpDIPSwitch[k], 1, k + 1, Qt::AlignCenter);
        dip->addWidget(LblDIPSwitchT[k], 2, k + 1);
    }
    grid->addWidget(FraDIPSwitch, 5, 0, 6, 1, Qt::AlignTop);
    // The empty row 11 takes the spare height, which keeps the rows above it together.
    grid->setRowStretch(11, 1);

    QObject::connect(CmdGetPrinterInfo, &QPushButton::clicked, CmdGetPrinterInfo, [] { CmdGetPrinterInfo_Click(); });
}

void ResetInfoDisplay(int flags)
{
    if (!HasMain() || !(flags & 1)) return;
    InfoTab& t = tab();
    for (QLabel* l : t.LblModelID) l->clear();
    for (QFrame* s : t.ShpDIPSwitch) s->hide();
    // The tooltips go back to the prefixes of the current language, so a setting decoded in an
    // earlier read does not outlast it.
    const std::array<QString, 8> prefixes = DipSwitchPrefixes(Common.Language);
    for (int k = 0; k < 8; ++k) t.LblDIPSwitchT[k]->setToolTip(prefixes[k]);
}

void CmdGetPrinterInfo_Click()
{
    const Operation op;
    MainWindow& m = Main();
    ShowProgressBar();
    m.setProgress(10);
    Common.CommError = false;
    // Has to come before the read: the marks must be hidden again, and rows that are not reached
    // then stay empty instead of showing old values.
    ResetInfoDisplay(1);

    // Whatever the link still holds is taken in and dropped.
    Common.RequestCode = 0;
    ReceiveData();
    Common.ReceiveBuffer.clear();
    m.setProgress(15);

    // When the link failed, the service rows are skipped and the bar never reaches full, but the
    // clean-up at the end still runs.
    if (readStandardRows()) {
        if (Common.SpecialMode) {
            // The service rows run to the end whatever the link does.
            m.setProgress(80);
            runQuery(66, 6);
            runQuery(67, 7);
            runQuery(250, 8);
            if (Common.Interface == IfParallel) tab().LblModelID[9]->setText(LPTGetDeviceID());
        }
        m.setProgress(m.progressFull());
    }
    m.setHourglass(false);
    HideProgressBar();
}

void SetInfoTabCaptions(bool japanese)
{
    if (!HasMain()) return;
    InfoTab& t = tab();
    // Here i is the caption number on both sides, so the exchange of values 4 and 5 plays no part.
    // Values already read are left alone.
    for (int i = 0; i < 10; ++i)
        t.LblModelComment[i]->setText(japanese ? QString::fromUtf8(kComments[i].japanese)
                                               : QString::fromLatin1(kComments[i].english));
    t.CmdGetPrinterInfo->setText(japanese ? QStringLiteral("情報受信") : QStringLiteral("Get Information"));
}

}  // namespace vx
