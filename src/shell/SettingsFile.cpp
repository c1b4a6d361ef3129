#include "SettingsFile.h"

#include "MainWindow.h"
#include "core/Common.h"
#include "core/SettingKeys.h"
#include "core/SettingLine.h"
#include "platform/core/Folders.h"
#include "platform/core/MsgBox.h"
#include "settings/PcTab.h"
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace vx {
namespace {
QCheckBox* registerBox(int which)
{
    if (!HasMain()) return nullptr;
    CvTab& t = Main().cv;
    switch (which) {
    case ChkCVRegistBox: return t.ChkCVRegist;
    case ChkCVRegistIFBox: return t.ChkCVRegistIF;
    case ChkCVRegistSpecialBox: return t.ChkCVRegistSpecial;
    default: return nullptr;
    }
}

CvRegisterChecks currentChecks()
{
    CvRegisterChecks c;
    if (QCheckBox* b = registerBox(ChkCVRegistBox)) c.regist = b->isChecked();
    if (QCheckBox* b = registerBox(ChkCVRegistIFBox)) c.registIF = b->isChecked();
    if (QCheckBox* b = registerBox(ChkCVRegistSpecialBox)) c.special = b->isChecked();
    return c;
}
}  // namespace

QString SettingsFilePath() { return Folders().settingsFile; }

quint8 ApplySettingValue(const QString& Key, const QString& Value)
{
    const PrinterKeyEffect e = ApplyMemSwCvKey(Common, Cv, Key, Value);
    if (e.kind == PrinterKeyEffect::CvCheck) {
        if (QCheckBox* b = registerBox(e.check)) b->setChecked(e.checked);
    }
    if (e.kind != PrinterKeyEffect::NotMine) return 255;

    const int n = ApplyPrintConfigSettingValue(Key, Value);
    if (n < 0 || n > 34) return 255;
    if (Common.StartUpMode) return 255;
    if (HasMain()) ShowPrintConfigSetting(n);
    return static_cast<quint8>(n);
}

void ReadINIFile()
{
    bool first = true;
    ReadTextFileLines(SettingsFilePath(), [&first](const QString& line) {
        if (first) {
            first = false;
            return IsFileHeaderLine(line);
        }
        if (const auto s = ParseSettingLine(line, false)) {
            if (!ApplyProgramKey(Common, s->key, s->value)) ApplySettingValue(s->key, AsciiUpper(s->value));
        }
        return true;
    });
}

namespace {
QStringList settingsLines()
{
    return SettingsFileLines(Common, Cv, currentChecks(), PrintConfigIniLines(), QDateTime::currentDateTime());
}

void save(bool mayShowBox)
{
    const QString path = SettingsFilePath();
    const SaveOutcome saved = WriteTextFileLines(path, settingsLines());
    if (saved) return;
    // The previous file is still there. Standard error hears of it first,
    // before any box: a box that nobody answers may end by a signal.
    const bool old = QFileInfo::exists(path);
    std::fprintf(stderr, "velnorix: the settings file %s was not saved (%s); %s\n", QFile::encodeName(path).constData(),
                 saved.error.toLocal8Bit().constData(), old ? "the file there is unchanged" : "no file was written");
    std::fflush(stderr);
    if (mayShowBox && HasMain() && Main().isVisible()) {
        MsgBox(L("設定ファイルの保存に失敗しました。", "Saving of the Initial File failed.") + QStringLiteral("\n     ") +
                   path + QStringLiteral("\n") + L("理由: ", "Reason: ") + saved.error + QStringLiteral("\n") +
                   (old ? L("以前のファイルは変更されずに残っています。", "The previous file was kept unchanged.")
                        : L("ファイルは作成されませんでした。", "No file was written.")),
               vbOKOnly | vbInformation, QStringLiteral("Failed to Save"));
    }
}
}  // namespace

void SaveINIFile() { save(true); }

void SaveINIFileWithoutWindow() { save(false); }

void PrepareSaveINIFileWithoutWindow()
{
    // Builds the text once, so that whatever it needs exists before the
    // exit handler is registered and is still there when that runs.
    [[maybe_unused]] const QByteArray text = EncodeTextLines(settingsLines());
    [[maybe_unused]] const QByteArray name = QFile::encodeName(SettingsFilePath());
}

}  // namespace vx
