/*
 * Reads the previous version's Records table and adds it to the filing database.
 * openPreviousVersionRecords picks the reader by the file: an SQLite source, or a jet TableStream
 * wrapped in JetOldRecords, which maps each row through the column positions that findOldColumns
 * found by name. MigrateData opens the source, opens a RecordMigration inside one RecordedChange,
 * adds the rows and then the accounts, and commits only when both finish. Progress reaches 5 after
 * opening, runs from 5 to 85 over the rows and from 85 to 99 over the accounts, and ends at 100.
 * Any outcome other than Done becomes a message through endEarly.
 */
#include "maintenance/Migration.h"

#include "core/Settings.h"
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"

#include <QDir>

#include <algorithm>

namespace dossaro {

namespace {

// Adapts a jet TableStream to OldRecordSource. findColumns must succeed before next() is used,
// since next() maps values through m_columns.
class JetOldRecords : public OldRecordSource
{
public:
    explicit JetOldRecords(std::unique_ptr<jet::TableStream> stream) : m_stream(std::move(stream)) {}

    bool findColumns(EngineError* error) { return findOldColumns(m_stream->columns(), &m_columns, error); }

    bool next(RecordRow* row) override
    {
        QStringList values;
        // The stream's false is passed on as the end of this source.
        if (!m_stream->next(&values)) {
            return false;
        }
        *row = oldRecordFromValues(values, m_columns);
        return true;
    }

    const EngineError& error() const override { return m_stream->error(); }
    bool cancelled() const override { return m_stream->isCancelled(); }
    qint64 expectedRows() const override { return m_stream->statedRows(); }

private:
    std::unique_ptr<jet::TableStream> m_stream;
    OldColumns m_columns{};
};

QString readFailureText(const EngineError& error)
{
    return QStringLiteral("The data of the previous version could not be read:") + kCrLf + error.description + kCrLf +
           QStringLiteral("Nothing was migrated.");
}

QString cancelledText()
{
    return QStringLiteral("The migration was cancelled. The current database is as it was before.");
}

QString failureText(const EngineError& error)
{
    return QStringLiteral("The migration could not be completed:") + kCrLf + error.description + kCrLf +
           QStringLiteral("The current database is as it was before.");
}

// Ends `result` after an outcome other than Done.
void endEarly(MigrationOutcome outcome, const EngineError& error, MigrationResult* result)
{
    result->cancelled = outcome == MigrationOutcome::Cancelled;
    // Cancelled gets the cancel text, ReadFailed the text saying nothing was migrated, and any
    // other outcome the text saying the database is as before.
    result->message = outcome == MigrationOutcome::Cancelled    ? cancelledText()
                      : outcome == MigrationOutcome::ReadFailed ? readFailureText(error)
                                                                : failureText(error);
}

} // namespace

bool findOldColumns(const QStringList& columns, OldColumns* found, EngineError* error)
{
    // Returns the index of the first name that matches, ignoring case, or -1. For example, columns
    // ["ID", "folder_owner"] place Folder_Owner at 1.
    const auto column = [&columns](const char* name) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    *found = {column("Folder_Owner"), column("File_Cabinet"),    column("Hanging_Folder"), column("File_Folder"),
              column("Document"),     column("Active_Document"), column("Document_Date"),  column("Comments")};
    // Only the first five slots, the name columns, are required. The other three may be missing
    // and then read as empty.
    if (std::any_of(found->begin(), found->begin() + 5, [](int index) { return index < 0; })) {
        *error =
            EngineError{engine_error::MaintenanceFailed,
                        QStringLiteral("The table Records of the data file has not the previous version's columns.")};
        return false;
    }
    return true;
}

RecordRow oldRecordFromValues(const QStringList& values, const OldColumns& columns)
{
    const auto value = [&values, &columns](int column) {
        const int index = columns[static_cast<std::size_t>(column)];
        return index < 0 ? QString() : values.value(index);
    };
    // The row gets the five names, Active_Document, an empty QDate, Comments, then the
    // Document_Date text last. A missing column or a row too short for an index gives an empty
    // string.
    return RecordRow{{value(0), value(1), value(2), value(3), value(4)}, value(5), QDate(), value(7), value(6)};
}

std::unique_ptr<OldRecordSource> openPreviousVersionRecords(const QString& path, const jet::ReaderOptions& reader,
                                                            EngineError* error)
{
    if (isSqliteFile(path)) {
        return openSqliteOldRecords(path, error);
    }
    auto stream = std::make_unique<jet::TableStream>(reader);
    if (!stream->open(path, QStringLiteral("Records"))) {
        *error = stream->error();
        return nullptr;
    }
    auto source = std::make_unique<JetOldRecords>(std::move(stream));
    // A table without the name columns gives null, with the error findOldColumns set.
    if (!source->findColumns(error)) {
        return nullptr;
    }
    return source;
}

QString accountFailureTitle()
{
    return QStringLiteral("Error Adding User System Information");
}

QString accountFailureText(const EngineError& error)
{
    return QStringLiteral("Error: ") + QString::number(error.number) + QStringLiteral("-") + error.description;
}

QString migrationSuccessText(const MigrationResult& result)
{
    QString text = QStringLiteral("Migration was successful.");
    if (result.unreadableDates.isEmpty()) {
        return text;
    }
    int documents = 0;
    // Sums the rows over all dates; for example, {"a": 3, "b": 1} gives 4.
    for (int count : result.unreadableDates) {
        documents += count;
    }
    text += kCrLf + kCrLf + QString::number(documents) +
            QStringLiteral(" document date(s) could not be read; those documents were migrated without a date:");
    // A damaged file may hold thousands of different dates: the first ones say enough.
    constexpr int kShown = 10;
    int shown = 0;
    // QMap iterates in key order, so the ten lowest keys are listed. With 13 dates, the other 3
    // are counted in the closing line.
    for (auto date = result.unreadableDates.cbegin(); date != result.unreadableDates.cend() && shown < kShown;
         ++date, ++shown) {
        text += kCrLf + QLatin1Char('"') + date.key() + QStringLiteral("\": ") + QString::number(date.value()) +
                QStringLiteral(" document(s)");
    }
    if (result.unreadableDates.size() > kShown) {
        text += kCrLf + QStringLiteral("and ") + QString::number(result.unreadableDates.size() - kShown) +
                QStringLiteral(" other date(s).");
    }
    return text;
}

MigrationResult MigrateData(const QString& folder, const MigrationOptions& options)
{
    MigrationResult result;
    // An empty cancelRequested never cancels.
    const auto cancelled = [&options] {
        return options.cancelRequested && options.cancelRequested();
    };
    jet::ReaderOptions reader = options.reader;
    // The reader asks the same cancel, so a read awaited inside the old engine can stop too.
    reader.goOn = [&cancelled] {
        return !cancelled();
    };
    EngineError error;
    std::unique_ptr<OldRecordSource> source =
        openPreviousVersionRecords(QDir(folder).filePath(kOldDataFileName), reader, &error);
    if (!source) {
        // A failed open counts as cancelled when a cancel was asked by then, so a stop during
        // opening is not reported as a read failure.
        endEarly(cancelled() ? MigrationOutcome::Cancelled : MigrationOutcome::ReadFailed, error, &result);
        return result;
    }
    maintenance::reportProgress(options.progress, 5);
    // The migration is one change on the undo list; the accounts it adds stay.
    RecordedChange change(migrationChange());
    std::unique_ptr<RecordMigration> migration = RecordMigration::open(&error);
    if (!migration) {
        endEarly(MigrationOutcome::Failed, error, &result);
        return result;
    }
    MigrationReport report;
    // `expected` is at least 1 so the division is defined, and `read` is capped at it so the bar
    // stays within 85. For example, 500 rows read of 1000 give 5 + 40 = 45.
    const qint64 expected = std::max<qint64>(1, source->expectedRows());
    MigrationOutcome outcome = migration->addRows(
        *source, options.numbers ? options.numbers : defaultReplacementNumbers(), options.limits,
        [&](qint64 read) {
            maintenance::reportProgress(options.progress,
                                        5 + static_cast<int>(80 * std::min(read, expected) / expected));
            return !cancelled();
        },
        &report, &error);
    if (outcome == MigrationOutcome::Done) {
        // At least 1 for the same reason; 14 * done / owners reaches 99 when `done` equals the
        // owner count.
        const qint64 owners = std::max<qsizetype>(1, migration->owners().size());
        outcome = migration->addAccounts(
            migrationUserId(), migrationUserPassword(),
            [&](qint64 done) {
                maintenance::reportProgress(options.progress, 85 + static_cast<int>(14 * done / owners));
                return !cancelled();
            },
            &report, &error);
    }
    // The commit runs only when rows and accounts both finished; a failed commit turns the outcome
    // into Failed.
    if (outcome == MigrationOutcome::Done && !migration->commit(&error)) {
        outcome = MigrationOutcome::Failed;
    }
    // Insert failures are passed on whatever the outcome, including an early end.
    result.insertFailures = report.insertFailures;
    if (outcome != MigrationOutcome::Done) {
        endEarly(outcome, error, &result);
        return result;
    }
    // Account failures become texts only once the whole migration has succeeded.
    for (const EngineError& failure : std::as_const(report.accountFailures)) {
        result.accountFailures << accountFailureText(failure);
    }
    result.unreadableDates = report.unreadableDates;
    maintenance::reportProgress(options.progress, 100);
    result.ok = true;
    return result;
}

} // namespace dossaro
