#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

// The access-code dialog of management mode. It reports through
// Common.CancelFlag (false after a valid code) and through the main-window
// controls that a code shows.
class DlgPSWD : public QDialog {
    Q_OBJECT
public:
    explicit DlgPSWD(QWidget* parent = nullptr);
    QLabel* LblComment;
    QLineEdit* TxtCode;
    QPushButton* CmdSet;
    QPushButton* CmdCancel;
    QLabel* ImgIcon;

    void CmdSet_Click();
    void CmdCancel_Click();
    void reject() override;

private:
    void Form_Load();
    // Which code the entry is (0 for none), derived off the window's thread.
    int checkOffThread(const QString& entry);
    bool m_checking = false;
};

// Set menu: asks for an access code and turns management mode on.
void MnuSetSpecialMode_Click();

// What a valid code shows: codes 1 and 2 also open the editing of the
// printing-configuration list and the special customized-value registration.
void ShowManagementListEditing();
// Management mode on the main window (after the dialog accepted a code).
void EnterManagementMode();

}  // namespace vx
