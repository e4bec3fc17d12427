/*
 * Builds and keeps the benchmarks' data file: a filing tree of owners, cabinets, hanging folders,
 * file folders and documents, one row per entry, with names that mix accents, punctuation and
 * case. benchProgramFolder reuses a file under the temporary directory when its layout is current.
 * Otherwise it copies the shipped empty database to a .part file and has Generator fill it.
 * Generator packs each row's level and index into one 64-bit number, shuffles them, and turns each
 * back into names in appendRow, using the same naming functions that middleFileFolder and
 * cabinetEntry use to point benchmarks at entries. Indexes and tree paths are dropped during the
 * insert and rebuilt once at the end.
 */
#include "BenchData.h"

#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/NameEncoding.h"
#include "db/TreePathSql.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace dossaro::bench {

namespace {

// Rows per INSERT statement: 8 parameters each, well below the engine's limit of bound parameters.
constexpr int kRowsPerStatement = 500;
// A packed row keeps its level in the top 8 bits and its index within that level in the low 56,
// e.g. the third cabinet packs as (1 << 56) | 2.
constexpr int kLevelShift = 56;

// Ordered from the root down, so each value is the level's depth in the tree, and comparisons such
// as level >= Cabinet pick the names a row carries.
enum RowLevel : quint64 { Owner, Cabinet, Hanging, Folder, Document };

// The name tables mix non-ASCII letters, apostrophes, ampersands, brackets and case. All of them
// pass through EncodeName on the way into the table.
const std::array<QString, 16> kFirstNames = {
    QStringLiteral("Margaret"), QStringLiteral("Åsa"),  QStringLiteral("Jürgen"),       QStringLiteral("Ngozi"),
    QStringLiteral("Liam"),     QStringLiteral("Zoë"),  QStringLiteral("Kenji"),        QStringLiteral("Siobhán"),
    QStringLiteral("Ramón"),    QStringLiteral("Olga"), QStringLiteral("Pierre-André"), QStringLiteral("Fatima"),
    QStringLiteral("Tomasz"),   QStringLiteral("Ines"), QStringLiteral("Björn"),        QStringLiteral("Chloé"),
};

const std::array<QString, 16> kLastNames = {
    QStringLiteral("O'Connor"), QStringLiteral("Lindqvist"),    QStringLiteral("Müller"),
    QStringLiteral("Okafor"),   QStringLiteral("van der Berg"), QStringLiteral("Dubois"),
    QStringLiteral("Tanaka"),   QStringLiteral("Nowak"),        QStringLiteral("García López"),
    QStringLiteral("Petrova"),  QStringLiteral("Smith & Sons"), QStringLiteral("MacLeod"),
    QStringLiteral("Ødegaard"), QStringLiteral("Rossi"),        QStringLiteral("Kowalczyk"),
    QStringLiteral("Haddad"),
};

const std::array<QString, 12> kCabinetTopics = {
    QStringLiteral("Household"),        QStringLiteral("Taxes & Returns"),    QStringLiteral("medical records"),
    QStringLiteral("Insurance"),        QStringLiteral("Car #2 papers"),      QStringLiteral("Property [Lake House]"),
    QStringLiteral("Schulunterlagen"),  QStringLiteral("Garantien & Belege"), QStringLiteral("TRAVEL"),
    QStringLiteral("Work – Contracts"), QStringLiteral("Bank 50% share"),     QStringLiteral("Pets | Vet"),
};

const std::array<QString, 20> kHangingSubjects = {
    QStringLiteral("Bank Statements"),  QStringLiteral("Utility bills"),
    QStringLiteral("Pay Slips"),        QStringLiteral("Reçus – Électricité"),
    QStringLiteral("Credit Card"),      QStringLiteral("Mortgage"),
    QStringLiteral("Pension"),          QStringLiteral("Donations 50% deductible"),
    QStringLiteral("Kindergarten"),     QStringLiteral("Gas & Water"),
    QStringLiteral("Phone & Internet"), QStringLiteral("Steuerbescheide"),
    QStringLiteral("HEALTH INSURANCE"), QStringLiteral("Car Loan"),
    QStringLiteral("Dentist"),          QStringLiteral("Rent"),
    QStringLiteral("School Reports"),   QStringLiteral("Warranties"),
    QStringLiteral("Subscriptions"),    QStringLiteral("Naturalisation [originals]"),
};

const std::array<QString, 10> kMonths = {
    QStringLiteral("January"), QStringLiteral("february"), QStringLiteral("MARCH"), QStringLiteral("April"),
    QStringLiteral("Mai"),     QStringLiteral("Juni"),     QStringLiteral("Août"),  QStringLiteral("Septembre"),
    QStringLiteral("Oktober"), QStringLiteral("Déc. #12"),
};

const std::array<QString, 12> kDocumentKinds = {
    QStringLiteral("Invoice #"),         QStringLiteral("Statement no. "),   QStringLiteral("Letter from Dr. Müller "),
    QStringLiteral("Receipt "),          QStringLiteral("Contract draft v"), QStringLiteral("Notice of assessment "),
    QStringLiteral("reminder "),         QStringLiteral("Policy schedule "), QStringLiteral("Quittung "),
    QStringLiteral("Relevé de compte "), QStringLiteral("O'Neill letter "),  QStringLiteral("PAYSLIP "),
};

// One third of the documents get a one-line comment and one third get none, which appendRow stores
// as NULL. The rest get a two-line comment with a CR LF break; e.g. serial 4 gets none and serial
// 5 gets the two-line one.
QString commentFor(qint64 serial)
{
    switch (serial % 3) {
    case 0:
        return QStringLiteral("Original in the fire safe; scan kept on the file server.");
    case 1:
        return QString();
    default:
        return QStringLiteral("Paid 50% by transfer\r\nrest due at year's end");
    }
}

bool hasCurrentSchema(Database& db)
{
    Query version = db.query(QStringLiteral("PRAGMA user_version"));
    return version.next() && version.integer(0) == data_files::kSchemaVersion;
}

// The CREATE INDEX statements of the shipped schema, so the generator rebuilds exactly those indexes.
QStringList indexStatements()
{
    QStringList statements;
    // Keeps the indexes in the order the schema lists them. Trimming removes the line breaks
    // around each statement so the prefix test and later execution see the bare statement.
    for (const QString& statement : data_files::recordsTableSchema().split(QLatin1Char(';'))) {
        if (statement.trimmed().startsWith(QLatin1String("CREATE INDEX"))) {
            statements << statement.trimmed();
        }
    }
    return statements;
}

// Takes the third blank-separated word, e.g. "CREATE INDEX Idx_Owner ON Records (...)" gives
// Idx_Owner.
QString indexName(const QString& createStatement)
{
    return createStatement.section(QLatin1Char(' '), 2, 2);
}

// Writes the rows described by a FilingShape into a database file. It holds a reference to the
// shape, so the shape must outlive it, as the argument does in benchProgramFolder.
class Generator
{
public:
    explicit Generator(const FilingShape& shape) : m_shape(shape) {}

    bool write(const QString& path, QString* error);

private:
    std::vector<quint64> shuffledRows() const;
    void appendRow(quint64 row, QVariantList* params) const;
    QString insertStatement(int rows) const;

    const FilingShape& m_shape;
};

std::vector<quint64> Generator::shuffledRows() const
{
    // Each level's count is the level above times its fan-out. The documents count comes from the
    // shape and is not derived, so the last owner may be only partly filled.
    const qint64 cabinets = qint64(m_shape.owners) * m_shape.cabinetsPerOwner;
    const qint64 hanging = cabinets * m_shape.hangingPerCabinet;
    const qint64 folders = hanging * m_shape.foldersPerHanging;
    std::vector<quint64> rows;
    rows.reserve(static_cast<size_t>(m_shape.containerRows() + m_shape.documents));
    auto addLevel = [&rows](RowLevel level, qint64 count) {
        for (qint64 i = 0; i < count; ++i) {
            // Indices restart at 0 on every level, so a packed value is unique only together with
            // its level bits.
            rows.push_back((quint64(level) << kLevelShift) | quint64(i));
        }
    };
    addLevel(Owner, m_shape.owners);
    addLevel(Cabinet, cabinets);
    addLevel(Hanging, hanging);
    addLevel(Folder, folders);
    addLevel(Document, m_shape.documents);
    // Entries arrive over the years in no particular order: a folder's rows end up far apart in the table.
    std::mt19937_64 random(20240611);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

void Generator::appendRow(quint64 row, QVariantList* params) const
{
    // Unpacks the level from the top bits and the index within the level from the low 56 bits.
    const auto level = static_cast<RowLevel>(row >> kLevelShift);
    qint64 index = static_cast<qint64>(row & ((quint64(1) << kLevelShift) - 1));
    // Walk the index up the levels: the position within each parent and the parent's index.
    std::array<qint64, 5> within{};
    const std::array<int, 5> fanOut = {m_shape.owners, m_shape.cabinetsPerOwner, m_shape.hangingPerCabinet,
                                       m_shape.foldersPerHanging, m_shape.documentsPerFolder};
    // The index within the level is kept before the walk below changes it. It drives the
    // document's name, active flag, date and comment.
    const qint64 serial = index;
    // Peels off the fan-outs from the row's depth up to 1. With the default shape, document 1234
    // gives within[4]=4, then 123 gives within[3]=3, then 12 gives within[2]=12, then 0 gives
    // within[1]=0, leaving owner 0.
    for (int depth = int(level); depth > 0; --depth) {
        within[size_t(depth)] = index % fanOut[size_t(depth)];
        index /= fanOut[size_t(depth)];
    }
    within[0] = index;
    // The null QVariant fills the columns a row above that level leaves empty.
    const QVariant null;
    const int owner = int(within[0]);
    *params << EncodeName(ownerName(owner));
    *params << (level >= Cabinet ? QVariant(EncodeName(cabinetName(owner, int(within[1])))) : null);
    *params << (level >= Hanging ? QVariant(EncodeName(hangingFolderName(int(within[1]), int(within[2])))) : null);
    *params << (level >= Folder ? QVariant(EncodeName(fileFolderName(int(within[2]), int(within[3])))) : null);
    // Documents fill the last four columns. Every ninth serial, starting at 0, is inactive ("NO").
    // The date lies serial × 37 mod 9000 days after the fixed start, e.g. serial 3 lands 111 days
    // after it.
    if (level == Document) {
        const QString comment = commentFor(serial);
        *params << EncodeName(documentName(serial)) << (serial % 9 == 0 ? QStringLiteral("NO") : QStringLiteral("YES"))
                << QDate(2000, 1, 1).addDays(serial * 37 % 9000)
                << (comment.isEmpty() ? null : QVariant(EncodeName(comment)));
    } else {
        *params << null << null << null << null;
    }
}

// Builds one multi-row INSERT with a placeholder group per row. Its 8 columns follow the order in
// which appendRow adds values.
QString Generator::insertStatement(int rows) const
{
    QStringList values;
    for (int i = 0; i < rows; ++i) {
        values << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    }
    return QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                          " Active_Document, Document_Date, Comments) VALUES ") +
           values.join(QStringLiteral(", "));
}

bool Generator::write(const QString& path, QString* error)
{
    EngineError engineError;
    std::unique_ptr<Database> db = Database::openFile(path, false, false, &engineError);
    // fail appends the engine's description to the step's name, so it must be called right after
    // the call that filled engineError.
    auto fail = [&](const QString& what) {
        *error = what + QStringLiteral(": ") + engineError.description;
        return false;
    };
    if (!db) {
        return fail(QStringLiteral("opening the copy of the empty database"));
    }
    // A throw-away file: no need to survive a crash while it is written.
    if (!db->executeScript(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;"), &engineError) ||
        !db->begin(&engineError)) {
        return fail(QStringLiteral("preparing the database"));
    }
    // Indexes are built once at the end: sorting is far quicker than a million random inserts.
    const QStringList indexes = indexStatements();
    // Each index is dropped by the name parsed from its own CREATE statement, so the same list
    // later recreates exactly what was dropped.
    for (const QString& index : indexes) {
        if (!db->execute(QStringLiteral("DROP INDEX ") + indexName(index), {}, &engineError)) {
            return fail(QStringLiteral("dropping index ") + indexName(index));
        }
    }
    // So are the tree's paths, from the rows at the end, rather than by the triggers at every row.
    if (!db->executeScript(QStringLiteral("DROP TRIGGER Tree_Paths_Insert; DROP TRIGGER Tree_Paths_Delete;"
                                          " DROP TRIGGER Tree_Paths_Update; DROP TABLE Tree_Paths;"),
                           &engineError)) {
        return fail(QStringLiteral("dropping the tree's paths"));
    }
    // All rows, containers and documents alike, in shuffled order.
    const std::vector<quint64> rows = shuffledRows();
    const QString fullStatement = insertStatement(kRowsPerStatement);
    QVariantList params;
    params.reserve(kRowsPerStatement * 8);
    // Inserts in batches of 500 rows; e.g. 1,234 rows make two full statements and a last one of
    // 234 rows whose text is built on the spot.
    for (size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
        const size_t end = std::min(rows.size(), start + kRowsPerStatement);
        params.clear();
        for (size_t i = start; i < end; ++i) {
            appendRow(rows[i], &params);
        }
        const int count = int(end - start);
        // The full-size statement text is built once and reused. Only a final short batch needs
        // its own text.
        const QString sql = count == kRowsPerStatement ? fullStatement : insertStatement(count);
        if (!db->execute(sql, params, &engineError)) {
            return fail(QStringLiteral("inserting rows"));
        }
    }
    for (const QString& index : indexes) {
        if (!db->execute(index, {}, &engineError)) {
            return fail(QStringLiteral("creating index ") + indexName(index));
        }
    }
    // Recreates Tree_Paths from the shipped schema and fills it from the rows already inserted.
    if (!db->executeScript(data_files::treePathsSchema() + tree_path_sql::fillFromRecords(false), &engineError)) {
        return fail(QStringLiteral("filling the tree's paths"));
    }
    // Everything from begin up to here is one transaction, and success is reported only once it
    // commits.
    if (!db->commit(&engineError)) {
        return fail(QStringLiteral("committing"));
    }
    return true;
}

} // namespace

// Picks just enough owners for the documents. With the default fan-outs each owner holds 10 × 20 ×
// 10 × 10 = 20,000 documents, so 50,000 documents give 3 owners and 0 documents still give 1.
FilingShape FilingShape::forDocuments(qint64 documents)
{
    FilingShape shape;
    shape.documents = documents;
    const qint64 perOwner =
        qint64(shape.cabinetsPerOwner) * shape.hangingPerCabinet * shape.foldersPerHanging * shape.documentsPerFolder;
    shape.owners = int(std::max<qint64>(1, (documents + perOwner - 1) / perOwner));
    return shape;
}

// Counts owners, cabinets, hanging folders and file folders, but no documents. With 1 owner that
// is 1 + 10 + 200 + 2,000 = 2,211 rows.
qint64 FilingShape::containerRows() const
{
    const qint64 cabinets = qint64(owners) * cabinetsPerOwner;
    const qint64 hanging = cabinets * hangingPerCabinet;
    return owners + cabinets + hanging + hanging * foldersPerHanging;
}

QString ownerName(int owner)
{
    // (owner + 5 × first-name index) mod 16 pairs every first name with every last name once per 256 owners.
    const int first = owner % 16;
    QString last = kLastNames[size_t((owner / 16 + 5 * first) % 16)];
    // Owners with owner mod 7 == 3, such as owner 3, get their last name upper-cased.
    if (owner % 7 == 3) {
        last = last.toUpper();
    }
    QString name = kFirstNames[size_t(first)] + QLatin1Char(' ') + last;
    // From owner 256 on the name pairs repeat, so a number keeps the names apart: owner 256 gets "
    // 2" and owner 512 gets " 3".
    if (owner >= 256) {
        name += QLatin1Char(' ') + QString::number(owner / 256 + 1);
    }
    return name;
}

// Letters A to Z, then the letter plus a round number, e.g. cabinet 27 is "Cabinet B1". The topic
// is (cabinet + owner) mod 12, so the same cabinet under neighbouring owners gets different
// topics.
QString cabinetName(int owner, int cabinet)
{
    return QStringLiteral("Cabinet ") + QChar(u'A' + cabinet % 26) +
           (cabinet >= 26 ? QString::number(cabinet / 26) : QString()) + QStringLiteral(" – ") +
           kCabinetTopics[size_t((cabinet + owner) % 12)];
}

// The subject shifts by 3 per cabinet. From the 21st hanging folder on, a number is appended, e.g.
// hanging 25 in cabinet 0 is subject 5 followed by " 2".
QString hangingFolderName(int cabinet, int hanging)
{
    QString name = kHangingSubjects[size_t((hanging + 3 * cabinet) % 20)];
    if (hanging >= 20) {
        name += QLatin1Char(' ') + QString::number(hanging / 20 + 1);
    }
    return name;
}

// A month name, a year from 2005 to 2024 taken from the hanging folder, and from the eleventh
// folder on a bracketed round. E.g. folder 13 under hanging 3 gives the fourth month name, 2008
// and " (2)".
QString fileFolderName(int hanging, int folder)
{
    QString name = kMonths[size_t(folder % 10)] + QLatin1Char(' ') + QString::number(2005 + hanging % 20);
    if (folder >= 10) {
        name += QStringLiteral(" (") + QString::number(folder / 10 + 1) + QLatin1Char(')');
    }
    return name;
}

// The kind cycles with the serial and the number is 1000 plus the serial, e.g. serial 13 gives the
// second kind and 1013.
QString documentName(qint64 serial)
{
    return kDocumentKinds[size_t(serial % 12)] + QString::number(1000 + serial);
}

RecordData middleFileFolder(const FilingShape& shape)
{
    // Preferably a path with encoded and non-ASCII characters in the middle owner; in a small data set
    // that folder may be empty, and the folder of the middle document is taken instead.
    int owner = shape.owners / 2;
    int cabinet = shape.cabinetsPerOwner / 2;
    int hanging = 4;
    int folder = shape.foldersPerHanging - 1;
    // The serial of the first document in the preferred folder, found by multiplying down the
    // fan-outs. With one owner, ((5 × 20 + 4) × 10 + 9) × 10 = 10,490.
    const qint64 firstDocument =
        (((qint64(owner) * shape.cabinetsPerOwner + cabinet) * shape.hangingPerCabinet + hanging) *
             shape.foldersPerHanging +
         folder) *
        shape.documentsPerFolder;
    // If that folder's last document lies beyond the generated ones, the folder of the middle
    // document is used instead. E.g. for 1,000 documents, 1000 / 2 / 10 = folder 50, which is
    // folder 0 of hanging 5 in cabinet 0 of owner 0.
    if (firstDocument + shape.documentsPerFolder > shape.documents) {
        qint64 index = shape.documents / 2 / shape.documentsPerFolder;
        folder = int(index % shape.foldersPerHanging);
        index /= shape.foldersPerHanging;
        hanging = int(index % shape.hangingPerCabinet);
        index /= shape.hangingPerCabinet;
        cabinet = int(index % shape.cabinetsPerOwner);
        owner = int(index / shape.cabinetsPerOwner);
    }
    RecordData record;
    record.Folder_Owner = ownerName(owner);
    record.File_Cabinet = cabinetName(owner, cabinet);
    record.Hanging_Folder = hangingFolderName(cabinet, hanging);
    record.File_Folder = fileFolderName(hanging, folder);
    record.Level = Level::FileFolder;
    return record;
}

RecordData middleHangingFolder(const FilingShape& shape)
{
    RecordData hanging = middleFileFolder(shape);
    // The same path one level up: the file folder's name is cleared and the level is changed to
    // match.
    hanging.File_Folder.clear();
    hanging.Level = Level::HangingFolder;
    return hanging;
}

RecordData cabinetEntry(const QString& owner, const QString& cabinet)
{
    RecordData entry;
    entry.Folder_Owner = owner;
    entry.File_Cabinet = cabinet;
    entry.Level = Level::FileCabinet;
    return entry;
}

QString benchProgramFolder(const FilingShape& shape, QString* error)
{
    // One folder per document count, so data sets of different sizes keep separate files. The
    // templates come from the DOSSARO_TEMPLATE_DIR set when the code is built.
    const QDir folder(QDir::temp().filePath(QStringLiteral("dossaro-bench-") + QString::number(shape.documents)));
    const QDir shipped(QStringLiteral(DOSSARO_TEMPLATE_DIR));
    const QString database = folder.filePath(QStringLiteral("Dossaros.mdb"));
    const QString workgroup = folder.filePath(QStringLiteral("Dossaros.mdw"));
    if (!QDir().mkpath(folder.path())) {
        *error = QStringLiteral("cannot make ") + folder.path();
        return {};
    }
    // QFile::copy does not overwrite, so the old account store is removed first. This way the
    // store is refreshed on every call, even when the data file is kept.
    QFile::remove(workgroup);
    if (!QFile::copy(shipped.filePath(QStringLiteral("Dossaros.mdw")), workgroup)) {
        *error = QStringLiteral("cannot copy the account store from ") + shipped.path();
        return {};
    }
    if (QFile::exists(database)) {
        // A file of an older layout is brought up to date as the program does at start, not generated again.
        const auto db = Database::openFile(database, false, false, nullptr);
        bool updated = false;
        // updateFileLayout runs only on a file that is not current. The file is then kept if it is
        // current afterwards, whether or not it was updated.
        if (db && !hasCurrentSchema(*db) && upkeep::updateFileLayout(*db, &updated, nullptr) && updated) {
            std::fprintf(stderr, "Brought %s up to the current layout\n",
                         qPrintable(QDir::toNativeSeparators(database)));
        }
        if (db && hasCurrentSchema(*db)) {
            return folder.path();
        }
        // A file that cannot be opened or brought to the current layout is deleted and generated
        // again.
        QFile::remove(database);
    }
    std::fprintf(stderr, "Generating %lld documents into %s ...\n", static_cast<long long>(shape.documents),
                 qPrintable(QDir::toNativeSeparators(database)));
    QElapsedTimer timer;
    timer.start();
    // Written beside the final name and renamed at the end, so an interrupted run leaves nothing half made.
    const QString partial = database + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(shipped.filePath(QStringLiteral("Dossaros.mdb")), partial)) {
        *error = QStringLiteral("cannot copy the empty database from ") + shipped.path();
        return {};
    }
    // Gives the owner read-write access, and group and others read access, so the generator can
    // write the copy whatever permissions the template carried.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // On any failure the partial file is removed. A failed rename leaves *error empty, so it gets
    // its own message here.
    if (!Generator(shape).write(partial, error) || !QFile::rename(partial, database)) {
        if (error->isEmpty()) {
            *error = QStringLiteral("cannot rename ") + partial;
        }
        QFile::remove(partial);
        return {};
    }
    std::fprintf(stderr, "Generated in %.1f s\n", double(timer.elapsed()) / 1000.0);
    return folder.path();
}

bool clearOwner(Database& db, const QString& owner, EngineError* error)
{
    // The owner is matched in its encoded form, since rows store names through EncodeName.
    return db.execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ?"), {EncodeName(owner)}, error);
}

bool putOwnerWithEmptyCabinet(Database& db, const QString& owner, const QString& cabinet, EngineError* error)
{
    // Three steps in order, stopping at the first failure: clear the owner, insert its owner row,
    // then insert a cabinet row with the deeper columns left empty.
    return clearOwner(db, owner, error) &&
           db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)"), {EncodeName(owner)}, error) &&
           db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES (?, ?)"),
                      {EncodeName(owner), EncodeName(cabinet)}, error);
}

} // namespace dossaro::bench
