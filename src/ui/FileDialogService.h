#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every open and save dialog of the program goes through the one installed file-dialog service: what to
// ask in, the chosen files out. The program uses QFileDialog; tests install a service told its next answers.
namespace dossaro {

struct FileDialogRequest
{
    // Folder: picks an existing folder; the answer's one file is its path.
    enum class Mode { Open, Save, Folder };
    Mode mode = Mode::Open;
    QWidget* owner = nullptr;
    QString title;
    QString directory;
    QString fileName;
    // Qt's form, "Text Files (*.txt)"; the chosen one is filterIndex, 0-based.
    QStringList nameFilters;
    int filterIndex = 0;
    QString defaultSuffix;
    bool multiSelect = false;
    bool fileMustExist = false;
    bool confirmOverwrite = false;
};

struct FileDialogAnswer
{
    bool accepted = false;
    QStringList files;
    int filterIndex = 0;
    QString directory;
};

class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogAnswer show(const FileDialogRequest& request) = 0;

    // The installed service; QFileDialog when none is installed.
    static FileDialogService& instance();
    // Does not take ownership; nullptr restores QFileDialog.
    static void install(FileDialogService* service);
};

// Asks for an existing folder through the installed service; the empty text when the user cancels.
QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder = {});

} // namespace dossaro
