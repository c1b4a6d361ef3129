/*
 * Asks for an access code and turns management mode on when one matches. CmdSet_Click has the
 * entry checked on a worker thread, and Common.CancelFlag carries the outcome to the menu handler.
 * Form_Load presets that flag to true and a matching code clears it, so Cancel and Esc need no
 * code for it. Codes 1 and 2 show the list-editing controls while the dialog is still open; the
 * changes common to codes 1 to 3 follow in EnterManagementMode once it is gone.
 */
#include "DlgPSWD.h"

#include "MainWindow.h"
#include "core/AccessCode.h"
#include "core/Common.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Site.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <memory>

namespace vx {
namespace {
constexpr int kMaxCodeLength = 15;

// Finds a main-window control by object name and type, or null if none fits. The main window must
// exist.
template <typename W = QWidget>
W* mainControl(const QString& name)
{
    return Main().findChild<W*>(name);
}

void showControl(const QString& name)
{
    if (QWidget* w = mainControl(name)) w->show();
}
}  // namespace

DlgPSWD::DlgPSWD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgPSWD"));
    setWindowTitle(QStringLiteral("Input code"));
    setModal(true);

    ImgIcon = new QLabel(this);
    ImgIcon->setObjectName(QStringLiteral("ImgIcon"));
    ImgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    LblComment = new QLabel(QStringLiteral("Input code for Special user"), this);
    LblComment->setObjectName(QStringLiteral("LblComment"));
    TxtCode = new QLineEdit(this);
    TxtCode->setObjectName(QStringLiteral("TxtCode"));
    TxtCode->setMaxLength(kMaxCodeLength);
    TxtCode->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of each typed character.
    TxtCode->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    CmdSet = new QPushButton(QStringLiteral("Set"), this);
    CmdSet->setObjectName(QStringLiteral("CmdSet"));
    CmdSet->setDefault(true);
    CmdSet->setAutoDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    // An auto-default button becomes the default when it gets the focus. With that off for Cancel,
    // Enter in the code field goes to Set.
    CmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(ImgIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(LblComment, 0, 1, 1, 2);
    grid->addWidget(TxtCode, 1, 1, 1, 2);
    grid->addWidget(CmdSet, 2, 1);
    grid->addWidget(CmdCancel, 2, 2);

    connect(CmdSet, &QPushButton::clicked, this, [this] { CmdSet_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    Form_Load();
}

void DlgPSWD::Form_Load()
{
    // Preset on every opening, so a false left by an earlier accepted code cannot count for this
    // one.
    Common.CancelFlag = true;
    if (Common.Language) {
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(LblComment),
                           static_cast<QWidget*>(CmdSet), static_cast<QWidget*>(CmdCancel)}) {
            QFont f = w->font();
            f.setFamilies({Common.DisplayFontName});
            w->setFont(f);
        }
        LblComment->setText(QStringLiteral("コードを入力して下さい。"));
        CmdSet->setText(QStringLiteral("設定"));
        CmdCancel->setText(QStringLiteral("キャンセル"));
    }
    TxtCode->clear();
}

void DlgPSWD::CmdSet_Click()
{
    // checkOffThread runs an event loop inside this handler, so another click could arrive before
    // the first check is over.
    if (m_checking) return;
    // Upper-casing makes letter case irrelevant: ab1 is checked as AB1.
    const QString entry = TxtCode->text().toUpper();
    const int code = checkOffThread(entry);
    if (code == 1 || code == 2) {
        Common.CancelFlag = false;
        ShowManagementListEditing();
        accept();
    } else if (code == 3) {
        // Code 3 is accepted too, but without the list editing that codes 1 and 2 open.
        Common.CancelFlag = false;
        accept();
    } else {
        // The dialog stays open with the entry in place and CancelFlag still true, so the user can
        // correct it or cancel.
        MsgBox(L("コードが違います。", "Code is not correct."), vbOKOnly | vbExclamation, QStringLiteral("Code ERROR!"));
    }
}

void DlgPSWD::CmdCancel_Click() { reject(); }

int DlgPSWD::checkOffThread(const QString& entry)
{
    // Deriving the stored hashes takes a noticeable time by design (seconds
    // at a high iteration count): it runs on a thread of its own while this
    // window keeps repainting, with the hourglass and the controls disabled.
    m_checking = true;
    setCursor(Qt::WaitCursor);
    const QList<QWidget*> controls{TxtCode, CmdSet, CmdCancel};
    for (QWidget* w : controls) w->setEnabled(false);

    int code = 0;
    QEventLoop loop;
    // The entry and the stored codes are copied into the lambda on this thread, before the worker
    // starts. Only code is shared by reference; that holds because wait below returns after the
    // worker's last write and before code is read or goes out of scope.
    std::unique_ptr<QThread> worker(
        QThread::create([&code, entry, stored = Site().accessCodes()] { code = MatchAccessCode(entry, stored); }));
    // Connected before start so that the signal cannot be missed. It is sent from the worker and
    // queued to this thread, so even a check that ends before exec is entered still stops the
    // loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The loop also ends when the application quits; the result is needed
    // either way and the thread must not outlive this call.
    worker->wait();

    // The controls come back before setFocus, because a disabled field cannot take the focus.
    for (QWidget* w : controls) w->setEnabled(true);
    TxtCode->setFocus();
    unsetCursor();
    m_checking = false;
    return code;
}

// A refused request is dropped, not remembered: Esc pressed during the check has to be pressed
// again afterwards.
void DlgPSWD::reject()
{
    // Esc and closing the window (which rejects) wait until the check has
    // ended.
    if (!m_checking) QDialog::reject();
}

void ShowManagementListEditing()
{
    if (!HasMain()) return;
    for (const char* name : {"CmdPCUpDown(0)", "CmdPCUpDown(1)", "CmdPCClear", "CmdPCDel", "CmdPCSend"})
        showControl(QString::fromLatin1(name));
    // This check box is only enabled, while the controls above are made visible. A control that is
    // not found is skipped in both cases.
    if (QWidget* w = mainControl(QStringLiteral("ChkCVRegistSpecial"))) w->setEnabled(true);
}

// Undoes on the running window what Form_Activate hid or disabled outside management mode. It uses
// Main() unchecked, so the caller makes sure that the window exists.
void EnterManagementMode()
{
    MainWindow& m = Main();
    Common.SpecialMode = true;
    m.MnuViewDSPFontName->setVisible(true);
    m.MnuSetModelCheck->setVisible(true);
    m.MnuSetSpecialMode->setVisible(false);
    m.MnuSepaS2->setVisible(false);

    // Pair 9 appears only with the parallel interface, while pairs 6 to 8 below appear with any
    // interface.
    if (Common.Interface == IfParallel) {
        showControl(QStringLiteral("LblModelComment(9)"));
        showControl(QStringLiteral("LblModelID(9)"));
    }
    for (int i = 6; i <= 8; ++i) {
        showControl(QStringLiteral("LblModelComment(%1)").arg(i));
        showControl(QStringLiteral("LblModelID(%1)").arg(i));
    }
    for (const char* name : {"LstRecData", "CmdRecDataClear", "LblRecDataT", "LblSerialNoReg", "TxtSerialNo",
                             "CmdSerialNoReg", "LblPCCmds"})
        showControl(QString::fromLatin1(name));
    // Index 2 is the third tab, so the count must be at least 3 before it is enabled.
    if (auto* cv = mainControl<QTabWidget>(QStringLiteral("SSTabCV")); cv && cv->count() > 2) cv->setTabEnabled(2, true);
}

void MnuSetSpecialMode_Click()
{
    const Operation op;
    if (!HasMain()) return;
    {
        // The inner block destroys the dialog before DoEvents runs; its result outlives it in
        // Common.CancelFlag.
        DlgPSWD dlg(&Main());
        dlg.exec();
    }
    DoEvents();
    Main().setHourglass(true);
    if (!Common.CancelFlag) EnterManagementMode();
    Main().setHourglass(false);
}

}  // namespace vx
