/*
 * Lets the user choose the font name and size of the main window's captions and applies them. The
 * menu handler runs the font dialog, or a presenter installed in its place, stores an accepted
 * choice in Common and in the values of the language in use, and then calls ApplyDisplayFont. That
 * function takes name and size from Common, so they must be stored before it runs. Controls are
 * looked up by object name on each call, and a Shift-JIS mark kept as a widget property decides
 * which fonts get a Japanese fallback family.
 */
#include "DisplayFont.h"

#include "MainWindow.h"
#include "core/Common.h"
#include "platform/core/Clock.h"

#include <QAction>
#include <QFontDialog>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>

namespace vx {
namespace {

// Handed out by reference so that setFontDialogPresenter can assign to the one shared object; an
// empty function selects desktopFontDialog.
FontDialogPresenter& presenter()
{
    static FontDialogPresenter p;
    return p;
}

// What the dialog holds after its last use.
struct FontDialogState {
    QString name;
    double size = 0;
};
FontDialogState& dialogState()
{
    static FontDialogState s;
    return s;
}

FontDialogResult desktopFontDialog(const FontDialogRequest& request)
{
    QFont initial;
    // An empty name or a size of 0, the state before the first accepted dialog, leaves that part
    // of Qt's default font as it is.
    if (!request.name.isEmpty()) initial.setFamilies({request.name});
    if (request.size > 0) initial.setPointSizeF(request.size);
    QFontDialog dlg(initial, HasMain() ? &Main() : nullptr);
    // Only scalable (outline) fonts, as the TrueType-only flag asks.
    dlg.setOption(QFontDialog::ScalableFonts, (request.flags & 0x40000u) != 0);
    FontDialogResult r;
    r.accepted = dlg.exec() == QDialog::Accepted;
    const QFont f = dlg.selectedFont();
    r.name = f.family();
    // Qt gives -1 here for a font sized in pixels; the caller's test for a size above 0 then keeps
    // the old display size.
    r.size = f.pointSizeF();
    return r;
}

const char kCharSetProperty[] = "vxCharSet";

// Replaces only the families of f, so size, weight and style survive. The Shift-JIS mark is read
// from w itself, and a fallback equal to the display font is left out so that the list does not
// name it twice.
QFont withName(QFont f, const QWidget* w)
{
    QStringList families{Common.DisplayFontName};
    if (DisplayFontCharSet(w) == kShiftJisCharSet && Common.DisplayFontName != JapaneseFallbackFamily())
        families << JapaneseFallbackFamily();
    f.setFamilies(families);
    return f;
}

void setName(QWidget* w)
{
    if (w) w->setFont(withName(w->font(), w));
}

// A tab control's font is the font of its captions; the controls on its
// pages keep their own.
void setTabFont(QTabWidget* t, bool withSize)
{
    if (!t) return;
    // The font belongs to the tab bar, but the mark is read from the tab widget, because that is
    // where ApplyDisplayFont puts it.
    QFont f = withName(t->tabBar()->font(), t);
    if (withSize && Common.DisplayFontSize > 0) f.setPointSize(Common.DisplayFontSize);
    t->tabBar()->setFont(f);
}

// Qt hands a widget's font down to every child that has none of its own;
// the window's other controls keep the fonts the window gave them, so each
// one is given its present font as its own before the window's changes.
void pinChildFonts(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A widget with WA_SetFont already has a font of its own, so a second run passes over the
        // controls that an earlier one pinned.
        if (w->isWindow() || w->testAttribute(Qt::WA_SetFont)) continue;
        QFont f = w->font();
        // Writing family and size back looks redundant, but it marks both as set explicitly in the
        // font. Without that Qt would still take them from the window when its font changes.
        f.setFamilies(f.families().isEmpty() ? QStringList{f.family()} : f.families());
        f.setPointSizeF(f.pointSizeF());
        w->setFont(f);
    }
}

// Gives null when no control has the name, which setName and setTabFont accept. The main window
// must exist; ApplyDisplayFont checks that first.
QWidget* byName(const QString& name) { return Main().findChild<QWidget*>(name); }

}  // namespace

QString DefaultJapaneseDisplayFont() { return QStringLiteral("ＭＳ Ｐ明朝"); }
QString DefaultEnglishDisplayFont() { return QStringLiteral("Times New Roman"); }
QString JapaneseFallbackFamily() { return QStringLiteral("Noto Sans CJK JP"); }

int DisplayFontCharSet(const QWidget* w)
{
    // A widget without the property yields an invalid QVariant, which converts to 0, the same
    // answer as for a null widget.
    return w ? w->property(kCharSetProperty).toInt() : 0;
}

// nearbyint follows the current rounding mode, by default to nearest with ties to even. The result
// must fit an int, so callers limit the range beforehand.
int RoundFontSize(double points) { return static_cast<int>(std::nearbyint(points)); }

QStringList DisplayFontTargets()
{
    // The names must match the objectName of the controls exactly, index included: the first loop
    // gives CmdMemSW(0) to CmdMemSW(4). A name without a control is skipped when the font is
    // applied.
    QStringList names{QStringLiteral("FraSerialIF"),     QStringLiteral("FraParallelIF"),
                      QStringLiteral("FraUSBIF"),        QStringLiteral("LblPCInvalidValid"),
                      QStringLiteral("LblAutoRegist"),   QStringLiteral("LblMemSWComment"),
                      QStringLiteral("LblSerialNoReg"),  QStringLiteral("LblRecDataT"),
                      QStringLiteral("LblSamplePrint"),  QStringLiteral("LblPrintNVBI"),
                      QStringLiteral("LblTestPrnRepeat"), QStringLiteral("CmdGetPrinterInfo")};
    for (int i = 0; i < 5; ++i) names << QStringLiteral("CmdMemSW(%1)").arg(i);
    names << QStringLiteral("CmdSendData") << QStringLiteral("CmdPrint20FF") << QStringLiteral("CmdRecDataClear")
          << QStringLiteral("CmdSerialNoReg") << QStringLiteral("CmdAllPrinterInit");
    for (int i = 0; i < 5; ++i) names << QStringLiteral("CmdCV(%1)").arg(i);
    names << QStringLiteral("CmdPCInit") << QStringLiteral("CmdPCRegistSet") << QStringLiteral("CmdPCRegistInit")
          << QStringLiteral("CmdPCSend") << QStringLiteral("CmdEditFontSet") << QStringLiteral("CmdNVBISet")
          << QStringLiteral("CmdPrintNVBI") << QStringLiteral("CmdInitCommand") << QStringLiteral("CmdEditFontRegist")
          << QStringLiteral("ChkSendDataAddLF") << QStringLiteral("ChkSendDataHex");
    for (int i = 0; i < 10; ++i) names << QStringLiteral("LblModelComment(%1)").arg(i);
    for (int i = 0; i < 20; ++i) names << QStringLiteral("LblCVComment(%1)").arg(i);
    for (int i = 0; i < 35; ++i) names << QStringLiteral("LblPCComment(%1)").arg(i);
    return names;
}

void ApplyDisplayFont()
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    auto* pc = qobject_cast<QTabWidget*>(byName(QStringLiteral("SSTabPC")));
    auto* cv = qobject_cast<QTabWidget*>(byName(QStringLiteral("SSTabCV")));

    // The mark has to be in place before withName reads it further down. Nothing here removes it,
    // so it stays when the language is switched later.
    if (Common.Language) {
        for (QWidget* w : {static_cast<QWidget*>(&m), static_cast<QWidget*>(m.SSTabMain),
                           static_cast<QWidget*>(pc), static_cast<QWidget*>(cv)})
            if (w) w->setProperty(kCharSetProperty, kShiftJisCharSet);
    }
    m.MnuViewDSPFontName->setText(QStringLiteral("     >>>>>  ") + Common.DisplayFontName);

    pinChildFonts(&m);
    // (MainWindow::font is the user-font tab.)
    m.setFont(withName(m.QWidget::font(), &m));
    setTabFont(m.SSTabMain, true);
    setTabFont(pc, false);
    setTabFont(cv, false);
    for (const QString& name : DisplayFontTargets()) setName(byName(name));
}

void MnuViewDSPFont_Click()
{
    const Operation op;
    if (!HasMain()) return;
    FontDialogState& held = dialogState();
    const FontDialogRequest request{held.name, held.size, kDisplayFontDialogFlags};
    const FontDialogResult r = presenter() ? presenter()(request) : desktopFontDialog(request);
    // A cancelled dialog changes nothing, not even what it holds.
    if (!r.accepted) return;
    held.name = r.name;
    held.size = r.size;

    // The upper limit keeps the rounded size within 32767, since 32767.5 itself would go to the
    // even 32768. The unrounded size is compared with the stored whole number, so choosing 10.5
    // while 10 is stored enters the block and stores 10 again.
    if (r.size > 0 && r.size < 32767.5 && r.size != Common.DisplayFontSize) {
        Common.DisplayFontSize = RoundFontSize(r.size);
        if (Common.Language)
            Common.DisplayFontSizeJpn = Common.DisplayFontSize;
        else
            Common.DisplayFontSizeEng = Common.DisplayFontSize;
    }
    // Name and size are judged separately, so one can change without the other. A name shorter
    // than four characters leaves the display font alone, although the dialog state above has
    // already taken it.
    if (r.name != Common.DisplayFontName && r.name.size() >= 4) {
        Common.DisplayFontName = r.name;
        if (Common.Language)
            Common.DisplayFontJpn = r.name;
        else
            Common.DisplayFontEng = r.name;
    }

    MainWindow& m = Main();
    m.setHourglass(true);
    // The fonts are applied again even if neither value changed. With the tab control hidden
    // meanwhile, the new captions appear in one go.
    m.SSTabMain->hide();
    ApplyDisplayFont();
    m.SSTabMain->show();
    m.setHourglass(false);
}

void MnuViewDSPFontName_Click() { MnuViewDSPFont_Click(); }

void setFontDialogPresenter(FontDialogPresenter p) { presenter() = std::move(p); }

// Back to an empty name and size 0, so the next dialog starts from Qt's default font.
void ResetDisplayFontDialog() { dialogState() = {}; }

}  // namespace vx
