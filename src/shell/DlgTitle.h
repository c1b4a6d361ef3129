#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace vx {

// The title window: the splash during start-up (its timer reads the
// settings file), the About box afterwards.
class DlgTitle : public QDialog {
    Q_OBJECT
public:
    explicit DlgTitle(QWidget* parent = nullptr);
    QLabel *LblTitle, *LblModelName, *LblVersion, *LblComment, *ImgQ900;
    QPushButton* CmdClose;
    QTimer* TmrTitle;

    static QString VersionText(int major, int minor);
    static QString ReleaseCredit();

private:
    void Form_Load();
    void TmrTitle_Timer();
};

// Shows DlgTitle modally (splash while starting up, About box otherwise).
void ShowTitleDialog();

}  // namespace vx
