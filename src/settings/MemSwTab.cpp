/*
 * Shows the four memory switches as rows of ON and OFF buttons and moves their bits between the
 * view, the strings Common.MemSw1 to MemSw4 and the printer. The visibility of the buttons is
 * itself the edited state: showBit and bitClick write it, offShown and viewBits read it.
 * ShowMemorySwitches draws the strings on the view, GetMemSW draws the printer's reply there
 * without touching the strings, and SetMemSW sends the view and copies it to the strings. Both
 * transfers ask PassModelCheck before their own frame goes out. The buttons must have been built
 * before any of this runs.
 */
#include "MemSwTab.h"

#include "DlgMemSW.h"
#include "ModelCheck.h"
#include "ShipmentRestore.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/core/MemSwFrames.h"
#include "settings/core/MemSwText.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// Mouse moves over the bit-number labels and the switch frames.
class HoverFilter final : public QObject {
public:
    // A label index of -1 makes this a frame filter, and only then does the frame number matter.
    // The parent is also the watched widget, so the filter lives as long as what it watches.
    HoverFilter(QObject* parent, int labelIndex, int frame) : QObject(parent), m_label(labelIndex), m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Enter counts as a move, so the line is already right when the pointer arrives and has
        // not yet moved inside the widget.
        if (e->type() != QEvent::MouseMove && e->type() != QEvent::Enter) return QObject::eventFilter(watched, e);
        if (m_label >= 0) {
            LblMemSWN_MouseMove(m_label);
            // Consumed here, or the frame would clear the line again.
            return e->type() == QEvent::MouseMove;
        }
        switch (m_frame) {
        case 1: FraMemSW1_MouseMove(); break;
        case 2: FraMemSW2_MouseMove(); break;
        case 3: FraMemSW3_MouseMove(); break;
        default: FraMemSW4_MouseMove(); break;
        }
        // Clearing the line takes nothing away from the frame, which still gets the event.
        return false;
    }

private:
    int m_label;
    int m_frame;
};

MemSwTab& tab() { return Main().memsw; }

// The visible state of a bit in the view: ON unless its OFF button is shown.
// isHidden(), not isVisible(): the tab need not be on screen.
bool offShown(int n, int p) { return !tab().bitButtons(n)[p - 1]->isHidden(); }

// On hides the OFF button and Off hides the ON button. For bit 3 the OFF button is b[2] and the ON
// button b[10].
void showBit(int n, int p, MemSwBitState s)
{
    QPushButton** b = tab().bitButtons(n);
    b[p - 1]->setVisible(s != MemSwBitState::On);
    b[p + 7]->setVisible(s != MemSwBitState::Off);
}

// Reads the buttons, so clicks not yet sent are included. True means ON; bit 1 of switch 2 is
// bits[1][0].
MemSwBits viewBits()
{
    MemSwBits bits{};
    for (int n = 1; n <= 4; ++n)
        for (int p = 1; p <= 8; ++p) bits[n - 1][p - 1] = !offShown(n, p);
    return bits;
}

// Returns a reference, so SetMemSW can assign through it. n is expected to be 1 to 4; whatever is
// not 1 to 3 falls to switch 4.
QString& memSwText(int n)
{
    switch (n) {
    case 1: return Common.MemSw1;
    case 2: return Common.MemSw2;
    case 3: return Common.MemSw3;
    default: return Common.MemSw4;
    }
}

void setComment(const QString& text) { tab().LblMemSWComment->setText(text); }


// Hides the clicked button and shows its partner eight places away: a click on 2 (OFF of bit 3)
// shows 10 (ON of bit 3). The strings and the printer keep their values until SetMemSW.
void bitClick(int n, int Index)
{
    if (Index < 0 || Index > 15) return;
    QPushButton** b = tab().bitButtons(n);
    const int other = Index >= 8 ? Index - 8 : Index + 8;
    b[Index]->hide();
    b[other]->show();
}
}  // namespace

// Gives the first of the sixteen buttons of a switch; the index rule is the same for all four
// arrays.
QPushButton** MemSwTab::bitButtons(int n)
{
    switch (n) {
    case 1: return CmdMemSW1;
    case 2: return CmdMemSW2;
    case 3: return CmdMemSW3;
    default: return CmdMemSW4;
    }
}

void MemSwTab::build(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* frames = new QGridLayout;
    v->addLayout(frames);

    for (int n = 1; n <= 4; ++n) {
        auto* fra = new QGroupBox(QStringLiteral("MemSW%1").arg(n), page);
        fra->setObjectName(QStringLiteral("FraMemSW%1").arg(n));
        fra->setMouseTracking(true);
        fra->installEventFilter(new HoverFilter(fra, -1, n));
        FraMemSW[n - 1] = fra;
        auto* g = new QGridLayout(fra);
        g->setHorizontalSpacing(2);
        g->setVerticalSpacing(2);

        auto* on = new QLabel(QStringLiteral("ON"), fra);
        // Two row labels per frame, ON first: frame 3 has numbers 4 and 5.
        on->setObjectName(QStringLiteral("LblMemSWC(%1)").arg(2 * (n - 1)));
        auto* off = new QLabel(QStringLiteral("OFF"), fra);
        off->setObjectName(QStringLiteral("LblMemSWC(%1)").arg(2 * (n - 1) + 1));
        LblMemSWC[2 * (n - 1)] = on;
        LblMemSWC[2 * (n - 1) + 1] = off;
        g->addWidget(on, 0, 0);
        g->addWidget(off, 1, 0);

        QPushButton** bits = bitButtons(n);
        for (int i = 0; i < 16; ++i) {
            auto* b = new QPushButton(fra);
            b->setObjectName(QStringLiteral("CmdMemSW%1(%2)").arg(n).arg(i));
            b->setFixedSize(22, 18);
            // A clicked button hides itself. If it could hold the keyboard focus, Qt would move
            // the focus to another widget at each click.
            b->setFocusPolicy(Qt::NoFocus);
            // A hidden button keeps its cell, so the rows never shift.
            QSizePolicy sp = b->sizePolicy();
            sp.setRetainSizeWhenHidden(true);
            b->setSizePolicy(sp);
            bits[i] = b;
            // Both buttons of a bit land in the same column: 2 gives p = 3 in the lower row, and
            // 10 gives p = 3 in the upper row.
            const int p = i < 8 ? i + 1 : i - 7;
            g->addWidget(b, i < 8 ? 1 : 0, p);
            QObject::connect(b, &QPushButton::clicked, b, [n, i] {
                switch (n) {
                case 1: CmdMemSW1_Click(i); break;
                case 2: CmdMemSW2_Click(i); break;
                case 3: CmdMemSW3_Click(i); break;
                default: CmdMemSW4_Click(i); break;
                }
            });
        }
        for (int p = 1; p <= 8; ++p) {
            // Numbers the labels through all frames: bit 5 of switch 3 is 8 * 2 + 4 = 20.
            // LblMemSWN_MouseMove takes this apart again, so the two formulas must change
            // together.
            const int k = 8 * (n - 1) + p - 1;
            auto* l = new QLabel(QString::number(p), fra);
            l->setObjectName(QStringLiteral("LblMemSWN(%1)").arg(k));
            l->setAlignment(Qt::AlignCenter);
            // Without tracking, Qt reports moves only while a mouse button is held down.
            l->setMouseTracking(true);
            l->installEventFilter(new HoverFilter(l, k, n));
            LblMemSWN[k] = l;
            g->addWidget(l, 2, p);
        }
        frames->addWidget(fra, (n - 1) / 2, (n - 1) % 2);
    }

    auto* row = new QHBoxLayout;
    const char* captions[5] = {"Initial value", "Standard Defaults", "Get Switches", "Set Switches", "Info."};
    const char* tips[5] = {"Initial value", "Ship value set", "Receiving MemSW Info.", "Registering MemSW Info.",
                           "MemSW Detail Info."};
    for (int i = 0; i < 5; ++i) {
        CmdMemSW[i] = new QPushButton(QString::fromLatin1(captions[i]), page);
        CmdMemSW[i]->setObjectName(QStringLiteral("CmdMemSW(%1)").arg(i));
        CmdMemSW[i]->setToolTip(QString::fromLatin1(tips[i]));
        QObject::connect(CmdMemSW[i], &QPushButton::clicked, CmdMemSW[i], [i] { CmdMemSW_Click(i); });
        row->addWidget(CmdMemSW[i]);
    }
    v->addLayout(row);

    LblMemSWComment = new QLabel(page);
    LblMemSWComment->setObjectName(QStringLiteral("LblMemSWComment"));
    // A long reply shown in management mode must not widen the window.
    LblMemSWComment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LblMemSWComment->setMinimumHeight(LblMemSWComment->fontMetrics().height() + 4);
    v->addWidget(LblMemSWComment);
    v->addStretch();

    // With the page as context, the menu connection ends when the page is destroyed.
    if (HasMain()) {
        QObject::connect(Main().MnuHelpMemSW, &QAction::triggered, page, [] { MnuHelpMemSW_Click(); });
    }
}

void InitMemSwModule()
{
    InitMemSWTextTable();
    connectShipmentRestoreButtons();
}

// The first character of a string is bit 1, so "11110000" shows bits 1 to 4 ON and 5 to 8 OFF.
// Only a '0' gives OFF: any other character, or a position past the end of a short string, is
// shown as ON.
void ShowMemorySwitches()
{
    for (int n = 1; n <= 4; ++n) {
        const QString& t = memSwText(n);
        for (int p = 1; p <= 8; ++p) {
            const bool off = p <= t.size() && t.at(p - 1) == QLatin1Char('0');
            showBit(n, p, off ? MemSwBitState::Off : MemSwBitState::On);
        }
    }
    setComment(QString());
}

void CmdMemSW1_Click(int Index) { bitClick(1, Index); }
void CmdMemSW2_Click(int Index) { bitClick(2, Index); }
void CmdMemSW3_Click(int Index) { bitClick(3, Index); }
void CmdMemSW4_Click(int Index) { bitClick(4, Index); }

void CmdMemSW_Click(int Index)
{
    const Operation op;
    switch (Index) {
    case 0: SetMemSWInitialValue(); break;
    case 1: RestoreMemSWShipValue(); break;
    case 2: GetMemSW(); break;
    case 3: SetMemSW(); break;
    case 4: ShowMemSWInfo(); break;
    default: break;
    }
}

// Replaces both the strings and the view, so clicks not yet sent are lost.
void SetMemSWInitialValue()
{
    Main().setHourglass(true);
    Common.MemSw1 = QStringLiteral("00000000");
    Common.MemSw2 = QStringLiteral("11110000");
    Common.MemSw3 = QStringLiteral("00000000");
    Common.MemSw4 = QStringLiteral("00000000");
    ShowMemorySwitches();
    Main().setHourglass(false);
}

void GetMemSW()
{
    MainWindow& m = Main();
    m.setHourglass(true);
    const bool go = PassModelCheck();
    m.setHourglass(false);
    if (!go) return;

    ShowProgressBar();
    m.setProgress(20);
    // Set again because CheckModel may have taken the hourglass away for its question.
    m.setHourglass(true);
    setComment(QString());

    // Old data is received and dropped before the read frame goes out, since the length test below
    // looks at the whole buffer and leftovers would spoil it.
    Common.CommError = false;
    Common.RequestCode = 0;
    ReceiveData();
    Common.ReceiveBuffer.clear();
    m.setProgress(50);

    SendHex(MemSwReadFrame());
    Wait(200);
    Common.RequestCode = 253;
    ReceiveData();

    const QString reply = Common.ReceiveBuffer;
    // A reply of the wrong length is not taken apart at all, and the buttons keep what they
    // showed.
    if (!MemSwReplyLengthOk(reply)) {
        setComment(MemSwReadFailedText(Common.SpecialMode, reply));
    } else {
        for (int k = 0; k < 4; ++k) {
            m.setProgress(60 + 10 * k);
            const MemSwBlock block = MemSwReplyBlock(reply, k);
            if (!block.valid) {
                // Earlier switches keep what they just got, later ones stay.
                setComment(MemSwBlockErrorText(Common.SpecialMode, k, block.hex));
                break;
            }
            for (int p = 1; p <= 8; ++p) showBit(k + 1, p, block.bits[p - 1]);
            if (Common.SpecialMode) {
                setComment(MemSwBlockShownText(k, block.hex));
                Wait(500);
                // The text must go again: whatever is left in the line at the end is taken for an
                // error and put in a box.
                setComment(QString());
            }
        }
        m.setProgress(m.progressFull());
    }

    Common.ReceiveBuffer.clear();
    HideProgressBar();
    m.setHourglass(false);
    // The status line doubles as the result of the read. Empty means that all four blocks were
    // valid; otherwise its text is repeated in the message box.
    const QString comment = tab().LblMemSWComment->text();
    if (!comment.isEmpty()) MsgBox(comment, vbOKOnly | vbExclamation, QStringLiteral("Memory Switches"));
}

// Asks for confirmation only when Common.Interactive is set, and Cancel returns before anything is
// shown or sent. Past that point both ways out hide the progress bar and call FinishAtReg.
void SetMemSW()
{
    MainWindow& m = Main();
    setComment(QString());
    if (Common.Interactive) {
        const MsgBoxResult answer = MsgBox(L("メモリＳＷを設定します。", "Registering the MemSW Data to Printer."),
                                           vbOKCancel | vbInformation | vbDefaultButton2, QStringLiteral("MemSW Data"));
        if (answer != vbOK) return;
        Common.RequestCode = 1;
        ShowAtReg();
    }


    ShowProgressBar();
    m.setProgress(20);
    const bool go = PassModelCheck();
    m.setProgress(50);
    if (!go) {
        HideProgressBar();
        DoEvents();
        FinishAtReg();
        return;
    }

    Common.CommError = false;
    // The view is read once, and both the frame and the strings are made from these bits, so the
    // two agree. The strings are set before the send and do not wait for its outcome.
    const MemSwBits bits = viewBits();
    const QString frame = MemSwWriteFrame(bits, Common.Interface == IfWinDriver);
    for (int n = 1; n <= 4; ++n) memSwText(n) = MemSwBitsText(bits[n - 1]);

    Common.CommError = false;
    m.setProgress(70);
    SendHex(frame);
    Wait(200);
    // Only a send that went through is reported as sent; a failed one has
    // had its own box from the link, and CommError stays set for the caller.
    if (!Common.CommError) setComment(QString::fromLatin1(kMemSwSentText));
    DoEvents();
    m.setProgress(100);
    Wait(2000);
    m.setProgress(m.progressFull());
    Wait(300);
    HideProgressBar();
    FinishAtReg();
}

// Index 12 is switch 2, bit 5. The ON or OFF state handed to the help line is the one in the view,
// which may differ from the printer's until the switches are sent.
void LblMemSWN_MouseMove(int Index)
{
    if (Index < 0 || Index > 31) return;
    const int s = Index / 8 + 1;
    const int b = Index % 8 + 1;
    setComment(MemSwHelpLine(Index, !offShown(s, b), Common.Language));
}

// Runs when the pointer is on the frame beside the labels, so a bit's help does not stay after the
// pointer has left it.
void FraMemSW1_MouseMove() { setComment(QString()); }
void FraMemSW2_MouseMove() { setComment(QString()); }
void FraMemSW3_MouseMove() { setComment(QString()); }
void FraMemSW4_MouseMove() { setComment(QString()); }

void MnuHelpMemSW_Click() { ShowMemSWInfo(); }

}  // namespace vx
