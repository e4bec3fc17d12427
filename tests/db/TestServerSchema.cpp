// The filing database's layout on the test server, and the server's name collation beside our own compareNames.
#include "db/DataFileBuilder.h"
#include "db/Database.h"
#include "db/FindReads.h"
#include "db/NameEncoding.h"
#include "db/PgConnection.h"
#include "db/ServerSchema.h"
#include "db/TextMatching.h"
#include "support/PgTestServer.h"

#include <QtTest>

using namespace dossaro;
using dossaro::test::PgScratchDatabase;

// Each test gets a fresh scratch database whose current layout is already made through m_db. Tests
// that need other roles, or a database without the layout, make a PgScratchDatabase of their own.
class TestServerSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        PG_CREATE_SCRATCH(m_scratch);
        EngineError error;
        // open returns null on failure and fills error. Every test below relies on
        // createServerSchema having succeeded here.
        m_db = m_scratch.open(&error);
        QVERIFY2(m_db, qPrintable(error.description));
        QVERIFY2(server_schema::createServerSchema(*m_db, &error), qPrintable(error.description));
    }
    void cleanup()
    {
        // The connection is released before the drop, because the server will not drop a database
        // while a session is still connected to it.
        m_db.reset();
        m_scratch.drop();
    }

    void recordsTableAsTheDataFile();
    void schemaIsAllOrNothing();
    void treeOrderIsThePathIndex();
    void nameColumnsIgnoreLetterCase();
    void tablesBelongToTheDatabaseOwner();
    void olderLayoutGetsTheTrashTables();
    void findIndexIsOptional();
    void collationAgreesWithCompareNames_data();
    void collationAgreesWithCompareNames();

private:
    PgScratchDatabase m_scratch;
    std::unique_ptr<Connection> m_db;
};

void TestServerSchema::recordsTableAsTheDataFile()
{
    EngineError error;
    // The server's version row must equal kSchemaVersion, the same number the file layout carries.
    QCOMPARE(server_schema::serverSchemaVersion(*m_db, &error), data_files::kSchemaVersion);
    // information_schema lists the columns in their declared order. Each entry is built as "name
    // type collation", and the collation is empty for columns that are not text. That is why
    // "counter bigint " ends in a space.
    const std::unique_ptr<Cursor> columns =
        m_db->query(QStringLiteral("SELECT column_name, data_type, collation_name FROM information_schema.columns"
                                   " WHERE table_name = 'records' ORDER BY ordinal_position"),
                    {}, &error);
    QVERIFY(columns);
    QStringList found;
    while (columns->next(&error)) {
        found << columns->value(0).toString() + QLatin1Char(' ') + columns->value(1).toString() + QLatin1Char(' ') +
                     columns->value(2).toString();
    }
    // 28 columns, a few checked by position. Counter comes first. Name columns carry
    // unicode_nocase. Sizes are bigint and flags integer.
    QCOMPARE(found.size(), 28);
    QCOMPARE(found[0], QStringLiteral("counter bigint "));
    QCOMPARE(found[1], QStringLiteral("folder_owner text unicode_nocase"));
    QCOMPARE(found[7], QStringLiteral("document_date text "));
    QCOMPARE(found[26], QStringLiteral("entry_code bigint "));
    QCOMPARE(found[9], QStringLiteral("record_marked integer "));
    QCOMPARE(found[16], QStringLiteral("document_link_size bigint "));
    QCOMPARE(found[25], QStringLiteral("document_link_isarchived integer "));
    QCOMPARE(found[27], QStringLiteral("needs_label integer "));
    // string_agg, ordered by index name, turns the six indexes on records into one string that can
    // be compared. They are the primary key, the path, code and marked indexes, and the two Find
    // indexes.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes"
                                             " WHERE tablename = 'records'")),
             QVariant(QStringLiteral("records_code,records_find_comments,records_find_document,records_marked,"
                                     "records_path,records_pkey")));

    // The statements of the db layer run as written: the key numbers the row, the flags default to 0.
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO Records (Folder_Owner, Document_Link_Size) VALUES (?, ?)"),
                        {QStringLiteral("Owner"), qlonglong(5000000000LL)}, &error));
    // The first row gets Counter 1 through the key's own numbering. The INSERT gives no Counter,
    // and lastInsertId reports it. The size 5000000000 is above 2147483647, the largest 32-bit
    // int, so it only survives because the column is bigint.
    QCOMPARE(m_db->lastInsertId(), 1);
    const std::unique_ptr<Cursor> row = m_db->query(
        QStringLiteral("SELECT Counter, Record_Marked, Document_Link_IsArchived, Document_Link_Size FROM Records"), {},
        &error);
    QVERIFY(row && row->next(&error));
    // bigint and integer columns alike come back as qlonglong. The two flags, not named in the
    // INSERT, read 0 from their defaults.
    QCOMPARE(row->value(0), QVariant(qlonglong(1)));
    QCOMPARE(row->value(1), QVariant(qlonglong(0)));
    QCOMPARE(row->value(2), QVariant(qlonglong(0)));
    QCOMPARE(row->value(3), QVariant(qlonglong(5000000000LL)));
}

void TestServerSchema::schemaIsAllOrNothing()
{
    // A database that has a SchemaVersion table already: the script fails at its end, and none of it stays.
    PgScratchDatabase other;
    // create() returns an empty result when the database was made, which the tests below check
    // before using it.
    QVERIFY(other.create().isEmpty());
    const std::unique_ptr<Connection> connection = other.open();
    QVERIFY(connection);
    QVERIFY(connection->executeScript(QStringLiteral("CREATE TABLE SchemaVersion (Version INTEGER)"), nullptr));
    EngineError error;
    // The script must fail with ServerRefused and carry the server's SQLSTATE 42P07 for a table
    // that already exists. The two counts after it show that the collation and the records table,
    // made before that failure, did not stay either.
    QVERIFY(!server_schema::createServerSchema(*connection, &error));
    QCOMPARE(error.number, engine_error::ServerRefused);
    QCOMPARE(error.state, QStringLiteral("42P07"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_collation WHERE collname = 'unicode_nocase'")),
             QVariant(qlonglong(0)));
    QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = 'records'")),
             QVariant(qlonglong(0)));
}

// An office's people log in as their own roles, members of the role that owns the database: the tables one of
// them makes must be open to the others, and they are the owner's.
void TestServerSchema::tablesBelongToTheDatabaseOwner()
{
    PgScratchDatabase shared;
    QVERIFY(shared.create().isEmpty());
    // Role names are built from the scratch database's name so they belong to this run only. The
    // scope guard drops the database before the roles, because a role that still owns a database
    // cannot be dropped.
    const QString office = shared.name() + QStringLiteral("_office");
    const QString ann = shared.name() + QStringLiteral("_ann");
    const QString bob = shared.name() + QStringLiteral("_bob");
    // The admin connection uses the test server's own connection info. It makes and drops roles
    // that the scratch database's connection does not.
    const std::unique_ptr<Connection> admin = openPgConnection(dossaro::test::pgServerConninfo(), nullptr);
    QVERIFY(admin);
    const auto dropRoles = qScopeGuard([&] {
        shared.drop();
        admin->executeScript(QStringLiteral("DROP ROLE IF EXISTS %1; DROP ROLE IF EXISTS %2; DROP ROLE IF EXISTS %3;")
                                 .arg(ann, bob, office),
                             nullptr);
    });
    EngineError error;
    // office cannot log in and becomes the database owner. ann and bob are logins that are members
    // of office.
    QVERIFY2(admin->executeScript(QStringLiteral("CREATE ROLE %1 NOLOGIN; CREATE ROLE %2 LOGIN IN ROLE %1;"
                                                 " CREATE ROLE %3 LOGIN IN ROLE %1; ALTER DATABASE %4 OWNER TO %1;")
                                      .arg(office, ann, bob, shared.name()),
                                  &error),
             qPrintable(error.description));
    {
        // Ann's connection lives only in this block and is closed before the ownership is checked.
        const std::unique_ptr<Connection> asAnn =
            openPgConnection(shared.conninfo(QStringLiteral("user=") + ann), &error);
        QVERIFY2(asAnn, qPrintable(error.description));
        QVERIFY2(server_schema::createServerSchema(*asAnn, &error), qPrintable(error.description));
    }
    // DISTINCT owners of both tables must yield office alone. The tables Ann made belong to the
    // database owner, not to Ann.
    QCOMPARE(shared.scalar(QStringLiteral("SELECT string_agg(DISTINCT pg_get_userbyid(relowner), ',') FROM pg_class"
                                          " WHERE relname IN ('records', 'schemaversion')")),
             QVariant(office));
    const std::unique_ptr<Connection> asBob = openPgConnection(shared.conninfo(QStringLiteral("user=") + bob), &error);
    QVERIFY2(asBob, qPrintable(error.description));
    // Bob got no grant of his own, yet he can write Records and read SchemaVersion, because both
    // belong to the role he shares with Ann.
    QVERIFY2(
        asBob->query(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)"), {QStringLiteral("Bob")}, &error),
        qPrintable(error.description));
    QVERIFY2(asBob->query(QStringLiteral("SELECT Version FROM SchemaVersion"), {}, &error),
             qPrintable(error.description));
}

// A filing database of the earlier layout: a member of the owner's role adds the Trash tables, for the owner; a login
// that may only use the tables is refused with the server's reason, and nothing changes.
void TestServerSchema::olderLayoutGetsTheTrashTables()
{
    PgScratchDatabase shared;
    QVERIFY(shared.create().isEmpty());
    const QString office = shared.name() + QStringLiteral("_office");
    const QString ann = shared.name() + QStringLiteral("_ann");
    const QString guest = shared.name() + QStringLiteral("_guest");
    const std::unique_ptr<Connection> admin = openPgConnection(dossaro::test::pgServerConninfo(), nullptr);
    QVERIFY(admin);
    const auto dropRoles = qScopeGuard([&] {
        shared.drop();
        admin->executeScript(QStringLiteral("DROP ROLE IF EXISTS %1; DROP ROLE IF EXISTS %2; DROP ROLE IF EXISTS %3;")
                                 .arg(ann, guest, office),
                             nullptr);
    });
    EngineError error;
    // Unlike ann, guest is a login outside office, so it gets only what Ann grants it below.
    QVERIFY2(admin->executeScript(QStringLiteral("CREATE ROLE %1 NOLOGIN; CREATE ROLE %2 LOGIN IN ROLE %1;"
                                                 " CREATE ROLE %3 LOGIN; ALTER DATABASE %4 OWNER TO %1;")
                                      .arg(office, ann, guest, shared.name()),
                                  &error),
             qPrintable(error.description));
    {
        const std::unique_ptr<Connection> asAnn =
            openPgConnection(shared.conninfo(QStringLiteral("user=") + ann), &error);
        QVERIFY2(asAnn && server_schema::createServerSchema(*asAnn, &error), qPrintable(error.description));
        // Ann turns the new layout back into the earlier one. She drops the two Trash tables, sets
        // the version to 2 and keeps one row to check later. Guest may then read and write Records
        // and SchemaVersion but owns nothing.
        QVERIFY2(asAnn->executeScript(QStringLiteral("DROP TABLE Trash_Records; DROP TABLE Trash;"
                                                     " UPDATE SchemaVersion SET Version = 2;"
                                                     " INSERT INTO Records (Folder_Owner) VALUES ('kept');") +
                                          QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON Records,"
                                                         " SchemaVersion TO %1")
                                              .arg(guest),
                                      &error),
                 qPrintable(error.description));
    }
    // updated starts true so the refused update can be seen to clear it.
    bool updated = true;
    {
        const std::unique_ptr<Connection> asGuest =
            openPgConnection(shared.conninfo(QStringLiteral("user=") + guest), &error);
        QVERIFY2(asGuest, qPrintable(error.description));
        // The guest's update must fail with the server's SQLSTATE 42501, insufficient privilege.
        // updated must be left false.
        QVERIFY(!server_schema::updateServerSchema(*asGuest, &updated, &error));
        QVERIFY(!updated);
        QCOMPARE(error.state, QStringLiteral("42501"));
    }
    // After the refusal the version is still 2 and no trash table exists. Nothing of the refused
    // update stayed.
    QCOMPARE(shared.scalar(QStringLiteral("SELECT Version FROM SchemaVersion")), QVariant(qlonglong(2)));
    QCOMPARE(shared.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = 'trash'")),
             QVariant(qlonglong(0)));

    const std::unique_ptr<Connection> asAnn = openPgConnection(shared.conninfo(QStringLiteral("user=") + ann), &error);
    // Ann, a member of office, may update. It must set updated, raise the version to
    // kSchemaVersion, give both Trash tables to office and keep the existing row.
    QVERIFY2(asAnn && server_schema::updateServerSchema(*asAnn, &updated, &error), qPrintable(error.description));
    QVERIFY(updated);
    QCOMPARE(shared.scalar(QStringLiteral("SELECT Version FROM SchemaVersion")),
             QVariant(qlonglong(data_files::kSchemaVersion)));
    QCOMPARE(shared.scalar(QStringLiteral("SELECT string_agg(DISTINCT pg_get_userbyid(relowner), ',') FROM pg_class"
                                          " WHERE relname IN ('trash', 'trash_records')")),
             QVariant(office));
    QCOMPARE(shared.scalar(QStringLiteral("SELECT Folder_Owner FROM Records")), QVariant(QStringLiteral("kept")));
    // A second update on the current layout has nothing to do and reports updated as false.
    QVERIFY(server_schema::updateServerSchema(*asAnn, &updated, &error));
    QVERIFY(!updated);
}

// A login that may make tables in the schema but may not add an extension to the database gets the layout without
// Find's trigram index, and Find reads every row.
void TestServerSchema::findIndexIsOptional()
{
    PgScratchDatabase shared;
    QVERIFY(shared.create().isEmpty());
    // Only one extra role is needed here. The guard drops the database before it, as in the tests
    // above.
    const QString maker = shared.name() + QStringLiteral("_maker");
    const std::unique_ptr<Connection> admin = openPgConnection(dossaro::test::pgServerConninfo(), nullptr);
    QVERIFY(admin);
    const auto dropRoles = qScopeGuard([&] {
        shared.drop();
        admin->executeScript(QStringLiteral("DROP ROLE IF EXISTS %1;").arg(maker), nullptr);
    });
    EngineError error;
    QVERIFY2(admin->executeScript(QStringLiteral("CREATE ROLE %1 LOGIN;").arg(maker), &error),
             qPrintable(error.description));
    {
        const std::unique_ptr<Connection> owner = openPgConnection(shared.conninfo(), &error);
        // The scratch database's own connection takes CREATE on the database from everyone, so the
        // maker cannot add an extension. It grants CREATE on schema public, so the maker can still
        // make tables.
        QVERIFY2(owner && owner->executeScript(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM PUBLIC;"
                                                              " GRANT CREATE ON SCHEMA public TO %2;")
                                                   .arg(shared.name(), maker),
                                               &error),
                 qPrintable(error.description));
    }
    std::unique_ptr<Connection> asMaker = openPgConnection(shared.conninfo(QStringLiteral("user=") + maker), &error);
    QVERIFY2(asMaker, qPrintable(error.description));
    // QtTest fails the test if this warning is not logged. So the schema must both succeed and say
    // that the trigram index was left out.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("trigram index could not be made")));
    QVERIFY2(server_schema::createServerSchema(*asMaker, &error), qPrintable(error.description));
    QCOMPARE(shared.scalar(QStringLiteral("SELECT Version FROM SchemaVersion")),
             QVariant(qlonglong(data_files::kSchemaVersion)));
    // No index whose name starts with records_find may exist, while the version is still the
    // current one.
    QCOMPARE(shared.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname LIKE 'records_find%'")),
             QVariant(qlonglong(0)));

    // The maker's connection moves into a Database, so asMaker is empty from here on.
    Database db(std::move(asMaker), shared.name());
    QVERIFY2(db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                       " Document, Comments) VALUES ('A', 'B', 'H', 'F', 'Receipt 10', 'paid')"),
                        {}, &error),
             qPrintable(error.description));
    FindQuery query;
    // A pattern with a leading star is searched here. Without the trigram index, Find must still
    // reach the row by reading every row.
    query.text = QStringLiteral("*eipt");
    QList<RecordData> found;
    QVERIFY2(readFoundEntries(db, query, &found, &error), qPrintable(error.description));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().Document, QStringLiteral("Receipt 10"));
}

void TestServerSchema::treeOrderIsThePathIndex()
{
    // The tree's read (db/RecordReads.cpp) asks for the file's index order; with an index in that order the server
    // walks it instead of sorting every row of the table each time the tree is filled.
    EngineError error;
    // Turning off sequential scans and sorts makes the planner avoid both wherever another plan
    // exists. A plan that still sorts means no index gives this order.
    QVERIFY(m_db->executeScript(QStringLiteral("SET enable_seqscan = off; SET enable_sort = off"), &error));
    const std::unique_ptr<Cursor> plan = m_db->query(
        QStringLiteral("EXPLAIN SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                       " ORDER BY Folder_Owner NULLS FIRST, File_Cabinet NULLS FIRST, Hanging_Folder NULLS FIRST,"
                       " File_Folder NULLS FIRST, Document NULLS FIRST, Counter"),
        {}, &error);
    QVERIFY2(plan, qPrintable(error.description));
    QStringList steps;
    while (plan->next(&error)) {
        // Each row of EXPLAIN is one line of the plan, trimmed of its indentation so the filters
        // below match on plain text.
        steps << plan->value(0).toString().trimmed();
    }
    // The plan must have no Sort step and must name the records_path index.
    QVERIFY2(steps.filter(QStringLiteral("Sort")).isEmpty(), qPrintable(steps.join(QLatin1Char('\n'))));
    QVERIFY2(!steps.filter(QStringLiteral("records_path")).isEmpty(), qPrintable(steps.join(QLatin1Char('\n'))));
}

void TestServerSchema::nameColumnsIgnoreLetterCase()
{
    EngineError error;
    // The two rows differ in case and, for the owner, also in the accent on the first letter.
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES (?, ?), (?, ?)"),
                        {QStringLiteral("ÉCOLE"), QStringLiteral("B"), QStringLiteral("ecole"), QStringLiteral("b")},
                        &error));
    // The column's collation, without a COLLATE in the statement.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = ?"),
                              {QStringLiteral("école")}),
             QVariant(qlonglong(1)));
    // "B" and "b" count as one value under the column's collation.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(DISTINCT File_Cabinet) FROM Records")),
             QVariant(qlonglong(1)));
    // The statements' unquoted COLLATE UNICODE_NOCASE finds it too.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document_Date IS NULL AND"
                                             " ? = ? COLLATE UNICODE_NOCASE"),
                              {QStringLiteral("ABC"), QStringLiteral("abc")}),
             QVariant(qlonglong(2)));
}

void TestServerSchema::collationAgreesWithCompareNames_data()
{
    // Each row holds two names compared both by the server's collation and by compareNames.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Why ICU cannot give our order for this pair; empty where it does.
    QTest::addColumn<QString>("differs");

    // These reasons become QEXPECT_FAIL texts for the rows where the server's order is known to
    // differ from ours.
    const QString punctuation = QStringLiteral(
        "ICU orders all punctuation before all digits and letters, in its own order of the punctuation marks; our "
        "order is the code points' (after case folding), which puts some marks between digits and letters or after "
        "the letters. Reordering (kr) moves whole groups only.");
    const QString secondary = QStringLiteral("Same base letters: ICU ranks the diacritics by their weights (acute "
                                             "before grave), we by the code points of "
                                             "the composed letters (è U+00E8 before é U+00E9).");
    // A row without a reason must match exactly.
    const auto row = [](const char* name, const QString& a, const QString& b, const QString& differs = {}) {
        QTest::newRow(name) << a << b << differs;
    };
    row("case", QStringLiteral("abc"), QStringLiteral("ABC"));
    row("case of accented", QStringLiteral("ÉCOLE"), QStringLiteral("école"));
    row("case, umlaut", QStringLiteral("Ärger"), QStringLiteral("ärger"));
    row("accent after base", QStringLiteral("é"), QStringLiteral("e"));
    row("accent before next letter", QStringLiteral("é"), QStringLiteral("f"));
    row("accent later in the name", QStringLiteral("résumé"), QStringLiteral("resumes"));
    // For example, ours puts è (U+00E8) before é (U+00E9), so compareNames("é", "è") gives 1,
    // while ICU ranks acute before grave and gives -1.
    row("acute against grave", QStringLiteral("é"), QStringLiteral("è"), secondary);
    row("decomposed equals composed", QStringLiteral("e\u0301cole"), QStringLiteral("École"));
    row("ring", QStringLiteral("Åsa"), QStringLiteral("Asa"));
    row("ring before next", QStringLiteral("Åsa"), QStringLiteral("Ast"));
    row("O stroke after O", QStringLiteral("Ø"), QStringLiteral("O"));
    row("O stroke before P", QStringLiteral("Øst"), QStringLiteral("P"));
    row("O stroke as o", QStringLiteral("Øre"), QStringLiteral("Oz"));
    row("O stroke case", QStringLiteral("Ø"), QStringLiteral("ø"));
    row("sharp s after ss", QStringLiteral("Straße"), QStringLiteral("Strasse"));
    row("sharp s before st", QStringLiteral("ß"), QStringLiteral("st"));
    row("sharp s capital", QStringLiteral("ẞ"), QStringLiteral("ß"));
    row("ae ligature", QStringLiteral("æ"), QStringLiteral("ae"));
    row("ae ligature before af", QStringLiteral("Æble"), QStringLiteral("Afble"));
    row("dotless i", QStringLiteral("ı"), QStringLiteral("i"));
    row("dotted capital I", QStringLiteral("İ"), QStringLiteral("i"),
        QStringLiteral("Case folding (not Turkish) has no one-letter lower case for İ: ours keeps İ's base as the "
                       "capital I, which orders before every lower-case letter; ICU gives it i's weight."));
    row("final sigma", QStringLiteral("ς"), QStringLiteral("Σ"));
    row("fi ligature", QStringLiteral("ﬁle"), QStringLiteral("file"),
        QStringLiteral("ICU gives the ligature ﬁ the weights of f and i (a compatibility variant, a third-level "
                       "difference); ours leaves it a letter of its own after every Latin one."));
    row("dz digraph", QStringLiteral("ǅemal"), QStringLiteral("džemal"),
        QStringLiteral("ICU weighs the digraph ǅ as d and ž (a compatibility variant); ours keeps it one letter."));
    row("apostrophe before letters", QStringLiteral("O'Brien"), QStringLiteral("OBrien"));
    row("apostrophe after space", QStringLiteral("O'Brien"), QStringLiteral("O Brien"));
    row("apostrophe against hyphen", QStringLiteral("O'Brien"), QStringLiteral("O-Brien"), punctuation);
    row("hyphen after space", QStringLiteral("a-b"), QStringLiteral("a b"));
    row("comma before full stop", QStringLiteral("a,b"), QStringLiteral("a.b"));
    row("space before letters", QStringLiteral("a b"), QStringLiteral("ab"));
    row("digits before letters", QStringLiteral("a1"), QStringLiteral("ab"));
    row("digits digit by digit", QStringLiteral("File 10"), QStringLiteral("File 9"));
    row("colon against digit", QStringLiteral("a:"), QStringLiteral("a1"), punctuation);
    row("underscore against digit", QStringLiteral("a_"), QStringLiteral("a1"), punctuation);
    row("underscore before letters", QStringLiteral("a_"), QStringLiteral("ab"));
    row("brace against letters", QStringLiteral("a{"), QStringLiteral("az"), punctuation);
    row("hash against digit", QStringLiteral("#1"), QStringLiteral("1"));
    // These rows compare names encoded with EncodeName against plain text, so the server and
    // compareNames must agree on encoded names too.
    row("encoded apostrophe", EncodeName(QStringLiteral("O'Brien")), QStringLiteral("OBrien"));
    row("encoded apostrophe case", EncodeName(QStringLiteral("o'brien")), QStringLiteral("OCH39BRIEN"));
    row("encoded tokens", QStringLiteral("ch124"), QStringLiteral("ch39"));
    row("encoded against name", EncodeName(QStringLiteral("A'")), QStringLiteral("Ach"));
    // A null QString against "a" checks the empty name.
    row("empty", QString(), QStringLiteral("a"));
}

void TestServerSchema::collationAgreesWithCompareNames()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, differs);
    // One statement gives the server's three-way result: 0 when equal under the collation, -1 when
    // a sorts first, and 1 otherwise. Each ? takes one value, so a and b are passed twice.
    const std::unique_ptr<Cursor> cursor =
        m_db->query(QStringLiteral("SELECT CASE WHEN ? = ? COLLATE UNICODE_NOCASE THEN 0"
                                   " WHEN ? < ? COLLATE UNICODE_NOCASE THEN -1 ELSE 1 END"),
                    {a, b, a, b}, nullptr);
    QVERIFY(cursor && cursor->next(nullptr));
    const int server = static_cast<int>(cursor->integer(0));
    const int ours = compareNames(a, b);
    // sameNames must agree with compareNames returning 0 on every row, including the rows with a
    // reason. This check is never expected to fail.
    QCOMPARE(sameNames(a, b), ours == 0);
    const QByteArray reason = differs.toUtf8();
    // A row with a reason marks the next comparison as an expected failure, and Continue lets the
    // test go on after it. If the server and ours agree on such a row after all, QtTest reports an
    // unexpected pass, and that counts as a failure.
    if (!reason.isEmpty()) {
        QEXPECT_FAIL("", reason.constData(), Continue);
    }
    QCOMPARE(server, ours);
}

// Runs the slots without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestServerSchema)
#include "TestServerSchema.moc"
