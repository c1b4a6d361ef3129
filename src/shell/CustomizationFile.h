#pragma once
#include <QString>

namespace vx {

class MainWindow;

// The customization file (.cvf) and the recent-files list of the File menu.
void MnuFileSaveNew_Click();
void MnuFileSave_Click();
void MnuFileOpen_Click();
void MnuFileHistory_Click(int Index);
void MnuSetHistFileClear_Click();

// Writes CvFilePath; CancelFlag false when the whole file was written
// (the caller sets it true before).
void SaveCVFile();
// Applies CvFilePath; CancelFlag false when the whole file was read.
void ReadCVFile();
// Puts CvFilePath at the head of the recent files and rebuilds the items.
void UpdateFileHistory();

// The caption of recent-file item i: "&" & i in hexadecimal & ") " & the
// file name (what follows the last "\" or "/", trimmed).
QString FileHistoryCaption(int i, const QString& path);
// The items from HistoryFiles at start (the stored case kept).
void BuildFileHistoryMenu();

// Connects the File menu's customization-file items, the recent files and
// the Set and View menu items of this unit (and the automatic registration).
void connectCustomizationFileHandlers(MainWindow& w);

}  // namespace vx
