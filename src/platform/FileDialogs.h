#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace vx {

// The open and save dialogs of the common dialog control. Flags are the
// control's values (e.g. 2802h: ask before overwrite and before creating,
// folder must exist; 1800h: file and folder must exist). Filters use the
// control's form "Description (*.ext)|*.ext|...". An empty result means the
// user cancelled.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;
    QString fileName;
    QString initialDir;
    unsigned flags = 0;
};

using FileDialogPresenter = std::function<QString(const FileDialogRequest&)>;

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        unsigned flags = 0x1800, const QString& fileName = {},
                        const QString& initialDir = {});
QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        unsigned flags = 0x2802, const QString& fileName = {},
                        const QString& initialDir = {});

// Tests install a presenter that answers instead of a dialog (an empty
// function restores the real dialogs). The previous presenter is returned.
FileDialogPresenter setFileDialogPresenter(FileDialogPresenter presenter);

// The control's filter text in QFileDialog's form ("A (*.a);;B (*.b)").
QString QtFilterFromControl(const QString& controlFilter);

}  // namespace vx
