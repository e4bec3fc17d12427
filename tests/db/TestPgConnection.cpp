// The PostgreSQL adapter against the throw-away test server: placeholders, values both ways, errors, transactions,
// a cursor beside other statements, and what a lost connection or a killed client leaves.
#include "db/PgConnection.h"
#include "db/ServerSchema.h"
#include "support/PgTestServer.h"

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QtTest>

#include <cmath>

using namespace dossaro;
using dossaro::test::PgScratchDatabase;

namespace {

// Runs one statement and returns its cursor, or null on failure after logging the SQL with the
// engine's description.
std::unique_ptr<Cursor> run(Connection& connection, const QString& sql, const QVariantList& params = {})
{
    EngineError error;
    std::unique_ptr<Cursor> cursor = connection.query(sql, params, &error);
    if (!cursor) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error.description));
    }
    return cursor;
}

// Gives column 0 of the first row. A failed query, an empty result and a NULL value all give an
// invalid QVariant, since value() returns one for NULL (see resultTypes).
QVariant scalarOn(Connection& connection, const QString& sql, const QVariantList& params = {})
{
    const std::unique_ptr<Cursor> cursor = run(connection, sql, params);
    // The value is copied out before the cursor is destroyed on return.
    return cursor && cursor->next(nullptr) ? cursor->value(0) : QVariant();
}

} // namespace

// Runs the PostgreSQL adapter against a scratch database that is made again for every test
// function and row. m_db is the connection under test, and m_scratch gives conninfo strings, more
// connections and reads that do not go through m_db.
class TestPgConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt calls this before each test function and each data row, so every case starts on an empty
    // database with a new connection.
    void init()
    {
        PG_CREATE_SCRATCH(m_scratch);
        EngineError error;
        m_db = m_scratch.open(&error);
        QVERIFY2(m_db, qPrintable(error.description));
    }
    // The connection is closed before the drop, because PostgreSQL refuses to drop a database that
    // still has open sessions.
    void cleanup()
    {
        m_db.reset();
        m_scratch.drop();
    }

    void translatesPlaceholders_data();
    void translatesPlaceholders();
    void placeholdersInsideQuotedTextStay();
    void severalStatementsAreRefused_data();
    void severalStatementsAreRefused();
    void bindingRoundTrip_data();
    void bindingRoundTrip();
    void resultTypes();
    void errorsCarryStateAndServerText_data();
    void errorsCarryStateAndServerText();
    void connectionFailureHidesPassword_data();
    void connectionFailureHidesPassword();
    void statementErrorHidesPassword();
    void textWithNulIsRefused();
    void commitAfterFailedStatementWritesNothing();
    void conflictingWritersOneFails();
    void cursorInterleavedWithWrites();
    void cursorLeftEarlyFreesTheConnection();
    void changesAndLastInsertId();
    void lastInsertIdWithoutSequenceKeepsTransaction();
    void lostConnectionGivesErrors();
    void lostConnectionWhileReading();
    void killedClientLeavesNoRows();

private:
    // Checks of what was committed go through m_scratch.scalar, which still works after m_db's
    // session is terminated.
    PgScratchDatabase m_scratch;
    std::unique_ptr<Connection> m_db;
};

// Each ? outside quoted text, quoted identifiers, comments and dollar-quoted text becomes $1, $2,
// … in order; count is the number translated.
void TestPgConnection::translatesPlaceholders_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");

    QTest::newRow("plain") << "SELECT ? + ?, ?"
                           << "SELECT $1 + $2, $3" << 3;
    QTest::newRow("literal") << "SELECT '?', ?"
                             << "SELECT '?', $1" << 1;
    QTest::newRow("doubled quote") << "SELECT 'it''s ?', ?"
                                   << "SELECT 'it''s ?', $1" << 1;
    QTest::newRow("escape string") << "SELECT E'\\'?', ?"
                                   << "SELECT E'\\'?', $1" << 1;
    QTest::newRow("identifier") << "SELECT 1 AS \"a?\"\"b\", ?"
                                << "SELECT 1 AS \"a?\"\"b\", $1" << 1;
    QTest::newRow("line comment") << "SELECT ? -- what?\n, ?"
                                  << "SELECT $1 -- what?\n, $2" << 2;
    QTest::newRow("nested block comment") << "SELECT /* ? /* ? */ ? */ ?"
                                          << "SELECT /* ? /* ? */ ? */ $1" << 1;
    QTest::newRow("dollar text") << "SELECT $t$ ? $t$, ?"
                                 << "SELECT $t$ ? $t$, $1" << 1;
    // The closing semicolon and the comment after it are dropped from the translated text.
    QTest::newRow("trailing semicolon") << "SELECT ?;  -- done\n"
                                        << "SELECT $1" << 1;
    QTest::newRow("semicolon in literal") << "SELECT ';', ?"
                                          << "SELECT ';', $1" << 1;
}

// translatePlaceholders is used directly here, without a server.
void TestPgConnection::translatesPlaceholders()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(int, count);
    QString translated;
    // Starting at -1 makes the comparison fail if the count is never written.
    int placeholders = -1;
    QVERIFY(pg_sql::translatePlaceholders(sql, &translated, &placeholders));
    QCOMPARE(translated, expected);
    QCOMPARE(placeholders, count);
}

// The same quoting cases run on the server. Two values are bound for the two real placeholders,
// and the "-- ?" comment must not take a parameter.
void TestPgConnection::placeholdersInsideQuotedTextStay()
{
    const std::unique_ptr<Cursor> cursor =
        run(*m_db, QStringLiteral("SELECT '?' AS \"x?\", 'it''s?' AS b, ? /* ? */ AS c, -- ?\n ? AS d, E'\\'?' AS e"),
            {QStringLiteral("one"), 2});
    QVERIFY(cursor);
    QVERIFY(cursor->next(nullptr));
    QCOMPARE(cursor->columnName(0), QStringLiteral("x?"));
    QCOMPARE(cursor->value(0), QVariant(QStringLiteral("?")));
    QCOMPARE(cursor->value(1), QVariant(QStringLiteral("it's?")));
    QCOMPARE(cursor->value(2), QVariant(QStringLiteral("one")));
    // Column d gets the second parameter, 2, and it comes back as the text "2".
    QCOMPARE(cursor->value(3), QVariant(QStringLiteral("2")));
    QCOMPARE(cursor->value(4), QVariant(QStringLiteral("'?")));
    QVERIFY(!cursor->next(nullptr));
}

// Every row has a second statement after a semicolon that lies outside any literal or comment.
void TestPgConnection::severalStatementsAreRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("two inserts") << "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)";
    QTest::newRow("after a comment") << "INSERT INTO t VALUES (1); /* ; */ DELETE FROM t";
    QTest::newRow("after a literal") << "INSERT INTO t VALUES (';'); INSERT INTO t VALUES (2)";
    QTest::newRow("with a placeholder") << "INSERT INTO t VALUES (?); INSERT INTO t VALUES (2)";
}

// The refusal comes before anything runs: t stays empty, so the first INSERT did not execute
// either.
void TestPgConnection::severalStatementsAreRefused()
{
    QFETCH(QString, sql);
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE t (x TEXT)"), nullptr));
    EngineError error;
    QVERIFY(!m_db->query(sql, {1}, &error));
    QCOMPARE(error.number, engine_error::SeveralStatements);
    QCOMPARE(scalarOn(*m_db, QStringLiteral("SELECT COUNT(*) FROM t")), QVariant(qlonglong(0)));
}

// Columns: column type, the value bound on insert, and the value expected when read back.
void TestPgConnection::bindingRoundTrip_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QVariant>("bound");
    QTest::addColumn<QVariant>("expected");

    const QByteArray bytes("\x00\x01'\\x\xff", 6);
    // A bool stored in INTEGER comes back as qlonglong 1 or 0, as every integer column does.
    QTest::newRow("true") << "INTEGER" << QVariant(true) << QVariant(qlonglong(1));
    QTest::newRow("false") << "INTEGER" << QVariant(false) << QVariant(qlonglong(0));
    QTest::newRow("int") << "INTEGER" << QVariant(-42) << QVariant(qlonglong(-42));
    // 4000000000 is beyond the int range, so the column must be BIGINT and the value must not be
    // narrowed.
    QTest::newRow("uint") << "BIGINT" << QVariant(4000000000U) << QVariant(qlonglong(4000000000LL));
    // 2^53 + 1 in magnitude cannot be held exactly by a double, so this row fails if the value
    // passes through floating point.
    QTest::newRow("long long") << "BIGINT" << QVariant(qlonglong(-9007199254740993LL))
                               << QVariant(qlonglong(-9007199254740993LL));
    QTest::newRow("double") << "DOUBLE PRECISION" << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("large double") << "DOUBLE PRECISION" << QVariant(-1.5e300) << QVariant(-1.5e300);
    QTest::newRow("bytes") << "BYTEA" << QVariant(bytes) << QVariant(bytes);
    // An empty byte array is stored as empty bytes, not as NULL.
    QTest::newRow("empty bytes") << "BYTEA" << QVariant(QByteArray("")) << QVariant(QByteArray());
    // Dates and date-times bound into TEXT are stored in ISO form.
    QTest::newRow("date") << "TEXT" << QVariant(QDate(2024, 2, 29)) << QVariant(QStringLiteral("2024-02-29"));
    QTest::newRow("date time") << "TEXT" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 4, 5)))
                               << QVariant(QStringLiteral("2024-02-29T13:04:05"));
    QTest::newRow("text") << "TEXT" << QVariant(QStringLiteral("Ørsted's “café” \u20ac"))
                          << QVariant(QStringLiteral("Ørsted's “café” \u20ac"));
    QTest::newRow("empty text") << "TEXT" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
    QTest::newRow("null text") << "TEXT" << QVariant() << QVariant();
    // Null variants with a type also store SQL NULL and read back as an invalid QVariant.
    QTest::newRow("null integer") << "INTEGER" << QVariant(QMetaType(QMetaType::Int)) << QVariant();
    QTest::newRow("null bytes") << "BYTEA" << QVariant(QMetaType(QMetaType::QByteArray)) << QVariant();
}

void TestPgConnection::bindingRoundTrip()
{
    QFETCH(QString, columnType);
    QFETCH(QVariant, bound);
    QFETCH(QVariant, expected);
    EngineError error;
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE v (x ") + columnType + QStringLiteral(")"), &error));
    QVERIFY2(m_db->query(QStringLiteral("INSERT INTO v (x) VALUES (?)"), {bound}, &error),
             qPrintable(error.description));
    QCOMPARE(m_db->changes(), 1);
    const std::unique_ptr<Cursor> cursor = run(*m_db, QStringLiteral("SELECT x FROM v"));
    QVERIFY(cursor && cursor->next(nullptr));
    const QVariant read = cursor->value(0);
    // Nullness is checked both through the QVariant and through Cursor::isNull.
    QCOMPARE(read.isNull(), expected.isNull());
    QCOMPARE(cursor->isNull(0), expected.isNull());
    if (!expected.isNull()) {
        // The type ids are compared first, because QVariant equality alone can treat an int and a
        // qlonglong as equal.
        QCOMPARE(read.typeId(), expected.typeId());
        QCOMPARE(read, expected);
    }
    // The value also comes back as the parameter of a comparison.
    if (!bound.isNull()) {
        // The bound value, sent again as a parameter, must match the stored value in the column's
        // type; for the date row the stored text is "2024-02-29". This is skipped for nulls
        // because x = NULL never matches in SQL.
        QCOMPARE(scalarOn(*m_db, QStringLiteral("SELECT COUNT(*) FROM v WHERE x = ?"), {bound}),
                 QVariant(qlonglong(1)));
    }
}

// Every integer width and bool reads as qlonglong, float4 and float8 read as double, bytea reads
// as QByteArray, and NULL reads as an invalid QVariant.
void TestPgConnection::resultTypes()
{
    const std::unique_ptr<Cursor> cursor =
        run(*m_db, QStringLiteral("SELECT 7::int2, 8::int4, 9000000000::int8, 1.5::float4, 2.25::float8, 'tx'::text,"
                                  " '\\x00ff'::bytea, NULL, true, SUM(x), SUM(x) / 4.0"
                                  " FROM (VALUES (5), (6)) AS n (x)"));
    QVERIFY(cursor && cursor->next(nullptr));
    QCOMPARE(cursor->columnCount(), 11);
    QCOMPARE(cursor->value(0), QVariant(qlonglong(7)));
    QCOMPARE(cursor->value(1), QVariant(qlonglong(8)));
    QCOMPARE(cursor->value(2), QVariant(qlonglong(9000000000LL)));
    QCOMPARE(cursor->value(3), QVariant(1.5));
    QCOMPARE(cursor->value(4), QVariant(2.25));
    QCOMPARE(cursor->value(5), QVariant(QStringLiteral("tx")));
    QCOMPARE(cursor->value(6), QVariant(QByteArray("\x00\xff", 2)));
    QVERIFY(cursor->isNull(7));
    QVERIFY(!cursor->value(7).isValid());
    QCOMPARE(cursor->value(8), QVariant(qlonglong(1)));
    // A sum of integers is numeric on the server: an integer here, as SQLite gives it.
    QCOMPARE(cursor->value(9), QVariant(qlonglong(11)));
    // The numeric result 11 / 4.0 = 2.75 is read as a double.
    QCOMPARE(cursor->value(10), QVariant(2.75));
    QCOMPARE(cursor->integer(2), 9000000000LL);
    QCOMPARE(cursor->integer(8), 1);
    // integer() on the float 2.25 gives 2.
    QCOMPARE(cursor->integer(4), 2);
    // utf8() returns a view over the text's bytes rather than a QString.
    QCOMPARE(cursor->utf8(5), QByteArrayView("tx"));
    QVERIFY(!cursor->next(nullptr));
}

// Columns: failing statement, expected SQLSTATE, and the server's primary message.
void TestPgConnection::errorsCarryStateAndServerText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");

    QTest::newRow("duplicate key") << "INSERT INTO k (id) VALUES (1)"
                                   << "23505"
                                   << "duplicate key value violates unique constraint \"k_pkey\"";
    QTest::newRow("missing table") << "SELECT * FROM nowhere"
                                   << "42P01"
                                   << "relation \"nowhere\" does not exist";
    QTest::newRow("syntax") << "SELEC 1"
                            << "42601"
                            << "syntax error at or near \"SELEC\"";
    QTest::newRow("not null") << "INSERT INTO k (id) VALUES (NULL)"
                              << "23502"
                              << "null value in column \"id\" of relation \"k\" violates not-null constraint";
}

void TestPgConnection::errorsCarryStateAndServerText()
{
    QFETCH(QString, sql);
    QFETCH(QString, state);
    QFETCH(QString, text);
    // k holds row 1, so inserting id 1 again breaks the primary key, and inserting NULL breaks the
    // not-null rule.
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE k (id INTEGER PRIMARY KEY); INSERT INTO k VALUES (1)"),
                                nullptr));
    EngineError error;
    QVERIFY(!m_db->query(sql, {}, &error));
    QCOMPARE(error.number, engine_error::ServerRefused);
    QCOMPARE(error.state, state);
    // The description must equal the primary message alone; any detail lines the server adds are
    // not part of it.
    QCOMPARE(error.description, text);
    // The connection goes on working.
    QCOMPARE(scalarOn(*m_db, QStringLiteral("SELECT COUNT(*) FROM k")), QVariant(qlonglong(1)));
}

// The password value also appears where other fields would be echoed, such as the user name or the
// URI, so every place it could leak is covered.
void TestPgConnection::connectionFailureHidesPassword_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("no such socket") << "host=/nonexistent/folder user=sekrit99 password=sekrit99"
                                    << "/nonexistent/folder";
    QTest::newRow("malformed") << "password=sekrit99 sekrit99"
                               << "malformed";
    QTest::newRow("uri") << "postgresql://someone:sekrit99@/nowhere?host=/nonexistent/folder"
                         << "/nonexistent";
    QTest::newRow("no such database") << ""
                                      << "does not exist";
}

void TestPgConnection::connectionFailureHidesPassword()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, mentions);
    // The empty row stands for a reachable server given a database that does not exist; the real
    // conninfo needs m_scratch, so it is built here rather than in the table.
    if (conninfo.isEmpty()) {
        conninfo = m_scratch.conninfo(QStringLiteral("dbname=sekrit99 password=sekrit99"));
    }
    EngineError error;
    QVERIFY(!openPgConnection(conninfo, &error));
    QCOMPARE(error.number, engine_error::ServerUnreachable);
    QVERIFY2(error.description.contains(mentions), qPrintable(error.description));
    QVERIFY2(!error.description.contains(QLatin1String("sekrit99")), qPrintable(error.description));
    // The error description must stay on one line.
    QVERIFY(!error.description.contains(QLatin1Char('\n')));
}

// PostgreSQL quotes the rejected input in this error message, so the bound value "sekrit99" must
// not reach the description.
void TestPgConnection::statementErrorHidesPassword()
{
    // Trust logins never ask for the password, so the server takes it silently.
    const std::unique_ptr<Connection> connection =
        openPgConnection(m_scratch.conninfo(QStringLiteral("password=sekrit99")), nullptr);
    QVERIFY(connection);
    EngineError error;
    QVERIFY(!connection->query(QStringLiteral("SELECT CAST(? AS INTEGER)"), {QStringLiteral("sekrit99")}, &error));
    QCOMPARE(error.state, QStringLiteral("22P02"));
    QVERIFY2(error.description.startsWith(QLatin1String("invalid input syntax for type integer")),
             qPrintable(error.description));
    QVERIFY2(!error.description.contains(QLatin1String("sekrit99")), qPrintable(error.description));
}

// The server stores no NUL character in a text: a value holding one is refused rather than cut short there.
void TestPgConnection::textWithNulIsRefused()
{
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE t (x TEXT)"), nullptr));
    EngineError error;
    const QString withNul = QStringLiteral("Tax") + QChar(u'\0') + QStringLiteral("es");
    QVERIFY(!m_db->query(QStringLiteral("INSERT INTO t VALUES (?)"), {withNul}, &error));
    QCOMPARE(error.number, engine_error::ServerRefused);
    // The count is read through m_scratch, so it shows what is committed in the database.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QVariant(qlonglong(0)));
    // Bytes may hold any value.
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE b (x BYTEA)"), nullptr));
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO b VALUES (?)"), {QByteArray("a\0b", 3)}, &error));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT length(x) FROM b")), QVariant(qlonglong(3)));
}

// After a failed statement the server refuses the rest of the transaction; COMMIT then ends it
// without writing, and the adapter reports that as NoTransaction.
void TestPgConnection::commitAfterFailedStatementWritesNothing()
{
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE k (id INTEGER PRIMARY KEY)"), nullptr));
    EngineError error;
    QVERIFY(m_db->begin(&error));
    QVERIFY(m_db->inTransaction());
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO k VALUES (?)"), {1}, &error));
    QVERIFY(!m_db->query(QStringLiteral("INSERT INTO k VALUES (?)"), {1}, &error));
    QCOMPARE(error.state, QStringLiteral("23505"));
    // Later statements are refused until the transaction ends.
    QVERIFY(!m_db->query(QStringLiteral("INSERT INTO k VALUES (?)"), {2}, &error));
    // 25P02 is the server's state for a statement sent inside a transaction that has already
    // failed.
    QCOMPARE(error.state, QStringLiteral("25P02"));
    QVERIFY(m_db->inTransaction());
    QVERIFY(!m_db->commit(&error));
    QCOMPARE(error.number, engine_error::NoTransaction);
    // The failed commit still ends the transaction on both the adapter and the server.
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QVariant(qlonglong(0)));
    // A commit without a transaction says so too.
    QVERIFY(!m_db->commit(&error));
    QCOMPARE(error.number, engine_error::NoTransaction);
    // And the connection takes the next transaction.
    QVERIFY(m_db->begin(&error));
    // A begin inside an open transaction fails and leaves that transaction usable; the insert and
    // commit that follow succeed.
    QVERIFY(!m_db->begin(&error));
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO k VALUES (?)"), {3}, &error));
    QVERIFY(m_db->commit(&error));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QVariant(qlonglong(1)));
}

void TestPgConnection::conflictingWritersOneFails()
{
    // Both read that no row "x" exists and both add it: one of them must fail, or reads and writes disagree.
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE n (name TEXT)"), nullptr));
    const std::unique_ptr<Connection> other = m_scratch.open();
    QVERIFY(other);
    const QString check = QStringLiteral("SELECT COUNT(*) FROM n WHERE name = ?");
    const QString add = QStringLiteral("INSERT INTO n (name) VALUES (?)");
    EngineError error;
    // n has no unique key, so under read committed both inserts would succeed. The 40001 failure
    // shows that begin runs at a level that detects this read-write conflict.
    QVERIFY(m_db->begin(&error) && other->begin(&error));
    QCOMPARE(scalarOn(*m_db, check, {QStringLiteral("x")}), QVariant(qlonglong(0)));
    QCOMPARE(scalarOn(*other, check, {QStringLiteral("x")}), QVariant(qlonglong(0)));
    QVERIFY(m_db->query(add, {QStringLiteral("x")}, &error));
    QVERIFY(m_db->commit(&error));
    EngineError conflict;
    // The conflict may surface on the INSERT or on the COMMIT, so both are chained and either one
    // failing counts.
    const bool added = other->query(add, {QStringLiteral("x")}, &conflict) && other->commit(&conflict);
    QVERIFY(!added);
    QCOMPARE(conflict.number, engine_error::WriteConflict);
    QCOMPARE(conflict.state, QStringLiteral("40001"));
    // rollback ends the other connection's failed transaction, leaving only m_db's row.
    other->rollback();
    QVERIFY(!other->inTransaction());
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM n")), QVariant(qlonglong(1)));
}

// Fifty rows are read three at a time around writes inside one transaction.
void TestPgConnection::cursorInterleavedWithWrites()
{
    QVERIFY(m_db->executeScript(
        QStringLiteral(
            "CREATE TABLE r (id INTEGER, v TEXT); INSERT INTO r SELECT i, 'old' FROM generate_series(1, 50) i"),
        nullptr));
    EngineError error;
    QVERIFY(m_db->begin(&error));
    const std::unique_ptr<Cursor> rows = run(*m_db, QStringLiteral("SELECT id, v FROM r ORDER BY id"));
    QVERIFY(rows);
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(rows->next(&error));
        seen << rows->value(0).toString() + rows->value(1).toString();
    }
    // Writes on the same connection while the read is under way, as an operation that reads its rows and changes
    // each does.
    QVERIFY(m_db->query(QStringLiteral("UPDATE r SET v = 'new' WHERE id > ?"), {0}, &error));
    // id > 0 matches all 50 rows, and the insert of row 51 brings the 'new' count to 51.
    QCOMPARE(m_db->changes(), 50);
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO r VALUES (?, ?)"), {51, QStringLiteral("new")}, &error));
    QVERIFY(m_db->inTransaction());
    const std::unique_ptr<Cursor> second = run(*m_db, QStringLiteral("SELECT COUNT(*) FROM r WHERE v = 'new'"));
    QVERIFY(second && second->next(&error));
    QCOMPARE(second->integer(0), 51);
    // The first cursor goes on with the rows of its own statement.
    while (rows->next(&error)) {
        seen << rows->value(0).toString() + rows->value(1).toString();
    }
    QVERIFY(!error.isError());
    // The first cursor sees 50 rows, all 'old', because its rows come from its own statement's
    // snapshot, which was taken before the update and the insert.
    QCOMPARE(seen.size(), 50);
    QCOMPARE(seen.first(), QStringLiteral("1old"));
    QCOMPARE(seen.last(), QStringLiteral("50old"));
    QCOMPARE(rows->columnName(1), QStringLiteral("v"));
    QVERIFY(m_db->commit(&error));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM r WHERE v = 'new'")), QVariant(qlonglong(51)));
}

// Leaving the block destroys the cursor after reading 1 of 100000 rows; the next statement on the
// same connection must still run.
void TestPgConnection::cursorLeftEarlyFreesTheConnection()
{
    {
        const std::unique_ptr<Cursor> rows = run(*m_db, QStringLiteral("SELECT i FROM generate_series(1, 100000) i"));
        QVERIFY(rows && rows->next(nullptr));
        QCOMPARE(rows->integer(0), 1);
    }
    QCOMPARE(scalarOn(*m_db, QStringLiteral("SELECT 5")), QVariant(qlonglong(5)));
    // A cursor that outlives its connection ends instead of reaching for it.
    std::unique_ptr<Cursor> orphan = run(*m_db, QStringLiteral("SELECT i FROM generate_series(1, 10) i"));
    QVERIFY(orphan && orphan->next(nullptr));
    // The connection is destroyed while orphan is still alive; orphan's next() must then return
    // false and finish the loop.
    m_db.reset();
    while (orphan->next(nullptr)) {
    }
}

// The identity starts at 1. The three-row insert takes ids 2 to 4, so lastInsertId is the last of
// them, 4.
void TestPgConnection::changesAndLastInsertId()
{
    QVERIFY(m_db->executeScript(
        QStringLiteral("CREATE TABLE c (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v INTEGER)"), nullptr));
    EngineError error;
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO c (v) VALUES (?)"), {10}, &error));
    QCOMPARE(m_db->changes(), 1);
    QCOMPARE(m_db->lastInsertId(), 1);
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO c (v) SELECT i FROM generate_series(1, 3) i"), {}, &error));
    QCOMPARE(m_db->changes(), 3);
    QCOMPARE(m_db->lastInsertId(), 4);
    // v < 5 matches v = 1, 2 and 3, but not 10, so three rows change.
    QVERIFY(m_db->query(QStringLiteral("UPDATE c SET v = v + 1 WHERE v < ?"), {5}, &error));
    QCOMPARE(m_db->changes(), 3);
    // A read leaves the count of the last change alone, as SQLite does.
    const std::unique_ptr<Cursor> all = run(*m_db, QStringLiteral("SELECT * FROM c"));
    QVERIFY(all);
    while (all->next(nullptr)) {
    }
    QCOMPARE(m_db->changes(), 3);
    // id > 2 removes ids 3 and 4. A delete leaves lastInsertId at 4.
    QVERIFY(m_db->query(QStringLiteral("DELETE FROM c WHERE id > ?"), {2}, &error));
    QCOMPARE(m_db->changes(), 2);
    QCOMPARE(m_db->lastInsertId(), 4);
    // Inside a transaction, and with the returned row read.
    QVERIFY(m_db->begin(&error));
    const std::unique_ptr<Cursor> returned =
        run(*m_db, QStringLiteral("INSERT INTO c (v) VALUES (?) RETURNING id"), {20});
    QVERIFY(returned && returned->next(nullptr));
    // The identity continues at 5 inside the transaction, and reading the RETURNING row does not
    // hide the insert from changes().
    QCOMPARE(returned->integer(0), 5);
    QVERIFY(!returned->next(nullptr));
    QCOMPARE(m_db->changes(), 1);
    QCOMPARE(m_db->lastInsertId(), 5);
    QVERIFY(m_db->commit(&error));
}

void TestPgConnection::lastInsertIdWithoutSequenceKeepsTransaction()
{
    // No sequence has given a value on this connection, so the server has no last value: the transaction must
    // survive asking for it.
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE p (v INTEGER)"), nullptr));
    EngineError error;
    QVERIFY(m_db->begin(&error));
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO p VALUES (?)"), {1}, &error));
    // With no sequence value on this session, lastInsertId gives 0; the later insert and commit
    // prove the transaction was not aborted.
    QCOMPARE(m_db->lastInsertId(), 0);
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO p VALUES (?)"), {2}, &error));
    QVERIFY2(m_db->commit(&error), qPrintable(error.description));
    // 1 + 2 = 3 shows that both inserts were committed.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT SUM(v) FROM p")), QVariant(qlonglong(3)));
}

void TestPgConnection::lostConnectionGivesErrors()
{
    QVERIFY(m_db->executeScript(QStringLiteral("CREATE TABLE k (id INTEGER)"), nullptr));
    EngineError error;
    QVERIFY(m_db->begin(&error));
    QVERIFY(m_db->query(QStringLiteral("INSERT INTO k VALUES (?)"), {1}, &error));
    // The backend pid is used to terminate this session from the scratch connection; the boolean
    // result reads as qlonglong 1.
    const QVariant pid = scalarOn(*m_db, QStringLiteral("SELECT pg_backend_pid()"));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS INTEGER))"), {pid}),
             QVariant(qlonglong(1)));

    // The first statement after the kill finds the lost connection and must report it with a
    // description and a state.
    QVERIFY(!m_db->query(QStringLiteral("SELECT 1"), {}, &error));
    QCOMPARE(error.number, engine_error::ServerUnreachable);
    QVERIFY(!error.description.isEmpty());
    QVERIFY(!error.state.isEmpty());
    // The adapter no longer counts a transaction as open once the connection is gone.
    QVERIFY(!m_db->inTransaction());
    // Everything after fails the same way, without touching the lost connection.
    QVERIFY(!m_db->query(QStringLiteral("SELECT 1"), {}, &error));
    QCOMPARE(error.number, engine_error::ServerUnreachable);
    QVERIFY(!m_db->commit(&error));
    QCOMPARE(error.number, engine_error::ServerUnreachable);
    QVERIFY(!m_db->executeScript(QStringLiteral("SELECT 1; SELECT 2"), &error));
    QVERIFY(!m_db->begin(&error));
    m_db->rollback();
    QVERIFY(!m_db->inTransaction());
    // The uncommitted insert died with the session, so k is empty.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QVariant(qlonglong(0)));
}

void TestPgConnection::lostConnectionWhileReading()
{
    // The pid is taken before the long query starts, because the connection is busy with that
    // query's rows afterwards.
    const QVariant pid = scalarOn(*m_db, QStringLiteral("SELECT pg_backend_pid()"));
    // More rows than the socket's buffers hold, so that the server is still sending when it is stopped.
    const std::unique_ptr<Cursor> rows =
        run(*m_db, QStringLiteral("SELECT i, repeat('x', 200) FROM generate_series(1, 2000000) i"));
    QVERIFY(rows && rows->next(nullptr));
    QVERIFY(m_scratch.scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS INTEGER))"), {pid}).toBool());
    EngineError error;
    // Starts at 1 for the row already read by the first next().
    qint64 read = 1;
    while (rows->next(&error)) {
        ++read;
    }
    QVERIFY2(read < 2000000, "the whole result arrived although the server was stopped");
    QCOMPARE(error.number, engine_error::ServerUnreachable);
    // Once the cursor has failed, the connection also refuses new statements.
    QVERIFY(!m_db->query(QStringLiteral("SELECT 1"), {}, &error));
}

// PG_CHILD is a helper program that writes 300 rows, prints "written" and waits on stdin before it
// commits. The first pass kills it and the second lets it commit.
void TestPgConnection::killedClientLeavesNoRows()
{
    EngineError error;
    QVERIFY2(server_schema::createServerSchema(*m_db, &error), qPrintable(error.description));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'child'");
    for (const bool letItCommit : {false, true}) {
        QProcess child;
        // The arguments are the mode, the scratch conninfo and the number of rows.
        child.start(QStringLiteral(PG_CHILD), {QStringLiteral("write"), m_scratch.conninfo(), QStringLiteral("300")});
        QByteArray output;
        // Waits up to 120 × 500 ms, one minute, for the child to report its writes.
        for (int wait = 0; wait < 120 && !output.contains("written"); ++wait) {
            child.waitForReadyRead(500);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains("written"), output.constData());
        if (letItCommit) {
            // The same child, allowed its commit, leaves all its rows: what the kill prevented was real.
            child.write("\n");
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(m_scratch.scalar(count), QVariant(qlonglong(300)));
        } else {
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            // The child's uncommitted rows vanish with its process, leaving none.
            QCOMPARE(m_scratch.scalar(count), QVariant(qlonglong(0)));
        }
    }
}

// Generates a main() with QCoreApplication only.
QTEST_GUILESS_MAIN(TestPgConnection)
#include "TestPgConnection.moc"
