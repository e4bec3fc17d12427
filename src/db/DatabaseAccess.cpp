#include "db/DatabaseAccess.h"

#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/Engine.h"

#include <QFileInfo>

namespace dossaro {

QString databaseFilePath()
{
    return programFilePath(kDatabaseFileName);
}

QString workgroupFilePath()
{
    return programFilePath(kWorkgroupFileName);
}

void setupEngineLogin(const QString& accountStorePath)
{
    // Closing the workspace first drops the remembered checks, so that the next open logs in anew.
    Engine::instance().closeWorkspace();
    Engine::instance().setLogin(accountStorePath, engineUserName(), engineUserPassword());
}

void setupEngineLogin()
{
    setupEngineLogin(workgroupFilePath());
}

std::unique_ptr<Database> OpenFilingDatabase(EngineError* error)
{
    // The login follows the program folder and settings of the moment, so a folder chosen after start
    // (tests, portable installs) is honoured; the engine's remembered checks stay valid across it.
    Engine::instance().setLogin(workgroupFilePath(), engineUserName(), engineUserPassword());
    return Engine::instance().openDatabase(databaseFilePath(), databasePassword(), error);
}

QString transactionErrorText(const QString& description)
{
    const QString lineBreak = QStringLiteral("\n\r");
    return QStringLiteral("The program encountered the following error:") + lineBreak + description + lineBreak +
           QStringLiteral("The transaction is canceled.");
}

QString accessErrorText(const QString& description)
{
    const QString folder = programFolderForDisplay();
    return QStringLiteral("The Program encountered an error while accessing the database.") + kCrLf + description +
           kCrLf + QStringLiteral("Make sure that the database files exist in ") + folder + QStringLiteral(".") +
           kCrLf +
           QStringLiteral("Also make sure that you have permissions to read, write, and modify the directory ") +
           folder + QStringLiteral(".");
}

QString readErrorText(const QString& description)
{
    return accessErrorText(description) + kCrLf + QStringLiteral("The transaction is canceled.");
}

void showReadError(const QString& title, const EngineError& error)
{
    showMessage(title, readErrorText(error.description), MessageIcon::Critical);
}

bool runTransaction(const QString& title, const std::function<bool(Database&, EngineError*)>& work)
{
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    bool ok = db && db->begin(&error) && work(*db, &error) && db->commit(&error);
    if (!ok) {
        if (db) {
            db->rollback();
        }
        if (!error.isError()) {
            error =
                EngineError{engine_error::StatementIncomplete, QStringLiteral("The statement could not be completed.")};
        }
        showMessage(title, transactionErrorText(error.description), MessageIcon::Critical);
    }
    return ok;
}

bool ExecuteStatement(const QString& sql, const QVariantList& params)
{
    return runTransaction(kErrorTitle,
                          [&](Database& db, EngineError* error) { return db.execute(sql, params, error); });
}

QString missingFileText(const QString& fileName)
{
    return QStringLiteral("Unable to find the data file ") + fileName + QStringLiteral(" in ") +
           programFolderForDisplay() +
           QStringLiteral(". Please either re-install the application or if you have a backup,") +
           QStringLiteral(" copy the file to the above directory.") + kCrLf +
           QStringLiteral("The program will terminate...");
}

bool checkDataFiles()
{
    for (const QString& name : {kDatabaseFileName, kWorkgroupFileName}) {
        // A FIFO or a device in its place is no data file, and reading it would never return.
        if (!QFileInfo(programFilePath(name)).isFile()) {
            showMessage(kMissingFileTitle, missingFileText(name), MessageIcon::Critical);
            return false;
        }
    }
    return true;
}

} // namespace dossaro
