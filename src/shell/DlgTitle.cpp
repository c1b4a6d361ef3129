/*
 * Shows the title window, either as a timed splash during start-up or as an About box later.
 * Common.StartUpMode, read while the dialog is built, decides which. In the splash a timer leads
 * to TmrTitle_Timer, which reads the settings file, shows the credit line and closes the window.
 * The dialog records whether that read took place, and ShowTitleDialog makes up for it if not.
 */
#include "DlgTitle.h"

#include "MainWindow.h"
#include "SettingsFile.h"
#include "core/Common.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vx {

DlgTitle::DlgTitle(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgTitle"));
    setWindowTitle(QStringLiteral("VELNORIX"));
    auto* v = new QVBoxLayout(this);
    // Each call appends to the vertical layout, so the order of the calls below is the order from
    // top to bottom.
    auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        return l;
    };
    ImgQ900 = label("ImgQ900", QString());
    ImgQ900->setMinimumSize(160, 60);
    ImgQ900->setFrameShape(QFrame::StyledPanel);
    LblTitle = label("LblTitle", QStringLiteral("Printer Customization"));
    QFont big = LblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    LblTitle->setFont(big);
    LblModelName = label("LblModelName", QStringLiteral("HRV-450"));
    LblVersion = label("LblVersion", QString());
    LblComment = label("LblComment", QString());
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    v->addWidget(CmdClose, 0, Qt::AlignCenter);
    connect(CmdClose, &QPushButton::clicked, this, &QDialog::accept);
    TmrTitle = new QTimer(this);
    TmrTitle->setObjectName(QStringLiteral("TmrTitle"));
    TmrTitle->setSingleShot(true);
    // The splash time counts as a program wait: tests run it scaled.
    TmrTitle->setInterval(static_cast<int>(Clock::scaledMs(3000)));
    connect(TmrTitle, &QTimer::timeout, this, [this] { TmrTitle_Timer(); });
    Form_Load();
}

QString DlgTitle::VersionText(int major, int minor)
{
    // The major number is written in hexadecimal and the minor one with two digits: 1 and 0 give
    // "Version 1.00", 10 and 5 give "Version A.05". Adding 100 supplies the leading zero, as 5
    // becomes 105 and its last two digits are 05. Only the last two digits of a larger minor
    // number remain.
    return QStringLiteral("Version ") + QString::number(major, 16).toUpper() + QStringLiteral(".") +
           QString::number(minor + 100).right(2);
}

QString DlgTitle::ReleaseCredit() { return QStringLiteral("Jan.15.2004   VELNORIX development team"); }

void DlgTitle::Form_Load()
{
    LblVersion->setText(VersionText(1, 0));
    if (Common.StartUpMode) {
        // With this set reject does nothing, and the Close button is hidden, so the user has no
        // way to end the splash early.
        m_splash = true;
        CmdClose->hide();
        TmrTitle->start();
    } else if (Common.Language) {
        QFont f = font();
        f.setFamily(Common.DisplayFontName);
        setFont(f);
        CmdClose->setFont(f);
        CmdClose->setText(QStringLiteral("閉じる"));
    }
}

void DlgTitle::TmrTitle_Timer()
{
    TmrTitle->stop();
    LblComment->setText(QStringLiteral("Loading Initial File..."));
    // Lets the new label be drawn before the file is read, since nothing repaints while this
    // handler is busy.
    DoEvents();
    Wait(300);
    ReadINIFile();
    // Set only after ReadINIFile has returned; ShowTitleDialog relies on it to avoid a second
    // read.
    m_read = true;
    LblComment->setText(ReleaseCredit());
    DoEvents();
    Wait(1500);
    accept();
}

void DlgTitle::reject()
{
    if (m_splash) return;
    QDialog::reject();
}

void ShowTitleDialog()
{
    // exec returns only when the dialog has ended, so in start-up the caller goes on with the
    // settings already read.
    DlgTitle dlg(HasMain() ? &Main() : nullptr);
    dlg.exec();
    // Whatever ended the splash, start-up goes on with the user's settings:
    // on the defaults, the exit would write them over the settings file.
    if (Common.StartUpMode && !dlg.settingsRead()) ReadINIFile();
}

}  // namespace vx
