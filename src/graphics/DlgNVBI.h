#pragma once
#include <QDialog>
#include <array>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;

namespace vx {

class MainWindow;
class NvbiPicture;

// The NV bit image window: turns pictures into black-and-white NV bit image
// files in the program folder's NVBI folder, shows stored images, collects a
// selection of them and registers it into the printer (FS q) with a test
// page (FS p). The selection lives as long as the window.
class DlgNVBI : public QDialog {
    Q_OBJECT
public:
    explicit DlgNVBI(QWidget* parent = nullptr);
    ~DlgNVBI() override;

    // The window while it is open (for the tests and the single instance).
    static DlgNVBI* current();

    QMenuBar* menuBar = nullptr;
    QMenu* MnuFile = nullptr;
    QAction *MnuFileOpen = nullptr, *MnuFileSave = nullptr, *MnuFileRegist = nullptr, *MnuFileClose = nullptr;
    QListWidget* LstNVBIFile = nullptr;
    QListWidget* FilNVBI = nullptr;  // the folder's *.nvb files (kept hidden)
    QScrollArea* PicFrame = nullptr;
    NvbiPicture* PicNVBI = nullptr;
    QComboBox *CboNVBISizeX = nullptr, *CboNVBISizeY = nullptr;
    QLabel* LblNVBISize[2] = {};
    QListWidget* LstSelNVBI = nullptr;
    QPushButton *CmdAddNVBI = nullptr, *CmdSelNVBIDel = nullptr;
    QPushButton* CmdUpDown[2] = {};
    QLabel *LblSelNVBICount = nullptr, *LblNVSize = nullptr, *LblCount = nullptr;
    QFrame *ShpPrBase = nullptr, *ShpProgress = nullptr;

    // Window state.
    qint16 ShownImageSize = 0;
    qint32 SelTotalSize = 0;
    std::array<qint16, 100> SelImageSizes{};

    // Handlers and procedures. Those that wait (open, the file list, save,
    // register) join the operation that opened the window with a scope of
    // their own: while one waits, the window takes no other handler.
    void Form_Load();
    void Form_Resize();
    void MnuFileClose_Click();
    void RefreshNVBIFileList();
    void MnuFileOpen_Click();
    void CboNVBISizeX_Click();
    void CboNVBISizeY_Click();
    void LstNVBIFile_Click();
    void MnuFileSave_Click();
    bool NVBIFileExists(const QString& Name) const;
    void CmdAddNVBI_Click();
    void LstSelNVBI_Click();
    void CmdSelNVBIDel_Click();
    void CmdUpDown_Click(int Index);
    void MnuFileRegist_Click();
    void ShowProgressBar();
    void HideProgressBar();

    void setProgress(int width);
    int progress() const;
    int progressFull() const;

    // Esc and the window manager's close end the window, but not while an
    // operation runs (the window manager can close a disabled window): the
    // operation would go on unseen, and the main window would take input.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void layoutControls();
    void selectSelEntry(int row);
    QString sizeLabel(int row) const;
    QString entryPath(const QString& fileName, const QString& entryText) const;
};

// The NV bit image folder of the program and the file of a name in it (an
// existing file whose name differs only in case is that file).
QString NVBIFolder();
QString NVBIFilePath(const QString& Name);

// Main window handlers.
void MnuSetNVBI_Click();
void CmdNVBISet_Click();
void CmdPrintNVBI_Click();
void connectNVBIHandlers(MainWindow& w);

}  // namespace vx
