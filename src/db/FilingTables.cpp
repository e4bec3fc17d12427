/*
 * Lists the tables that hold a filing database's content and moves their rows between two
 * databases on either engine. copyTableRows finds the columns both sides share through
 * tableColumns, reads the source once, and writes the rows in multi-row INSERT statements.
 * keepServerIdentity then moves a server table's sequence past the copied numbers, so rows added
 * later do not reuse them.
 */
#include "db/FilingTables.h"

#include <algorithm>

namespace dossaro::filing_tables {

// Built once, on the first call. Code_Counter has no counter column, so keepServerIdentity leaves
// it alone.
const QList<FilingTable>& filingTables()
{
    static const QList<FilingTable> tables = {
        {QStringLiteral("Records"), QStringLiteral("Counter"), true},
        {QStringLiteral("Trash"), QStringLiteral("Trash_Id"), false},
        {QStringLiteral("Trash_Records"), QStringLiteral("Trash_Row"), false},
        {QStringLiteral("Code_Counter"), QString(), false, true},
    };
    return tables;
}

bool tableColumns(Database& db, const QString& table, QStringList* columns, EngineError* error)
{
    RowSet rows;
    // On a server the name is lowered, because unquoted names are stored in lower case there. An
    // unknown table yields no rows, so the list comes back empty.
    const QString sql = db.kind() == EngineKind::Sqlite
                            ? QStringLiteral("SELECT name FROM pragma_table_info(?)")
                            : QStringLiteral("SELECT column_name FROM information_schema.columns"
                                             " WHERE table_schema = current_schema() AND table_name = lower(?)"
                                             " ORDER BY ordinal_position");
    if (!db.snapshot(sql, {table}, &rows, error)) {
        return false;
    }
    columns->clear();
    for (const QVariantList& row : rows.rows()) {
        *columns << row.value(0).toString();
    }
    return true;
}

bool copyTableRows(Database& from, Database& to, const QString& table, qint64* copied, EngineError* error,
                   const std::function<void()>& rowDone)
{
    QStringList source;
    QStringList target;
    if (!tableColumns(from, table, &source, error) || !tableColumns(to, table, &target, error)) {
        return false;
    }
    QStringList columns;
    // Only the columns the target also has, letter case aside, are copied, in the source's order.
    // With none in common, nothing is read and the count is 0.
    std::copy_if(source.cbegin(), source.cend(), std::back_inserter(columns),
                 [&target](const QString& name) { return target.contains(name, Qt::CaseInsensitive); });
    *copied = 0;
    if (columns.isEmpty()) {
        return true;
    }
    // Names of ours, plain identifiers: unquoted, each engine finds them whatever its letter case.
    const QString list = columns.join(QLatin1Char(','));
    Query rows = from.query(QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + table, {}, error);
    if (!rows.isValid()) {
        return false;
    }
    // A server takes at most 65,535 parameters a statement.
    const int rowsPerStatement = std::max(1, static_cast<int>(std::min<qsizetype>(500, 30000 / columns.size())));
    const QString one = QStringLiteral("(?") + QStringLiteral(",?").repeated(columns.size() - 1) + QLatin1Char(')');
    QVariantList values;
    QString statement;
    int statementRows = 0;
    int pending = 0;
    // Sends the rows gathered so far. The statement text is rebuilt only when the row count
    // differs from the last one built, so full batches reuse it and only a shorter last batch
    // builds a new one.
    const auto flush = [&] {
        if (pending == 0) {
            return true;
        }
        if (pending != statementRows) {
            statement = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + list +
                        QStringLiteral(") VALUES ") + one + QString(QLatin1Char(',') + one).repeated(pending - 1);
            statementRows = pending;
        }
        const bool ok = to.execute(statement, values, error);
        values.clear();
        pending = 0;
        return ok;
    };
    while (rows.next()) {
        for (int column = 0; column < columns.size(); ++column) {
            // The bytes as read; each engine takes the text as a value of its column's type.
            values << (rows.isNull(column) ? QVariant() : QVariant(QString::fromUtf8(rows.utf8(column))));
        }
        ++*copied;
        if (++pending == rowsPerStatement && !flush()) {
            return false;
        }
        if (rowDone) {
            rowDone();
        }
    }
    // Tells a read that stopped on an error apart from the normal end of the rows.
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    // Sends the last rows, fewer than a full statement.
    return flush();
}

bool keepServerIdentity(Database& server, const FilingTable& table, qint64 highest, EngineError* error)
{
    if (table.counter.isEmpty()) {
        return true;
    }
    const QString sequence = QStringLiteral("pg_get_serial_sequence(lower('") + table.name +
                             QStringLiteral("'), lower('") + table.counter + QStringLiteral("'))");
    RowSet rows;
    // pg_sequence_last_value gives NULL for a sequence that has never handed out a number;
    // COALESCE turns that into 0.
    if (!server.snapshot(QStringLiteral("SELECT COALESCE(pg_sequence_last_value(") + sequence +
                             QStringLiteral("::regclass), 0)"),
                         {}, &rows, error)) {
        return false;
    }
    // setval makes the next number one past the larger of the two values: with 120 copied and 80
    // handed out, the next new row gets 121. When both are 0, nothing is set.
    highest = std::max(highest, rows.value(0).toLongLong());
    return highest <= 0 ||
           server.execute(QStringLiteral("SELECT setval(") + sequence + QStringLiteral(", ?)"), {highest}, error);
}

} // namespace dossaro::filing_tables
