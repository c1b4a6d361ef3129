#pragma once
#include <QDialog>

class QLabel;

namespace vx {

// The label of the progress dialog for a request code.
QString RequestCodeLabel(int requestCode);

// The small modeless progress dialog that names the running operation.
class DlgAtReg : public QDialog {
    Q_OBJECT
public:
    explicit DlgAtReg(QWidget* parent = nullptr);
    QLabel* LblAutoRegist;
    QLabel* LblProcess;
    QLabel* ImgIcon;
    void Form_Load();
    // Closed by its caller when the operation ends, never by the user
    // (Esc, the window's close box).
    void End();
    void reject() override;

private:
    bool m_ending = false;
};

// Shows the dialog for the current RequestCode and dispatches events.
void ShowAtReg();
// Closes and unloads it, then brings the main window up to date.
void EndAtReg();
// Re-reads the label from RequestCode while the dialog stays open.
void UpdateAtReg();
// Brings the open dialog up to date without changing its label.
void RefreshAtReg();
// A printer writer's end of the dialog: closed when the writer showed it
// (Interactive), only refreshed while the automatic registration owns it.
void FinishAtReg();
DlgAtReg* AtRegDialog();

}  // namespace vx
