#include "support/RowHelpers.h"

#include "db/Database.h"

namespace dossaro::test {

namespace {

QVariant nullWhenEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool insertStoredRow(Database& db, const QString& path, const QVariant& date, const QVariant& active,
                     const QVariant& comments)
{
    const QStringList names = path.split(QLatin1Char('/'));
    QVariantList values;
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
    return db && insertStoredRow(*db, path, nullWhenEmpty(date), nullWhenEmpty(active), nullWhenEmpty(comments));
}

QStringList modelRows(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            cells << model.index(r, c).data().toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace dossaro::test
