#include "maintenance/Migration.h"

#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/jet/JetReader.h"

#include <QDir>
#include <QSet>

namespace dossaro {

namespace {

bool readJetRecords(const QString& path, QList<OldRecord>* rows, EngineError* error)
{
    jet::JetTable table;
    return jet::readTable(path, QStringLiteral("Records"), &table, error) && oldRecordsFromTable(table, rows, error);
}

} // namespace

bool oldRecordsFromTable(const jet::JetTable& table, QList<OldRecord>* rows, EngineError* error)
{
    // The old engine's column names ignore letter case.
    const auto column = [&table](const char* name) {
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            if (table.columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int owner = column("Folder_Owner");
    const int cabinet = column("File_Cabinet");
    const int hanging = column("Hanging_Folder");
    const int fileFolder = column("File_Folder");
    const int document = column("Document");
    const int active = column("Active_Document");
    const int date = column("Document_Date");
    const int comments = column("Comments");
    if (owner < 0 || cabinet < 0 || hanging < 0 || fileFolder < 0 || document < 0) {
        *error =
            EngineError{engine_error::MaintenanceFailed,
                        QStringLiteral("The table Records of the data file has not the previous version's columns.")};
        return false;
    }
    rows->clear();
    for (const QStringList& values : std::as_const(table.rows)) {
        OldRecord row;
        row.Folder_Owner = values.value(owner);
        row.File_Cabinet = values.value(cabinet);
        row.Hanging_Folder = values.value(hanging);
        row.File_Folder = values.value(fileFolder);
        row.Document = values.value(document);
        row.Active_Document = active < 0 ? QString() : values.value(active);
        row.Document_Date =
            date < 0 ? QDate() : QDate::fromString(values.value(date).left(10), QStringLiteral("MM/dd/yyyy"));
        row.Comments = comments < 0 ? QString() : values.value(comments);
        rows->append(row);
    }
    return true;
}

bool readPreviousVersionRecords(const QString& path, QList<OldRecord>* rows, EngineError* error)
{
    return isSqliteFile(path) ? readOldRecords(path, rows, error) : readJetRecords(path, rows, error);
}

QString accountFailureTitle()
{
    return QStringLiteral("Error Adding User System Information");
}

QString accountFailureText(const EngineError& error)
{
    return QStringLiteral("Error: ") + QString::number(error.number) + QStringLiteral("-") + error.description;
}

MigrationResult MigrateData(const QString& folder, const MigrationOptions& options)
{
    MigrationResult result;
    const QString path = QDir(folder).filePath(kOldDataFileName);
    QList<OldRecord> rows;
    EngineError error;
    if (!readPreviousVersionRecords(path, &rows, &error)) {
        result.message = QStringLiteral("The data of the previous version could not be read:") + kCrLf +
                         error.description + kCrLf + QStringLiteral("Nothing was migrated.");
        return result;
    }
    maintenance::reportProgress(options.progress, 5);
    const auto goOn = [&](int done) {
        maintenance::reportProgress(options.progress,
                                    5 + static_cast<int>(85LL * done / std::max<qsizetype>(1, rows.size())));
        return !(options.cancelRequested && options.cancelRequested());
    };
    switch (addMigratedRows(rows, goOn, &result.insertFailures, &error)) {
    case MigrationOutcome::Done:
        break;
    case MigrationOutcome::Cancelled:
        result.cancelled = true;
        result.message = QStringLiteral("The migration was cancelled. The current database is as it was before.");
        return result;
    case MigrationOutcome::Failed:
        result.message = QStringLiteral("The migration could not be completed:") + kCrLf + error.description + kCrLf +
                         QStringLiteral("The current database is as it was before.");
        return result;
    }
    // One account per owner, however many rows the owner has; names ignore letter case, as the store does.
    QSet<QString> owners;
    const QString password = migrationUserPassword();
    const QString personalId = migrationUserId();
    for (const OldRecord& row : std::as_const(rows)) {
        const QString owner = DecodeName(row.Folder_Owner);
        if (owner.isEmpty() || owners.contains(owner.toCaseFolded())) {
            continue;
        }
        owners.insert(owner.toCaseFolded());
        EngineError accountError;
        if (ensureWorkgroupUser(owner, personalId, password, &accountError) == AccountOutcome::Failed) {
            result.accountFailures << accountFailureText(accountError);
        }
    }
    maintenance::reportProgress(options.progress, 100);
    result.ok = true;
    return result;
}

} // namespace dossaro
