/*
 * Shows a modal box with a topic list, a read-only notice and a credit line. The constructor
 * builds and connects the widgets and then calls Form_Load, which applies the display font and
 * adds the topic in the language in use. Adding that topic changes the list's index, and the
 * signal for it runs CboList_Click, which fills in the text. Each menu call builds a new box, so
 * it takes up the language and font then in force.
 */
#include "DlgNote.h"

#include "DlgTitle.h"
#include "MainWindow.h"
#include "core/Common.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace vx {

DlgNote::DlgNote(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgNote"));
    setWindowTitle(QStringLiteral("Notice"));
    setModal(true);

    ImgIcon = new QLabel(this);
    ImgIcon->setObjectName(QStringLiteral("ImgIcon"));
    ImgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    CboList = new QComboBox(this);
    CboList->setObjectName(QStringLiteral("CboList"));
    TxtData = new QPlainTextEdit(this);
    TxtData->setObjectName(QStringLiteral("TxtData"));
    TxtData->setReadOnly(true);
    TxtData->setMinimumSize(460, 260);
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    LblComment = new QLabel(CreditText(), this);
    LblComment->setObjectName(QStringLiteral("LblComment"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(ImgIcon, 0, 0, Qt::AlignTop);
    grid->addWidget(CboList, 0, 1);
    grid->addWidget(TxtData, 1, 0, 1, 3);
    grid->addWidget(LblComment, 2, 0, 1, 2);
    grid->addWidget(CmdClose, 2, 2);

    // Esc closes through reject(), as the cancel button would.
    connect(CmdClose, &QPushButton::clicked, this, [this] { CmdClose_Click(); });
    // Has to be connected before Form_Load runs: adding the first topic moves the index from -1 to
    // 0, and this signal is what shows its text.
    connect(CboList, &QComboBox::currentIndexChanged, this, [this] { CboList_Click(); });
    Form_Load();
}

void DlgNote::Form_Load()
{
    CboList->clear();
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(CboList), static_cast<QWidget*>(TxtData),
                       static_cast<QWidget*>(CmdClose)}) {
        QFont f = w->font();
        // Only the family changes; each widget keeps its size. Set on the dialog, the font also
        // passes down to LblComment, which has none of its own.
        f.setFamilies({Common.DisplayFontName});
        w->setFont(f);
    }
    if (Common.Language) {
        // Only Japanese needs a new button text, since the constructor has already set the English
        // one.
        CmdClose->setText(QStringLiteral("閉じる"));
        CboList->addItem(QStringLiteral("はじめに"));
    } else {
        CboList->addItem(QStringLiteral("At first"));
    }
    // Adding the first item already selects it and shows its text; selecting
    // it again keeps that so for any list.
    CboList->setCurrentIndex(0);
    // Fills the text if no index change has done so; setCurrentIndex sends no signal when index 0
    // is already selected.
    if (TxtData->toPlainText().isEmpty()) CboList_Click();
}

void DlgNote::CboList_Click()
{
    // An index of -1, which an empty list has, leaves the text as it is.
    if (CboList->currentIndex() == 0) ShowNoteText();
}

void DlgNote::CmdClose_Click() { reject(); }

void DlgNote::ShowNoteText()
{
    QString text = NoteText(Common.Language);
    // NoteText joins its lines with CR LF; the text box is given plain LF line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TxtData->setPlainText(text);
}

QString DlgNote::CreditText() { return QStringLiteral("VELNORIX development team"); }

QString DlgNote::NoteText(bool japanese)
{
    // Starting with one empty line makes the joined text begin with a line break, so the notice
    // sits one line below the top edge.
    QStringList lines{QString()};
    if (japanese) {
        lines << QStringLiteral(" 現在準備中です。   m(_ _)m") << QString()
              << QStringLiteral(" このソフトウェアは先行版です。")
              << QStringLiteral(" 第三者への配布や譲渡はご遠慮下さい。") << QString()
              << QStringLiteral(" ご要望やご意見がありましたら、開発者までメールでお知らせ下さい。")
              << QStringLiteral(" 改良版は後日リリースする予定です。");
    } else {
        lines << QStringLiteral(" ===== Now Preparing...... Please wait.") << QString()
              << QStringLiteral(" This is a preliminary version of the software.")
              << QStringLiteral(" Please do not pass it on to anyone else.") << QString()
              << QStringLiteral(" Requests and comments are welcome by mail to the developer.")
              << QStringLiteral(" Thank you.   m(_ _)m");
    }
    // section keeps what stands before the first space of ReleaseCredit, which is the date without
    // the team name. A credit text whose date contained spaces would be cut short here.
    lines << QString() << QString() << QString() << QStringLiteral("     Released ") + DlgTitle::ReleaseCredit().section(u' ', 0, 0)
          << QStringLiteral("     ") + CreditText();
    return lines.join(QStringLiteral("\r\n"));
}

void MnuHelpNotice_Click()
{
    // The box lives on the stack and is destroyed when exec returns. Without a main window it
    // opens with no parent.
    DlgNote dlg(HasMain() ? &Main() : nullptr);
    dlg.exec();
}

}  // namespace vx
