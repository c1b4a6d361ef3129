#pragma once
#include <QStringList>

namespace vx {

// The language switch of the View menu. Each handler sets Language, picks
// the display font of the language, relabels the main window and clears the
// model-information values (they were written in the old language).
void MnuViewJapanese_Click();
void MnuViewEnglish_Click();

// Apply the Japanese or the English column of the caption table.
void SetJapaneseCaptions();
void SetEnglishCaptions();

// Names of caption targets that the main window does not have (yet); they
// are skipped when captions are applied.
QStringList MissingCaptionTargets();

}  // namespace vx
