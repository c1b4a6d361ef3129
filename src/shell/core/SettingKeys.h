#pragma once
#include "shell/core/Common.h"
#include "settings/core/CvState.h"

#include <QString>
#include <QStringList>

namespace vx {

// The program's own keys of the settings file (key upper-cased, value as
// written and trimmed). Returns false when the key is not a program key; the
// caller then hands it to ApplySettingValue. A value outside the accepted
// forms leaves the setting unchanged.
bool ApplyProgramKey(CommonState& c, const QString& key, const QString& value);

// A history path the settings file keeps: ".cvf" in any case, at least six
// characters, and an absolute path (a drive-letter path "X:\..." as the
// files of other installations hold, or a path from the root).
bool IsHistoryPath(const QString& path);

// The three registration check boxes of the customized-value tab.
enum CvRegisterCheck { ChkCVRegistBox = 0, ChkCVRegistIFBox = 1, ChkCVRegistSpecialBox = 2 };
struct CvRegisterChecks {
    bool regist = true;    // ChkCVRegist
    bool registIF = true;  // ChkCVRegistIF
    bool special = false;  // ChkCVRegistSpecial
};

// What a memory-switch or customized-value key did.
struct PrinterKeyEffect {
    enum Kind { NotMine, MemSw, CvValue, CvCheck } kind = NotMine;
    int check = -1;        // CvRegisterCheck for CvCheck
    bool checked = false;  // its new state
};
// The memory-switch and customized-value keys (key and value upper-cased).
PrinterKeyEffect ApplyMemSwCvKey(CommonState& c, CvState& cv, const QString& key, const QString& value);

// True when the four switches hold their start-up values.
bool MemSwAtDefaults(const CommonState& c);
// "MemSW1=..." to "MemSW4=..." (none when all four are at their defaults).
QStringList MemSwLines(const CommonState& c);

// The customized-value lines. The settings file writes the registration
// lines and leaves out a second-colour density of 2; the customization file
// leaves out the registration lines and a density of 3.
struct CvLineOptions {
    bool registerLines = true;
    int secondDensityDefault = 2;
};
QStringList CvLines(const CvState& cv, const CvRegisterChecks& checks, bool specialMode, const CvLineOptions& o);

// The "[Program Info.]" lines.
QStringList ProgramInfoLines(const CommonState& c);

// The whole settings file: header, the sections and the history.
QStringList SettingsFileLines(const CommonState& c, const CvState& cv, const CvRegisterChecks& checks,
                              const QStringList& printConfigLines, const QDateTime& now);

}  // namespace vx
