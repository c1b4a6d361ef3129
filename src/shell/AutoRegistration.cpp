/*
 * Runs an unattended write of the customization to the printer and keeps the menu-bar label in
 * step with Common.AutoRegistration. The steps return nothing to the run: it reads their outcome
 * from the shared Common.CommError and Common.CancelFlag before going on, so their order and the
 * checks between them belong together.
 */
#include "AutoRegistration.h"

#include "DlgAtReg.h"
#include "MainWindow.h"
#include "core/Common.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/CvOperations.h"
#include "settings/MemSwTab.h"
#include "settings/PcTab.h"
#include "settings/core/PrintConfig.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>

namespace vx {
namespace {
// QPointer becomes null when the window destroys the label, so later calls find null and not a
// dead widget.
QPointer<QLabel> g_label;

// A new operation label on the open progress dialog: the dialog is brought
// up to date first, then shows the text.
void setProcess(const QString& text)
{
    // Without an open dialog only the text is skipped; pending events are still handled.
    if (DlgAtReg* d = AtRegDialog()) {
        UpdateAtReg();
        d->LblProcess->setText(text);
        d->LblProcess->repaint();
    }
    DoEvents();
}
}  // namespace

QLabel* MainAutoRegistLabel() { return g_label; }

// The label starts hidden whatever the flag says; it appears only once ShowAutoRegistLabel runs.
void buildAutoRegistLabel(MainWindow& w)
{
    auto* label = new QLabel(QStringLiteral("Auto Registration"), &w);
    label->setObjectName(QStringLiteral("LblAutoRegist"));
    label->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255); padding: 0 8px;"));
    w.menuBar()->setCornerWidget(label, Qt::TopRightCorner);
    label->setVisible(false);
    g_label = label;
}

void ShowAutoRegistLabel()
{
    if (g_label) g_label->setVisible(Common.AutoRegistration);
}

// Flips the mark itself, so a caller reacting to Qt's triggered signal must first undo Qt's own
// flip.
void MnuSetAutoRegist_Click()
{
    QAction* item = Main().MnuSetAutoRegist;
    item->setChecked(!item->isChecked());
    Common.AutoRegistration = item->isChecked();
    ShowAutoRegistLabel();
}

void AutoRegistCVData()
{
    const Operation op;
    if (Common.AutoRegistMessage) {
        const MsgBoxResult answer =
            MsgBox(L("読み込んだデータをプリンターに登録します。", "Registering the customized file data to printer."),
                   vbOKCancel | vbInformation, QStringLiteral("Auto Registration"));
        if (answer != vbOK) return;
    }
    MainWindow& m = Main();
    // Saved because loadSequence calls this with Interactive already false, and it must stay false
    // afterwards.
    const bool wasInteractive = Common.Interactive;
    Common.Interactive = false;

    Common.RequestCode = 1;
    ShowAtReg();
    if (DlgAtReg* d = AtRegDialog()) d->LblAutoRegist->setText(QStringLiteral("Auto Registering..."));
    DoEvents();
    m.setBusy(true);
    bool completed = false;

    Wait(1000);
    SetMemSW();
    // The model check runs only in this first write; the user's No there
    // stops the whole run, not just the memory switches.
    const bool refused = Common.CancelFlag;
    Wait(5000);
    if (!Common.CommError && !refused) {
        // An empty list skips only the sending; registration and the customized values still
        // follow.
        if (PcList.count() > 0) {
            Wait(1000);
            setProcess(QStringLiteral("Send Commands"));
            CmdPCSend_Click();
            Wait(2000);
        }
        if (!Common.CommError) {
            Wait(1000);
            setProcess(QStringLiteral("Printer Customization"));
            CmdPCRegistSet_Click();
            Wait(3000);
            if (!Common.CommError) {
                Wait(1000);
                setProcess(QStringLiteral("Customized Value"));
                RegistCustomizedValues();
                Wait(5000);
                completed = !Common.CommError;
            }
        }
    }

    // A refused model check also ends here as "Stopped (ERROR!)", even with no communication
    // error.
    setProcess(completed ? QStringLiteral("Completed") : QStringLiteral("Stopped (ERROR!)"));
    Wait(2000);

    m.setBusy(false);
    EndAtReg();
    DoEvents();
    Wait(500);
    Common.Interactive = wasInteractive;
}

}  // namespace vx
