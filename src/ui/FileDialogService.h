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
    // The chosen file's folder must exist.
    bool pathMustExist = false;
    // A file that does not exist is taken only after the user agreed to create it.
    bool createPrompt = false;
    // A read-only file, or a file in a read-only folder, is refused.
    bool noReadOnlyReturn = false;
    // The "Open as read-only" box: shown or not, and checked at first or not.
    bool readOnlyBox = false;
    bool readOnlyChecked = false;
};

struct FileDialogAnswer
{
    bool accepted = false;
    QStringList files;
    int filterIndex = 0;
    QString directory;
    bool readOnlyChecked = false;
};

// What a dialog does with a chosen file before it closes: takes it, refuses it (the dialog says why and stays
// open) or asks whether to create it. Read-only means the file's or folder's write permission bits are off.
struct ChosenFileCheck
{
    enum class Verdict { Accept, Refuse, AskCreate };
    Verdict verdict = Verdict::Accept;
    QString text;
};
ChosenFileCheck checkChosenFile(const FileDialogRequest& request, const QString& path);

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
