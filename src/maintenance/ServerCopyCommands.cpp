/*
 * File-menu commands that copy the filing database between the data file and a server, and that
 * back up the server in use. Each command first gets a server, either from ServerAddressDialog or,
 * for the backup, from filingServer(). It then runs the copy through runCopy, which wraps it in a
 * progress dialog; the copy's progress callback receives a percent and returns false once Cancel
 * was clicked. Finally showOutcome picks a success, cancelled or failure message from the returned
 * bool and the EngineError that the copy filled. The lambdas capture `counted`, `error` and the
 * target name by reference, so the messages read whatever the copy left in them.
 */
#include "maintenance/ServerCopyCommands.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/ServerCopy.h"
#include "maintenance/Backup.h"
#include "maintenance/ServerAddressDialog.h"
#include "maintenance/TextExport.h"
#include "ui/FileDialogService.h"

#include <QDir>
#include <QProgressDialog>

namespace dossaro {

namespace {

// Shown instead of the failure text when the copy reports copy_error::Cancelled, because the
// single transaction was undone.
const QString kCancelledText = QStringLiteral("The copy was cancelled. Nothing was copied.");

QString toServerTitle()
{
    return appTitle() + QStringLiteral(" - Copy to Server");
}

QString fromServerTitle()
{
    return appTitle() + QStringLiteral(" - Copy from Server");
}

QString rowsText(qint64 rows)
{
    // rowsText(1) gives "1 row"; rowsText(0) gives "0 rows".
    return QString::number(rows) + (rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

// Runs a copy behind a progress dialog whose Cancel undoes it: a copy is one transaction, so stopping leaves nothing.
bool runCopy(QWidget* owner, const QString& label, const std::function<bool(const CopyProgress&)>& copy)
{
    // The range 0..100 makes the value passed to the callback a percent.
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 100, owner);
    dialog.setObjectName(QStringLiteral("copyProgress"));
    dialog.setWindowTitle(appTitle());
    dialog.setWindowModality(Qt::WindowModal);
    // The dialog appears only after 400 ms, so a quick copy shows no dialog at all.
    dialog.setMinimumDuration(400);
    // With auto close and auto reset off, reaching 100 neither hides nor resets the dialog, so
    // wasCanceled still holds at the copy's last callback; reset() below is what closes it.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    // A modal progress dialog handles the pending events, the Cancel click among them, on each new value.
    const bool ok = copy([&dialog](int percent) {
        dialog.setValue(percent);
        return !dialog.wasCanceled();
    });
    // Hides the dialog once the copy has returned, whatever its outcome.
    dialog.reset();
    return ok;
}

void showOutcome(const QString& title, bool ok, const QString& done, const QString& notDone, const EngineError& error)
{
    if (ok) {
        showMessage(title, done, MessageIcon::Information);
    } else if (error.number == copy_error::Cancelled) {
        showMessage(title, kCancelledText, MessageIcon::Information);
    } else {
        showMessage(title, notDone + kCrLf + kCrLf + error.description, MessageIcon::Critical);
    }
}

// "name.ext" for the first copy, "name (n).ext" for the n-th of the same name.
QString numberedName(const QString& name, int number)
{
    if (number <= 1) {
        return name;
    }
    // For example, numberedName("dossaros x.mdb", 3) gives "dossaros x (3).mdb": the number goes
    // before the last dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')') + name.mid(dot);
}

} // namespace

QString serverCopyFileName(const QDateTime& time)
{
    // The time stamp comes from the same backupTimeStamp the backups use, so copies and backups
    // are named alike.
    return QStringLiteral("Dossaros ") + backupTimeStamp(time) + QStringLiteral(".mdb");
}

void CopyToServer(QWidget* owner)
{
    const auto server =
        ServerAddressDialog::ask(owner, toServerTitle(),
                                 QStringLiteral("Copy the filing database of this computer into an empty database on "
                                                "this server:"));
    // Cancelling the server dialog ends the command without copying anything.
    if (!server) {
        return;
    }
    const QString where = server->address.display();
    CopyCount counted;
    EngineError error;
    const bool ok = runCopy(owner, QStringLiteral("Copying the filing database to ") + where + QStringLiteral("..."),
                            [&](const CopyProgress& progress) {
                                // The source is the data file at databaseFilePath(), and the copy
                                // uses the password typed in the dialog. `counted` and `error` are
                                // filled for showOutcome.
                                return copyFileToServer(databaseFilePath(), server->address, server->password, progress,
                                                        &counted, &error);
                            });
    showOutcome(toServerTitle(), ok,
                QStringLiteral("The filing database was copied to ") + where + QStringLiteral(": ") +
                    rowsText(counted.rows) + QStringLiteral("."),
                QStringLiteral("The filing database was not copied to ") + where + QStringLiteral("."), error);
}

void CopyFromServer(QWidget* owner)
{
    const auto server = ServerAddressDialog::ask(
        owner, fromServerTitle(), QStringLiteral("Copy the filing database of this server into a new file:"));
    if (!server) {
        return;
    }
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.owner = owner;
    request.title = QStringLiteral("Save the Copy As");
    // The save dialog opens in the export start folder and offers a name stamped with the current
    // local time.
    request.directory = exportStartFolder();
    request.fileName = serverCopyFileName(QDateTime::currentDateTime());
    request.nameFilters = {QStringLiteral("Filing Database (*.mdb)")};
    request.defaultSuffix = QStringLiteral("mdb");
    request.pathMustExist = true;
    const FileDialogAnswer answer = FileDialogService::instance().show(request);
    // Cancelling the save dialog after the server was already chosen ends the command with nothing
    // copied.
    if (!answer.accepted || answer.files.isEmpty()) {
        return;
    }
    // Only the first returned file is used as the target.
    const QString target = answer.files.first();
    const QString where = server->address.display();
    CopyCount counted;
    EngineError error;
    const bool ok =
        runCopy(owner, QStringLiteral("Copying the filing database from ") + where + QStringLiteral("..."),
                [&](const CopyProgress& progress) {
                    return copyServerToFile(server->address, server->password, target, progress, &counted, &error);
                });
    showOutcome(fromServerTitle(), ok,
                QStringLiteral("The filing database of ") + where + QStringLiteral(" was copied into ") +
                    QDir::toNativeSeparators(target) + QStringLiteral(": ") + rowsText(counted.rows) +
                    QStringLiteral("."),
                QStringLiteral("The filing database of ") + where + QStringLiteral(" was not copied."), error);
}

void BackupServerDatabase(QWidget* owner)
{
    // Outside server mode the command returns without showing anything.
    const std::optional<ServerAddress> server = filingServer();
    if (!server) {
        return;
    }
    const QString folder =
        chooseFolder(owner, QStringLiteral("Please select a directory where you want to save your database backups."));
    if (folder.isEmpty()) {
        return;
    }
    // The name is built from "dossaros", the program's version and a UTC stamp, matching the
    // backups of the data file.
    const QString name =
        backupFileName(QStringLiteral("dossaros"), backupVersionText(versionMajor(), versionMinor(), versionRevision()),
                       backupTimeStamp(QDateTime::currentDateTimeUtc()), QStringLiteral(".mdb"));
    QString taken;
    CopyCount counted;
    EngineError error;
    const bool ok = runCopy(owner, QStringLiteral("Backing up the database..."), [&](const CopyProgress& progress) {
        // An existing backup is never replaced: a second one of the same second gets the first free " (n)".
        constexpr int kMostCopiesOfAStamp = 1000;
        // Numbers 1 to 999 are tried. The loop stops on success or on any error other than
        // TargetExists. If all 999 names are taken, it returns false with the last TargetExists
        // error, which showOutcome reports as a failure.
        for (int number = 1; number < kMostCopiesOfAStamp; ++number) {
            taken = numberedName(name, number);
            // The server uses the password kept for this run rather than asking again. `taken`
            // keeps the name of the last attempt, which the success message shows.
            if (copyServerToFile(*server, serverPassword(), QDir(folder).filePath(taken), progress, &counted, &error)) {
                return true;
            }
            if (error.number != copy_error::TargetExists) {
                return false;
            }
        }
        return false;
    });
    // `taken`, `counted` and `folder` are read only after runCopy returns, so the message names
    // the file that was actually written.
    showOutcome(backupMessageTitle(), ok,
                QStringLiteral("The backup database filename is: ") + kCrLf + kCrLf + QStringLiteral("Db Name: ") +
                    taken + kCrLf + kCrLf + QStringLiteral("This file is located in: ") +
                    QDir::toNativeSeparators(folder) + kCrLf + kCrLf + QStringLiteral("It holds ") +
                    rowsText(counted.rows) + QStringLiteral(" of ") + server->display() + QStringLiteral("."),
                QStringLiteral("The program was not able to backup the database."), error);
}

} // namespace dossaro
