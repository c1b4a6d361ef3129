#include "CustomizationFile.h"

#include "AutoRegistration.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "core/Common.h"
#include "core/CvfFile.h"
#include "platform/FileDialogs.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/CvTab.h"
#include "settings/MemSwTab.h"
#include "settings/PcTab.h"
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace vx {
namespace {
const char* const kFilter = "Custom value File (*.cvf)|*.cvf";
constexpr unsigned kSaveFlags = 0x2802;  // ask before overwrite and create, folder must exist
constexpr unsigned kOpenFlags = 0x1800;  // file and folder must exist

// The dialogs start in the program folder, and after a file has been chosen
// in the folder last used.
QString dialogFolder()
{
    if (!Common.CvFilePath.isEmpty()) {
        const QFileInfo info(Common.CvFilePath);
        if (info.dir().exists()) return info.absolutePath();
    }
    return Common.ProgramDir;
}

QString fileNameOf(const QString& path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return (cut >= 0 ? path.mid(cut + 1) : path).trimmed();
}

// A path made absolute and clean: no "." or ".." parts ("/.." is "/").
QString historyKey(const QString& path)
{
    if (path.isEmpty()) return {};
    QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    while (clean.startsWith(QLatin1String("/../"))) clean.remove(0, 3);
    if (clean == QLatin1String("/..")) clean = QStringLiteral("/");
    return clean;
}

void showHistoryItems(bool lowerCase)
{
    MainWindow& m = Main();
    for (int i = 0; i < 10; ++i) {
        if (i < Common.HistoryCount) {
            QString caption = FileHistoryCaption(i, Common.HistoryFiles[i]);
            // A path without a folder is shown in its own case.
            if (lowerCase && fileNameOf(Common.HistoryFiles[i]) != Common.HistoryFiles[i].trimmed())
                caption = caption.toLower();
            m.MnuFileHistory[i]->setText(caption);
            m.MnuFileHistory[i]->setVisible(true);
        } else {
            m.MnuFileHistory[i]->setVisible(false);
        }
    }
}

// The load sequence of the open and recent-file commands.
void loadSequence(bool fromHistory)
{
    const Operation op;
    MainWindow& m = Main();
    m.setHourglass(true);
    Common.CancelFlag = true;
    Common.Interactive = false;

    SetMemSWInitialValue();
    SetCVInitialValue();
    CmdPCInit_Click();

    // With the send button shown, rows that the file puts into the list are
    // only listed, not sent at once.
    m.pc.CmdPCClear->setVisible(true);
    m.pc.CmdPCSend->setVisible(true);
    CmdPCClear_Click();

    ReadCVFile();
    if (!Common.CancelFlag) {
        UpdateFileHistory();
        if (Common.AutoRegistration) AutoRegistCVData();
    }

    if (fromHistory) {
        CmdPCClear_Click();
        if (!Common.SpecialMode) {
            m.pc.CmdPCSend->setVisible(false);
            m.pc.CmdPCClear->setVisible(false);
        }
    } else if (m.pc.CmdPCDel->isHidden()) {
        CmdPCClear_Click();
        m.pc.CmdPCSend->setVisible(false);
        m.pc.CmdPCClear->setVisible(false);
    }

    Common.Interactive = true;
    m.setHourglass(false);
}
}  // namespace

QString FileHistoryCaption(int i, const QString& path)
{
    return QStringLiteral("&") + QString::number(i, 16).toUpper() + QStringLiteral(") ") + fileNameOf(path);
}

void BuildFileHistoryMenu()
{
    if (Common.HistoryCount <= 0) return;
    Main().MnuSepaFHist->setVisible(true);
    showHistoryItems(false);
}

void SaveCVFile()
{
    const QStringList lines = CvfFileLines(Common, Cv, PrintConfigListLines(), QDateTime::currentDateTime());
    if (WriteTextFileLines(Common.CvFilePath, lines)) Common.CancelFlag = false;
    Wait(1000);
    if (Common.CancelFlag)
        MsgBox(L("ファイルへの書き込みに失敗しました。", "Saving of customized value failed."), vbOKOnly | vbInformation,
               QStringLiteral("Failed to Save"));
}

void ReadCVFile()
{
    bool listFullShown = false;
    CvfReadSummary read;
    ReadCvfLines(
        Common.CvFilePath,
        [&listFullShown](const QString& key, const QString& value) {
            const quint8 n = ApplySettingValue(key, value);
            // The list is rebuilt from the file only for the automatic
            // registration. Rows past its 50 are said once for the file, not
            // once per line, and the rest of the file is still read.
            if (!Common.AutoRegistration || n > 34) return;
            if (PcList.count() < kPcListLimit) {
                CmdPCListSet_Click(n);
            } else if (!listFullShown) {
                listFullShown = true;
                ShowPcListFull();
            }
        },
        {}, &read);
    // An empty or cut file (no setting line) counts as unreadable, so no
    // registration starts from it.
    if (read.accepted()) Common.CancelFlag = false;
    Wait(1000);
    if (Common.CancelFlag)
        MsgBox(L("ファイルの読み込みに失敗しました。", "Reading of the file for the Customization value failed."),
               vbOKOnly | vbInformation, QStringLiteral("Failed to Read"));
    ShowMemorySwitches();
    ShowCustomizedValues();
    ShowPrintConfig();
}

void UpdateFileHistory()
{
    auto& h = Common.HistoryFiles;
    const QString& path = Common.CvFilePath;
    if (Common.HistoryCount <= 0) {
        h[0] = path;
        Common.HistoryCount = 1;
        Main().MnuSepaFHist->setVisible(true);
    } else {
        // Paths are compared as the file system does: case-sensitively,
        // made absolute and clean first, so one file is one entry.
        const QString wanted = historyKey(path);
        int found = -1;
        for (int i = 0; i < Common.HistoryCount && i < 10; ++i) {
            if (historyKey(h[i]) == wanted) {
                found = i;
                break;
            }
        }
        if (found > 0) {
            const QString entry = h[found];
            for (int i = found; i > 0; --i) h[i] = h[i - 1];
            h[0] = entry;
        } else if (found < 0) {
            if (Common.HistoryCount >= 10) Common.HistoryCount = 9;
            for (int i = Common.HistoryCount; i > 0; --i) h[i] = h[i - 1];
            h[0] = path;
            ++Common.HistoryCount;
        }
    }
    showHistoryItems(true);
}

void MnuSetHistFileClear_Click()
{
    const Operation op;
    MainWindow& m = Main();
    for (int i = 0; i < 10; ++i) {
        Common.HistoryFiles[i].clear();
        m.MnuFileHistory[i]->setVisible(false);
    }
    m.MnuSepaFHist->setVisible(false);
    Common.HistoryCount = 0;
}

void MnuFileSaveNew_Click()
{
    const Operation op;
    MainWindow& m = Main();
    m.setBusy(true);
    const QString path = GetSaveFileName(&m, QStringLiteral("Save the Customized value"), QString::fromLatin1(kFilter),
                                         kSaveFlags, QString(), dialogFolder());
    DoEvents();
    Wait(300);
    m.setBusy(false);
    if (path.isEmpty()) return;
    Common.CvFilePath = path;
    m.setHourglass(true);
    Common.CancelFlag = true;
    SaveCVFile();
    if (!Common.CancelFlag) {
        UpdateFileHistory();
        m.MnuFileSave->setEnabled(true);
    }
    m.setHourglass(false);
}

void MnuFileSave_Click()
{
    const Operation op;
    const MsgBoxResult answer =
        MsgBox(L("設定内容を以下のファイルに上書きします。", "Overwriting the following file with the customized value.") +
                   QStringLiteral("\n     ") + Common.CvFilePath,
               vbYesNo | vbDefaultButton2, QStringLiteral("OverWrite"));
    if (answer != vbYes) return;
    MainWindow& m = Main();
    m.setHourglass(true);
    Common.CancelFlag = true;
    SaveCVFile();
    if (!Common.CancelFlag) UpdateFileHistory();
    m.setHourglass(false);
}

void MnuFileOpen_Click()
{
    const Operation op;
    MainWindow& m = Main();
    m.setBusy(true);
    const QString path = GetOpenFileName(&m, QStringLiteral("Read the File for Customized value"),
                                         QString::fromLatin1(kFilter), kOpenFlags, QString(), dialogFolder());
    DoEvents();
    Wait(300);
    m.setBusy(false);
    if (path.isEmpty()) return;
    Common.CvFilePath = path;
    loadSequence(false);
}

void MnuFileHistory_Click(int Index)
{
    const Operation op;
    if (Index < 0 || Index > 9 || Index >= Common.HistoryCount) return;
    Common.CvFilePath = Common.HistoryFiles[Index];
    loadSequence(true);
}

void connectCustomizationFileHandlers(MainWindow& w)
{
    QObject::connect(w.MnuFileOpen, &QAction::triggered, &w, [] { MnuFileOpen_Click(); });
    QObject::connect(w.MnuFileSave, &QAction::triggered, &w, [] { MnuFileSave_Click(); });
    QObject::connect(w.MnuFileSaveNew, &QAction::triggered, &w, [] { MnuFileSaveNew_Click(); });
    for (int i = 0; i < 10; ++i)
        QObject::connect(w.MnuFileHistory[i], &QAction::triggered, &w, [i] { MnuFileHistory_Click(i); });
    QObject::connect(w.MnuSetHistFileClear, &QAction::triggered, &w, [] { MnuSetHistFileClear_Click(); });
    // Qt flips a checkable item before it signals; the handler is the one
    // place that flips the mark.
    QObject::connect(w.MnuSetAutoRegist, &QAction::triggered, &w, [&w](bool checked) {
        w.MnuSetAutoRegist->setChecked(!checked);
        MnuSetAutoRegist_Click();
    });
    // The confirmation option comes only from the settings file; the item
    // shows it and has no command.
    QObject::connect(w.MnuViewAutoRegist, &QAction::triggered, &w,
                     [&w] { w.MnuViewAutoRegist->setChecked(Common.AutoRegistMessage); });
    buildAutoRegistLabel(w);
}

}  // namespace vx
