#include "MainWindow.h"

#include "Lifecycle.h"
#include "graphics/DlgNVBI.h"
#include "link/COMCont.h"
#include "link/LPTCont.h"
#include "link/LinkControl.h"
#include "platform/WaitInput.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialControl.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace vx {
namespace {
MainWindow* g_main = nullptr;
constexpr int kProgressFull = 300;
}  // namespace

MainWindow& Main() { return *g_main; }
bool HasMain() { return g_main != nullptr; }

MainWindow::MainWindow(std::unique_ptr<SerialControl> serial)
    : m_serial(serial ? std::move(serial) : std::make_unique<TermiosSerial>())
{
    g_main = this;
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("VELNORIX - HRV-450 Printer Customization"));
    TmrIFSignal = new QTimer(this);
    TmrIFSignal->setObjectName(QStringLiteral("TmrIFSignal"));
    TmrIFSignal->setInterval(200);
    buildMenus();
    buildCentral();
    connectHandlers();
    // While one of this window's operations waits, the window takes no
    // input: a second handler must not run inside the first.
    m_operation = new OperationWindow(this);
}

MainWindow::~MainWindow()
{
    delete m_operation;
    for (const QPointer<QWidget>& w : std::as_const(m_ownWindows)) delete w.data();
    if (g_main == this) g_main = nullptr;
}

void MainWindow::keepOwnWindow(QWidget* window)
{
    m_ownWindows.removeAll(nullptr);
    m_ownWindows.append(window);
    if (QWindow* main = windowHandle()) {
        window->winId();
        if (QWindow* own = window->windowHandle()) own->setTransientParent(main);
    }
}

QAction* MainWindow::addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut)
{
    auto* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    m_actions.insert(a->objectName(), a);
    return a;
}

QAction* MainWindow::addSeparator(QMenu* menu, const char* name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    m_actions.insert(a->objectName(), a);
    return a;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m_actions.insert(m->objectName(), m->menuAction());
        return m;
    };
    auto submenu = [&](QMenu* parent, const char* name, const char* caption) {
        QMenu* m = parent->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m_actions.insert(m->objectName(), m->menuAction());
        return m;
    };

    MnuFile = menu("MnuFile", "&File");
    MnuFileOpen = addItem(MnuFile, "MnuFileOpen", "&Open ...", QKeySequence(Qt::CTRL | Qt::Key_O));
    MnuSepaF1 = addSeparator(MnuFile, "MnuSepaF1");
    MnuFileSave = addItem(MnuFile, "MnuFileSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    MnuFileSaveNew = addItem(MnuFile, "MnuFileSaveNew", "Save &as ...", QKeySequence(Qt::CTRL | Qt::Key_A));
    MnuSepaF2 = addSeparator(MnuFile, "MnuSepaF2");
    MnuFilePrintSub = submenu(MnuFile, "MnuFilePrintSub", "&Print assist");
    MnuFileSendSelfTest = addItem(MnuFilePrintSub, "MnuFileSendSelfTest", "Self Printing");
    MnuFileSendMemPrint = addItem(MnuFilePrintSub, "MnuFileSendMemPrint", "Memory switches condition print");
    MnuFileSendHexMode = addItem(MnuFilePrintSub, "MnuFileSendHexMode", "Hexadecimal Dump Mode");
    MnuSepaFS1 = addSeparator(MnuFilePrintSub, "MnuSepaFS1");
    MnuFileSendLF10 = addItem(MnuFilePrintSub, "MnuFileSendLF10", "Paper Feed for 10 lines");
    MnuFileSendInit = addItem(MnuFilePrintSub, "MnuFileSendInit", "Reset Printer");
    MnuFileSendPCut = addItem(MnuFilePrintSub, "MnuFileSendPCut", "5 lines and Partial Cut");
    MnuFileSendReset = addItem(MnuFilePrintSub, "MnuFileSendReset", "Reset signal for 200ms");
    MnuFileSendDeviceName = addItem(MnuFilePrintSub, "MnuFileSendDeviceName", "Get Device name");
    MnuSepaFS2 = addSeparator(MnuFilePrintSub, "MnuSepaFS2");
    MnuFileCmdBuzzer = addItem(MnuFilePrintSub, "MnuFileCmdBuzzer", "Buzzer");
    MnuFileCmdDrawer[0] = addItem(MnuFilePrintSub, "MnuFileCmdDrawer(0)", "Drawer1 Operation");
    MnuFileCmdDrawer[1] = addItem(MnuFilePrintSub, "MnuFileCmdDrawer(1)", "Drawer2 Operation");
    MnuSepaFS3 = addSeparator(MnuFilePrintSub, "MnuSepaFS3");
    MnuFileReceiveData = addItem(MnuFilePrintSub, "MnuFileReceiveData", "Receive Data");
    MnuSepaF3 = addSeparator(MnuFile, "MnuSepaF3");
    MnuFileReadFont = addItem(MnuFile, "MnuFileReadFont", "Open Font &Data ...");
    MnuFileSaveFont = addItem(MnuFile, "MnuFileSaveFont", "Save &Font Data ...");
    MnuSepaFHist = addSeparator(MnuFile, "MnuSepaFHist");
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = QStringLiteral("MnuFileHistory(%1)").arg(i).toLatin1();
        MnuFileHistory[i] = addItem(MnuFile, name.constData(), "");
    }
    MnuSepaF9 = addSeparator(MnuFile, "MnuSepaF9");
    MnuFileExit = addItem(MnuFile, "MnuFileExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    MnuSet = menu("MnuSet", "&Set");
    MnuSetInterface = addItem(MnuSet, "MnuSetInterface", "&Interface ...");
    MnuSepaS1 = addSeparator(MnuSet, "MnuSepaS1");
    MnuSetAutoRegist = addItem(MnuSet, "MnuSetAutoRegist", "&Auto Registration");
    MnuSetAutoRegist->setCheckable(true);
    MnuSetModelCheck = addItem(MnuSet, "MnuSetModelCheck", "Model ID &Check");
    MnuSetModelCheck->setCheckable(true);
    MnuSetModelCheck->setChecked(true);
    MnuSepaS11 = addSeparator(MnuSet, "MnuSepaS11");
    MnuSetNVBI = addItem(MnuSet, "MnuSetNVBI", "NV &Bit Image ...");
    MnuSepaS2 = addSeparator(MnuSet, "MnuSepaS2");
    MnuSetSpecialMode = addItem(MnuSet, "MnuSetSpecialMode", "&Management Mode ...");
    MnuSetHistFileClear = addItem(MnuSet, "MnuSetHistFileClear", "&History Files Clear");

    MnuEdit = menu("MnuEdit", "&Edit");
    MnuEditDelete = addItem(MnuEdit, "MnuEditDelete", "&Delete", QKeySequence(Qt::CTRL | Qt::Key_D));
    MnuEditCut = addItem(MnuEdit, "MnuEditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    MnuEditCopy = addItem(MnuEdit, "MnuEditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    MnuEditPaste = addItem(MnuEdit, "MnuEditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    MnuSepaE1 = addSeparator(MnuEdit, "MnuSepaE1");
    MnuEditReverse = addItem(MnuEdit, "MnuEditReverse", "&Reverse");
    MnuEditInvert = addItem(MnuEdit, "MnuEditInvert", "Rotate &180");
    MnuEditVTurn = addItem(MnuEdit, "MnuEditVTurn", "Flip &Vertical");
    MnuEditHTurn = addItem(MnuEdit, "MnuEditHTurn", "Flip &Horizontal");

    MnuView = menu("MnuView", "&View");
    MnuViewCloseSignal = addItem(MnuView, "MnuViewCloseSignal", "&Close Interface port");
    MnuViewOpenSignal = addItem(MnuView, "MnuViewOpenSignal", "&Open Interface port");
    MnuSepaV1 = addSeparator(MnuView, "MnuSepaV1");
    MnuViewSignalTimingT = submenu(MnuView, "MnuViewSignalTimingT", "&Signal Timing");
    const char* timings[6] = {"  200ms", "  500ms", " 1000ms", " 1500ms", " 2000ms", " 3000ms"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = QStringLiteral("MnuSetSignalTiming(%1)").arg(i).toLatin1();
        MnuSetSignalTiming[i] = addItem(MnuViewSignalTimingT, name.constData(), timings[i]);
        MnuSetSignalTiming[i]->setCheckable(true);
    }
    MnuSepaV2 = addSeparator(MnuView, "MnuSepaV2");
    const char* tabs[6] = {"Model &Information",     "&Memory Switch", "Attri&butes",
                           "&Printer Configuration", "User &Fonts",    "O&ther"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = QStringLiteral("MnuViewChangeTab(%1)").arg(i).toLatin1();
        MnuViewChangeTab[i] = addItem(MnuView, name.constData(), tabs[i]);
    }
    MnuSepaV3 = addSeparator(MnuView, "MnuSepaV3");
    MnuViewAutoRegist = addItem(MnuView, "MnuViewAutoRegist", "&Auto Registration Message");
    MnuViewAutoRegist->setCheckable(true);
    MnuSepaV4 = addSeparator(MnuView, "MnuSepaV4");
    MnuViewJapanese = addItem(MnuView, "MnuViewJapanese", "&Japanese");
    MnuViewEnglish = addItem(MnuView, "MnuViewEnglish", "&English");
    MnuSepaV5 = addSeparator(MnuView, "MnuSepaV5");
    MnuViewDSPFont = addItem(MnuView, "MnuViewDSPFont", "&Display Font Set ...");
    MnuViewDSPFontName = addItem(MnuView, "MnuViewDSPFontName", "     >>>>>  ");

    MnuHelp = menu("MnuHelp", "&Help");
    MnuHelpVersion = addItem(MnuHelp, "MnuHelpVersion", "&About ...");
    MnuSepaH1 = addSeparator(MnuHelp, "MnuSepaH1");
    MnuHelpNotice = addItem(MnuHelp, "MnuHelpNotice", "&Notice ...");
    MnuSepaH2 = addSeparator(MnuHelp, "MnuSepaH2");
    MnuHelpMemSW = addItem(MnuHelp, "MnuHelpMemSW", "&MemSW Information ...");
}

void MainWindow::buildCentral()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainCentral"));
    auto* v = new QVBoxLayout(central);
    auto* h = new QHBoxLayout;
    v->addLayout(h, 1);

    SSTabMain = new QTabWidget(central);
    SSTabMain->setObjectName(QStringLiteral("SSTabMain"));
    const char* captions[6] = {"Information", "Memory Switches", "Attributes",
                               "Printing Configuration", "User Fonts", "Other"};
    for (int i = 0; i < 6; ++i) {
        TabPage[i] = new QWidget;
        TabPage[i]->setObjectName(QStringLiteral("SSTabMain_Page%1").arg(i));
        SSTabMain->addTab(TabPage[i], QString::fromLatin1(captions[i]));
    }
    info.build(TabPage[0]);
    memsw.build(TabPage[1]);
    cv.build(TabPage[2]);
    pc.build(TabPage[3]);
    font.build(TabPage[4]);
    other.build(TabPage[5]);
    h->addWidget(SSTabMain, 1);

    auto* column = new QWidget(central);
    column->setObjectName(QStringLiteral("LinkColumn"));
    column->setMinimumWidth(220);
    link.build(column);
    h->addWidget(column);

    // The progress bar: a frame and its filled part laid over it.
    auto* barHolder = new QWidget(central);
    barHolder->setFixedHeight(14);
    ShpPrBase = new QFrame(barHolder);
    ShpPrBase->setObjectName(QStringLiteral("ShpPrBase"));
    ShpPrBase->setFrameShape(QFrame::Box);
    ShpPrBase->setGeometry(0, 0, kProgressFull, 14);
    ShpProgress = new QFrame(barHolder);
    ShpProgress->setObjectName(QStringLiteral("ShpProgress"));
    ShpProgress->setAutoFillBackground(true);
    QPalette p = ShpProgress->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 160));
    ShpProgress->setPalette(p);
    ShpProgress->setGeometry(0, 0, 0, 14);
    ShpPrBase->hide();
    ShpProgress->hide();
    v->addWidget(barHolder);

    setCentralWidget(central);
    // Wide enough for the six tab captions in Japanese without scroll arrows.
    resize(1140, 640);
}

void MainWindow::setProgress(int width)
{
    ShpProgress->setGeometry(0, 0, qBound(0, width, 10000), ShpProgress->height());
    ShpProgress->repaint();
}

int MainWindow::progress() const { return ShpProgress->width(); }
int MainWindow::progressFull() const { return ShpPrBase->width(); }

void MainWindow::setHourglass(bool on) { m_operation->setHourglass(on); }
void MainWindow::setBusy(bool busy) { m_operation->setBusy(busy); }

void MainWindow::connectHandlers()
{
    connect(MnuFileExit, &QAction::triggered, this, [] { MnuFileExit_Click(); });
    connect(MnuViewCloseSignal, &QAction::triggered, this, [] { MnuViewCloseSignal_Click(); });
    connect(MnuViewOpenSignal, &QAction::triggered, this, [] { MnuViewOpenSignal_Click(); });
    for (int i = 0; i < 6; ++i) {
        connect(MnuSetSignalTiming[i], &QAction::triggered, this, [i] { MnuSetSignalTiming_Click(i); });
    }
    connect(TmrIFSignal, &QTimer::timeout, this, [] { TmrIFSignal_Timer(); });
    connect(link.ChkDSRON, &QCheckBox::toggled, this, [] { ChkDSRON_Click(); });
    connectLPTHandlers();
    connectNVBIHandlers(*this);
    connectShellHandlers(*this);
}

void MainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The first activation runs once the window is on screen; platforms
    // without window activation (offscreen) get it from here too.
    QTimer::singleShot(0, this, [] { Form_Activate(); });
}

void MainWindow::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Form_Activate();
    } else if (e->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (!m_unloaded) {
        // A disabled window still gets the window manager's close: during an
        // operation it waits for the operation's end.
        if (OperationRunning()) {
            e->ignore();
            HoldRequest(HeldRequest::Close);
            return;
        }
        m_unloaded = true;
        Form_Unload();
    }
    e->accept();
}

}  // namespace vx
