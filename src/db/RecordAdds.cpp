/*
 * Adds entries to the records table. Each add runs its insert inside runCodeTransaction. It first
 * reads the highest Counter, then executes the insert, then lets entry_codes assign codes to the
 * rows numbered above that counter. addDocumentWithLink also writes the document's link in the
 * same transaction. The name check through record_sql::checkName happens before any transaction: a
 * taken name shows an error, and a name whose check is unanswered adds nothing.
 */
#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/RecordStatements.h"

#include <functional>

namespace dossaro {

using record_sql::NameCheck;
using record_sql::Statement;

bool InsertEntry(const RecordData& record)
{
    if (!isEntryLevel(record.Level)) {
        return false;
    }
    const Statement insert = record_sql::insertStatement(record);
    return runCodeTransaction(appTitle(), [&](Database& db, EngineError* error) {
        // The counter read before the insert marks where the new rows start, so assignNewCodes
        // codes only them. The && chain stops at the first failing step and answers false.
        qint64 before = 0;
        return entry_codes::readHighestCounter(db, &before, error) && db.execute(insert.sql, insert.params, error) &&
               entry_codes::assignNewCodes(db, before, error);
    });
}

namespace {

// Inserts after the name check, or shows why not.
bool addChecked(const RecordData& record, const QString& name, const std::function<bool()>& insert)
{
    // Only Free inserts. Taken shows the message and Unanswered shows none; both answer false.
    switch (record_sql::checkName(record, name)) {
    case NameCheck::Free:
        return insert();
    case NameCheck::Taken:
        showMessage(kUserEntryErrorTitle,
                    QStringLiteral("Cannot add ") + name + QStringLiteral(". The name already exists.") +
                        QStringLiteral(" Please specify a different name."),
                    MessageIcon::Critical);
        return false;
    case NameCheck::Unanswered:
        break;
    }
    return false;
}

} // namespace

bool AddEntry(const RecordData& record, const QString& name)
{
    return addChecked(record, name, [&record] { return InsertEntry(record); });
}

bool addDocumentWithLink(const RecordData& record)
{
    if (record.Level != Level::Document) {
        return false;
    }
    return addChecked(record, record.Document, [&record] {
        const Statement insert = record_sql::insertStatement(record);
        return runCodeTransaction(appTitle(), [&](Database& db, EngineError* error) {
            qint64 before = 0;
            return entry_codes::readHighestCounter(db, &before, error) &&
                   db.execute(insert.sql, insert.params, error) && record_sql::writeDocumentLink(db, record, error) &&
                   entry_codes::assignNewCodes(db, before, error);
        });
    });
}

// Builds a record holding only the owner's name and level, and inserts it without AddEntry's name
// check.
bool AddFolderOwnerRow(const QString& name)
{
    RecordData owner;
    owner.Folder_Owner = name;
    owner.Level = Level::FolderOwner;
    return InsertEntry(owner);
}

bool IsNameFree(const RecordData& record, const QString& name)
{
    return record_sql::checkName(record, name) == NameCheck::Free;
}

bool IsPathFree(const RecordData& record)
{
    // A record that is not at an entry level is never free, and its name is not checked.
    return isEntryLevel(record.Level) && IsNameFree(record, pathName(record, record.Level));
}

} // namespace dossaro
