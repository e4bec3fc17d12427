/*
 * Implements the file-dialog service with QFileDialog and the check every chosen file passes
 * before a dialog closes. QtFileDialogs::show turns a FileDialogRequest into dialog modes and
 * options and runs the dialog in a loop. Each time the user accepts, every chosen file goes
 * through checkChosenFile, and a refusal or a declined create question reopens the dialog.
 * instance() returns whatever install() last stored in the file-level pointer, or else one static
 * QtFileDialogs. chooseFolder builds a Folder request and goes through instance(), so an installed
 * test service answers it too.
 */
#include "ui/FileDialogService.h"

#include "core/MessageService.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace dossaro {

namespace {

// Counts as read-only only when none of the owner, group or other write bits is set; one set bit,
// say WriteOther alone, makes it writable.
bool isReadOnly(const QFileInfo& info)
{
    // The permission bits themselves: what the current user may do says nothing for an administrator.
    constexpr auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(info.permissions() & writable);
}

// Qt's own dialog gives its detail columns fixed widths that cut long names, types and dates. Once a folder is read,
// each column is made as wide as what it shows, and the dialog as wide as the columns need, within the screen.
void fitDetailColumns(QFileDialog* dialog)
{
    // Looked up by object name and type among the dialog's children; when either is absent,
    // nothing is resized and no connection is made.
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog->findChild<QFileSystemModel*>();
    if (!view || !files) {
        return;
    }
    const auto fit = [dialog, view] {
        QHeaderView* header = view->header();
        // What a column's cells need; QTreeView hides it where QAbstractItemView shows it.
        const QAbstractItemView* cells = view;
        int wanted = 0;
        // Hidden columns add nothing to the wanted width; each shown column gets the larger of its
        // cells' hint and its header's hint.
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            const int width = std::max(cells->sizeHintForColumn(column), header->sectionSizeHint(column));
            header->resizeSection(column, width);
            wanted += width;
        }
        // Example: columns needing 700 px in a 600 px viewport give missing 100, so a 640 px
        // dialog asks for 740 plus the vertical scroll bar's width, leaving room for that bar.
        const int missing = wanted - view->viewport()->width();
        if (missing <= 0) {
            return;
        }
        int width = dialog->width() + missing + view->verticalScrollBar()->sizeHint().width();
        // Capped at the screen's available width less the window frame, so the framed window fits;
        // the dialog is only ever widened, never narrowed.
        if (const QScreen* screen = dialog->screen()) {
            width = std::min(width,
                             screen->availableGeometry().width() - (dialog->frameGeometry().width() - dialog->width()));
        }
        if (width > dialog->width()) {
            dialog->resize(width, dialog->height());
        }
    };
    // Fitted once now for the folder already shown; the connection has dialog as its context and
    // the lambda holds its own copy of fit, so it ends with the dialog.
    fit();
    // Again each time a folder is read, once the view has taken its rows.
    QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog,
                     [dialog, fit] { QTimer::singleShot(0, dialog, fit); });
}

// The dialog's own caption, as the system dialogs title their refusals.
QString captionOf(const FileDialogRequest& request)
{
    // An empty title falls back by mode: Save gives "Save As", Open and Folder give "Open".
    if (!request.title.isEmpty()) {
        return request.title;
    }
    return request.mode == FileDialogRequest::Mode::Save ? QStringLiteral("Save As") : QStringLiteral("Open");
}

class QtFileDialogs final : public FileDialogService
{
public:
    FileDialogAnswer show(const FileDialogRequest& request) override
    {
        // A stack object: the check box and the timers below are its children, so they go with it
        // when show returns.
        QFileDialog dialog(request.owner, request.title, request.directory);
        const bool save = request.mode == FileDialogRequest::Mode::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Folder takes precedence over save and multi-select; save allows any name; an open dialog
        // takes several existing files when multiSelect is set, and otherwise fileMustExist
        // decides whether a new name may be typed.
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
        // Qt asks before overwriting unless told not to, so the option is the inverse of
        // confirmOverwrite.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        if (!request.nameFilters.isEmpty()) {
            dialog.setNameFilters(request.nameFilters);
            // filterIndex is 0-based; an index outside the list, say 5 with two filters, selects
            // the first filter.
            dialog.selectNameFilter(request.nameFilters.value(request.filterIndex, request.nameFilters.first()));
        }
        if (!request.defaultSuffix.isEmpty()) {
            dialog.setDefaultSuffix(request.defaultSuffix);
        }
        if (!request.fileName.isEmpty()) {
            dialog.selectFile(request.fileName);
        }
        QCheckBox* readOnly = nullptr;
        if (request.readOnlyBox && request.mode != FileDialogRequest::Mode::Folder) {
            // The system dialogs have no such box: Qt's own dialog gets it below its fields.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            // The box is added only when the widget dialog's layout is a grid; otherwise readOnly
            // stays null and the answer echoes the request's readOnlyChecked.
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
                readOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
                readOnly->setObjectName(QStringLiteral("chkReadOnly"));
                readOnly->setChecked(request.readOnlyChecked);
                // A new row spanning every column, below the existing fields.
                grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
            }
        }
        // Qt's own dialog has its widgets once it is shown.
        QTimer::singleShot(0, &dialog, [&dialog] { fitDetailColumns(&dialog); });
        FileDialogAnswer answer;
        // Each accept with at least one file runs the checks and a failed check loops back to
        // exec; Cancel, or an accept with no files, leaves accepted false.
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            if (takes(request, dialog.selectedFiles())) {
                answer.accepted = true;
                break;
            }
        }
        if (answer.accepted) {
            answer.files = dialog.selectedFiles();
            // -1 when the selected filter text is not in the request's list, as when that list is
            // empty.
            answer.filterIndex = static_cast<int>(request.nameFilters.indexOf(dialog.selectedNameFilter()));
            answer.directory = dialog.directory().absolutePath();
            answer.readOnlyChecked = readOnly ? readOnly->isChecked() : request.readOnlyChecked;
        }
        return answer;
    }

private:
    // False when a chosen file is refused or not to be created: the dialog then opens again.
    static bool takes(const FileDialogRequest& request, const QStringList& files)
    {
        // Files are checked in order and the first refusal or declined creation stops the loop, so
        // one bad file among several rejects the whole selection.
        for (const QString& file : files) {
            const ChosenFileCheck check = checkChosenFile(request, file);
            if (check.verdict == ChosenFileCheck::Verdict::Refuse) {
                showMessage(captionOf(request), check.text, MessageIcon::Warning);
                return false;
            }
            if (check.verdict == ChosenFileCheck::Verdict::AskCreate &&
                showMessage(captionOf(request), check.text, MessageIcon::Question, MessageButtons::YesNo) !=
                    MessageAnswer::Yes) {
                return false;
            }
        }
        return true;
    }
};

// Set only by install and never owned or deleted here.
FileDialogService* installed = nullptr;

} // namespace

// Checks run in a fixed order and the first that fails decides: folder missing, file missing,
// read-only file, write-protected folder, then the create question. Example: with fileMustExist
// and createPrompt both set, a new name is refused as not found and never reaches the question.
ChosenFileCheck checkChosenFile(const FileDialogRequest& request, const QString& path)
{
    using Verdict = ChosenFileCheck::Verdict;
    // Folder requests accept any path unchecked.
    if (request.mode == FileDialogRequest::Mode::Folder) {
        return {};
    }
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // Messages show the absolute path with the platform's separators.
    const QString name = QDir::toNativeSeparators(file.absoluteFilePath());
    if ((request.pathMustExist || request.fileMustExist) && !folder.isDir()) {
        return {Verdict::Refuse, name + QStringLiteral("\nPath does not exist.\nCheck the path and try again.")};
    }
    if (request.fileMustExist && !file.exists()) {
        return {Verdict::Refuse, name + QStringLiteral("\nFile not found.\nCheck the file name and try again.")};
    }
    // The file is tested only if it exists and the folder only if it is a folder, so a missing
    // folder passes this step.
    if (request.noReadOnlyReturn) {
        if (file.exists() && isReadOnly(file)) {
            return {Verdict::Refuse,
                    name + QStringLiteral("\nThis file is set to read-only.\nTry again with a different file name.")};
        }
        if (folder.isDir() && isReadOnly(folder)) {
            return {Verdict::Refuse,
                    name + QStringLiteral("\nThe folder is write-protected.\nTry again with a different folder.")};
        }
    }
    if (request.createPrompt && !file.exists()) {
        return {Verdict::AskCreate,
                name + QStringLiteral("\nThis file does not exist.\nDo you want to create the file?")};
    }
    return {};
}

FileDialogService& FileDialogService::instance()
{
    // A function-local static, built on the first call.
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
    // value(0) gives the empty text if an accepting service returned no files.
    return answer.accepted ? answer.files.value(0) : QString();
}

} // namespace dossaro
