#pragma once
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vx {

// The memory-switch detail window: the names and both position texts of the
// eight bits of one switch, in the language the window was opened in.
// Modeless; while it is open the two commands that open it are disabled.
class DlgMemSW : public QDialog {
    Q_OBJECT
public:
    explicit DlgMemSW(QWidget* parent = nullptr);

    QRadioButton* OptMemSW[4] = {};
    QGroupBox* FraMemSW = nullptr;
    QLabel* LblMemSWNo[10] = {};  // 0..7 bit numbers, 8 "OFF", 9 "ON"
    QLabel* LblComment[8] = {};
    QLabel* LblMemSWOFF[8] = {};
    QLabel* LblMemSWON[8] = {};
    QPushButton* CmdClose = nullptr;

    void Form_Load();
    void OptMemSW_Click(int Index);
    void CmdClose_Click();
    // Gives the opening commands back to the main window.
    void Form_Unload();

    bool loadedJapanese() const { return m_japanese; }

private:
    bool m_japanese = false;
    bool m_unloaded = false;
};

// The open detail window, or null.
DlgMemSW* MemSWInfoDialog();

}  // namespace vx
