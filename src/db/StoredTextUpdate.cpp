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

constexpr std::array<TextColumn, 6> kColumns{{{"Folder_Owner", kMaxNameLength},
                                              {"File_Cabinet", kMaxNameLength},
                                              {"Hanging_Folder", kMaxNameLength},
                                              {"File_Folder", kMaxNameLength},
                                              {"Document", kMaxNameLength},
                                              {"Comments", kMaxCommentsLength}}};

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
    auto generator = std::make_shared<QRandomGenerator>(1u);
    return [generator] {
        return static_cast<int>(generator->bounded(10000000u)) + 1;
    };
}

QString updatedStoredText(const QString& stored, int limit, const ReplacementNumbers& numbers)
{
    QString plain = DecodeName(stored);
    if (EncodeName(plain).size() > limit) {
        plain = StripSpecialCharacters(plain);
        if (plain.isEmpty()) {
            plain = QString::number(numbers()) + QStringLiteral("FieldReplaced");
        }
    }
    return EncodeName(plain);
}

StoredTextUpdate updateStoredTexts(Database& db, const ReplacementNumbers& numbers, EngineError* error)
{
    if (!db.begin(error)) {
        return StoredTextUpdate::Failed;
    }
    // The changes are gathered first and written after the read, so that no row is changed under the cursor.
    QList<RowChange> changes;
    // Only the values that drew a replacement number are remembered: the rest come out the same every time.
    std::array<QHash<QString, QString>, kColumns.size()> replaced;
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
                const int column = static_cast<int>(i) + 1;
                if (query.isNull(column)) {
                    continue;
                }
                const QString stored = query.text(column);
                QString value;
                if (const auto known = replaced[i].constFind(stored); known != replaced[i].cend()) {
                    value = *known;
                } else {
                    bool drawn = false;
                    value = updatedStoredText(stored, kColumns[i].limit, [&] {
                        drawn = true;
                        return numbers();
                    });
                    if (drawn) {
                        replaced[i].insert(stored, value);
                    }
                }
                changed = changed || value != stored;
                change.values[i] = std::move(value);
            }
            if (changed) {
                changes << change;
            }
        }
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
