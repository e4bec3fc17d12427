/*
 * Rewrites every stored name and comment in Records to the current encoding and length rules,
 * inside one transaction. updateStoredTexts reads all rows ordered by Counter and passes each
 * non-null text column through one shared StoredTextRules. It queues only the rows where some
 * value changed, runs their UPDATEs after the read has ended, and then commits. StoredTextRules
 * wraps updatedStoredText and remembers each value that drew a replacement number, so equal values
 * in a column get the same number in every row. kColumns fixes the column order that the SELECT,
 * the UPDATE and the value array all share.
 */
#include "db/StoredTextUpdate.h"

#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QVariantList>

#include <array>
#include <memory>

namespace dossaro {

namespace {

struct TextColumn
{
    const char* name;
    int limit;
};

// The order here must be the StoredTextColumn order, because updateStoredTexts casts index i to a
// StoredTextColumn and StoredTextRules reads kColumns[index].limit with that same index.
constexpr std::array<TextColumn, kStoredTextColumnCount> kColumns{{{"Folder_Owner", kMaxNameLength},
                                                                   {"File_Cabinet", kMaxNameLength},
                                                                   {"Hanging_Folder", kMaxNameLength},
                                                                   {"File_Folder", kMaxNameLength},
                                                                   {"Document", kMaxNameLength},
                                                                   {"Comments", kMaxCommentsLength}}};

// A NULL column leaves its entry a default-constructed QVariant.
struct RowChange
{
    qint64 counter = 0;
    std::array<QVariant, kColumns.size()> values;
};

QString columnList()
{
    QStringList names;
    for (const TextColumn& column : kColumns) {
        names << QString::fromLatin1(column.name);
    }
    return names.join(QStringLiteral(", "));
}

// With six columns this gives "UPDATE Records SET Folder_Owner = ?, ..., Comments = ? WHERE
// Counter = ?", which has seven placeholders.
QString updateStatement()
{
    QStringList assignments;
    for (const TextColumn& column : kColumns) {
        assignments << QString::fromLatin1(column.name) + QStringLiteral(" = ?");
    }
    return QStringLiteral("UPDATE Records SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE Counter = ?");
}

} // namespace

ReplacementNumbers defaultReplacementNumbers()
{
    // Every copy of the returned function shares this one generator, so a copy continues the
    // sequence instead of restarting it. The fixed seed of 1 makes each call of this function
    // start the same sequence.
    auto generator = std::make_shared<QRandomGenerator>(1u);
    return [generator] {
        // bounded gives 0 to 9,999,999, so the result runs from 1 to 10,000,000.
        return static_cast<int>(generator->bounded(10000000u)) + 1;
    };
}

QString updatedStoredText(const QString& stored, int limit, const ReplacementNumbers& numbers)
{
    // A value whose new encoded form fits is only decoded and encoded again. Stripping happens
    // only when that form is longer than `limit`, and a number is drawn only when stripping leaves
    // nothing.
    QString plain = DecodeName(stored);
    if (EncodeName(plain).size() > limit) {
        plain = StripSpecialCharacters(plain);
        if (plain.isEmpty()) {
            plain = QString::number(numbers()) + QStringLiteral("FieldReplaced");
        }
    }
    return EncodeName(plain);
}

StoredTextRules::StoredTextRules(ReplacementNumbers numbers) : m_numbers(std::move(numbers)) {}

// Earlier replacements for this column are checked first. So two rows whose owner is stored alike,
// and which both strip to nothing, get the same "<n>FieldReplaced". A result is cached only when
// the wrapper saw numbers() called.
QString StoredTextRules::updated(StoredTextColumn column, const QString& stored)
{
    const auto index = static_cast<std::size_t>(column);
    if (const auto known = m_replaced[index].constFind(stored); known != m_replaced[index].cend()) {
        return *known;
    }
    bool drawn = false;
    QString value = updatedStoredText(stored, kColumns[index].limit, [&] {
        drawn = true;
        return m_numbers();
    });
    if (drawn) {
        m_replaced[index].insert(stored, value);
    }
    return value;
}

// Any failure rolls back and returns Failed. A table with no rows is rolled back and reported as
// EmptyTable. Rows that all keep their values still commit with no UPDATE and return Updated.
StoredTextUpdate updateStoredTexts(Database& db, const ReplacementNumbers& numbers, EngineError* error)
{
    if (!db.begin(error)) {
        return StoredTextUpdate::Failed;
    }
    // The changes are gathered first and written after the read, so that no row is changed under the cursor.
    QList<RowChange> changes;
    StoredTextRules rules(numbers);
    qint64 rows = 0;
    {
        Query query = db.query(QStringLiteral("SELECT Counter, ") + columnList() +
                                   QStringLiteral(" FROM Records ORDER BY Counter"),
                               {}, error);
        if (!query.isValid()) {
            db.rollback();
            return StoredTextUpdate::Failed;
        }
        while (query.next()) {
            ++rows;
            RowChange change;
            change.counter = query.integer(0);
            bool changed = false;
            for (std::size_t i = 0; i < kColumns.size(); ++i) {
                // Column 0 of the SELECT is Counter, so text column i is read at i + 1.
                const int column = static_cast<int>(i) + 1;
                if (query.isNull(column)) {
                    continue;
                }
                const QString stored = query.text(column);
                QString value = rules.updated(static_cast<StoredTextColumn>(i), stored);
                changed = changed || value != stored;
                change.values[i] = std::move(value);
            }
            if (changed) {
                changes << change;
            }
        }
        // The loop ends whenever next() returns false, so the query's error is checked here to
        // keep a failed read from passing as the end of the table.
        if (query.error().isError()) {
            *error = query.error();
            db.rollback();
            return StoredTextUpdate::Failed;
        }
    }
    if (rows == 0) {
        db.rollback();
        return StoredTextUpdate::EmptyTable;
    }
    const QString statement = updateStatement();
    for (const RowChange& change : std::as_const(changes)) {
        // Six values in kColumns order, then the Counter for the WHERE, as updateStatement places
        // them.
        QVariantList params(change.values.begin(), change.values.end());
        params << change.counter;
        if (!db.execute(statement, params, error)) {
            db.rollback();
            return StoredTextUpdate::Failed;
        }
    }
    if (!db.commit(error)) {
        db.rollback();
        return StoredTextUpdate::Failed;
    }
    return StoredTextUpdate::Updated;
}

StoredTextUpdate updateStoredTexts(const ReplacementNumbers& numbers, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    if (!db) {
        return StoredTextUpdate::Failed;
    }
    return updateStoredTexts(*db, numbers, error);
}

} // namespace dossaro
