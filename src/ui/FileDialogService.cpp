#include "ui/FileDialogService.h"

#include <QFileDialog>

namespace dossaro {

namespace {

class QtFileDialogs final : public FileDialogService
{
public:
    FileDialogAnswer show(const FileDialogRequest& request) override
    {
        QFileDialog dialog(request.owner, request.title, request.directory);
        const bool save = request.mode == FileDialogRequest::Mode::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (request.mode == FileDialogRequest::Mode::Folder) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        } else if (save) {
            dialog.setFileMode(QFileDialog::AnyFile);
        } else if (request.multiSelect) {
            dialog.setFileMode(QFileDialog::ExistingFiles);
        } else {
            dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        }
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        if (!request.nameFilters.isEmpty()) {
            dialog.setNameFilters(request.nameFilters);
            dialog.selectNameFilter(request.nameFilters.value(request.filterIndex, request.nameFilters.first()));
        }
        if (!request.defaultSuffix.isEmpty()) {
            dialog.setDefaultSuffix(request.defaultSuffix);
        }
        if (!request.fileName.isEmpty()) {
            dialog.selectFile(request.fileName);
        }
        FileDialogAnswer answer;
        answer.accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (answer.accepted) {
            answer.files = dialog.selectedFiles();
            answer.filterIndex = static_cast<int>(request.nameFilters.indexOf(dialog.selectedNameFilter()));
            answer.directory = dialog.directory().absolutePath();
        }
        return answer;
    }
};

FileDialogService* installed = nullptr;

} // namespace

FileDialogService& FileDialogService::instance()
{
    static QtFileDialogs qtDialogs;
    return installed ? *installed : qtDialogs;
}

void FileDialogService::install(FileDialogService* service)
{
    installed = service;
}

QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Folder;
    request.owner = owner;
    request.title = title;
    request.directory = startFolder;
    const FileDialogAnswer answer = FileDialogService::instance().show(request);
    return answer.accepted ? answer.files.value(0) : QString();
}

} // namespace dossaro
