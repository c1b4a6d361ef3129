/*
 * Sends the serial number in the Other tab's field to the printer and keeps the register button in
 * step with that field. Each text change re-evaluates the button; a click checks the characters,
 * asks the user, builds the frame and sends it if the model check passes. The progress bar and the
 * ShowAtReg/EndAtReg pair enclose the check and the send, so both are closed again when the check
 * fails.
 */
#include "SerialNoReg.h"

#include "ModelCheck.h"
#include "OtherTab.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/core/SerialNoFrame.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QLineEdit>
#include <QPushButton>

namespace vx {
namespace {
const QString kTitle = QStringLiteral("Serial No. Registration");
}  // namespace

void TxtSerialNo_Change()
{
    OtherTab& t = Main().other;
    t.CmdSerialNoReg->setEnabled(SerialNoRegisterEnabled(t.TxtSerialNo->text()));
}

void CmdSerialNoReg_Click()
{
    const Operation op;
    MainWindow& m = Main();
    // Read once, so that the number checked, shown in the question and framed stays the same even
    // if the field changes meanwhile.
    const QString text = m.other.TxtSerialNo->text();

    // The frame's length field counts ten bytes: a double-byte character
    // would shift the rest of the frame, so such a number is not sent.
    if (!SerialNoSingleByte(text)) {
        MsgBox(L("シリアル番号は半角の英数字１０文字で入力してください。",
                 "Enter the serial number as ten single-byte characters."),
               vbOKOnly | vbExclamation, kTitle);
        return;
    }

    const QString prompt = L("シリアル番号を登録します。よろしいですか？", "Registering the Serial Number.") +
                           QStringLiteral("\r\n") + L("登録シリアル番号： ", "Serial number: ") + text;
    if (MsgBox(prompt, vbOKCancel | vbInformation | vbDefaultButton2, kTitle) != vbOK) return;

    ShowProgressBar();
    Common.CommError = false;
    const QString frame = SerialNumberFrame(text);

    Common.RequestCode = 19;
    ShowAtReg();

    if (PassModelCheck()) {
        m.setProgress(50);
        SendHex(frame);
        m.setProgress(100);
        // The printer leaves the user-setting mode and restarts.
        Wait(3000);
        m.setProgress(m.progressFull());
    }
    Wait(200);
    EndAtReg();
    HideProgressBar();
}

void connectSerialNoHandlers(OtherTab& t)
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    QObject::connect(t.TxtSerialNo, &QLineEdit::textChanged, &m, [] { TxtSerialNo_Change(); });
    QObject::connect(t.CmdSerialNoReg, &QPushButton::clicked, &m, [] { CmdSerialNoReg_Click(); });
    // The signal reports later changes only, so text already in the field needs this one
    // evaluation.
    t.CmdSerialNoReg->setEnabled(SerialNoRegisterEnabled(t.TxtSerialNo->text()));
}

}  // namespace vx
