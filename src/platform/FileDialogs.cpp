/*
 * Shows the open and save dialogs by packing the caller's arguments into one request and running
 * it until there is a final answer. The request goes to the installed presenter, or to a
 * QFileDialog when none is set. A chosen path then passes the question about creating a new file,
 * which can send the user back to the dialog. The presenter is state shared by the whole process
 * and has no lock.
 */
#include "FileDialogs.h"

#include "platform/core/MsgBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace vx {

namespace {

FileDialogPresenter& presenter()
{
    static FileDialogPresenter p;
    return p;
}

constexpr unsigned kOverwritePrompt = 0x0002;
constexpr unsigned kCreatePrompt = 0x2000;

QString desktopDialog(QWidget* parent, const FileDialogRequest& r)
{
    QFileDialog dialog(parent, r.title, r.initialDir, QtFilterFromControl(r.filter));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // QFileDialog asks before overwriting by default, so a request without the flag must switch
    // that off.
    if (r.save && !(r.flags & kOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// The desktop dialog creates a new file without a word; the control asks
// first when told to, and No goes back to the dialog. In a folder that does
// not exist nothing can be created: the save reports that itself.
bool createAnswered(const FileDialogRequest& r, const QString& path)
{
    const QFileInfo info(path);
    // True means the path stands, so whatever needs no question passes here.
    if (!r.save || !(r.flags & kCreatePrompt) || info.exists() || !info.dir().exists())
        return true;
    return MsgBox(path + QLatin1Char('\n')
                      + L("このファイルはまだありません。作成しますか？",
                          "This file does not exist yet. Do you want to create it?"),
                  vbYesNo | vbExclamation, r.title)
           == vbYes;
}

// The request is taken by value because a refused name is written back into it, so the next round
// starts from that name. An empty path ends the loop at once.
QString run(QWidget* parent, FileDialogRequest r)
{
    for (;;) {
        const QString path = presenter() ? presenter()(r) : desktopDialog(parent, r);
        if (path.isEmpty() || createAnswered(r, path))
            return path;
        r.fileName = path;
    }
}

}  // namespace

QString QtFilterFromControl(const QString& controlFilter)
{
    const QStringList parts = controlFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts go in pairs, and a last one without a partner is dropped. "Text (*.txt)|*.txt;*.log"
    // becomes "Text (*.txt *.log)": the description is cut at its first parenthesis and the
    // patterns are put in its place.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i].section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns
                   + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        unsigned flags, const QString& fileName, const QString& initialDir)
{
    return run(parent, {false, title, filter, fileName, initialDir, flags});
}

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        unsigned flags, const QString& fileName, const QString& initialDir)
{
    return run(parent, {true, title, filter, fileName, initialDir, flags});
}

FileDialogPresenter setFileDialogPresenter(FileDialogPresenter p)
{
    // A moved-from std::function has an unspecified value, so the assignment below must follow.
    FileDialogPresenter previous = std::move(presenter());
    presenter() = std::move(p);
    return previous;
}

}  // namespace vx
