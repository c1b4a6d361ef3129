#pragma once
#include "shell/core/SettingKeys.h"
#include "shell/core/SettingLine.h"

namespace vx {

// The customization file (.cvf): header, "[Memory Switches]",
// "[Customized Values]" and "[Printer Customize]" with the list rows'
// settings-file lines exactly as stored.
QStringList CvfFileLines(const CommonState& c, const CvState& cv, const QStringList& listRows,
                         const QDateTime& now);

// What a read found beside the settings it applied.
struct CvfReadSummary {
    TextReadStatus status = TextReadStatus::OpenFailed;
    int settingLines = 0;  // lines handed to apply
    // The header line first and the last section header ("[Printer
    // Customize]") present: the whole layout the writer leaves, which with
    // every value at its default holds no setting line at all.
    bool wholeLayout = false;

    // A file is taken when it was read to its end and gave at least one
    // setting line; an empty or cut file gives none and is refused, unless it
    // is the writer's whole layout.
    bool accepted() const { return status == TextReadStatus::Ok && (settingLines > 0 || wholeLayout); }
};

// The reader takes any text: every setting line, key and value upper-cased,
// goes to apply in file order. The result is the reading's status (Ok when
// the file was read to its end); summary, when given, gets the rest.
TextReadStatus ReadCvfLines(const QString& path,
                            const std::function<void(const QString& key, const QString& value)>& apply,
                            const TextReadLimits& limits = {}, CvfReadSummary* summary = nullptr);
TextReadStatus ReadCvfData(const QByteArray& data,
                           const std::function<void(const QString& key, const QString& value)>& apply,
                           const TextReadLimits& limits = {}, CvfReadSummary* summary = nullptr);

}  // namespace vx
