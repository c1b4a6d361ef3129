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

    // The splash's timer has read the settings file.
    bool settingsRead() const { return m_read; }

    // Esc and the window's close box end the About box; the splash stays
    // until its timer has read the settings file and closed it.
    void reject() override;

private:
    void Form_Load();
    void TmrTitle_Timer();

    bool m_splash = false;
    bool m_read = false;
};

// Shows DlgTitle modally (splash while starting up, About box otherwise).
void ShowTitleDialog();

}  // namespace vx
