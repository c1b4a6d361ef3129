/*
 * Switches the main window between Japanese and English by walking the caption table and finding
 * each target by its object name. The menu handlers go through switchLanguage, which sets the
 * language and font in Common before the captions are applied, while SetJapaneseCaptions and
 * SetEnglishCaptions change the captions alone. MissingCaptionTargets walks the same table without
 * changing anything and reports the rows that could not be applied.
 */
#include "Captions.h"

#include "DisplayFont.h"
#include "Lifecycle.h"
#include "MainWindow.h"
#include "core/CaptionTable.h"
#include "core/Common.h"
#include "platform/core/Clock.h"
#include "settings/InfoTab.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace vx {
namespace {

constexpr int kJapaneseTab = 4;  // SSTabPC: the Japanese-character settings

// Searches all descendants of the main window and gives null for an unknown name. Callers can pass
// that straight to qobject_cast, which returns null for null.
QWidget* control(const char* name) { return Main().findChild<QWidget*>(QString::fromLatin1(name)); }

// Sets the caption of whatever kind of control carries it; false when the
// control has no caption of a known kind.
bool setCaption(QWidget* w, const QString& text)
{
    // QAbstractButton covers push buttons, check boxes and radio buttons alike; a group box needs
    // its own branch because its caption is a title.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else {
        return false;
    }
    return true;
}

// One row; false when its target does not exist.
bool applyRow(const CaptionRow& row, bool japanese)
{
    MainWindow& m = Main();
    const QString text = row.text(japanese);
    switch (row.target) {
    case CaptionTarget::WindowTitle:
        m.setWindowTitle(text);
        return true;
    case CaptionTarget::Menu:
        if (QAction* a = m.action(QString::fromLatin1(row.name))) {
            a->setText(text);
            return true;
        }
        return false;
    case CaptionTarget::Control:
        if (QWidget* w = control(row.name)) return setCaption(w, text);
        return false;
    case CaptionTarget::Tab:
        // The page number counts from 0, so with four pages a row for tab 4 is refused and the row
        // returns false.
        if (auto* t = qobject_cast<QTabWidget*>(control(row.name)); t && row.tab < t->count()) {
            t->setTabText(row.tab, text);
            return true;
        }
        return false;
    }
    return false;
}

void setCaptions(bool japanese)
{
    if (!HasMain()) return;
    // This label is handled outside the table loop because its Japanese text comes from a
    // function; in English it is emptied and hidden.
    if (auto* l = qobject_cast<QLabel*>(control("LblPCInvalidValid"))) {
        l->setText(japanese ? PCInvalidValidCaption() : QString());
        l->setVisible(japanese);
    }
    for (const CaptionRow& row : CaptionTable()) {
        // The USB panel doubles as the printer-driver panel, which keeps the
        // driver's caption while that link is the one in use.
        if (Common.Interface == IfWinDriver && qstrcmp(row.name, "FraUSBIF") == 0) continue;
        // The result is ignored on purpose of the loop: a row without a target must not keep the
        // remaining rows from being applied.
        applyRow(row, japanese);
    }
    SetTabUnitCaptions(japanese);

    // The Japanese-character settings exist for Japanese only.
    if (auto* pc = qobject_cast<QTabWidget*>(control("SSTabPC")); pc && pc->count() > kJapaneseTab) {
        if (japanese) {
            pc->setTabEnabled(kJapaneseTab, true);
        } else {
            // Read before the page is disabled, because Qt may move to another page when the
            // current one is disabled. Without the saved value the user would be left on whichever
            // page Qt picked instead of page 0.
            const bool onJapaneseTab = pc->currentIndex() == kJapaneseTab;
            pc->setTabEnabled(kJapaneseTab, false);
            if (onJapaneseTab || pc->currentIndex() == kJapaneseTab) pc->setCurrentIndex(0);
        }
    }
    ResetInfoDisplay(1);
}

// The tabs stay hidden while font and captions change, so a half-translated window is not seen.
// Nothing returns between hide and show; an early exit added there would leave the tabs hidden and
// the hourglass on.
void switchLanguage(bool japanese)
{
    const Operation op;
    if (!HasMain()) return;
    MainWindow& m = Main();
    Common.Language = japanese;
    m.setHourglass(true);
    m.SSTabMain->hide();
    DoEvents();
    // The menu offers only the language that is not in use.
    m.MnuViewJapanese->setVisible(!japanese);
    m.MnuViewEnglish->setVisible(japanese);
    if (japanese) {
        // Only the font name has a fallback when none is stored; the size is taken as it is.
        Common.DisplayFontName = Common.DisplayFontJpn.isEmpty() ? DefaultJapaneseDisplayFont() : Common.DisplayFontJpn;
        Common.DisplayFontSize = Common.DisplayFontSizeJpn;
    } else {
        Common.DisplayFontName = Common.DisplayFontEng.isEmpty() ? DefaultEnglishDisplayFont() : Common.DisplayFontEng;
        Common.DisplayFontSize = Common.DisplayFontSizeEng;
    }
    ApplyDisplayFont();
    DoEvents();
    if (japanese)
        SetJapaneseCaptions();
    else
        SetEnglishCaptions();
    Wait(300);
    m.SSTabMain->show();
    m.setHourglass(false);
}

}  // namespace

void SetJapaneseCaptions() { setCaptions(true); }
void SetEnglishCaptions() { setCaptions(false); }

void MnuViewJapanese_Click() { switchLanguage(true); }
void MnuViewEnglish_Click() { switchLanguage(false); }

// Must accept the same targets as applyRow and setCaption, so a new kind of control has to be
// added in both places. Without a main window the list is empty, which then does not mean that
// every target exists.
QStringList MissingCaptionTargets()
{
    QStringList missing;
    if (!HasMain()) return missing;
    for (const CaptionRow& row : CaptionTable()) {
        bool found = false;
        switch (row.target) {
        case CaptionTarget::WindowTitle: found = true; break;
        case CaptionTarget::Menu: found = Main().action(QString::fromLatin1(row.name)) != nullptr; break;
        case CaptionTarget::Control: {
            QWidget* w = control(row.name);
            // A widget that exists but is of another kind counts as missing, since setCaption
            // would refuse it.
            found = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w);
            break;
        }
        case CaptionTarget::Tab: {
            auto* t = qobject_cast<QTabWidget*>(control(row.name));
            found = t && row.tab < t->count();
            break;
        }
        }
        // A tab row is reported with its page, for example "SSTabPC tab 4", as the name alone
        // would not tell which page is absent.
        if (!found)
            missing << (row.target == CaptionTarget::Tab ? QStringLiteral("%1 tab %2").arg(QString::fromLatin1(row.name)).arg(row.tab)
                                                          : QString::fromLatin1(row.name));
    }
    // Checked separately because setCaptions sets this label by name, not through a table row.
    if (!control("LblPCInvalidValid")) missing << QStringLiteral("LblPCInvalidValid");
    return missing;
}

}  // namespace vx
