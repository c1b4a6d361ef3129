/*
 * Sends fixed commands, typed data and the character set to the printer, and shows received data
 * on request. connectOtherCommandHandlers ties the menu items and the widgets of the other tab to
 * the handlers, so those must exist when it runs. A send clears Common.CommError, takes a ready
 * frame from a builder function and passes it to SendHex. The handlers here do not look at the
 * flag afterwards.
 */
#include "OtherCommands.h"

#include "OtherTab.h"
#include "link/Dispatch.h"
#include "link/LANCont.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/core/OtherFrames.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vx {
namespace {
// Shared path of the menu commands. The error flag is cleared first, so that a failure of an
// earlier operation is not carried into this one.
void sendCanned(CannedCommand command)
{
    const Operation op;
    Common.CommError = false;
    SendHex(CannedCommandFrame(command));
}

OtherTab& tab() { return Main().other; }

// Whether the text can be sent depends on the hex box as well as on the text, so the handlers of
// both widgets come here.
void applySendDataRule()
{
    OtherTab& t = tab();
    t.CmdSendData->setEnabled(SendDataEnabled(t.TxtSendData->text(), t.ChkSendDataHex->isChecked()));
}
}  // namespace

void MnuFileSendSelfTest_Click() { sendCanned(CannedCommand::SelfTest); }
void MnuFileSendMemPrint_Click() { sendCanned(CannedCommand::MemPrint); }
void MnuFileSendHexMode_Click() { sendCanned(CannedCommand::HexMode); }
void MnuFileSendLF10_Click() { sendCanned(CannedCommand::LF10); }
void MnuFileSendInit_Click() { sendCanned(CannedCommand::Init); }
void MnuFileSendPCut_Click() { sendCanned(CannedCommand::PartialCut); }
void MnuFileCmdBuzzer_Click() { sendCanned(CannedCommand::Buzzer); }

// Index 0 is the first drawer and 1 the second; any other value sends nothing.
void MnuFileCmdDrawer_Click(int Index)
{
    if (Index == 0)
        sendCanned(CannedCommand::Drawer1);
    else if (Index == 1)
        sendCanned(CannedCommand::Drawer2);
}

void MnuFileReceiveData_Click()
{
    const Operation op;
    MainWindow& m = Main();
    m.setHourglass(true);
    Common.ReceiveBuffer.clear();
    Common.CommError = false;
    // 255: the parallel receive stays quiet when nothing arrives.
    Common.RequestCode = 255;
    // Runs on every link, LAN included, but there the buffer is replaced just afterwards, so what
    // this call leaves in it is not what gets shown.
    ReceiveData();
    // Over LAN the printer's reply arrives during the send's own waits and
    // is already taken in by then: show what came since the last frame.
    if (Common.Interface == IfLAN) Common.ReceiveBuffer = TakeLanReceivedSinceLastFrame();

    const QString title = QStringLiteral("Receive data");
    // The test for "nothing received" is made on the prepared text, not on the raw buffer.
    const QString text = ReceiveDataText(Common.ReceiveBuffer, Common.Language);
    if (text.isEmpty())
        MsgBox(L("受信データはありません。", "No Receive Data"), vbOKOnly | vbInformation, title);
    else
        MsgBox(text, vbOKOnly | vbInformation, title);
    m.setHourglass(false);
}

void TxtSendData_Change()
{
    applySendDataRule();
    // Enter in the box sends it.
    tab().CmdSendData->setDefault(true);
}

void ChkSendDataHex_Click() { applySendDataRule(); }

void CmdSendData_Click()
{
    const Operation op;
    MainWindow& m = Main();
    OtherTab& t = m.other;
    ShowProgressBar();
    Common.CommError = false;
    // The repeat count is the list position plus one: the third entry, index 2, gives 3. With no
    // entry selected the index is -1 and the count 0.
    const QString frame = RawSendFrame(t.TxtSendData->text(), t.ChkSendDataHex->isChecked(),
                                       t.ChkSendDataAddLF->isChecked(), t.CboTestPrnRepeat->currentIndex() + 1);
    m.setProgress(50);
    SendHex(frame);
    m.setProgress(m.progressFull());
    Wait(200);
    HideProgressBar();
}

// Takes the same steps as CmdSendData_Click, but the frame does not depend on any input of the
// tab.
void CmdPrint20FF_Click()
{
    const Operation op;
    MainWindow& m = Main();
    ShowProgressBar();
    Common.CommError = false;
    const QString frame = CharacterSetFrame();
    m.setProgress(50);
    SendHex(frame);
    m.setProgress(m.progressFull());
    Wait(200);
    HideProgressBar();
}

// The second button, Cancel, is the default, so pressing Enter at once keeps the list. Only the
// list is emptied; Common.ReceiveBuffer is not touched.
void CmdRecDataClear_Click()
{
    const MsgBoxResult answer = MsgBox(L("受信データをクリアします。", "Clearing the Receive data."),
                                       vbOKCancel | vbInformation | vbDefaultButton2, QStringLiteral("Rec data"));
    if (answer == vbOK) tab().LstRecData->clear();
}

void connectOtherCommandHandlers(OtherTab& t)
{
    // Without a main window nothing is connected, and the send button is not given its first state
    // either.
    if (!HasMain()) return;
    MainWindow& m = Main();
    const struct {
        QAction* item;
        void (*run)();
    } items[] = {
        {m.MnuFileSendSelfTest, &MnuFileSendSelfTest_Click},
        {m.MnuFileSendMemPrint, &MnuFileSendMemPrint_Click},
        {m.MnuFileSendHexMode, &MnuFileSendHexMode_Click},
        {m.MnuFileSendLF10, &MnuFileSendLF10_Click},
        {m.MnuFileSendInit, &MnuFileSendInit_Click},
        {m.MnuFileSendPCut, &MnuFileSendPCut_Click},
        {m.MnuFileCmdBuzzer, &MnuFileCmdBuzzer_Click},
        {m.MnuFileReceiveData, &MnuFileReceiveData_Click},
    };
    // The function pointer is copied into the lambda because the table is local and gone by the
    // time an item is triggered.
    for (const auto& i : items) QObject::connect(i.item, &QAction::triggered, &m, [run = i.run] { run(); });
    for (int i = 0; i < 2; ++i)
        QObject::connect(m.MnuFileCmdDrawer[i], &QAction::triggered, &m, [i] { MnuFileCmdDrawer_Click(i); });

    // Qt emits textChanged for text set by code as well as for typing, so the button follows
    // either way.
    QObject::connect(t.TxtSendData, &QLineEdit::textChanged, &m, [] { TxtSendData_Change(); });
    QObject::connect(t.ChkSendDataHex, &QCheckBox::toggled, &m, [] { ChkSendDataHex_Click(); });
    QObject::connect(t.TxtSendData, &QLineEdit::returnPressed, &m, [] {
        QPushButton* send = tab().CmdSendData;
        // Enter goes through the button's own click, and only if the button is the default, has
        // something to send and the main window is enabled. This keeps Enter from sending what a
        // mouse click could not.
        if (send->isDefault() && send->isEnabled() && Main().isEnabled()) send->click();
    });
    QObject::connect(t.CmdSendData, &QPushButton::clicked, &m, [] { CmdSendData_Click(); });
    QObject::connect(t.CmdPrint20FF, &QPushButton::clicked, &m, [] { CmdPrint20FF_Click(); });
    QObject::connect(t.CmdRecDataClear, &QPushButton::clicked, &m, [] { CmdRecDataClear_Click(); });
    // Nothing to send until the box is filled.
    t.CmdSendData->setEnabled(SendDataEnabled(t.TxtSendData->text(), t.ChkSendDataHex->isChecked()));
}

}  // namespace vx
