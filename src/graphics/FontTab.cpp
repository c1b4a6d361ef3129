#include "FontTab.h"

#include "PictureBox.h"
#include "core/FontFile.h"
#include "core/FontStore.h"
#include "link/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SafeFile.h"
#include "settings/ModelCheck.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace vx {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kCyan(0, 255, 255);
const QColor kMagenta(255, 0, 255);
const QColor kRed(255, 0, 0);

constexpr int kFontTabIndex = 4;

FontTab& tab() { return Main().font; }

// The rounding of the original's integer division: to nearest, ties to even.
int roundedDiv(double v, int d) { return static_cast<int>(std::lrint(v)) / d; }

QColor cellColour(quint8 state, bool current)
{
    if (current) return state < kGlyphExcluded ? kCyan : kMagenta;
    if (state == kGlyphEdited) return kYellow;
    if (state >= kGlyphExcluded) return kBlue;
    return kWhite;
}

void paintCell(int index, bool current)
{
    const int x0 = 24 * (index % 16) + 3;
    const int y0 = 32 * (index / 16) + 3;
    tab().PicFont->FillBox(x0, y0, x0 + 22, y0 + 30, cellColour(Fonts.FontStat[index][Fonts.EditFont], current));
    DrawFontThumbnail(x0 + 1, y0 + 1, Fonts.FontData[index][Fonts.EditFont]);
}

void drawEmptyGrid()
{
    FontTab& t = tab();
    t.PicEditFont->Cls();
    t.PicEditFont2->Cls();
    t.PicEditFont->FillBox(0, 0, 105, 200, kCyan);
    for (int c = 0; c < Fonts.FontWidth; ++c)
        for (int r = 0; r < Fonts.FontHeight; ++r)
            t.PicEditFont->FillBox(8 * c + 5, 8 * r + 5, 8 * c + 11, 8 * r + 11, kWhite);
}

void drawDot(int c, int r)
{
    tab().PicEditFont->FilledCircle(8 * c + 8, 8 * r + 8, 2, kRed);
    tab().PicEditFont2->PSet(c + 3, r + 3, kBlue);
}

// The glyph decoding rule: every set bit of every byte of each column.
void decodeIntoGrid(const QString& glyph)
{
    for (const auto& [c, r] : GlyphDots(glyph, Fonts.EditFont)) {
        if (c >= kGridColumns || r >= kGridRows) continue;
        drawDot(c, r);
        Fonts.EditBits[c][r] = kDotOn;
    }
}

void moveAndRedraw(void (*op)(EditGrid&, int, int))
{
    op(Fonts.EditBits, Fonts.FontWidth, Fonts.FontHeight);
    RedrawEditFont();
}

// Tab control mouse moves outside the edit grid.
class TabMouseFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            SSTabMain_MouseMove(MouseButtonsCode(m->buttons()), ShiftCode(m->modifiers()), m->position().x(),
                                m->position().y());
        }
        return QObject::eventFilter(o, e);
    }
};

void connectFontHandlers(FontTab& t, QWidget* page)
{
    QObject::connect(t.CboEditFont, &QComboBox::currentIndexChanged, t.CboEditFont, [](int i) {
        if (i >= 0) CboEditFont_Click();
    });
    t.PicFont->onMouseDown = [](int b, int s, double x, double y) { PicFont_MouseDown(b, s, x, y); };
    t.PicFont->onDblClick = [] { PicFont_DblClick(); };
    t.PicEditFont->onMouseDown = [](int b, int s, double x, double y) { PicEditFont_MouseDown(b, s, x, y); };
    t.PicEditFont->onMouseMove = [](int b, int s, double x, double y) { PicEditFont_MouseMove(b, s, x, y); };
    t.PicEditFont->onLeave = [] {
        if (HasMain()) tab().LblEditFontXY->clear();
    };
    QObject::connect(t.CmdEditFontSet, &QPushButton::clicked, page, [] { CmdEditFontSet_Click(); });
    QObject::connect(t.CmdEditFontClear, &QPushButton::clicked, page, [] { CmdEditFontClear_Click(); });
    QObject::connect(t.CmdEditFontRegist, &QPushButton::clicked, page, [] { CmdEditFontRegist_Click(); });
    for (int i = 0; i < 4; ++i)
        QObject::connect(t.CmdEditFontSlide[i], &QPushButton::clicked, page, [i] { CmdEditFontSlide_Click(i); });
    page->setMouseTracking(true);
    page->installEventFilter(new TabMouseFilter(page));

    if (!HasMain()) return;
    MainWindow& m = Main();
    const std::pair<QAction*, void (*)()> items[] = {
        {m.MnuEditDelete, &MnuEditDelete_Click},   {m.MnuEditCut, &MnuEditCut_Click},
        {m.MnuEditCopy, &MnuEditCopy_Click},       {m.MnuEditPaste, &MnuEditPaste_Click},
        {m.MnuEditReverse, &MnuEditReverse_Click}, {m.MnuEditInvert, &MnuEditInvert_Click},
        {m.MnuEditVTurn, &MnuEditVTurn_Click},     {m.MnuEditHTurn, &MnuEditHTurn_Click},
        {m.MnuFileSaveFont, &MnuFileSaveFont_Click}, {m.MnuFileReadFont, &MnuFileReadFont_Click},
    };
    for (const auto& [action, handler] : items)
        if (action) QObject::connect(action, &QAction::triggered, page, [h = handler] { h(); });
}

}  // namespace

void FontTab::build(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    CboEditFont = new QComboBox(page);
    CboEditFont->setObjectName(QStringLiteral("CboEditFont"));
    CboEditFont->addItems(FontSelectorTexts());
    // No font is selected until the start-up selects the first one, so that
    // the selection runs the font's click handler.
    CboEditFont->setCurrentIndex(-1);
    top->addWidget(CboEditFont);
    top->addStretch();
    CmdEditFontRegist = new QPushButton(QStringLiteral("Register to Printer"), page);
    CmdEditFontRegist->setObjectName(QStringLiteral("CmdEditFontRegist"));
    top->addWidget(CmdEditFontRegist);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    // The map with its column and row labels, placed by pixel.
    auto* mapArea = new QWidget(page);
    mapArea->setObjectName(QStringLiteral("FontMapArea"));
    const int mapLeft = 36, mapTop = 18;
    mapArea->setFixedSize(mapLeft + 392, mapTop + 264);
    PicFont = new PictureBox(390, 262, kWhite, mapArea);
    PicFont->setObjectName(QStringLiteral("PicFont"));
    PicFont->move(mapLeft, mapTop);
    for (int i = 0; i < 16; ++i) {
        LblEditFontX[i] = new QLabel(QString::number(i, 16).toUpper(), mapArea);
        LblEditFontX[i]->setObjectName(QStringLiteral("LblEditFontX(%1)").arg(i));
        LblEditFontX[i]->setAlignment(Qt::AlignCenter);
        LblEditFontX[i]->setGeometry(mapLeft + 24 * i + 2, 0, 24, mapTop);
    }
    for (int i = 0; i < 8; ++i) {
        LblEditFontY[i] = new QLabel(QString::number(0x80 + 16 * i, 16).toUpper() + QLatin1Char('h'), mapArea);
        LblEditFontY[i]->setObjectName(QStringLiteral("LblEditFontY(%1)").arg(i));
        LblEditFontY[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LblEditFontY[i]->setGeometry(0, mapTop + 32 * i + 2, mapLeft - 4, 32);
    }
    body->addWidget(mapArea, 0, Qt::AlignTop);

    auto* editor = new QGridLayout;
    LblEditFontCode = new QLabel(page);
    LblEditFontCode->setObjectName(QStringLiteral("LblEditFontCode"));
    LblEditFontCode->setMinimumWidth(40);
    LblEditFontXY = new QLabel(page);
    LblEditFontXY->setObjectName(QStringLiteral("LblEditFontXY"));
    LblEditFontXY->setMinimumWidth(50);
    editor->addWidget(LblEditFontCode, 0, 0);
    editor->addWidget(LblEditFontXY, 0, 1);
    PicEditFont = new PictureBox(108, 202, kWhite, page);
    PicEditFont->setObjectName(QStringLiteral("PicEditFont"));
    editor->addWidget(PicEditFont, 1, 0, 1, 2, Qt::AlignTop | Qt::AlignLeft);
    auto* side = new QVBoxLayout;
    PicEditFont2 = new PictureBox(18, 30, kWhite, page);
    PicEditFont2->setObjectName(QStringLiteral("PicEditFont2"));
    side->addWidget(PicEditFont2);
    const char* slides[4] = {"L", "R", "U", "D"};
    auto* slideGrid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        CmdEditFontSlide[i] = new QPushButton(QString::fromLatin1(slides[i]), page);
        CmdEditFontSlide[i]->setObjectName(QStringLiteral("CmdEditFontSlide(%1)").arg(i));
        CmdEditFontSlide[i]->setFixedWidth(28);
    }
    slideGrid->addWidget(CmdEditFontSlide[2], 0, 1);
    slideGrid->addWidget(CmdEditFontSlide[0], 1, 0);
    slideGrid->addWidget(CmdEditFontSlide[1], 1, 2);
    slideGrid->addWidget(CmdEditFontSlide[3], 2, 1);
    side->addLayout(slideGrid);
    CmdEditFontSet = new QPushButton(QStringLiteral("Set"), page);
    CmdEditFontSet->setObjectName(QStringLiteral("CmdEditFontSet"));
    side->addWidget(CmdEditFontSet);
    CmdEditFontClear = new QPushButton(QStringLiteral("C"), page);
    CmdEditFontClear->setObjectName(QStringLiteral("CmdEditFontClear"));
    side->addWidget(CmdEditFontClear);
    side->addStretch();
    editor->addLayout(side, 1, 2);
    body->addLayout(editor);
    body->addStretch();
    v->addLayout(body);
    v->addStretch();

    connectFontHandlers(*this, page);
}

// ---------------------------------------------------------------- the map

void ResetFontGrid()
{
    FontTab& t = tab();
    t.PicFont->Cls();
    for (int x = 2; x <= 386; x += 24) t.PicFont->Line(x, 2, x, 258, kBlue);
    for (int y = 2; y <= 258; y += 32) t.PicFont->Line(2, y, 386, y, kBlue);
    t.LblEditFontCode->clear();
    Main().MnuEditPaste->setEnabled(false);
    SelectEditFont(Fonts, t.CboEditFont->currentIndex() < 0 ? 0 : t.CboEditFont->currentIndex());
    Fonts.FontClipboard.clear();
}

void CboEditFont_Click()
{
    ResetFontGrid();
    Fonts.EditCode = kFontCodes;
    for (int i = 0; i < kFontCodes; ++i) {
        const int x = 24 * (i % 16) + 4;
        const int y = 32 * (i / 16) + 4;
        const quint8 state = Fonts.FontStat[i][Fonts.EditFont];
        if (state == kGlyphEdited) tab().PicFont->FillBox(x - 1, y - 1, x + 21, y + 29, kYellow);
        else if (state >= kGlyphExcluded) tab().PicFont->FillBox(x - 1, y - 1, x + 21, y + 29, kBlue);
        DrawFontThumbnail(x, y, Fonts.FontData[i][Fonts.EditFont]);
    }
    Fonts.EditCode = 1;
    PicFont_MouseDown(1, 0, 5, 5);
    MnuEditDelete_Click();
    tab().LblEditFontXY->clear();
}

void DrawFontThumbnail(int X, int Y, const QString& Glyph)
{
    for (const auto& [c, r] : GlyphDots(Glyph, Fonts.EditFont)) tab().PicFont->PSet(X + c + 3, Y + r + 3, kBlue);
}

void PicFont_MouseDown(int Button, int Shift, double X, double Y)
{
    if (Button != 1 || X < 3 || X > 385 || Y < 3 || Y > 257) return;
    const int column = roundedDiv(X - 2, 24);
    const int row = roundedDiv(Y - 2, 32);
    const int index = 16 * row + column;
    if (index < 0 || index >= kFontCodes) return;
    quint8& state = Fonts.FontStat[index][Fonts.EditFont];
    if (Shift == 1) state = state > 1 ? state - kGlyphExcluded : state + kGlyphExcluded;
    if (index == Fonts.EditCode && Shift != 1) return;
    if (Fonts.EditCode < kFontCodes) paintCell(Fonts.EditCode, false);
    Fonts.EditCode = static_cast<quint8>(index);
    tab().LblEditFontCode->setText(QString::number(0x80 + index, 16).toUpper() + QLatin1Char('h'));
    paintCell(index, true);
}

void PicFont_DblClick()
{
    ClearGrid(Fonts.EditBits);
    MnuEditDelete_Click();
    if (Fonts.EditCode < kFontCodes) decodeIntoGrid(Fonts.FontData[Fonts.EditCode][Fonts.EditFont]);
}

void PicEditFont_MouseMove(int Button, int, double X, double Y)
{
    FontTab& t = tab();
    if (X < 4 || X > 8 * Fonts.FontWidth + 3 || Y < 4 || Y > 8 * Fonts.FontHeight + 3) {
        t.LblEditFontXY->clear();
        return;
    }
    const int c = roundedDiv(X - 4, 8);
    const int r = roundedDiv(Y - 4, 8);
    if (c < 0 || c >= Fonts.FontWidth || r < 0 || r >= Fonts.FontHeight) {
        t.LblEditFontXY->clear();
        return;
    }
    t.LblEditFontXY->setText(QStringLiteral(" %1, %2").arg(c + 1).arg(r + 1));
    if (Button == 1) {
        drawDot(c, r);
        Fonts.EditBits[c][r] = kDotOn;
    } else if (Button == 2) {
        t.PicEditFont->FillBox(8 * c + 5, 8 * r + 5, 8 * c + 10, 8 * r + 10, kWhite);
        t.PicEditFont2->PSet(c + 3, r + 3, kWhite);
        Fonts.EditBits[c][r] = kDotOff;
    }
}

void PicEditFont_MouseDown(int Button, int Shift, double X, double Y) { PicEditFont_MouseMove(Button, Shift, X, Y); }

void SSTabMain_MouseMove(int, int, double, double)
{
    if (!HasMain()) return;
    QTabWidget* tabs = Main().SSTabMain;
    if (!tabs->tabText(tabs->currentIndex()).isEmpty() && tabs->currentIndex() == kFontTabIndex)
        tab().LblEditFontXY->clear();
}

// ---------------------------------------------------------------- editing

void MnuEditDelete_Click()
{
    drawEmptyGrid();
    ClearGrid(Fonts.EditBits);
}

void MnuEditCopy_Click()
{
    Fonts.FontClipboard = EncodeGlyph(Fonts.EditBits, Fonts.EditFont);
    Main().MnuEditPaste->setEnabled(true);
}

void MnuEditCut_Click()
{
    MnuEditCopy_Click();
    MnuEditDelete_Click();
}

void MnuEditPaste_Click()
{
    MnuEditDelete_Click();
    decodeIntoGrid(Fonts.FontClipboard);
}

void MnuEditReverse_Click() { moveAndRedraw(&ReverseGrid); }
void MnuEditInvert_Click() { moveAndRedraw(&RotateGrid180); }
void MnuEditVTurn_Click() { moveAndRedraw(&FlipGridVertical); }
void MnuEditHTurn_Click() { moveAndRedraw(&FlipGridHorizontal); }

void CmdEditFontSlide_Click(int Index)
{
    SlideGrid(Fonts.EditBits, Fonts.FontWidth, Fonts.FontHeight, Index);
    RedrawEditFont();
}

void RedrawEditFont()
{
    drawEmptyGrid();
    for (int c = 0; c < Fonts.FontWidth; ++c)
        for (int r = 0; r < Fonts.FontHeight; ++r)
            if (Fonts.EditBits[c][r] == kDotOn) drawDot(c, r);
}

void CmdEditFontSet_Click()
{
    if (Fonts.EditCode >= kFontCodes) return;
    const QString glyph = EncodeGlyph(Fonts.EditBits, Fonts.EditFont);
    Fonts.FontData[Fonts.EditCode][Fonts.EditFont] = glyph;
    Fonts.FontStat[Fonts.EditCode][Fonts.EditFont] = kGlyphEdited;
    paintCell(Fonts.EditCode, true);
}

void CmdEditFontClear_Click()
{
    const QString letter = FontLetter(Fonts.EditFont);
    const QString text = Common.Language
                             ? QStringLiteral("フォント") + letter + QStringLiteral("の編集ユーザーフォントを全て消去します。")
                             : QStringLiteral("Clearing all Edited User Font Data for Font-") + letter + QLatin1Char('.');
    if (MsgBox(text, vbOKCancel | vbInformation | vbDefaultButton2, QStringLiteral("User Font Clear")) != vbOK) return;
    Main().setHourglass(true);
    const int f = Fonts.EditFont;
    for (int i = 0; i < kFontCodes; ++i) {
        Fonts.FontData[i][f] = BlankGlyph(f);
        Fonts.FontStat[i][f] = Fonts.FontStat[i][f] >= kGlyphExcluded ? kGlyphExcluded : kGlyphUnchanged;
    }
    CboEditFont_Click();
    Main().setHourglass(false);
}

// ---------------------------------------------------------------- registration

void CmdEditFontRegist_Click()
{
    const Operation op;
    MainWindow& m = Main();
    const QString letter = FontLetter(Fonts.EditFont);
    const QString ask = Common.Language
                            ? QStringLiteral("編集ユーザーフォント(Font-") + letter + QStringLiteral(")を設定します。")
                            : QStringLiteral("Registering the Edited User Data (Font-") + letter +
                                  QStringLiteral(") to Printer.");
    if (MsgBox(ask, vbOKCancel | vbInformation | vbDefaultButton2, QStringLiteral("User Font Data")) != vbOK) return;

    ShowProgressBar();
    m.setProgress(10);
    if (!PassModelCheck()) {
        HideProgressBar();
        return;
    }
    Common.RequestCode = 20;
    ShowAtReg();
    DoEvents();

    // The printer takes longer over a whole font; the user's own time-out
    // stays the one the settings file keeps.
    std::optional<RaisedIfTimeOut> raised(std::in_place, 3);

    QString leftOut;
    const QString frame = UserFontFrame(Fonts, Fonts.EditFont, Common.Interface == IfWinDriver, &leftOut,
                                        [&m](int i) { m.setProgress(15 + i / 3); });
    Common.CommError = false;
    m.setProgress(80);
    SendHex(frame);

    Wait(5000);
    DoEvents();
    if (!leftOut.isEmpty()) {
        MsgBox(L("以下のフォントコードは登録されませんでした。", "The following codes were not registered to the Printer.") +
                   QStringLiteral("\r\n") + leftOut,
               vbOKOnly | vbInformation, QStringLiteral("No register Fonts"));
        Wait(2000);
    } else {
        Wait(5000);
    }
    m.setProgress(m.progressFull());
    Wait(200);
    raised.reset();

    HideProgressBar();
    DoEvents();
    EndAtReg();
}

// ---------------------------------------------------------------- font data file

namespace {
const QString kFontFilter = QStringLiteral("Font Data (*.cgh)|*.cgh");

void showFontTab()
{
    if (Main().SSTabMain->currentIndex() != kFontTabIndex) Main().SSTabMain->setCurrentIndex(kFontTabIndex);
}

QString readFailureText(const FontFileRead& r, const QString& path)
{
    QString why;
    switch (r.error) {
    case FontFileRead::CannotRead:
        why = L("ファイルを読み込めません。", "The file cannot be read.");
        break;
    case FontFileRead::NotText:
        why = L("テキストファイルではありません。", "The file is not a text file.");
        break;
    case FontFileRead::TooLarge:
        why = L("フォントデータファイルとしては大きすぎます。", "The file is too large for a font data file.");
        break;
    case FontFileRead::BadDigits:
        why = (Common.Language ? QStringLiteral("%1行目のフォントデータが16進数ではありません。")
                               : QStringLiteral("Line %1 holds font data that is not hexadecimal."))
                  .arg(r.errorLine);
        break;
    case FontFileRead::NoData:
        why = L("選択中のフォントのデータ行がありません。", "No line holds font data for the selected font.");
        break;
    case FontFileRead::None:
        break;
    }
    return L("フォントデータの読込に失敗しました。フォントは変更されていません。",
             "Font data failed to read. The fonts were not changed.") +
           QStringLiteral("\r\n") + path + QStringLiteral("\r\n") + why;
}
}  // namespace

void MnuFileSaveFont_Click()
{
    const Operation op;
    MainWindow& m = Main();
    showFontTab();
    m.setBusy(true);
    const QString path =
        GetSaveFileName(&m, QStringLiteral("Save the User Fonts"), kFontFilter, 0x2802, QString(), QString());
    DoEvents();
    Wait(300);
    m.setBusy(false);
    if (path.isEmpty()) return;

    Common.FontFilePath = path;
    ShowProgressBar();
    bool success = false;
    const int f = Fonts.EditFont;
    QByteArray bytes;
    for (const QString& line : FontFileHeader(f, FontFileStamp(QDateTime::currentDateTime())))
        bytes += FontFileBytesLine(line);
    for (int i = 0; i < kFontCodes; ++i) {
        m.setProgress(20 + i / 2);
        if (i % 16 == 0)
            for (const QString& line : FontFileGroupHead(i)) bytes += FontFileBytesLine(line);
        bytes += FontFileBytesLine(FontFileDataLine(i, Fonts.FontData[i][f]));
    }
    // A failed save leaves an existing file as it was.
    if (SaveFileSafely(path, bytes)) {
        success = true;
        m.setProgress(m.progressFull());
    }
    Wait(1000);
    if (!success)
        MsgBox(L("ファイルの保存に失敗しました。", "Font data failed to save."), vbOKOnly | vbInformation,
               QStringLiteral("Faild to Save Font"));
    HideProgressBar();
}

void MnuFileReadFont_Click()
{
    const Operation op;
    MainWindow& m = Main();
    showFontTab();
    m.setBusy(true);
    const int f = Fonts.EditFont;
    const QString path =
        GetOpenFileName(&m, QStringLiteral("Read the User Fonts"), kFontFilter, 0x1800, QString(), QString());
    DoEvents();
    Wait(300);
    m.setBusy(false);
    if (path.isEmpty()) return;

    Common.FontFilePath = path;
    ShowProgressBar();
    FontFileRead read;
    QFile file;
    if (OpenRegularFile(file, path)) {
        m.setProgress(10);
        read = ReadFontFile(file, f, [&m](int n) { m.setProgress(20 + n / 2); });
        if (read.error == FontFileRead::None) m.setProgress(m.progressFull());
        file.close();
    } else {
        read.error = FontFileRead::CannotRead;
    }
    Wait(1000);
    if (read.error != FontFileRead::None) {
        MsgBox(readFailureText(read, path), vbOKOnly | vbExclamation, QStringLiteral("Failed to Read Font"));
        HideProgressBar();
        return;
    }
    ApplyFontFileGlyphs(Fonts, f, read.glyphs);
    CboEditFont_Click();
    HideProgressBar();
}

}  // namespace vx
