#include "CvOperations.h"

#include "CvTab.h"
#include "ModelCheck.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/core/CvFrames.h"
#include "settings/core/CvState.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QCheckBox>
#include <QComboBox>

namespace vx {
namespace {

// One group of the receive: its frame, one wait, one receive, the parse and
// the box that lists what did not arrive.
void receiveGroup(CvGroup group, int progressBeforeSend, int progressAfterWait)
{
    MainWindow& m = Main();
    m.setProgress(progressBeforeSend);
    SendHex(CvReadFrame(group, Common.Interface == IfWinDriver));
    Wait(1000);
    m.setProgress(progressAfterWait);
    Common.RequestCode = 254;
    ReceiveData();

    const CvReplyResult r = ParseCvReply(group, Common.ReceiveBuffer);
    for (const auto& [index, value] : r.taken) Cv.CvValues[static_cast<size_t>(index)] = value;
    Common.ReceiveBuffer = r.rest;
    if (CvReportNeeded(r))
        MsgBox(CvReportText(group, r, Common.Language, Common.SpecialMode), vbOKOnly | vbInformation,
               CvReportTitle(group));
}

// The record value a box shows; a box without a selection keeps the record.
void takeFromBox(CvIndex i)
{
    const int v = CvValueOfPosition(i, Main().cv.Boxes[i]->currentIndex());
    if (v >= 0) Cv.CvValues[i] = static_cast<quint8>(v);
}

}  // namespace

void ReceiveCustomizedValues()
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    ShowProgressBar();
    m.setProgress(20);
    if (!PassModelCheck()) {
        HideProgressBar();
        return;
    }

    Common.CommError = false;
    m.setProgress(40);
    Common.RequestCode = 0;
    ReceiveData();
    Common.ReceiveBuffer.clear();

    receiveGroup(CvGroup::User, 50, 60);
    if (!Common.CommError) {
        Common.ReceiveBuffer.clear();
        receiveGroup(CvGroup::SerialIf, 70, 80);
        if (!Common.CommError && Common.SpecialMode) {
            Common.ReceiveBuffer.clear();
            receiveGroup(CvGroup::Management, 90, 100);
            m.setProgress(m.progressFull());
        }
    }

    // Also after a failure: what arrived is shown, the rest shows the record.
    ShowCustomizedValues();
    HideProgressBar();
}

void RegistCustomizedValues()
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    CvTab& t = m.cv;
    if (!t.ChkCVRegist->isChecked() && !t.ChkCVRegistIF->isChecked()) return;

    if (Common.Interactive) {
        const MsgBoxResult answer =
            MsgBox(L("カスタマイズバリューをプリンターに登録します。", "Registering the customization value to the printer."),
                   vbOKCancel | vbInformation | vbDefaultButton2, QStringLiteral("CV Register"));
        if (answer != vbOK) return;
    }

    ShowProgressBar();
    m.setProgress(20);
    Common.CancelFlag = false;
    // Inside the automatic registration the caller owns the request code and
    // the dialog, and the memory-switch step has already checked the model.
    if (Common.Interactive) {
        Common.RequestCode = 2;
        ShowAtReg();
        DoEvents();
        PassModelCheck();
    }
    if (Common.CancelFlag) {
        HideProgressBar();
        DoEvents();
        FinishAtReg();
        return;
    }

    Common.CommError = false;
    CvRegisterGroups groups;
    groups.user = t.ChkCVRegist->isChecked();
    groups.serialIf = t.ChkCVRegistIF->isChecked();
    // A tick outside management mode sends nothing.
    groups.management = t.ChkCVRegistSpecial->isChecked() && Common.SpecialMode;
    if (groups.user)
        for (CvIndex i : {CvDensity, CvSpeed, CvPaperColor, CvAckPosition, CvInputBufferBusy, CvPneSensitivity,
                          CvHeadDivision, CvPaperWidth})
            takeFromBox(i);
    if (groups.serialIf)
        for (CvIndex i : {CvBaud, CvParity, CvFlow, CvBitLength}) takeFromBox(i);
    if (groups.management)
        for (CvIndex i : {Cv2ndDensity, CvHeadOverHeatRecovery, CvLfPower, CvLfStart, CvLfCover, CvLfCut,
                          CvHighVoltage, CvLowVoltage})
            takeFromBox(i);
    const QString frame = CvRegisterFrame(Cv.CvValues, groups, Common.Interface == IfWinDriver);

    m.setProgress(50);
    SendHex(frame);
    m.setProgress(100);
    Wait(4000);
    m.setProgress(m.progressFull());
    Wait(300);
    HideProgressBar();
    DoEvents();
    // A failed send has had the link's own box; CommError stays for the caller.
    FinishAtReg();
}

void CmdCVReceive() { ReceiveCustomizedValues(); }
void CmdCVRegister() { RegistCustomizedValues(); }

}  // namespace vx
