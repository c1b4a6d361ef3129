#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vx {

// The notice box of the Help menu: a list of topics and the notice of the
// chosen topic, in the language active when it opens.
class DlgNote : public QDialog {
    Q_OBJECT
public:
    explicit DlgNote(QWidget* parent = nullptr);
    QComboBox* CboList;
    QPlainTextEdit* TxtData;
    QPushButton* CmdClose;
    QLabel* LblComment;
    QLabel* ImgIcon;

    void CboList_Click();
    void CmdClose_Click();
    void ShowNoteText();

    // The notice of a language as lines joined by CR LF.
    static QString NoteText(bool japanese);
    static QString CreditText();

private:
    void Form_Load();
};

// Help menu: shows DlgNote modally.
void MnuHelpNotice_Click();

}  // namespace vx
