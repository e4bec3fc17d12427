/*
 * Reads an import file as a workbook or as comma-separated text and serves its sheets as
 * SheetTable values; it also checks entries against the filing database and imports them into it.
 * ImportFile::open clears the previous file's state and picks a reader. The zip signature or an
 * .xlsx name selects XlsxReader, which is kept for later sheet reads; any other file is read at
 * once into m_text and exposed as a single sheet with an empty name. readSheet caches each
 * workbook sheet after its first successful read. importIntoFilingDatabase wraps importEntries in
 * a RecordedChange and turns the outcome into a message.
 */
#include "maintenance/TableImport.h"

#include "db/DatabaseAccess.h"
#include "maintenance/CsvReader.h"
#include "maintenance/XlsxReader.h"

#include <QFile>

namespace dossaro {

namespace {

bool isZipArchive(const QString& path)
{
    QFile file(path);
    // The first four bytes are compared with the zip local-file header. A file that cannot be
    // opened answers false and goes to the text reader, which reports the failure.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

QString counted(qint64 count, const QString& one, const QString& many)
{
    // counted(1, ...) gives "1 entry added"; counted(3, ...) gives "3 entries added".
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

ImportFile::ImportFile() = default;
ImportFile::~ImportFile() = default;

bool ImportFile::open(const QString& path, QString* error, const SheetLimits& limits)
{
    // All state is cleared first, so a failed open leaves nothing of the previous file behind.
    m_workbook.reset();
    m_text = {};
    m_sheets.clear();
    m_sheetNames.clear();
    // A zip under any name, or an .xlsx name even when the content is not a zip, goes to the
    // workbook reader, whose open reports what is wrong.
    if (isZipArchive(path) || path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        m_workbook = std::make_unique<XlsxReader>(limits);
        if (!m_workbook->open(path, error)) {
            return false;
        }
        m_sheetNames = m_workbook->sheetNames();
        return true;
    }
    CsvDialect dialect;
    if (!readCsvFile(path, &m_text, &dialect, error, limits)) {
        return false;
    }
    // A text file with no rows at all is rejected; a file holding only a header passes.
    if (m_text.rows.isEmpty()) {
        *error = QStringLiteral("The file is empty: it holds no header and no rows.");
        return false;
    }
    // One nameless sheet stands for the text file, so callers handle sheet lists the same way for
    // both formats.
    m_sheetNames << QString();
    return true;
}

bool ImportFile::readSheet(int sheet, SheetTable* table, QString* error)
{
    if (m_workbook) {
        // A sheet read before is returned as a copy from the cache. Failed reads are not cached,
        // so the next call tries again.
        const auto read = m_sheets.constFind(sheet);
        if (read != m_sheets.constEnd()) {
            *table = *read;
            return true;
        }
        if (!m_workbook->readSheet(sheet, table, error)) {
            return false;
        }
        m_sheets.insert(sheet, *table);
        return true;
    }
    *table = m_text;
    return true;
}

bool findPresentInFilingDatabase(const QList<ImportEntry>& entries, QList<bool>* present, QList<CodeClash>* clashes,
                                 QString* error)
{
    EngineError failure;
    std::unique_ptr<Database> db = OpenFilingDatabase(&failure);
    // A database that cannot be opened and a failed lookup both give the error through
    // accessErrorText.
    if (!db || !findPresentEntries(*db, entries, present, clashes, &failure)) {
        *error = accessErrorText(failure.description);
        return false;
    }
    return true;
}

ImportResult importIntoFilingDatabase(const QList<ImportEntry>& entries, const ImportOptions& options)
{
    ImportResult result;
    RecordedChange change(importChange(entries));
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    if (db) {
        result.outcome = importEntries(*db, entries, options, &result.counts, &error);
    }
    switch (result.outcome) {
    case ImportOutcome::Done:
        // For example, "The import is complete: 3 entries added, 1 document updated." The updated
        // and already-present parts appear only when their counts are above 0.
        result.message = QStringLiteral("The import is complete: ") +
                         counted(result.counts.added, QStringLiteral("entry added"), QStringLiteral("entries added"));
        if (result.counts.updated > 0) {
            result.message += QStringLiteral(", ") + counted(result.counts.updated, QStringLiteral("document updated"),
                                                             QStringLiteral("documents updated"));
        }
        if (result.counts.skipped > 0) {
            result.message +=
                QStringLiteral(", ") + counted(result.counts.skipped, QStringLiteral("entry already present"),
                                               QStringLiteral("entries already present"));
        }
        result.message += QLatin1Char('.');
        break;
    case ImportOutcome::Cancelled:
        result.message = QStringLiteral("The import was cancelled. The database is as it was before.");
        break;
    case ImportOutcome::Failed:
        // db.get() may be null here when the database could not be opened.
        result.message = QStringLiteral("The import could not be completed:") + kCrLf +
                         failedChangeText(db.get(), error) + kCrLf +
                         QStringLiteral("The database is as it was before.");
        break;
    }
    return result;
}

} // namespace dossaro
