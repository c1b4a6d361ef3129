#include "DlgNVBI.h"

#include "NvbiPicture.h"
#include "graphics/core/NvbiFile.h"
#include "graphics/core/NvbiFrames.h"
#include "graphics/core/NvbiReduce.h"
#include "link/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/InputBox.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SafeFile.h"
#include "settings/ModelCheck.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <optional>

namespace vx {

namespace {

DlgNVBI* g_current = nullptr;

constexpr int kBarFull = 120;  // width of the window's ShpPrBase
constexpr int kFileNameRole = Qt::UserRole + 1;

template <class T>
T* named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Entry text of a file: a blank and the upper-cased name without its
// extension (the last 4 characters), shown without the name's own leading or
// trailing blanks. The entry keeps the real file name to open it by.
QString entryText(const QString& fileName)
{
    return QLatin1Char(' ') + fileName.left(fileName.size() - 4).trimmed().toUpper();
}

// A name typed for saving must stay a file name inside the NV image folder.
bool plainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace

QString NVBIFolder() { return Common.ProgramDir + QStringLiteral("/NVBI"); }

namespace {
// A file of the folder. Joined by hand: QDir::filePath takes a name starting
// with ':' for a path of the program's built-in resources.
QString inFolder(const QString& fileName) { return NVBIFolder() + QLatin1Char('/') + fileName; }
}  // namespace

QString NVBIFilePath(const QString& Name)
{
    const QString wanted = Name + QStringLiteral(".nvb");
    if (!QFileInfo::exists(inFolder(wanted))) {
        // The folder's names are shown upper-cased and compared without case,
        // as on the desktop the files came from.
        const QStringList names = QDir(NVBIFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& n : names)
            if (n.compare(wanted, Qt::CaseInsensitive) == 0) return inFolder(n);
    }
    return inFolder(wanted);
}

DlgNVBI* DlgNVBI::current() { return g_current; }

DlgNVBI::DlgNVBI(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgNVBI"));
    setWindowTitle(QStringLiteral("Set and Registration of NV Bit image"));
    buildControls();
    resize(640, 480);
    layoutControls();
    g_current = this;
    Form_Load();
}

DlgNVBI::~DlgNVBI()
{
    if (g_current == this) g_current = nullptr;
}

void DlgNVBI::buildControls()
{
    menuBar = named(new QMenuBar(this), QStringLiteral("menuBar"));
    MnuFile = named(menuBar->addMenu(QStringLiteral("&File")), QStringLiteral("MnuFile"));
    MnuFileOpen = named(MnuFile->addAction(QStringLiteral("&Open Image File ...")), QStringLiteral("MnuFileOpen"));
    MnuFileSave = named(MnuFile->addAction(QStringLiteral("&Save NVBI Data ...")), QStringLiteral("MnuFileSave"));
    MnuFileRegist =
        named(MnuFile->addAction(QStringLiteral("&Register to Printer")), QStringLiteral("MnuFileRegist"));
    MnuFileClose = named(MnuFile->addAction(QStringLiteral("&Close")), QStringLiteral("MnuFileClose"));

    PicFrame = named(new QScrollArea(this), QStringLiteral("PicFrame"));
    PicFrame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PicNVBI = new NvbiPicture;
    PicFrame->setWidget(PicNVBI);
    PicFrame->setWidgetResizable(false);

    LstNVBIFile = named(new QListWidget(this), QStringLiteral("LstNVBIFile"));
    FilNVBI = named(new QListWidget(this), QStringLiteral("FilNVBI"));
    FilNVBI->hide();
    CmdAddNVBI = named(new QPushButton(QStringLiteral("Add"), this), QStringLiteral("CmdAddNVBI"));
    LstSelNVBI = named(new QListWidget(this), QStringLiteral("LstSelNVBI"));
    CmdUpDown[0] = named(new QPushButton(QStringLiteral("U"), this), QStringLiteral("CmdUpDown(0)"));
    CmdUpDown[1] = named(new QPushButton(QStringLiteral("D"), this), QStringLiteral("CmdUpDown(1)"));
    CmdSelNVBIDel = named(new QPushButton(QStringLiteral("Del"), this), QStringLiteral("CmdSelNVBIDel"));
    LblSelNVBICount = named(new QLabel(this), QStringLiteral("LblSelNVBICount"));
    LblNVSize = named(new QLabel(this), QStringLiteral("LblNVSize"));

    LblNVBISize[0] = named(new QLabel(QStringLiteral("Size:"), this), QStringLiteral("LblNVBISize(0)"));
    LblNVBISize[1] = named(new QLabel(QStringLiteral("x"), this), QStringLiteral("LblNVBISize(1)"));
    CboNVBISizeX = named(new QComboBox(this), QStringLiteral("CboNVBISizeX"));
    CboNVBISizeY = named(new QComboBox(this), QStringLiteral("CboNVBISizeY"));
    LblCount = named(new QLabel(this), QStringLiteral("LblCount"));

    ShpPrBase = named(new QFrame(this), QStringLiteral("ShpPrBase"));
    ShpPrBase->setFrameShape(QFrame::Box);
    ShpProgress = named(new QFrame(this), QStringLiteral("ShpProgress"));
    ShpProgress->setAutoFillBackground(true);
    QPalette p = ShpProgress->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 160));
    ShpProgress->setPalette(p);

    connect(MnuFileOpen, &QAction::triggered, this, [this] { MnuFileOpen_Click(); });
    connect(MnuFileSave, &QAction::triggered, this, [this] { MnuFileSave_Click(); });
    connect(MnuFileRegist, &QAction::triggered, this, [this] { MnuFileRegist_Click(); });
    connect(MnuFileClose, &QAction::triggered, this, [this] { MnuFileClose_Click(); });
    connect(CboNVBISizeX, &QComboBox::currentIndexChanged, this, [this] { CboNVBISizeX_Click(); });
    connect(CboNVBISizeY, &QComboBox::currentIndexChanged, this, [this] { CboNVBISizeY_Click(); });
    connect(LstNVBIFile, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) LstNVBIFile_Click();
    });
    connect(LstSelNVBI, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) LstSelNVBI_Click();
    });
    connect(CmdAddNVBI, &QPushButton::clicked, this, [this] { CmdAddNVBI_Click(); });
    connect(CmdSelNVBIDel, &QPushButton::clicked, this, [this] { CmdSelNVBIDel_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(CmdUpDown[i], &QPushButton::clicked, this, [this, i] { CmdUpDown_Click(i); });
}

void DlgNVBI::layoutControls()
{
    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), top);
    const int w = width(), h = height() - top;
    const int picW = qMax(40, w - 170), picH = qMax(40, h - 50);
    if (w > 200 && h > 100) PicFrame->setGeometry(4, top + 4, picW, picH);

    const int x = w - 162, cw = 156;
    int y = top + 4;
    const int listH = qMax(60, (h - 140) / 2);
    LstNVBIFile->setGeometry(x, y, cw, listH);
    y += listH + 4;
    CmdAddNVBI->setGeometry(x, y, cw, 26);
    y += 30;
    LstSelNVBI->setGeometry(x, y, cw - 34, listH);
    CmdUpDown[0]->setGeometry(x + cw - 30, y, 30, 26);
    CmdUpDown[1]->setGeometry(x + cw - 30, y + 30, 30, 26);
    y += listH + 4;
    CmdSelNVBIDel->setGeometry(x, y, 60, 26);
    LblSelNVBICount->setGeometry(x + 66, y, cw - 66, 26);
    y += 30;
    LblNVSize->setGeometry(x, y, cw, 22);

    const int by = PicFrame->geometry().bottom() + 12;
    LblNVBISize[0]->setGeometry(4, by, 40, 24);
    CboNVBISizeX->setGeometry(46, by, 70, 24);
    LblNVBISize[1]->setGeometry(120, by, 12, 24);
    CboNVBISizeY->setGeometry(134, by, 70, 24);
    LblCount->setGeometry(212, by, 110, 24);
    ShpPrBase->setGeometry(330, by + 5, kBarFull, 14);
    ShpProgress->setGeometry(330, by + 5, ShpProgress->width(), 14);
}

void DlgNVBI::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Form_Resize();
}

void DlgNVBI::Form_Resize()
{
    if (isMinimized()) return;
    layoutControls();
}

void DlgNVBI::setProgress(int width)
{
    ShpProgress->setGeometry(ShpPrBase->x(), ShpPrBase->y(), qBound(0, width, 10000), ShpPrBase->height());
    ShpProgress->repaint();
}
int DlgNVBI::progress() const { return ShpProgress->width(); }
int DlgNVBI::progressFull() const { return ShpPrBase->width(); }

void DlgNVBI::ShowProgressBar()
{
    setEnabled(false);
    setProgress(0);
    ShpPrBase->show();
    ShpProgress->show();
}

void DlgNVBI::reject()
{
    if (!ShpPrBase->isHidden()) return;  // the busy state's bar is up
    QDialog::reject();
}

void DlgNVBI::HideProgressBar()
{
    Wait(200);
    ShpProgress->hide();
    ShpPrBase->hide();
    setEnabled(true);
}

void DlgNVBI::Form_Load()
{
    HideProgressBar();
    if (Common.Language) {
        const QString name = Common.DisplayFontName;
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(CmdAddNVBI),
                           static_cast<QWidget*>(CmdSelNVBIDel)}) {
            QFont f = w->font();
            f.setFamily(name);
            w->setFont(f);
        }
        MnuFile->setTitle(QStringLiteral("ファイル(&F)"));
        MnuFileOpen->setText(QStringLiteral("イメージファイルを開く(&O)"));
        MnuFileSave->setText(QStringLiteral("データを保存(&S)"));
        MnuFileRegist->setText(QStringLiteral("プリンターに登録(&P)"));
        MnuFileClose->setText(QStringLiteral("閉じる(&Z)"));
        CmdAddNVBI->setText(QStringLiteral("追加"));
        CmdSelNVBIDel->setText(QStringLiteral("削除"));
    }
    LblCount->hide();
    RefreshNVBIFileList();
    LstSelNVBI->clear();
    CmdUpDown[0]->setEnabled(false);
    CmdUpDown[1]->setEnabled(false);
    CmdSelNVBIDel->setEnabled(false);
    MnuFileRegist->setEnabled(false);
    CmdAddNVBI->setEnabled(false);
    LblSelNVBICount->setText(QStringLiteral("0"));
    PicNVBI->clearPicture();

    CboNVBISizeX->clear();
    for (int i = 1; i <= kNvbiMaxWidthBytes; ++i) CboNVBISizeX->addItem(rightAligned(8 * i, 4));
    CboNVBISizeY->clear();
    for (int i = 1; i <= kNvbiMaxHeightBytes; ++i) CboNVBISizeY->addItem(rightAligned(8 * i, 4));
    CboNVBISizeX->setCurrentIndex(19);
    CboNVBISizeY->setCurrentIndex(9);

    if (!Common.SpecialMode) {
        CmdSelNVBIDel->hide();
        LblNVSize->hide();
    }
    SelTotalSize = 0;
    ShownImageSize = 0;
    SelImageSizes.fill(0);
}

void DlgNVBI::MnuFileClose_Click()
{
    done(QDialog::Accepted);
}

void DlgNVBI::RefreshNVBIFileList()
{
    setCursor(Qt::WaitCursor);
    {
        const QSignalBlocker block(LstNVBIFile);
        LstNVBIFile->clear();
    }
    CmdAddNVBI->setEnabled(false);
    FilNVBI->clear();
    QDir dir(NVBIFolder());
    if (!dir.exists() || !dir.isReadable()) {
        LstNVBIFile->setEnabled(false);
        MnuFileOpen->setEnabled(false);
        CboNVBISizeX->setEnabled(false);
        CboNVBISizeY->setEnabled(false);
        MsgBox(L("この機能は本ソフトの環境に適していないため使用できません。",
                 "Software does not use this function. (Software environment ERROR!)"),
               vbOKOnly | vbInformation, QStringLiteral("Environment ERROR"));
    } else {
        LstNVBIFile->setEnabled(true);
        MnuFileOpen->setEnabled(true);
        CboNVBISizeX->setEnabled(true);
        CboNVBISizeY->setEnabled(true);
        const QStringList files = dir.entryList({QStringLiteral("*.nvb")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
        const QSignalBlocker block(LstNVBIFile);
        for (const QString& f : files) {
            FilNVBI->addItem(f);
            auto* item = new QListWidgetItem(entryText(f));
            item->setData(kFileNameRole, f);
            LstNVBIFile->addItem(item);
        }
    }
    unsetCursor();
}

void DlgNVBI::CboNVBISizeX_Click()
{
    PicNVBI->setDrawingArea(8 * (CboNVBISizeX->currentIndex() + 1), PicNVBI->drawingArea().height());
}

void DlgNVBI::CboNVBISizeY_Click()
{
    PicNVBI->setDrawingArea(PicNVBI->drawingArea().width(), 8 * (CboNVBISizeY->currentIndex() + 1));
}

void DlgNVBI::MnuFileOpen_Click()
{
    const Operation work;
    const QString file = GetOpenFileName(
        this, QStringLiteral("Read the User Fonts"),
        QStringLiteral("Bitmap file (*.bmp)|*.bmp|Image file (*.jpg)|*.jpg;*.jpeg|Icon file (*.ico)|*.ico"), 0x1800,
        QString(), QString());
    DoEvents();
    Wait(300);
    if (file.isEmpty()) return;

    ShowProgressBar();
    PicNVBI->clearPicture();
    bool ok = false;
    const QImage picture = ReadNvbiPicture(file);
    if (!picture.isNull()) {
        const int w = qBound(8, picture.width(), kNvbiMaxWidthDots);
        const int h = qBound(8, picture.height(), kNvbiMaxHeightDots);
        CboNVBISizeX->setCurrentIndex(NvbiSizeEntry(picture.width(), kNvbiMaxWidthDots));
        CboNVBISizeY->setCurrentIndex(NvbiSizeEntry(picture.height(), kNvbiMaxHeightDots));
        DoEvents();
        PicNVBI->loadPicture(picture);
        PicNVBI->reduceToBlackAndWhite(w, h, [this](int x) {
            setProgress(NvbiReduceProgress(x));
            DoEvents();
        });
        setProgress(progressFull());
        ok = true;
    }
    if (!ok) {
        MsgBox(L("イメージデータの読み込みに失敗しました。", "Failed to load the bit image file."),
               vbOKOnly | vbInformation, QStringLiteral("Read Error"));
    }
    HideProgressBar();
}

QString DlgNVBI::entryPath(const QString& fileName, const QString& text) const
{
    if (!fileName.isEmpty()) return inFolder(fileName);
    return NVBIFilePath(text.trimmed());
}

void DlgNVBI::LstNVBIFile_Click()
{
    const Operation work;
    QListWidgetItem* item = LstNVBIFile->currentItem();
    if (!item) return;
    PicNVBI->clearPicture();
    DoEvents();
    ShowProgressBar();

    bool ok = false;
    QFile file;
    if (OpenRegularFile(file, entryPath(item->data(kFileNameRole).toString(), item->text()))) {
        setProgress(10);
        const NvbiReadResult r = NvbiReadImage(file);
        if (r.ok()) {
            const NvbiSize s = r.image.size;
            CboNVBISizeX->setCurrentIndex(s.x - 1);
            CboNVBISizeY->setCurrentIndex(s.y - 1);
            ShownImageSize = static_cast<qint16>(s.dataSize());
            for (int c = 0; c < r.image.columns.size(); ++c) {
                setProgress(NvbiShowProgress(c));
                const QString& line = r.image.columns[c];
                for (int row = 0; row < 8 * s.y; ++row)
                    if (NvbiColumnDot(line, row)) PicNVBI->pset(c, row, true);
            }
            PicNVBI->update();
            setProgress(progressFull());
            ok = true;
        }
    }
    file.close();
    if (!ok) {
        MsgBox(L("選択したＮＶＢＩファイルは壊れています。", "This NVBI file is broken."),
               vbOKOnly | vbInformation, QStringLiteral("Data Error"));
        CmdAddNVBI->setEnabled(false);
    } else {
        CmdAddNVBI->setEnabled(NvbiAddAllowed(LstSelNVBI->count(), SelTotalSize));
    }
    HideProgressBar();
}

bool DlgNVBI::NVBIFileExists(const QString& Name) const
{
    const QFileInfo info(NVBIFilePath(Name));
    return info.exists() && info.isFile() && info.size() >= 20;
}

void DlgNVBI::MnuFileSave_Click()
{
    const Operation work;
    const QString name = InputBox(this, L("ファイル名を入力してください。", "Inout the file name for storing bit image."),
                                  L("ビットイメージデータの保存", "Store Bit image"), QString());
    if (name.isEmpty()) return;
    if (NVBIFileExists(name)) {
        if (MsgBox(L("ファイルが既に存在します。上書きしますか？", "File is already existing. Overwrite the file?"),
                   vbYesNo | vbInformation | vbDefaultButton2, QStringLiteral("Overwrite"))
            != vbYes)
            return;
    }
    ShowProgressBar();
    LblCount->setText(QString());
    LblCount->setVisible(Common.SpecialMode);

    NvbiImage image;
    image.size = {CboNVBISizeX->currentIndex() + 1, CboNVBISizeY->currentIndex() + 1};
    bool ok = false;
    if (plainFileName(name)) {
        const int columns = 8 * image.size.x;
        for (int c = 0; c < columns; ++c) {
            setProgress(NvbiSaveProgress(c));
            if (Common.SpecialMode)
                LblCount->setText(QLatin1Char(' ') + QString::number(c) + QLatin1Char('/') + QString::number(columns));
            DoEvents();
            image.columns << PicNVBI->columnLine(c, image.size.y);
        }
        // A failed save leaves an existing file as it was.
        ok = bool(SaveFileSafely(NVBIFilePath(name), NvbiWriteImage(image, QDateTime::currentDateTime())));
    }
    if (ok) {
        RefreshNVBIFileList();
        setProgress(progressFull());
    }
    LblCount->hide();
    if (!ok) {
        MsgBox(L("ビットイメージの保存に失敗しました。", "Failed to store the bit image."), vbOKOnly | vbInformation,
               QStringLiteral("Write Error"));
    }
    HideProgressBar();
}

QString DlgNVBI::sizeLabel(int row) const
{
    const qint16 size = row >= 0 && row < int(SelImageSizes.size()) ? SelImageSizes[row] : 0;
    return NvbiSizeLabel(size, SelTotalSize);
}

void DlgNVBI::selectSelEntry(int row)
{
    {
        const QSignalBlocker block(LstSelNVBI);
        LstSelNVBI->setCurrentRow(row);
    }
    LstSelNVBI_Click();
}

void DlgNVBI::CmdAddNVBI_Click()
{
    QListWidgetItem* source = LstNVBIFile->currentItem();
    if (!source || LstSelNVBI->count() >= kNvbiSelMaxCount) return;
    auto* item = new QListWidgetItem(source->text());
    item->setData(kFileNameRole, source->data(kFileNameRole));
    LstSelNVBI->addItem(item);
    const int count = LstSelNVBI->count();
    SelTotalSize += ShownImageSize;
    SelImageSizes[count - 1] = ShownImageSize;
    selectSelEntry(count - 1);

    LblSelNVBICount->setText(QString::number(count));
    MnuFileRegist->setEnabled(true);
    if (count >= kNvbiSelMaxCount) CmdAddNVBI->setEnabled(false);
    LblNVSize->setText(sizeLabel(count - 1));
    if (SelTotalSize > kNvbiSelMaxTotal) {
        CmdAddNVBI->setEnabled(false);
        MsgBox(L("データ量が大きい為これ以上設定できません。", "Data is full."), vbOKOnly | vbInformation,
               QStringLiteral("Data Full"));
    }
}

void DlgNVBI::LstSelNVBI_Click()
{
    const int i = LstSelNVBI->currentRow();
    if (i < 0) return;
    LblNVSize->setText(sizeLabel(i));
    CmdUpDown[0]->setEnabled(i != 0);
    CmdUpDown[1]->setEnabled(i != LstSelNVBI->count() - 1);
    CmdSelNVBIDel->setEnabled(true);
}

void DlgNVBI::CmdSelNVBIDel_Click()
{
    const int i = LstSelNVBI->currentRow();
    if (i < 0) return;
    SelTotalSize -= SelImageSizes[i];
    {
        const QSignalBlocker block(LstSelNVBI);
        delete LstSelNVBI->takeItem(i);
    }
    const int count = LstSelNVBI->count();
    for (int k = i; k < count; ++k) SelImageSizes[k] = SelImageSizes[k + 1];
    SelImageSizes[count] = 0;
    if (count == 0) {
        CmdSelNVBIDel->setEnabled(false);
        CmdUpDown[0]->setEnabled(false);
        CmdUpDown[1]->setEnabled(false);
        MnuFileRegist->setEnabled(false);
        LblNVSize->setText(QStringLiteral("0"));
        SelTotalSize = 0;
    } else {
        const int row = qMin(i, count - 1);
        selectSelEntry(row);
        LblNVSize->setText(sizeLabel(row));
    }
    LblSelNVBICount->setText(QString::number(count));
    if (SelTotalSize <= kNvbiSelMaxTotal) CmdAddNVBI->setEnabled(true);
}

void DlgNVBI::CmdUpDown_Click(int Index)
{
    int i = LstSelNVBI->currentRow();
    if (i < 0) return;
    const int count = LstSelNVBI->count();
    QListWidgetItem* item;
    {
        const QSignalBlocker block(LstSelNVBI);
        item = LstSelNVBI->takeItem(i);
    }
    if (Index == 0 && i > 0) {
        std::swap(SelImageSizes[i], SelImageSizes[i - 1]);
        --i;
    } else if (Index == 1 && i + 1 < count) {
        std::swap(SelImageSizes[i], SelImageSizes[i + 1]);
        ++i;
    }
    {
        const QSignalBlocker block(LstSelNVBI);
        LstSelNVBI->insertItem(i, item);
    }
    selectSelEntry(i);
    LblNVSize->setText(sizeLabel(i));
}

void DlgNVBI::MnuFileRegist_Click()
{
    const Operation work;
    if (MsgBox(L("ＮＶビットイメージを登録します。", "Register the NV Bit image to Printer."),
               vbOKCancel | vbInformation | vbDefaultButton2, QStringLiteral("NVBI Registration"))
        != vbOK)
        return;

    ShowProgressBar();
    setProgress(5);
    Common.CommError = false;
    CheckModel();  // always before an NV registration, whatever the menu item says
    setEnabled(true);
    unsetCursor();
    if (Common.CancelFlag) {
        HideProgressBar();
        return;
    }

    // The printer takes longer over NV memory; the user's own time-out stays
    // the one the settings file keeps.
    std::optional<RaisedIfTimeOut> raised(std::in_place, 5);
    setProgress(10);
    Common.CommError = false;
    setEnabled(false);

    const int n = LstSelNVBI->count();
    SendHex(NvbiHeaderFrame(n));
    int ok = 1;
    if (!Common.CommError) {
        ok = 0;
        LblCount->setText(QString());
        LblCount->show();
        for (int i = 1; i <= n; ++i) {
            setProgress(20);
            ok = 2;
            const QString loopText = QString::number(i) + QLatin1Char('/') + QString::number(n) + QLatin1Char(' ');
            LblCount->setText(loopText);
            DoEvents();
            Wait(1000);

            QListWidgetItem* item = LstSelNVBI->item(i - 1);
            QFile file;
            if (!OpenRegularFile(file, entryPath(item->data(kFileNameRole).toString(), item->text()))) break;  // ok stays 2: the send-error box
            const NvbiReadResult r = NvbiReadImage(file);
            file.close();
            if (r.error == NvbiReadError::BadSize) ok = 0;
            if (!r.ok()) break;

            const NvbiSize s = r.image.size;
            SendHex(NvbiImageHeadFrame(s.x, s.y));
            DoEvents();
            Wait(200);

            int remaining = 8 * s.x;
            for (const QString& line : r.image.columns) {
                if (remaining <= 0 || Common.CommError) break;
                setProgress(NvbiRegisterProgress(remaining));
                if (Common.SpecialMode) LblCount->setText(loopText + QLatin1Char(' ') + QString::number(remaining));
                DoEvents();
                SendHex(NvbiColumnHex(line));
                --remaining;
            }
            LblCount->setText(QString());
            DoEvents();
            if (!Common.CommError) {
                ok = 1;
                // A file with too few columns is completed with white ones, so
                // the printer always gets the whole announced image.
                const QString white(2 * s.y, QLatin1Char('0'));
                for (; remaining > 0; --remaining) {
                    SendHex(white);
                    if (Common.CommError) {
                        ok = 0;
                        break;
                    }
                }
            }
            Wait(500);
            if (Common.CommError) ok = 0;
            if (ok != 1) break;
            setProgress(progressFull());
        }
        if (ok == 1) {
            Wait(1000);
            SendHex(NVImagePrint(n));
            if (Common.CommError) ok = 0;
        }
        LblCount->hide();
        if (ok != 1) {
            MsgBox(L("データ送信に失敗しました。", "Failed to send the bit image data."), vbOKOnly | vbExclamation,
                   QStringLiteral("Send Error"));
        }
    }
    raised.reset();
    HideProgressBar();
}

void MnuSetNVBI_Click()
{
    const Operation op;
    if (DlgNVBI* open = DlgNVBI::current()) {
        open->raise();
        return;
    }
    DlgNVBI dlg(HasMain() ? &Main() : nullptr);
    dlg.exec();
}

void CmdNVBISet_Click() { MnuSetNVBI_Click(); }

void CmdPrintNVBI_Click()
{
    const Operation op;
    MainWindow& m = Main();
    vx::ShowProgressBar();
    Common.CommError = false;
    const QString frame = NvbiSinglePrintFrame(m.other.CboPrintNVBI->currentIndex() + 1);
    m.setProgress(50);
    SendHex(frame);
    m.setProgress(m.progressFull());
    Wait(200);
    vx::HideProgressBar();
}

void connectNVBIHandlers(MainWindow& w)
{
    QObject::connect(w.MnuSetNVBI, &QAction::triggered, &w, [] { MnuSetNVBI_Click(); });
    QObject::connect(w.other.CmdNVBISet, &QPushButton::clicked, &w, [] { CmdNVBISet_Click(); });
    QObject::connect(w.other.CmdPrintNVBI, &QPushButton::clicked, &w, [] { CmdPrintNVBI_Click(); });
}

}  // namespace vx
