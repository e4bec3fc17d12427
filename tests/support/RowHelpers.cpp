/*
 * Puts rows straight into the Records table through a direct database connection, and turns
 * entries and item models back into comparable strings. A path of names separated by '/' fills the
 * five name columns in order. entryAt builds the matching RecordData, and foundRowsInOrder,
 * modelRows and codeCells render results as text for comparisons.
 */
#include "support/RowHelpers.h"

#include "db/Database.h"
#include "db/NameEncoding.h"

namespace dossaro::test {

namespace {

QVariant nullWhenEmpty(const QString& text)
{
    // Lets the string-taking helpers store NULL for an unset detail instead of an empty text.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool insertStoredRow(Database& db, const QString& path, const QVariant& date, const QVariant& active,
                     const QVariant& comments)
{
    const QStringList names = path.split(QLatin1Char('/'));
    QVariantList values;
    // There are always five name values, so the eight placeholders line up: "A/B" gives A, B and
    // three NULLs, and "A/-/H" leaves the cabinet NULL.
    for (int i = 0; i < 5; ++i) {
        const QString name = names.value(i);
        values << (i < names.size() && name != QLatin1String("-") ? QVariant(name) : QVariant());
    }
    values << date << active << comments;
    return db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                     " Document, Document_Date, Active_Document, Comments)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
}

bool addStoredRow(const TestProgramFolder& folder, const QString& path, const QString& date, const QString& active,
                  const QString& comments)
{
    auto db = folder.openDirect();
    // A folder whose database cannot be opened gives false before anything is inserted.
    return db && insertStoredRow(*db, path, nullWhenEmpty(date), nullWhenEmpty(active), nullWhenEmpty(comments));
}

bool addStoredRows(const TestProgramFolder& folder, const QList<QStringList>& rows, NameForm form)
{
    auto db = folder.openDirect();
    if (!db) {
        return false;
    }
    // Display form encodes each name on its own before the names are joined with '/' again, so the
    // separator itself is never encoded.
    const auto stored = [form](const QString& text) {
        return form == NameForm::Display ? EncodeName(text) : text;
    };
    for (const QStringList& row : rows) {
        QStringList names;
        for (const QString& name : row.value(0).split(QLatin1Char('/'))) {
            names << stored(name);
        }
        // The first failed insert stops the loop; rows inserted before it stay in the table.
        if (!insertStoredRow(*db, names.join(QLatin1Char('/')), nullWhenEmpty(row.value(1)),
                             nullWhenEmpty(row.value(2)), nullWhenEmpty(stored(row.value(3))))) {
            return false;
        }
    }
    return true;
}

RecordData entryAt(const QString& path)
{
    RecordData entry;
    const QStringList names = path.isEmpty() ? QStringList{} : path.split(QLatin1Char('/'));
    // Depth counts from 1 for the owner, so "Ann/Home" sets the names at levelAt(1) and levelAt(2)
    // and the level becomes levelAt(2); an empty path sets no name and gives levelAt(0).
    for (int depth = 1; depth <= names.size(); ++depth) {
        pathName(entry, levelAt(depth)) = names[depth - 1];
    }
    entry.Level = levelAt(static_cast<int>(names.size()));
    return entry;
}

RecordData document(const QString& path, const QDate& date, const QString& active, const QString& comments)
{
    RecordData record = entryAt(path);
    record.Document_Date = date;
    record.Active_Document = active;
    record.Comments = comments;
    return record;
}

RecordData storedDocument()
{
    return document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c1"));
}

QStringList modelRows(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            // Only top-level rows are read, and a column is skipped by its header text, so every
            // column titled "Code" is left out.
            if (model.headerData(c, Qt::Horizontal).toString() != QLatin1String("Code")) {
                cells << model.index(r, c).data().toString();
            }
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList codeCells(const QAbstractItemModel& model)
{
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c) {
        // Each column titled "Code" contributes all its rows, one column after another.
        if (model.headerData(c, Qt::Horizontal).toString() == QLatin1String("Code")) {
            for (int r = 0; r < model.rowCount(); ++r) {
                cells << model.index(r, c).data().toString();
            }
        }
    }
    return cells;
}

QStringList foundRows(const QList<RecordData>& found)
{
    QStringList rows = foundRowsInOrder(found);
    rows.sort();
    return rows;
}

QStringList foundRowsInOrder(const QList<RecordData>& found)
{
    QStringList rows;
    for (const RecordData& entry : found) {
        QStringList names;
        for (int depth = 1; depth <= depthOf(entry.Level); ++depth) {
            names << pathName(entry, levelAt(depth));
        }
        QString row = names.join(QLatin1Char('/'));
        // A document with no date gets an empty date field, since an invalid QDate prints as empty
        // text.
        if (entry.Level == Level::Document) {
            row += QLatin1Char('|') + entry.Active_Document + QLatin1Char('|') +
                   entry.Document_Date.toString(Qt::ISODate) + QLatin1Char('|') + entry.Comments;
        }
        rows << row;
    }
    return rows;
}

} // namespace dossaro::test
