#include "db/ChangeJournal.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"

#include <QDataStream>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstring>
#include <deque>
#include <memory>
#include <optional>

namespace dossaro {

namespace {

// A table whose rows a change may write. Adding a table to the journal is one line of journaledTables().
struct JournaledTable
{
    enum class Rows {
        InScope, // the rows at or below the change's paths (tables with the five name columns)
        Appended // only rows the change adds: those with a key above the greatest one before it
    };
    QString name;
    QString key;          // an integer column that tells the rows apart and is never reused
    QStringList ignored;  // columns whose changes are no change, e.g. work marks
    QStringList identity; // the columns that say where a row stands: a row put back finds no other row there
    Rows rows;
    // Carried in the images, yet changed since without that being a conflict: the label queue's flag, which printing
    // clears outside any change.
    QStringList unchecked = {};
};

const QStringList& nameColumns()
{
    static const QStringList columns = {QStringLiteral("Folder_Owner"), QStringLiteral("File_Cabinet"),
                                        QStringLiteral("Hanging_Folder"), QStringLiteral("File_Folder"),
                                        QStringLiteral("Document")};
    return columns;
}

const QList<JournaledTable>& journaledTables()
{
    static const QList<JournaledTable> tables = {
        {QStringLiteral("Records"),
         QStringLiteral("Counter"),
         {QStringLiteral("Record_Marked")},
         nameColumns() + QStringList{QStringLiteral("Document_Date"), QStringLiteral("Active_Document"),
                                     QStringLiteral("Comments")},
         JournaledTable::Rows::InScope,
         {QStringLiteral("Needs_Label")}},
        // A delete's Trash entry: its undo takes the entry out of the Trash again, its redo puts it back.
        {QStringLiteral("Trash"), QStringLiteral("Trash_Id"), {}, {}, JournaledTable::Rows::Appended},
        {QStringLiteral("Trash_Records"), QStringLiteral("Trash_Row"), {}, {}, JournaledTable::Rows::Appended},
    };
    return tables;
}

// A table's columns as the engine lists them: the image columns (all but the ignored ones) and where the key and the
// identity columns sit among them.
struct TableShape
{
    QStringList columns;
    int key = -1;
    QList<int> identity;
    QList<int> names;
    QList<int> unchecked;

    QString columnList() const { return columns.join(QStringLiteral(", ")); }
};

int indexOf(const QStringList& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

bool readShape(Database& db, const JournaledTable& table, TableShape* shape, EngineError* error)
{
    Query probe = db.query(QStringLiteral("SELECT * FROM ") + table.name + QStringLiteral(" WHERE 1 = 0"), {}, error);
    if (!probe.isValid()) {
        return false;
    }
    *shape = TableShape{};
    for (int column = 0; column < probe.columnCount(); ++column) {
        const QString name = probe.columnName(column);
        if (indexOf(table.ignored, name) < 0) {
            shape->columns << name;
        }
    }
    shape->key = indexOf(shape->columns, table.key);
    for (const QString& name : table.identity) {
        shape->identity << indexOf(shape->columns, name);
    }
    for (const QString& name : nameColumns()) {
        shape->names << indexOf(shape->columns, name);
    }
    for (const QString& name : table.unchecked) {
        if (const int at = indexOf(shape->columns, name); at >= 0) {
            shape->unchecked << at;
        }
    }
    if (shape->key < 0 || shape->identity.contains(-1)) {
        *error = EngineError{engine_error::StatementIncomplete,
                             QStringLiteral("The table ") + table.name + QStringLiteral(" lacks a column it needs.")};
        return false;
    }
    return true;
}

using Image = QVariantList;

// An image's bytes: per value a tag and its bytes, text as UTF-8. A large change packs every row of its scope twice,
// and a QDataStream of the variants took as long as reading the rows. The same values always give the same bytes,
// which the checks compare. Values of another type than the cursors give go through QDataStream.
enum class ImageTag : char { Null = 'n', Integer = 'i', Real = 'r', Text = 't', Bytes = 'b', Other = 'v' };

template <typename T> void appendRaw(QByteArray* bytes, const T& value)
{
    bytes->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

template <typename T> T takeRaw(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return value;
}

void appendSized(QByteArray* bytes, ImageTag tag, QByteArrayView data)
{
    bytes->append(char(tag));
    appendRaw(bytes, qint32(data.size()));
    bytes->append(data);
}

void appendValue(QByteArray* bytes, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        bytes->append(char(ImageTag::Null));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        bytes->append(char(ImageTag::Integer));
        appendRaw(bytes, value.toLongLong());
        break;
    case QMetaType::Double:
        bytes->append(char(ImageTag::Real));
        appendRaw(bytes, value.toDouble());
        break;
    case QMetaType::QString:
        appendSized(bytes, ImageTag::Text, value.toString().toUtf8());
        break;
    case QMetaType::QByteArray:
        appendSized(bytes, ImageTag::Bytes, value.toByteArray());
        break;
    default: {
        QByteArray other;
        QDataStream out(&other, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << value;
        appendSized(bytes, ImageTag::Other, other);
        break;
    }
    }
}

// The image of the cursor's row.
QByteArray packedRow(const Query& row)
{
    QByteArray bytes;
    const int columns = row.columnCount();
    bytes.reserve(columns * 12);
    for (int column = 0; column < columns; ++column) {
        appendValue(&bytes, row.value(column));
    }
    return bytes;
}

Image unpacked(const QByteArray& bytes)
{
    Image image;
    const char* at = bytes.constData();
    const char* end = at + bytes.size();
    while (at < end) {
        const auto tag = ImageTag(*at++);
        switch (tag) {
        case ImageTag::Null:
            image << QVariant();
            break;
        case ImageTag::Integer:
            image << QVariant(qlonglong(takeRaw<qint64>(at)));
            break;
        case ImageTag::Real:
            image << QVariant(takeRaw<double>(at));
            break;
        case ImageTag::Text:
        case ImageTag::Bytes:
        case ImageTag::Other: {
            const qint32 size = takeRaw<qint32>(at);
            const QByteArray data(at, size);
            at += size;
            if (tag == ImageTag::Text) {
                image << QVariant(QString::fromUtf8(data));
            } else if (tag == ImageTag::Bytes) {
                image << QVariant(data);
            } else {
                QVariant value;
                QDataStream in(data);
                in.setVersion(QDataStream::Qt_6_0);
                in >> value;
                image << value;
            }
            break;
        }
        }
    }
    return image;
}

Image imageOf(const Query& row)
{
    Image image;
    image.reserve(row.columnCount());
    for (int column = 0; column < row.columnCount(); ++column) {
        image << row.value(column);
    }
    return image;
}

// The scratch file of this run: one row per (step, table, key) with the row's image before the step and after it
// (NULL where the row did not exist), and the number of the transaction that last read it.
class ScratchStore
{
public:
    Database* open(EngineError* error)
    {
        EngineError ignored;
        error = error ? error : &ignored;
        if (m_db) {
            return m_db.get();
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("dossaro-undo-XXXXXX")));
        if (!m_dir->isValid()) {
            *error = EngineError{engine_error::MaintenanceFailed,
                                 QStringLiteral("No scratch folder for the undo list: ") + m_dir->errorString()};
            return nullptr;
        }
        std::unique_ptr<Database> db = Database::openFile(m_dir->filePath(QStringLiteral("steps")), true, false, error);
        // The images are of no use after a crash, so the scratch file needs no durability.
        if (!db || !db->executeScript(QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;"
                                                     "CREATE TABLE images (step INTEGER NOT NULL, tbl INTEGER NOT NULL,"
                                                     " key INTEGER NOT NULL, before BLOB, after BLOB,"
                                                     " pass INTEGER NOT NULL,"
                                                     " PRIMARY KEY (step, tbl, key));"),
                                      error)) {
            return nullptr;
        }
        m_db = std::move(db);
        return m_db.get();
    }

    // Images of several rows in one statement each: a row at a time would spend most of its time preparing.
    class Writer
    {
    public:
        Writer(Database& db, qint64 step, int table, qint64 pass, bool afterTheChange)
            : m_db(db), m_step(step), m_table(table), m_pass(pass), m_afterTheChange(afterTheChange)
        {}
        // Before the change: a row the change may write, as it was (a second read of it keeps the first image).
        // Its image after is NULL until the read after the change finds the row.
        bool before(qint64 key, const QByteArray& image, EngineError* error) { return add(key, image, {}, error); }
        // After the change: a row it wrote, with its image before (null when it had none to give: the row is new,
        // or its image is stored already) and after (null when the row is gone).
        bool changed(qint64 key, const QByteArray& before, const QByteArray& after, EngineError* error)
        {
            return add(key, before, after, error);
        }
        bool flush(EngineError* error);

    private:
        bool add(qint64 key, const QByteArray& before, const QByteArray& after, EngineError* error)
        {
            m_params << m_step << m_table << key << (before.isNull() ? QVariant() : QVariant(before))
                     << (after.isNull() ? QVariant() : QVariant(after)) << m_pass;
            return m_params.size() < kBatch * 6 || flush(error);
        }

        static constexpr int kBatch = 200;
        Database& m_db;
        qint64 m_step;
        int m_table;
        qint64 m_pass;
        bool m_afterTheChange = false;
        QVariantList m_params;
    };

    void clear()
    {
        if (m_db) {
            m_db->execute(QStringLiteral("DELETE FROM images"));
        }
    }

private:
    // The folder goes after the file is closed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};

bool ScratchStore::Writer::flush(EngineError* error)
{
    if (m_params.isEmpty()) {
        return true;
    }
    const qsizetype rows = m_params.size() / 6;
    QString sql = QStringLiteral("INSERT INTO images (step, tbl, key, before, after, pass) VALUES ");
    for (qsizetype row = 0; row < rows; ++row) {
        sql += row == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?)");
    }
    // A row read again keeps its first image and its pass marks it as read by this transaction, its image after
    // gone until this transaction's read after; an image after the change replaces the last one, and an earlier
    // transaction's image before stays.
    sql += m_afterTheChange
               ? QStringLiteral(" ON CONFLICT (step, tbl, key) DO UPDATE SET after = excluded.after")
               : QStringLiteral(" ON CONFLICT (step, tbl, key) DO UPDATE SET pass = excluded.pass, after = NULL");
    const bool ok = m_db.execute(sql, m_params, error);
    m_params.clear();
    return ok;
}

struct Step
{
    qint64 id = 0;
    QString text;
};

// A row's image before the change, and which of the scope's reads found it (a bit for each of the first 32).
struct HeldImage
{
    QByteArray image;
    quint32 reads = 0;
};

constexpr int kMarkedReads = 32;

struct Journal
{
    ScratchStore scratch;
    std::deque<Step> undo;
    std::deque<Step> redo;
    qint64 nextStep = 1;
    qint64 nextPass = 1;

    // The live recording.
    bool recording = false;
    Step pending;
    ChangeScope scope;
    bool wrote = false;
    Database* scratchInTransaction = nullptr;
    qint64 pass = 0;
    QHash<int, qint64> greatestKeyBefore;
    // The images read before the change, by table and key, held until the read after it: only the rows that differ
    // then go to the scratch file. Past holdAtMost bytes the rest go there at once, as the change may be very large.
    QHash<int, QHash<qint64, HeldImage>> held;
    qsizetype heldBytes = 0;
    // Whether an image before went to the scratch file at once: then the images after are read, never derived.
    bool spilled = false;
    // What the change's work said it wrote, in place of the read after it.
    std::optional<change_journal::RowsSet> rowsSet;
    qsizetype holdAtMost = change_journal::kHeldImageBytes;

    int failAfterWrites = -1;
};

Journal& journal()
{
    static Journal instance;
    return instance;
}

QString quoted(const QString& name)
{
    return QStringLiteral("'") + name + QStringLiteral("'");
}

ChangeScope scopeOf(const QList<RecordData>& records)
{
    ChangeScope scope;
    for (const RecordData& record : records) {
        if (isEntryLevel(record.Level)) {
            scope.paths << EntryPath::of(record);
        }
    }
    return scope;
}

QString countedEntries(const QList<RecordData>& records)
{
    if (records.size() == 1) {
        return quoted(GetEntryName(records.first()));
    }
    const bool documents = std::all_of(records.begin(), records.end(),
                                       [](const RecordData& record) { return record.Level == Level::Document; });
    return QString::number(records.size()) + (documents ? QStringLiteral(" documents") : QStringLiteral(" entries"));
}

// The statements that read a table's rows a change may write, each with its parameters.
QList<record_sql::Statement> scopeReads(const JournaledTable& table, const TableShape& shape, const ChangeScope& scope,
                                        qint64 greatestKey)
{
    const QString select = QStringLiteral("SELECT ") + shape.columnList() + QStringLiteral(" FROM ") + table.name;
    if (table.rows == JournaledTable::Rows::Appended) {
        return {{select + QStringLiteral(" WHERE ") + table.key + QStringLiteral(" > ?"), {greatestKey}}};
    }
    if (scope.everything) {
        return {{select, {}}};
    }
    QList<record_sql::Statement> reads;
    for (const EntryPath& path : scope.paths) {
        record_sql::Statement read{select + QStringLiteral(" WHERE "), {}};
        RecordData record;
        path.placeIn(record);
        record_sql::appendPath(&read, record, path.level);
        reads << read;
    }
    return reads;
}

// What QHash spends on an entry beside the image's bytes, roughly.
constexpr qsizetype kHeldOverhead = 64;

// The image's values, each as its bytes in the image.
QList<QByteArrayView> imageValues(const QByteArray& image)
{
    QList<QByteArrayView> values;
    const char* at = image.constData();
    const char* end = at + image.size();
    while (at < end) {
        const char* start = at;
        switch (ImageTag(*at++)) {
        case ImageTag::Null:
            break;
        case ImageTag::Integer:
        case ImageTag::Real:
            at += sizeof(qint64);
            break;
        case ImageTag::Text:
        case ImageTag::Bytes:
        case ImageTag::Other: {
            const qint32 size = takeRaw<qint32>(at);
            at += size;
            break;
        }
        }
        values << QByteArrayView(start, at - start);
    }
    return values;
}

// The images after of the rows the change's work said it set, made from their images before: the rows found by the
// reads of the paths it named get the values it gave; every other row of the scope was left as it was. `derived`
// stays false, and nothing is written, where the images cannot be made so (an image went to the scratch file, or a
// column or path is not the journal's): then the rows are read.
bool writeDerivedImages(const TableShape& shape, const change_journal::RowsSet& rowsSet, ScratchStore::Writer* writer,
                        QHash<qint64, HeldImage>* held, bool* derived, EngineError* error)
{
    Journal& state = journal();
    *derived = false;
    if (state.spilled || state.scope.everything) {
        return true;
    }
    quint32 readBits = 0;
    for (const EntryPath& path : rowsSet.paths) {
        const qsizetype read = state.scope.paths.indexOf(path);
        if (read < 0 || read >= kMarkedReads) {
            return true;
        }
        readBits |= quint32(1) << read;
    }
    QHash<int, QByteArray> values;
    for (const auto& [column, value] : rowsSet.values) {
        const int at = indexOf(shape.columns, column);
        if (at < 0) {
            return true;
        }
        QByteArray bytes;
        appendValue(&bytes, value);
        values.insert(at, bytes);
    }
    for (auto row = held->cbegin(); row != held->cend(); ++row) {
        if ((row->reads & readBits) == 0) {
            continue;
        }
        const QList<QByteArrayView> was = imageValues(row->image);
        QByteArray after;
        after.reserve(row->image.size() + 16);
        for (int column = 0; column < was.size(); ++column) {
            const auto given = values.constFind(column);
            after.append(given == values.cend() ? was.at(column) : QByteArrayView(given.value()));
        }
        if (after != row->image && !writer->changed(row.key(), row->image, after, error)) {
            return false;
        }
    }
    held->clear();
    *derived = true;
    return writer->flush(error);
}

bool readScope(Database& db, qint64 step, qint64 pass, bool before, EngineError* error)
{
    Journal& state = journal();
    Database& scratch = *state.scratchInTransaction;
    const QList<JournaledTable>& tables = journaledTables();
    for (int index = 0; index < tables.size(); ++index) {
        const JournaledTable& table = tables.at(index);
        TableShape shape;
        if (!readShape(db, table, &shape, error)) {
            return false;
        }
        if (before && table.rows == JournaledTable::Rows::Appended) {
            Query greatest = db.query(QStringLiteral("SELECT COALESCE(MAX(") + table.key +
                                          QStringLiteral("), 0) FROM ") + table.name,
                                      {}, error);
            if (!greatest.next()) {
                if (greatest.error().isError()) {
                    *error = greatest.error();
                }
                return false;
            }
            state.greatestKeyBefore.insert(index, greatest.integer(0));
            continue;
        }
        ScratchStore::Writer writer(scratch, step, index, pass, !before);
        QHash<qint64, HeldImage>& held = state.held[index];
        if (!before && index == 0 && state.rowsSet) {
            bool derived = false;
            if (!writeDerivedImages(shape, *state.rowsSet, &writer, &held, &derived, error)) {
                return false;
            }
            if (derived) {
                continue;
            }
        }
        // Paths of the scope may overlap (a rename in letter case alone): a row is taken once.
        QSet<qint64> seen;
        const QList<record_sql::Statement> reads =
            scopeReads(table, shape, state.scope, state.greatestKeyBefore.value(index));
        for (int readIndex = 0; readIndex < reads.size(); ++readIndex) {
            const record_sql::Statement& read = reads.at(readIndex);
            const quint32 readBit = readIndex < kMarkedReads ? quint32(1) << readIndex : 0;
            Query rows = db.query(read.sql, read.params, error);
            if (!rows.isValid()) {
                return false;
            }
            while (rows.next()) {
                const qint64 key = rows.integer(shape.key);
                if (seen.contains(key)) {
                    if (before) {
                        if (const auto again = held.find(key); again != held.end()) {
                            again->reads |= readBit;
                        }
                    }
                    continue;
                }
                seen.insert(key);
                const QByteArray image = packedRow(rows);
                if (before) {
                    if (state.heldBytes < state.holdAtMost) {
                        held.insert(key, HeldImage{image, readBit});
                        state.heldBytes += image.size() + kHeldOverhead;
                    } else {
                        state.spilled = true;
                        if (!writer.before(key, image, error)) {
                            return false;
                        }
                    }
                    continue;
                }
                const auto was = held.constFind(key);
                if (was == held.cend()) {
                    if (!writer.changed(key, {}, image, error)) {
                        return false;
                    }
                    continue;
                }
                const bool same = was->image == image;
                if (!same && !writer.changed(key, was->image, image, error)) {
                    return false;
                }
                held.erase(was);
            }
            if (rows.error().isError()) {
                *error = rows.error();
                return false;
            }
        }
        if (!before) {
            // The rows the change took away.
            for (auto gone = held.cbegin(); gone != held.cend(); ++gone) {
                if (!writer.changed(gone.key(), gone->image, {}, error)) {
                    return false;
                }
            }
            held.clear();
        }
        if (!writer.flush(error)) {
            return false;
        }
    }
    if (!before) {
        state.held.clear();
        state.heldBytes = 0;
    }
    return true;
}

// ---- Undo and redo

enum class Direction { Undo, Redo };

struct Conflict
{
    qsizetype rows = 0;
    QString first;
};

QString describeRow(const TableShape& shape, const JournaledTable& table, const Image& image)
{
    QStringList path;
    for (int column : shape.names) {
        if (column >= 0 && column < image.size() && !image.at(column).isNull()) {
            path << DecodeName(image.at(column).toString());
        }
    }
    if (path.isEmpty()) {
        return QStringLiteral("a row of ") + table.name;
    }
    const QString own = quoted(path.takeLast());
    return path.isEmpty() ? own : own + QStringLiteral(" in ") + quoted(path.join(QStringLiteral(" > ")));
}

// Applies one step, in the direction asked, inside the caller's transaction: checks the rows, deletes, updates,
// puts back. A conflict answers false with `conflict` filled and no error.
class StepApplier
{
public:
    StepApplier(Database& db, Database& scratch, qint64 step, Direction direction)
        : m_db(db), m_scratch(scratch), m_step(step), m_direction(direction)
    {}

    bool run(Conflict* conflict, EngineError* error)
    {
        const QList<JournaledTable>& tables = journaledTables();
        for (int index = 0; index < tables.size(); ++index) {
            TableShape shape;
            if (!readShape(m_db, tables.at(index), &shape, error) ||
                !check(index, tables.at(index), shape, conflict, error)) {
                return false;
            }
            m_shapes << shape;
        }
        if (conflict->rows > 0) {
            return false;
        }
        for (int index = 0; index < tables.size(); ++index) {
            if (!write(index, tables.at(index), m_shapes.at(index), error)) {
                return false;
            }
        }
        for (int index = 0; index < tables.size(); ++index) {
            if (!checkPlaces(index, tables.at(index), m_shapes.at(index), conflict, error)) {
                return false;
            }
        }
        return conflict->rows == 0;
    }

private:
    QString expectedColumn() const
    {
        return m_direction == Direction::Undo ? QStringLiteral("after") : QStringLiteral("before");
    }
    QString targetColumn() const
    {
        return m_direction == Direction::Undo ? QStringLiteral("before") : QStringLiteral("after");
    }

    Query stepRows(int table, const QString& condition, EngineError* error)
    {
        return m_scratch.query(QStringLiteral("SELECT key, ") + expectedColumn() + QStringLiteral(", ") +
                                   targetColumn() +
                                   QStringLiteral(" FROM images WHERE step = ? AND tbl = ? AND before IS NOT after") +
                                   condition + QStringLiteral(" ORDER BY key"),
                               {m_step, table}, error);
    }

    // Every row the step wrote is as the step left it: present with the same image, or absent.
    bool check(int index, const JournaledTable& table, const TableShape& shape, Conflict* conflict, EngineError* error)
    {
        Query rows = stepRows(index, {}, error);
        if (!rows.isValid()) {
            return false;
        }
        QHash<qint64, QByteArray> expected;
        const auto compareBatch = [&]() {
            if (expected.isEmpty()) {
                return true;
            }
            QString sql = QStringLiteral("SELECT ") + shape.columnList() + QStringLiteral(" FROM ") + table.name +
                          QStringLiteral(" WHERE ") + table.key + QStringLiteral(" IN (");
            QVariantList keys;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                sql += keys.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
                keys << it.key();
            }
            Query current = m_db.query(sql + QStringLiteral(")"), keys, error);
            if (!current.isValid()) {
                return false;
            }
            while (current.next()) {
                const QByteArray was = expected.take(current.integer(shape.key));
                if (was.isNull()) {
                    noteConflict(conflict,
                                 describeRow(shape, table, imageOf(current)) + QStringLiteral(" was added again"));
                } else if (packedRow(current) != was) {
                    const Image now = imageOf(current);
                    if (!sameButUnchecked(shape, now, unpacked(was))) {
                        noteConflict(conflict, describeRow(shape, table, now) + QStringLiteral(" was changed"));
                    }
                }
            }
            if (current.error().isError()) {
                *error = current.error();
                return false;
            }
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                if (!it.value().isNull()) {
                    noteConflict(conflict,
                                 describeRow(shape, table, unpacked(it.value())) + QStringLiteral(" no longer exists"));
                }
            }
            expected.clear();
            return true;
        };
        while (rows.next()) {
            const QVariant image = rows.value(1);
            expected.insert(rows.integer(0), image.isNull() ? QByteArray() : image.toByteArray());
            if (expected.size() >= kKeysPerRead && !compareBatch()) {
                return false;
            }
        }
        if (rows.error().isError()) {
            *error = rows.error();
            return false;
        }
        return compareBatch();
    }

    // Deletes and puts back rows many at a time: a statement per row would spend a server's round trip on each.
    bool write(int index, const JournaledTable& table, const TableShape& shape, EngineError* error)
    {
        Query rows = stepRows(index, {}, error);
        if (!rows.isValid()) {
            return false;
        }
        QVariantList deleted;
        QList<Image> inserted;
        const auto flush = [&](bool all) {
            if ((all && !deleted.isEmpty()) || deleted.size() >= kKeysPerRead) {
                if (!countWrite(error) ||
                    !m_db.execute(QStringLiteral("DELETE FROM ") + table.name + QStringLiteral(" WHERE ") + table.key +
                                      QStringLiteral(" IN (") + marks(deleted.size()) + QStringLiteral(")"),
                                  deleted, error)) {
                    return false;
                }
                deleted.clear();
            }
            if ((all && !inserted.isEmpty()) || inserted.size() >= kRowsPerInsert) {
                const record_sql::Statement insert = insertOf(table, shape, inserted);
                if (!countWrite(error) || !m_db.execute(insert.sql, insert.params, error)) {
                    return false;
                }
                inserted.clear();
            }
            return true;
        };
        while (rows.next()) {
            const qint64 key = rows.integer(0);
            if (rows.isNull(2)) {
                deleted << key;
            } else if (rows.isNull(1)) {
                inserted << unpacked(rows.value(2).toByteArray());
            } else {
                const record_sql::Statement update = updateOf(table, shape, unpacked(rows.value(2).toByteArray()), key);
                if (!countWrite(error) || !m_db.execute(update.sql, update.params, error)) {
                    return false;
                }
            }
            if (!flush(false)) {
                return false;
            }
        }
        if (rows.error().isError()) {
            *error = rows.error();
            return false;
        }
        return flush(true);
    }

    // The names of a row's path, NULL-free, as one text; empty for a table without them.
    static QString pathText(const TableShape& shape, const Image& image, bool parent)
    {
        QStringList names;
        for (int column : shape.names) {
            if (column >= 0 && !image.at(column).isNull()) {
                names << image.at(column).toString().toCaseFolded();
            }
        }
        if (parent && !names.isEmpty()) {
            names.removeLast();
        }
        return names.join(QChar(0x1F));
    }

    // No other row now stands where a row was put back or moved back. A row whose parent the step puts back too is
    // not looked at: whatever stood there would have needed that parent first.
    bool checkPlaces(int index, const JournaledTable& table, const TableShape& shape, Conflict* conflict,
                     EngineError* error)
    {
        const QString placed = QStringLiteral(" AND ") + targetColumn() + QStringLiteral(" IS NOT NULL");
        QSet<QString> placedPaths;
        if (!shape.names.contains(-1)) {
            Query rows = stepRows(index, placed, error);
            if (!rows.isValid()) {
                return false;
            }
            while (rows.next()) {
                const Image target = unpacked(rows.value(2).toByteArray());
                if (movedOrPutBack(shape, rows, target)) {
                    placedPaths.insert(pathText(shape, target, false));
                }
            }
        }
        Query rows = stepRows(index, placed, error);
        if (!rows.isValid()) {
            return false;
        }
        while (rows.next()) {
            const qint64 key = rows.integer(0);
            const Image target = unpacked(rows.value(2).toByteArray());
            if (!movedOrPutBack(shape, rows, target) ||
                (!placedPaths.isEmpty() && placedPaths.contains(pathText(shape, target, true)))) {
                continue;
            }
            record_sql::Statement read{QStringLiteral("SELECT ") + table.key + QStringLiteral(" FROM ") + table.name +
                                           QStringLiteral(" WHERE ") + table.key + QStringLiteral(" <> ?"),
                                       {key}};
            for (int i = 0; i < shape.identity.size(); ++i) {
                const QVariant& value = target.at(shape.identity.at(i));
                read.sql += QStringLiteral(" AND ") + shape.columns.at(shape.identity.at(i)) +
                            (value.isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
                if (!value.isNull()) {
                    read.params << value;
                }
            }
            Query others = m_db.query(read.sql, read.params, error);
            if (!others.isValid()) {
                return false;
            }
            while (others.next()) {
                if (!isInStep(index, others.integer(0), error)) {
                    if (error->isError()) {
                        return false;
                    }
                    noteConflict(conflict, QStringLiteral("another entry now stands where ") +
                                               describeRow(shape, table, target) + QStringLiteral(" was"));
                    break;
                }
            }
            if (others.error().isError()) {
                *error = others.error();
                return false;
            }
        }
        if (rows.error().isError()) {
            *error = rows.error();
            return false;
        }
        return true;
    }

    static bool movedOrPutBack(const TableShape& shape, const Query& row, const Image& target)
    {
        return row.isNull(1) || !sameIdentity(shape, unpacked(row.value(1).toByteArray()), target);
    }

    bool isInStep(int table, qint64 key, EngineError* error)
    {
        Query found = m_scratch.query(QStringLiteral("SELECT 1 FROM images WHERE step = ? AND tbl = ? AND key = ?"),
                                      {m_step, table, key}, error);
        return found.isValid() && found.next();
    }

    static bool sameButUnchecked(const TableShape& shape, const Image& one, const Image& other)
    {
        if (shape.unchecked.isEmpty() || one.size() != other.size()) {
            return false;
        }
        for (int column = 0; column < one.size(); ++column) {
            if (!shape.unchecked.contains(column) && one.at(column) != other.at(column)) {
                return false;
            }
        }
        return true;
    }

    static bool sameIdentity(const TableShape& shape, const Image& one, const Image& other)
    {
        for (int column : shape.identity) {
            if (one.at(column) != other.at(column)) {
                return false;
            }
        }
        return true;
    }

    static record_sql::Statement updateOf(const JournaledTable& table, const TableShape& shape, const Image& target,
                                          qint64 key)
    {
        record_sql::Statement update{QStringLiteral("UPDATE ") + table.name + QStringLiteral(" SET "), {}};
        for (int column = 0; column < shape.columns.size(); ++column) {
            if (column == shape.key) {
                continue;
            }
            update.sql += (update.params.isEmpty() ? QString() : QStringLiteral(", ")) + shape.columns.at(column) +
                          QStringLiteral(" = ?");
            update.params << target.at(column);
        }
        update.sql += QStringLiteral(" WHERE ") + table.key + QStringLiteral(" = ?");
        update.params << key;
        return update;
    }

    static QString marks(qsizetype count)
    {
        QString text;
        for (qsizetype i = 0; i < count; ++i) {
            text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        }
        return text;
    }

    static record_sql::Statement insertOf(const JournaledTable& table, const TableShape& shape,
                                          const QList<Image>& targets)
    {
        record_sql::Statement insert{QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" (") +
                                         shape.columnList() + QStringLiteral(") VALUES "),
                                     {}};
        const QString row = QStringLiteral("(") + marks(shape.columns.size()) + QStringLiteral(")");
        for (const Image& target : targets) {
            insert.sql += (insert.params.isEmpty() ? QString() : QStringLiteral(", ")) + row;
            insert.params << target;
        }
        return insert;
    }

    static void noteConflict(Conflict* conflict, const QString& what)
    {
        if (conflict->rows++ == 0) {
            conflict->first = what;
        }
    }

    bool countWrite(EngineError* error)
    {
        Journal& state = journal();
        if (state.failAfterWrites >= 0 && m_writes++ >= state.failAfterWrites) {
            *error = EngineError{engine_error::StatementIncomplete, QStringLiteral("A write failed on purpose.")};
            return false;
        }
        return true;
    }

    static constexpr int kKeysPerRead = 500;
    static constexpr int kRowsPerInsert = 200;
    Database& m_db;
    Database& m_scratch;
    qint64 m_step;
    Direction m_direction;
    QList<TableShape> m_shapes;
    int m_writes = 0;
};

QString refusalText(const Step& step, Direction direction, const Conflict& conflict)
{
    const QString verb = direction == Direction::Undo ? QStringLiteral("undone") : QStringLiteral("redone");
    QString text = QStringLiteral("The ") + step.text + QStringLiteral(" cannot be ") + verb +
                   QStringLiteral(": its entries changed since, in another window or by another person.") + kCrLf +
                   QStringLiteral("First change found: ") + conflict.first + QStringLiteral(".");
    if (conflict.rows > 1) {
        text += kCrLf + QString::number(conflict.rows - 1) + QStringLiteral(" more row(s) changed as well.");
    }
    return text + kCrLf + QStringLiteral("Nothing was changed, and the step was removed from the list.");
}

void dropImages(qint64 step)
{
    if (Database* scratch = journal().scratch.open(nullptr)) {
        scratch->execute(QStringLiteral("DELETE FROM images WHERE step = ?"), {step});
    }
}

bool apply(Direction direction)
{
    Journal& state = journal();
    std::deque<Step>& from = direction == Direction::Undo ? state.undo : state.redo;
    std::deque<Step>& to = direction == Direction::Undo ? state.redo : state.undo;
    if (from.empty() || state.recording) {
        return false;
    }
    const Step step = from.back();
    const QString title =
        appTitle() + (direction == Direction::Undo ? QStringLiteral(" - Undo") : QStringLiteral(" - Redo"));
    EngineError error;
    Conflict conflict;
    Database* scratch = state.scratch.open(&error);
    std::unique_ptr<Database> db = scratch ? OpenFilingDatabase(&error) : nullptr;
    bool ok = db && db->begin(&error);
    if (ok) {
        StepApplier applier(*db, *scratch, step.id, direction);
        ok = applier.run(&conflict, &error) && db->commit(&error);
    }
    state.failAfterWrites = -1;
    if (!ok) {
        if (db) {
            db->rollback();
        }
        if (conflict.rows > 0 && !error.isError()) {
            from.pop_back();
            dropImages(step.id);
            showMessage(title, refusalText(step, direction, conflict), MessageIcon::Warning);
            Q_EMIT ChangeJournalNotifier::instance().listsChanged();
        } else {
            showMessage(title, transactionErrorText(failedChangeText(db.get(), error)), MessageIcon::Critical);
        }
        return false;
    }
    from.pop_back();
    to.push_back(step);
    Q_EMIT ChangeJournalNotifier::instance().rowsRestored();
    Q_EMIT ChangeJournalNotifier::instance().listsChanged();
    return true;
}

} // namespace

ChangeDescription addChange(const RecordData& record)
{
    return {QStringLiteral("Add of ") + quoted(GetEntryName(record)), scopeOf({record})};
}

ChangeDescription renameChange(const RecordData& record, const QString& newName)
{
    RecordData renamed = record;
    pathName(renamed, record.Level) = newName;
    return {QStringLiteral("Rename of ") + quoted(GetEntryName(record)) + QStringLiteral(" to ") + quoted(newName),
            scopeOf({record, renamed})};
}

ChangeDescription modifyChange(const RecordData& oldRecord, const RecordData& newRecord)
{
    return {QStringLiteral("Modify of ") + quoted(GetEntryName(oldRecord)), scopeOf({oldRecord, newRecord})};
}

ChangeDescription deleteChange(const QList<RecordData>& records)
{
    return {QStringLiteral("Delete of ") + countedEntries(records), scopeOf(records)};
}

ChangeDescription pasteChange(const QList<RecordData>& sources, const RecordData& destination, bool copy)
{
    // A copy leaves its sources as they were (their marks are no change), so only the rows below the destination
    // are read: a copy of many rows would otherwise read every one of them twice for nothing.
    ChangeScope scope = copy ? ChangeScope{} : scopeOf(sources);
    scope.paths << EntryPath::of(destination);
    return {(copy ? QStringLiteral("Copy of ") : QStringLiteral("Move of ")) + countedEntries(sources), scope};
}

ChangeDescription migrationChange()
{
    return {QStringLiteral("Migration"), ChangeScope{{}, true}};
}

RecordedChange::RecordedChange(ChangeDescription change)
{
    Journal& state = journal();
    if (state.recording) {
        return;
    }
    m_active = true;
    state.recording = true;
    state.pending = Step{state.nextStep++, change.text};
    state.scope = change.scope;
    state.wrote = false;
}

RecordedChange::~RecordedChange()
{
    if (!m_active) {
        return;
    }
    Journal& state = journal();
    state.recording = false;
    if (!state.wrote) {
        return;
    }
    Database* scratch = state.scratch.open(nullptr);
    // Rows the change read but left as they were are no part of the step.
    if (!scratch || !scratch->execute(QStringLiteral("DELETE FROM images WHERE step = ? AND before IS after"),
                                      {state.pending.id})) {
        return;
    }
    Query left = scratch->query(QStringLiteral("SELECT 1 FROM images WHERE step = ? LIMIT 1"), {state.pending.id});
    if (!left.next()) {
        return;
    }
    for (const Step& undone : state.redo) {
        dropImages(undone.id);
    }
    state.redo.clear();
    state.undo.push_back(state.pending);
    while (state.undo.size() > static_cast<size_t>(change_journal::kDepth)) {
        dropImages(state.undo.front().id);
        state.undo.pop_front();
    }
    Q_EMIT ChangeJournalNotifier::instance().listsChanged();
}

ChangeJournalNotifier& ChangeJournalNotifier::instance()
{
    static ChangeJournalNotifier notifier;
    return notifier;
}

namespace change_journal {

QString undoDescription()
{
    return journal().undo.empty() ? QString() : journal().undo.back().text;
}

QString redoDescription()
{
    return journal().redo.empty() ? QString() : journal().redo.back().text;
}

bool undo()
{
    return apply(Direction::Undo);
}

bool redo()
{
    return apply(Direction::Redo);
}

void clear()
{
    Journal& state = journal();
    state.undo.clear();
    state.redo.clear();
    state.scratch.clear();
    Q_EMIT ChangeJournalNotifier::instance().listsChanged();
}

bool transactionBegun(Database& db, EngineError* error)
{
    Journal& state = journal();
    if (!state.recording) {
        return true;
    }
    Database* scratch = state.scratch.open(error);
    if (!scratch || !scratch->begin(error)) {
        return false;
    }
    state.scratchInTransaction = scratch;
    state.pass = state.nextPass++;
    state.greatestKeyBefore.clear();
    state.held.clear();
    state.heldBytes = 0;
    state.spilled = false;
    state.rowsSet.reset();
    return readScope(db, state.pending.id, state.pass, true, error);
}

bool transactionFinishing(Database& db, EngineError* error)
{
    Journal& state = journal();
    if (!state.recording || !state.scratchInTransaction) {
        return true;
    }
    return readScope(db, state.pending.id, state.pass, false, error);
}

void transactionEnded(bool committed)
{
    Journal& state = journal();
    Database* scratch = state.scratchInTransaction;
    if (!state.recording || !scratch) {
        return;
    }
    state.scratchInTransaction = nullptr;
    state.held.clear();
    state.heldBytes = 0;
    state.rowsSet.reset();
    // The images and the change stand or fall together: a change undone by its engine leaves no step.
    if (committed && scratch->commit(nullptr)) {
        state.wrote = true;
    } else {
        scratch->rollback();
    }
}

void rowsWereSet(RowsSet rowsSet)
{
    Journal& state = journal();
    if (state.recording && state.scratchInTransaction) {
        state.rowsSet = std::move(rowsSet);
    }
}

namespace testing {

void failAfterWrites(int writes)
{
    journal().failAfterWrites = writes;
}

void holdAtMost(qsizetype bytes)
{
    journal().holdAtMost = bytes;
}

} // namespace testing

} // namespace change_journal

} // namespace dossaro
