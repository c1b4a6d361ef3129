/*
 * Shows what the memory switches mean, eight at a time for the group picked with one of four
 * option buttons, in a window that does not block the rest of the program. At most one dialog is
 * current, held in g_dialog. ShowMemSWInfo creates it or brings it forward and disables the button
 * and menu item that open it. Closing by the user and UnloadMemSWInfo both go through Form_Unload,
 * which enables them again.
 */
#include "DlgMemSW.h"

#include "MemSwTab.h"
#include "settings/core/MemSwText.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {
namespace {
// Becomes null by itself if the dialog is destroyed elsewhere, so the tests below never see a
// dangling pointer.
QPointer<DlgMemSW> g_dialog;

template <class T>
T* named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}
}  // namespace

DlgMemSW::DlgMemSW(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgMemSW"));
    setWindowTitle(QStringLiteral("Memory SW Detail Information"));
    setModal(false);

    auto* v = new QVBoxLayout(this);
    auto* opts = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        OptMemSW[i] = named(new QRadioButton(QStringLiteral("MemSW%1").arg(i + 1), this),
                            QStringLiteral("OptMemSW(%1)").arg(i));
        opts->addWidget(OptMemSW[i]);
        // The handler runs when an option becomes selected, by the user or by code.
        connect(OptMemSW[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Moving from one option to another raises toggled twice, off for the old and on for
            // the new; only the second redraws.
            if (on) OptMemSW_Click(i);
        });
    }
    opts->addStretch();
    v->addLayout(opts);

    FraMemSW = named(new QGroupBox(this), QStringLiteral("FraMemSW"));
    auto* g = new QGridLayout(FraMemSW);
    // Entries 8 and 9 are the column headings in row 0, while 0 to 7 number the switches. Hence
    // switch i stands in row i + 1.
    LblMemSWNo[8] = named(new QLabel(QStringLiteral("OFF"), FraMemSW), QStringLiteral("LblMemSWNo(8)"));
    LblMemSWNo[9] = named(new QLabel(QStringLiteral("ON"), FraMemSW), QStringLiteral("LblMemSWNo(9)"));
    g->addWidget(LblMemSWNo[8], 0, 2);
    g->addWidget(LblMemSWNo[9], 0, 3);
    for (int i = 0; i < 8; ++i) {
        LblMemSWNo[i] = named(new QLabel(QString::number(i + 1), FraMemSW), QStringLiteral("LblMemSWNo(%1)").arg(i));
        LblComment[i] = named(new QLabel(FraMemSW), QStringLiteral("LblComment(%1)").arg(i));
        LblMemSWOFF[i] = named(new QLabel(FraMemSW), QStringLiteral("LblMemSWOFF(%1)").arg(i));
        LblMemSWON[i] = named(new QLabel(FraMemSW), QStringLiteral("LblMemSWON(%1)").arg(i));
        g->addWidget(LblMemSWNo[i], i + 1, 0);
        g->addWidget(LblComment[i], i + 1, 1);
        g->addWidget(LblMemSWOFF[i], i + 1, 2);
        g->addWidget(LblMemSWON[i], i + 1, 3);
    }
    g->setColumnStretch(1, 1);
    v->addWidget(FraMemSW);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    CmdClose = named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("CmdClose"));
    bottom->addWidget(CmdClose);
    v->addLayout(bottom);
    connect(CmdClose, &QPushButton::clicked, this, [this] { CmdClose_Click(); });

    // Closing by the window frame, Esc or CmdClose all end here.
    connect(this, &QDialog::finished, this, [this] {
        Form_Unload();
        // Cleared now, because the object survives until the event loop deletes it and a new
        // ShowMemSWInfo must not pick up the closing window. Deletion is deferred since the
        // dialog's own signal is still being delivered.
        if (g_dialog == this) g_dialog = nullptr;
        deleteLater();
    });

    // Comes last, as it writes to the labels and relies on the option buttons being connected.
    Form_Load();
}

void DlgMemSW::Form_Load()
{
    // Taken once, so an open window keeps its language even if the setting changes.
    m_japanese = Common.Language;
    if (m_japanese) {
        const QString mincho = QStringLiteral("ＭＳ 明朝");
        for (int i = 0; i < 8; ++i) {
            for (QLabel* l : {LblComment[i], LblMemSWOFF[i], LblMemSWON[i]}) {
                QFont f = l->font();
                f.setFamily(mincho);
                l->setFont(f);
            }
        }
    }
    // setChecked on an option already checked raises no signal, so that case draws the group
    // directly.
    if (OptMemSW[0]->isChecked())
        OptMemSW_Click(0);
    else
        OptMemSW[0]->setChecked(true);
}

void DlgMemSW::OptMemSW_Click(int Index)
{
    if (Index < 0 || Index > 3) return;
    FraMemSW->setTitle(QStringLiteral("MemSW") + QString::number(Index + 1));
    const int name = m_japanese ? MemSwJpnName : MemSwEngName;
    const int off = m_japanese ? MemSwJpnOff : MemSwEngOff;
    const int on = m_japanese ? MemSwJpnOn : MemSwEngOn;
    for (int i = 0; i < 8; ++i) {
        // The text table holds the four groups one after another: group index 2 and switch index 3
        // give row 19, and the last row is 31.
        const int r = 8 * Index + i;
        LblComment[i]->setText(MemSwText(r, name) + QStringLiteral(" "));
        LblMemSWOFF[i]->setText(MemSwText(r, off));
        LblMemSWON[i]->setText(MemSwText(r, on));
    }
}

void DlgMemSW::CmdClose_Click() { close(); }

void DlgMemSW::Form_Unload()
{
    // Makes a second call harmless, so the opening controls are released once per dialog.
    if (m_unloaded) return;
    m_unloaded = true;
    if (!HasMain()) return;
    MainWindow& m = Main();
    if (m.memsw.CmdMemSW[4]) m.memsw.CmdMemSW[4]->setEnabled(true);
    m.MnuHelpMemSW->setEnabled(true);
}

DlgMemSW* MemSWInfoDialog() { return g_dialog; }

void ShowMemSWInfo()
{
    MainWindow& m = Main();
    m.memsw.CmdMemSW[4]->setEnabled(false);
    m.MnuHelpMemSW->setEnabled(false);
    if (!g_dialog) {
        // A window of its own stays usable while a printer operation
        // disables the main window.
        g_dialog = new DlgMemSW;
        m.keepOwnWindow(g_dialog);
    }
    g_dialog->show();
    g_dialog->raise();
}

bool IsMemSWInfoOpen() { return g_dialog && !g_dialog->isHidden(); }

// Deleting the dialog does not raise finished, so Form_Unload is called by hand. The object is
// gone on return, so this must not be called from one of the dialog's own handlers.
void UnloadMemSWInfo()
{
    if (!g_dialog) return;
    DlgMemSW* d = g_dialog;
    g_dialog = nullptr;
    d->Form_Unload();
    delete d;
}

}  // namespace vx
