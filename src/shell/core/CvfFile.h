#pragma once
#include "shell/core/SettingKeys.h"
#include "shell/core/SettingLine.h"

namespace vx {

// The customization file (.cvf): header, "[Memory Switches]",
// "[Customized Values]" and "[Printer Customize]" with the list rows'
// settings-file lines exactly as stored.
QStringList CvfFileLines(const CommonState& c, const CvState& cv, const QStringList& listRows,
                         const QDateTime& now);

// The reader takes any text: every setting line, key and value upper-cased,
// goes to apply in file order. The result is the reading's status (Ok when
// the file was read to its end).
TextReadStatus ReadCvfLines(const QString& path,
                            const std::function<void(const QString& key, const QString& value)>& apply,
                            const TextReadLimits& limits = {});
TextReadStatus ReadCvfData(const QByteArray& data,
                           const std::function<void(const QString& key, const QString& value)>& apply,
                           const TextReadLimits& limits = {});

}  // namespace vx
