#pragma once

#include "db/EntryTransfer.h"
#include "maintenance/SheetTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A file to import, opened: a workbook (a zip archive, whatever its name) with its sheets, or comma-separated values
// as one sheet. And the import itself into the filing database, one change on the undo list.
namespace dossaro {

class XlsxReader;

class ImportFile
{
public:
    ImportFile();
    ~ImportFile();
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    // False with a message when the file cannot be read as either.
    bool open(const QString& path, QString* error, const SheetLimits& limits = {});
    const QStringList& sheetNames() const { return m_sheetNames; }
    bool commaSeparated() const { return !m_workbook; }
    // A sheet is read once; asked again, its cells are handed over as read.
    bool readSheet(int sheet, SheetTable* table, QString* error);

private:
    std::unique_ptr<XlsxReader> m_workbook;
    SheetTable m_text;
    QHash<int, SheetTable> m_sheets;
    QStringList m_sheetNames;
};

// findPresentEntries on the filing database, with the entries whose code is taken.
bool findPresentInFilingDatabase(const QList<ImportEntry>& entries, QList<bool>* present, QList<CodeClash>* clashes,
                                 QString* error);

struct ImportResult
{
    ImportOutcome outcome = ImportOutcome::Failed;
    ImportCounts counts;
    // The text to show, whatever the outcome.
    QString message;
};

// importEntries on the filing database, recorded as one step of Undo ("Import").
ImportResult importIntoFilingDatabase(const QList<ImportEntry>& entries, const ImportOptions& options);

} // namespace dossaro
