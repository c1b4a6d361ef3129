#include "Lifecycle.h"

#include "AutoRegistration.h"
#include "Captions.h"
#include "DisplayFont.h"
#include "DlgNote.h"
#include "CustomizationFile.h"
#include "DlgPSWD.h"
#include "DlgTitle.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "core/Common.h"
#include "graphics/FontTab.h"
#include "graphics/core/FontStore.h"
#include "link/COMCont.h"
#include "link/Dispatch.h"
#include "link/IP_MAC.h"
#include "link/LinkControl.h"
#include "link/core/LanCore.h"
#include "link/WinDCont.h"
#include "platform/PrintQueue.h"
#include "platform/core/Clock.h"
#include "platform/core/EndSignals.h"
#include "platform/core/Folders.h"
#include "platform/core/Instance.h"
#include "platform/core/SerialControl.h"
#include "platform/core/Site.h"
#include "platform/WaitInput.h"
#include "settings/CvTab.h"
#include "settings/InfoTab.h"
#include "settings/MemSwTab.h"
#include "settings/ModelCheck.h"
#include "settings/OtherTab.h"
#include "settings/PcTab.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vx {
namespace {
InstanceLock& instanceLock()
{
    static InstanceLock lock;
    return lock;
}

void fill(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
}

// What the window manager asked for while an operation ran, and the
// minimized state that Form_Resize last acted on.
struct LifeState {
    bool heldClose = false;
    // An end signal has come before.
    bool endSignalSeen = false;
    bool heldResize = false;
    // The operation's dialog that a handler worked under when an end signal
    // was held: once that work is over, the close goes through it.
    QPointer<QWidget> endDialog;
    bool minimized = false;
    // Start-up has read the settings file and Form_Unload has not yet
    // written it back.
    bool settingsPending = false;
    QPointer<QTimer> heldTimer;
};
LifeState g_life;

// Runs the held requests once the operation is over. The check repeats
// only while something is held; inside the operation's own waits it
// finds the operation still running and leaves the request for later.
void CarryOutHeldRequests()
{
    if (OperationRunning()) {
        // The close that an end signal asked for during a dialog's work
        // closes that dialog once its handler is through (as its own Close
        // would), so that the operation ends and the close follows. Input to
        // the dialog is not waited for: whoever sent the signal has gone.
        QWidget* dialog = g_life.endDialog;
        if (g_life.heldClose && dialog && QApplication::activeModalWidget() == dialog &&
            !OperationWorksUnderWindow(dialog))
            dialog->close();
        return;
    }
    if (g_life.heldTimer) g_life.heldTimer->stop();
    const bool close = std::exchange(g_life.heldClose, false);
    const bool resize = std::exchange(g_life.heldResize, false);
    if (!HasMain()) return;
    if (close) {
        Main().close();  // Form_Unload closes the link whatever the window's state
        return;
    }
    if (resize) Form_Resize();
}
}  // namespace

bool OperationRunning()
{
    return OperationOpen() || DispatchDepth() > 0 || QApplication::activeModalWidget() != nullptr;
}

void HoldRequest(HeldRequest request)
{
    if (!HasMain()) return;
    (request == HeldRequest::Close ? g_life.heldClose : g_life.heldResize) = true;
    if (!g_life.heldTimer) {
        g_life.heldTimer = new QTimer(&Main());
        g_life.heldTimer->setInterval(50);
        QObject::connect(g_life.heldTimer, &QTimer::timeout, [] { CarryOutHeldRequests(); });
    }
    g_life.heldTimer->start();
}

bool RequestHeld(HeldRequest request)
{
    return request == HeldRequest::Close ? g_life.heldClose : g_life.heldResize;
}

void ReleaseInstanceLock() { instanceLock().release(); }

bool Form_Load()
{
    SetFolders(DecideProgramFolders());
    if (!instanceLock().acquire(Folders())) {
        // Ends at once, as documented; the line tells a user who started a
        // second copy why nothing appeared, and where the first one runs.
        const qint64 pid = instanceLock().holderPid();
        const QString by = pid > 0 ? QStringLiteral("process %1").arg(pid) : QStringLiteral("another process");
        std::fprintf(stderr, "VELNORIX: the program folder %s is in use by %s (lock %s); this start ends.\n",
                     QFile::encodeName(Folders().programDir).constData(),
                     by.toLocal8Bit().constData(), QFile::encodeName(instanceLock().path()).constData());
        return false;
    }
    MakeProgramFolders(Folders());
    QDir::setCurrent(Folders().programDir);
    Common.ProgramDir = QDir::currentPath();
    LoadSiteSettings(Folders().siteFile);

    InitializeCommon();

    MainWindow& m = Main();
    m.MnuFileSave->setEnabled(false);
    m.MnuSepaFHist->setVisible(false);
    m.MnuEdit->setEnabled(false);
    m.MnuEdit->menuAction()->setEnabled(false);
    for (QAction* a : m.MnuFileHistory) a->setVisible(false);

    m.SSTabMain->setCurrentIndex(0);
    m.cv.SSTabCV->setCurrentIndex(0);
    m.pc.SSTabPC->setCurrentIndex(0);
    m.SSTabMain->hide();

    ShowTitleDialog();

    SelectCboCVDensity();
    m.MnuSetAutoRegist->setChecked(Common.AutoRegistration);
    m.MnuViewAutoRegist->setChecked(Common.AutoRegistMessage);
    ShowAutoRegistLabel();

    CmdPCClear_Click();

    BuildFileHistoryMenu();

    ShowMemorySwitches();
    ShowCustomizedValues();
    ShowPrintConfig();
    m.font.CboEditFont->setCurrentIndex(0);
    HideProgressBar();
    g_life.settingsPending = true;
    return true;
}

void InitializeCommon()
{
    delete g_life.heldTimer.data();
    g_life = {};
    ResetCommonState();
    MainWindow& m = Main();
    InitMemSwModule();
    InitCvModule();
    ResetDisplayFontDialog();
    ResetFontStore();

    if (commandLineIsManagementSwitch(Common.CommandLine, Site().managementSwitch())) {
        Common.SpecialMode = true;
        m.cv.ChkCVRegistSpecial->setEnabled(true);
    } else {
        Common.SpecialMode = false;
        m.pc.CmdPCUpDown[0]->hide();
        m.pc.CmdPCUpDown[1]->hide();
        m.pc.CmdPCClear->hide();
        m.pc.CmdPCDel->hide();
        m.pc.CmdPCSend->hide();
    }

    fill(m.cv.CboCVHighVolt, VoltageItems());
    fill(m.cv.CboCVLowVolt, VoltageItems());
    for (QComboBox* b : {m.cv.CboCVLFPower, m.cv.CboCVLFStart, m.cv.CboCVLFCover, m.cv.CboCVLFCut})
        fill(b, LineFeedItems());
    fill(m.cv.CboCVPaperWidth, PaperWidthItems());
    for (QComboBox* b : {m.pc.CboPCRightSPC, m.pc.CboPCBCHeight, m.pc.CboPCKnjSpaceL, m.pc.CboPCKnjSpaceR})
        fill(b, Number0To255Items());
    fill(m.pc.CboPCLFPitch, LFPitchItems());
    fill(m.pc.CboPCLeftMargin, LeftMarginItems());
    fill(m.pc.CboPCPrintArea, PrintAreaItems());
    fill(m.pc.CboPCCalcPitchX, CalcPitchItems(203));
    fill(m.pc.CboPCCalcPitchY, CalcPitchItems(360));
    fill(m.other.CboPrintNVBI, PrintNVBIItems());
    m.other.CboPrintNVBI->setCurrentIndex(0);
    fill(m.other.CboTestPrnRepeat, TestRepeatItems());
    m.other.CboTestPrnRepeat->setCurrentIndex(0);
    ResetPrintConfigDefaults();

    ResetLanIdentity();
    Common.LocalMac = GetMACAddress(LanIdentity.LocalMac);
    Common.LocalIp = GetLocalIPAddress(LanIdentity.LocalIp);
    Common.NoDriverPrinter = !FindDriverPrinters();
}

void Form_Activate()
{
    // A window closed before its first activation (an end signal as soon as
    // it was shown) opens no link.
    if (!HasMain() || !Common.StartUpMode || Main().unloaded()) return;
    MainWindow& m = Main();
    // Opening the link is the start's operation: a close or an end signal
    // meanwhile waits for its end, like input to the window.
    const Operation op;
    Common.StartUpMode = false;
    DoEvents();
    m.setHourglass(true);

    m.MnuViewOpenSignal->setVisible(false);
    m.MnuViewCloseSignal->setVisible(true);
    MnuSetSignalTiming_Click(SignalTimingIndex(Common.SignalTimer));
    m.link.FraSerialIF->hide();
    m.link.FraParallelIF->hide();
    m.link.FraUSBIF->hide();
    m.link.FraLANIF->hide();
    m.other.LstRecData->clear();

    if (Common.SpecialMode) {
        m.MnuSetSpecialMode->setVisible(false);
    } else {
        m.MnuViewDSPFontName->setVisible(false);
        for (int i = 6; i <= 9; ++i) {
            m.info.LblModelComment[i]->hide();
            m.info.LblModelID[i]->hide();
        }
        m.other.LstRecData->hide();
        m.other.CmdRecDataClear->hide();
        m.other.LblRecDataT->hide();
        m.MnuFileSendDeviceName->setVisible(false);
        m.other.LblSerialNoReg->hide();
        m.other.TxtSerialNo->hide();
        m.other.CmdSerialNoReg->hide();
        m.MnuSetHistFileClear->setVisible(false);
        m.MnuSetModelCheck->setVisible(false);
        m.pc.LblPCCmds->hide();
        m.cv.SSTabCV->setTabEnabled(2, false);
    }

    m.other.TxtSendData->setText(QStringLiteral("Test Print!!"));
    m.other.TxtSerialNo->setText(Common.SerialNumber);

    // The check box is the one place the serial RTS line is read from, so
    // it follows the stored setting before the port opens.
    m.link.ChkDSRON->setChecked(Common.ComDsr);
    m.MSComm().setRTSEnable(Common.ComDsr);

    OpenLink();
    if (Common.Interface == IfWinDriver) ShowWindowsDriverNotice();
    SetParallelOnlyCommands();
    Common.ReceiveBuffer.clear();
    ResetInfoDisplay(255);

    m.SSTabMain->show();
    DoEvents();

    if (Common.Language) {
        MnuViewJapanese_Click();
    } else {
        m.pc.LblPCInvalidValid->clear();
        m.pc.LblPCInvalidValid->hide();
        MnuViewEnglish_Click();
    }
    m.setHourglass(false);
}

void Form_Resize()
{
    if (!HasMain() || Common.StartUpMode || Main().unloaded()) return;
    if (OperationRunning()) {
        HoldRequest(HeldRequest::Resize);
        return;
    }
    // Qt reports a minimized maximized window with both flags: minimized
    // decides. Only leaving the minimized state reopens, whatever size the
    // window comes back to; a plain resize must not reset a working link.
    const bool minimized = Main().windowState() & Qt::WindowMinimized;
    if (minimized == g_life.minimized) return;
    g_life.minimized = minimized;
    if (!LinkIsOpen()) return;
    const Operation op;
    if (minimized) {
        CloseLink();
    } else {
        OpenLink();
        SetParallelOnlyCommands();
    }
}

void Form_Unload()
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    const Operation op;
    if (g_life.heldTimer) g_life.heldTimer->stop();
    g_life.heldClose = g_life.heldResize = false;
    m.TmrIFSignal->stop();
    if (IsMemSWInfoOpen()) {
        UnloadMemSWInfo();
        DoEvents();
        Wait(500);
    }
    CloseLink();
    // The save is this one's from here on: an exit during its failure box
    // does not write the file again.
    g_life.settingsPending = false;
    SaveINIFile();
}

void SaveSettingsAtExit()
{
    if (!std::exchange(g_life.settingsPending, false)) return;
    SaveINIFileWithoutWindow();
}

void SaveSettingsOnAnyExit()
{
    static bool registered = false;
    if (std::exchange(registered, true)) return;
    PrepareSaveINIFileWithoutWindow();
    std::atexit([] {
        SaveSettingsAtExit();
        AwaitPrintLeftBehind(Common.IfTimeOut);
    });
}

namespace {
// A box waits for an answer that may never come (the user has gone, or
// pressed Ctrl+C in a terminal) while an end signal is held: the settings
// file is written now, so that a session that ends the program harder later
// loses nothing.
void BoxWaitsAfterEndSignal()
{
    if (g_life.settingsPending) SaveINIFileWithoutWindow();
    // A box of an operation that goes on once it is answered (its next
    // step, its next box) lets the program end only after the operation.
    const char* ends = OperationOpen() ? "once the operation under way is over" : "once it is answered";
    // Another signal ends the program at once unless a print left behind
    // is still to be waited for; then that wait comes first, and says so.
    if (const int left = PrintLeftBehindSeconds(Common.IfTimeOut); left > 0)
        std::fprintf(stderr,
                     "VELNORIX: a message box waits for an answer; the program ends %s, "
                     "or on another end signal after at most %d s for the printing system's answer "
                     "about a job it left.\n",
                     ends, left);
    else
        std::fprintf(stderr,
                     "VELNORIX: a message box waits for an answer; the program ends %s, "
                     "or at once on another end signal.\n",
                     ends);
    std::fflush(stderr);
}

// An end signal held while an operation works: said once, when the first
// one comes. An operation sends all its data at the line's pace, waits for
// the printer or the printing system, and may open boxes of its own, so no
// bound can be given for it; the words say which it does.
void EndWaitsForOperation()
{
    static bool said = false;
    if (std::exchange(said, true)) return;
    const HeldWork work = HeldWorkOf(Common.Interface == IfWinDriver, ModelCheckUnderWay(), ReceiveUnderWay(),
                                     FrameBegunInOperation());
    std::fprintf(stderr,
                 "VELNORIX: the program ends once the operation under way is over; how long that takes "
                 "cannot be told beforehand (%s).\n",
                 HeldWorkWords(work));
    std::fflush(stderr);
}

// Once an end signal is held, a box that opens (the operation's next step
// fails and says so) waits like one that was already open when it came.
// The close's own boxes are not watched: by then the settings are its own.
class BoxAfterEndSignal : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(watched);
            if (w->isWindow() && w->isModal() && HasMain() && !Main().unloaded()) BoxWaitsAfterEndSignal();
        }
        return false;
    }
};

void WatchBoxesAfterEndSignal()
{
    static QPointer<BoxAfterEndSignal> watch;
    if (watch || !QCoreApplication::instance()) return;
    watch = new BoxAfterEndSignal(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}
}  // namespace

void EndSignal(int sig)
{
    if (!HasMain()) return;
    const bool earlier = std::exchange(g_life.endSignalSeen, true);
    // An operation that is working (inside its waits, under the main window
    // or under a dialog of its own such as the NV image window) ends by
    // itself within its time-outs: every signal is held until then, so a
    // logout's SIGHUP and SIGTERM together still let a frame reach the
    // printer whole. So is a close already under way.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || OperationWorksUnderWindow(modal)) {
        if (modal) g_life.endDialog = modal;
        if (!Main().unloaded()) Main().close();
        if (RequestHeld(HeldRequest::Close)) {
            EndWaitsForOperation();
            WatchBoxesAfterEndSignal();
        }
        return;
    }
    // A box waits for an answer (or a dialog for its user, no handler
    // working under it): the first signal is held like a close, but the settings
    // file is written now. One that follows an earlier signal ends the
    // program at once, also when the box is the close's own (a save that
    // failed) or opened after the first signal.
    if (!earlier) {
        if (!Main().unloaded()) Main().close();
        BoxWaitsAfterEndSignal();
        return;
    }
    SaveSettingsAtExit();
    AwaitPrintLeftBehind(Common.IfTimeOut);
    EndBySignal(sig);
}

void MnuFileExit_Click() { Main().close(); }

void ShowProgressBar()
{
    MainWindow& m = Main();
    m.setBusy(true);
    m.setProgress(0);
    m.ShpPrBase->show();
    m.ShpProgress->show();
}

void HideProgressBar()
{
    MainWindow& m = Main();
    Wait(200);
    m.ShpProgress->hide();
    m.ShpPrBase->hide();
    if (Common.Interactive) m.setBusy(false);
}

void MnuViewChangeTab_Click(int Index)
{
    Main().setHourglass(true);
    Main().SSTabMain->setCurrentIndex(Index);
    Main().setHourglass(false);
}

void SSTabMain_Click(int)
{
    const bool fonts = Main().SSTabMain->currentIndex() == 4;
    Main().MnuEdit->setEnabled(fonts);
    Main().MnuEdit->menuAction()->setEnabled(fonts);
}

void MnuSetModelCheck_Click()
{
    QAction* item = Main().MnuSetModelCheck;
    item->setChecked(!item->isChecked());
}

// Captions that the tab units keep with their own controls; the caption
// routines of the language switch (Captions.cpp) apply them with the table.
void SetTabUnitCaptions(bool japanese)
{
    SetInfoTabCaptions(japanese);
    SetCvTabCaptions(japanese);
}

void connectShellHandlers(MainWindow& w)
{
    for (int i = 0; i < 6; ++i) {
        QObject::connect(w.MnuViewChangeTab[i], &QAction::triggered, &w, [i] { MnuViewChangeTab_Click(i); });
    }
    auto previous = std::make_shared<int>(0);
    QObject::connect(w.SSTabMain, &QTabWidget::currentChanged, &w, [previous](int index) {
        SSTabMain_Click(*previous);
        *previous = index;
    });
    // The check mark is the model-check switch. Qt flips a checkable item
    // before it signals; the handler is the one place that flips it.
    QObject::connect(w.MnuSetModelCheck, &QAction::triggered, &w, [&w](bool checked) {
        w.MnuSetModelCheck->setChecked(!checked);
        MnuSetModelCheck_Click();
    });
    QObject::connect(w.MnuViewJapanese, &QAction::triggered, &w, [] { MnuViewJapanese_Click(); });
    QObject::connect(w.MnuViewEnglish, &QAction::triggered, &w, [] { MnuViewEnglish_Click(); });
    QObject::connect(w.MnuHelpVersion, &QAction::triggered, &w, [] { ShowTitleDialog(); });
    connectCustomizationFileHandlers(w);
    QObject::connect(w.MnuHelpNotice, &QAction::triggered, &w, [] { MnuHelpNotice_Click(); });
    QObject::connect(w.MnuSetSpecialMode, &QAction::triggered, &w, [] { MnuSetSpecialMode_Click(); });
    QObject::connect(w.MnuViewDSPFont, &QAction::triggered, &w, [] { MnuViewDSPFont_Click(); });
    QObject::connect(w.MnuViewDSPFontName, &QAction::triggered, &w, [] { MnuViewDSPFontName_Click(); });
}

}  // namespace vx
