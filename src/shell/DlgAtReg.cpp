/*
 * Keeps at most one modeless progress window that names the request being worked on. The free
 * functions open, refresh and close the dialog held in g_dialog, a QPointer that becomes null once
 * the dialog is destroyed. Its label is taken from Common.RequestCode whenever Form_Load runs, so
 * a caller sets the code before ShowAtReg or UpdateAtReg.
 */
#include "DlgAtReg.h"

#include "MainWindow.h"
#include "core/Common.h"
#include "platform/core/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace vx {
namespace {
QPointer<DlgAtReg> g_dialog;

// Brings a window to the front showing its current state.
void refreshWindow(QWidget* w)
{
    if (!w) return;
    w->raise();
    w->activateWindow();
    // repaint draws at once, while update would wait for the event loop, which a working operation
    // may not reach soon.
    w->repaint();
}
}  // namespace

QString RequestCodeLabel(int requestCode)
{
    switch (requestCode) {
    case 1: return QStringLiteral("Memory Switches");
    case 2: return QStringLiteral("Customized Value");
    case 3: return QStringLiteral("Send Command");
    case 4: return QStringLiteral("Printer Customization");
    case 11: return QStringLiteral("MemSW Ship set");
    case 12: return QStringLiteral("Cus.Value Ship set");
    case 13: return QStringLiteral("I/F Value Ship set");
    case 15: return QStringLiteral("Printer Cmds Ship Set");
    case 16: return QStringLiteral("All Ship Set");
    case 19: return QStringLiteral("Serial No.");
    case 20: return QStringLiteral("User Fonts");
    // An unlisted code blanks the label instead of leaving the previous operation's name there.
    default: return {};
    }
}

DlgAtReg::DlgAtReg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgAtReg"));
    setWindowTitle(QStringLiteral("VELNORIX"));
    setModal(false);
    auto* h = new QHBoxLayout(this);
    ImgIcon = new QLabel(this);
    ImgIcon->setObjectName(QStringLiteral("ImgIcon"));
    ImgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    h->addWidget(ImgIcon);
    auto* v = new QVBoxLayout;
    LblAutoRegist = new QLabel(QStringLiteral("Now Registering..."), this);
    LblAutoRegist->setObjectName(QStringLiteral("LblAutoRegist"));
    LblProcess = new QLabel(this);
    LblProcess->setObjectName(QStringLiteral("LblProcess"));
    v->addWidget(LblAutoRegist);
    v->addWidget(LblProcess);
    h->addLayout(v);
    Form_Load();
}

void DlgAtReg::Form_Load() { LblProcess->setText(RequestCodeLabel(Common.RequestCode)); }

void DlgAtReg::reject()
{
    // QDialog handles a close event by calling reject and refuses the close if the dialog is still
    // visible afterwards. This one test therefore covers Esc and the close box, and End has to set
    // the flag before it calls close.
    if (m_ending) QDialog::reject();
}

void DlgAtReg::End()
{
    m_ending = true;
    close();
}

DlgAtReg* AtRegDialog() { return g_dialog; }

void ShowAtReg()
{
    if (!g_dialog) {
        // A window of its own: as a child it would turn grey whenever the
        // busy state disables the main window.
        g_dialog = new DlgAtReg;
        g_dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (HasMain()) Main().keepOwnWindow(g_dialog);
    } else {
        g_dialog->Form_Load();
    }
    g_dialog->show();
    DoEvents();
}

void UpdateAtReg()
{
    if (!g_dialog) return;
    g_dialog->Form_Load();
    refreshWindow(g_dialog);
}

void RefreshAtReg()
{
    if (g_dialog) refreshWindow(g_dialog);
    DoEvents();
}

void FinishAtReg()
{
    if (Common.Interactive)
        EndAtReg();
    else
        RefreshAtReg();
}

void EndAtReg()
{
    if (g_dialog) {
        g_dialog->End();
        // WA_DeleteOnClose only schedules the deletion for the event loop. Deleting here clears
        // g_dialog at once, so a ShowAtReg that follows builds a new dialog; if the pointer is
        // already null, the delete does nothing.
        delete g_dialog.data();
    }
    // Done even when no dialog was open, so the main window comes to the front in either case.
    if (HasMain()) refreshWindow(&Main());
    DoEvents();
}

}  // namespace vx
