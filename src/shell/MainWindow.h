#pragma once
#include <QMainWindow>
#include <QList>
#include <QMap>
#include <QPointer>
#include "platform/core/SerialControl.h"
#include <memory>

#include "link/LinkPanels.h"
#include "settings/InfoTab.h"
#include "settings/MemSwTab.h"
#include "settings/CvTab.h"
#include "settings/PcTab.h"
#include "settings/OtherTab.h"
#include "graphics/FontTab.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;

namespace vx {

class SerialControl;
class OperationWindow;

// The main window "Main": menu bar, the six tabs of SSTabMain, the link
// panels, the progress bar shapes and the two controls it owns for the link
// (the serial control and the signal-monitor timer). Each tab's controls and
// handlers live in their own unit; this class only holds them together and
// routes the window's own events to the life-cycle handlers.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<SerialControl> serial = {});
    ~MainWindow() override;

    // Menus (objectName = the documented name)
    QMenu *MnuFile = nullptr, *MnuSet = nullptr, *MnuEdit = nullptr, *MnuView = nullptr, *MnuHelp = nullptr;
    QMenu *MnuFilePrintSub = nullptr, *MnuViewSignalTimingT = nullptr;
    QAction *MnuFileOpen, *MnuSepaF1, *MnuFileSave, *MnuFileSaveNew, *MnuSepaF2, *MnuSepaF3, *MnuFileReadFont,
        *MnuFileSaveFont, *MnuSepaFHist, *MnuSepaF9, *MnuFileExit;
    QAction* MnuFileHistory[10];
    QAction *MnuFileSendSelfTest, *MnuFileSendMemPrint, *MnuFileSendHexMode, *MnuSepaFS1, *MnuFileSendLF10,
        *MnuFileSendInit, *MnuFileSendPCut, *MnuFileSendReset, *MnuFileSendDeviceName, *MnuSepaFS2,
        *MnuFileCmdBuzzer, *MnuSepaFS3, *MnuFileReceiveData;
    QAction* MnuFileCmdDrawer[2];
    QAction *MnuSetInterface, *MnuSepaS1, *MnuSetAutoRegist, *MnuSetModelCheck, *MnuSepaS11, *MnuSetNVBI,
        *MnuSepaS2, *MnuSetSpecialMode, *MnuSetHistFileClear;
    QAction *MnuEditDelete, *MnuEditCut, *MnuEditCopy, *MnuEditPaste, *MnuSepaE1, *MnuEditReverse,
        *MnuEditInvert, *MnuEditVTurn, *MnuEditHTurn;
    QAction *MnuViewCloseSignal, *MnuViewOpenSignal, *MnuSepaV1, *MnuSepaV2, *MnuSepaV3, *MnuViewAutoRegist,
        *MnuSepaV4, *MnuViewJapanese, *MnuViewEnglish, *MnuSepaV5, *MnuViewDSPFont, *MnuViewDSPFontName;
    QAction* MnuSetSignalTiming[6];
    QAction* MnuViewChangeTab[6];
    QAction *MnuHelpVersion, *MnuSepaH1, *MnuHelpNotice, *MnuSepaH2, *MnuHelpMemSW;

    QTabWidget* SSTabMain = nullptr;
    QWidget* TabPage[6] = {};

    InfoTab info;
    MemSwTab memsw;
    CvTab cv;
    PcTab pc;
    FontTab font;
    OtherTab other;
    LinkPanels link;

    QFrame* ShpPrBase = nullptr;
    QFrame* ShpProgress = nullptr;
    QTimer* TmrIFSignal = nullptr;
    SerialControl& MSComm() { return *m_serial; }

    // Every menu item by name, for captions and tests.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    const QMap<QString, QAction*>& actions() const { return m_actions; }

    // The progress bar: ShpProgress width in window units (ShpPrBase's width is the full bar).
    void setProgress(int width);
    int progress() const;
    int progressFull() const;

    // Mouse pointer of the window: the hourglass during work. While an
    // operation holds the window's input the busy cursor shows anyway.
    void setHourglass(bool on);
    // The busy state of an operation (ShowProgressBar, HideProgressBar):
    // the window disabled.
    void setBusy(bool busy);

    // Takes in a window of its own that the busy state must not disable
    // (the progress dialog, the memory-switch detail window): it is kept in
    // front of this window and destroyed with it.
    void keepOwnWindow(QWidget* window);

    // Form_Unload has run: the window only waits to be destroyed.
    bool unloaded() const { return m_unloaded; }

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {});
    QAction* addSeparator(QMenu* menu, const char* name);
    void buildMenus();
    void buildCentral();
    void connectHandlers();

    std::unique_ptr<SerialControl> m_serial;
    QMap<QString, QAction*> m_actions;
    QList<QPointer<QWidget>> m_ownWindows;
    OperationWindow* m_operation = nullptr;
    bool m_unloaded = false;
};

// The main window of the running program (the forms of the original are
// global; handlers reach their controls through this).
MainWindow& Main();
bool HasMain();

}  // namespace vx
