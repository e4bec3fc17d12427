/*
 * Checks what Database adds on top of the Connection and Cursor interfaces, once with a real
 * SQLite file and once with ListConnection, an in-memory engine that reports itself as Postgres.
 * ListConnection answers each query with a fresh ListCursor over its current column and row lists.
 * It records every statement and its parameters, and it can refuse a statement or end its rows
 * with an error. The tests go through Database's snapshot, query, execute and transaction calls
 * and compare the results with what the in-memory engine holds.
 */
#include "db/Database.h"
#include "db/SqliteConnection.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;

namespace {

// A cursor over rows given in advance; `failure`, when set, ends them as an engine error would.
class ListCursor : public Cursor
{
public:
    ListCursor(QStringList columns, QList<QVariantList> rows, EngineError failure)
        : m_columns(std::move(columns)), m_rows(std::move(rows)), m_failure(std::move(failure))
    {}

    bool next(EngineError* error) override
    {
        // m_row starts at -1, so with two rows the first two calls move to rows 0 and 1 and return
        // true. The third call finds 1 + 1 is not below 2 and falls through.
        if (m_row + 1 < m_rows.size()) {
            ++m_row;
            return true;
        }
        // The failure is reported only after every row has been returned, so callers see all rows
        // before the error, and only when the failure is set and error is non-null.
        if (error && m_failure.isError()) {
            *error = m_failure;
        }
        return false;
    }
    int columnCount() const override { return static_cast<int>(m_columns.size()); }
    QString columnName(int column) const override { return m_columns[column]; }
    bool isNull(int column) const override { return value(column).isNull(); }
    QByteArrayView utf8(int column) const override
    {
        // The returned view must outlive this call, so the bytes are kept in the mutable member.
        // Each call overwrites them, which ends the previous view.
        m_bytes = value(column).toString().toUtf8();
        return m_bytes;
    }
    qint64 integer(int column) const override { return value(column).toLongLong(); }
    // Reads the current row, so next must have returned true first.
    QVariant value(int column) const override { return m_rows[m_row][column]; }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    EngineError m_failure;
    qsizetype m_row = -1;
    mutable QByteArray m_bytes;
};

// Another engine: answers every statement with the same rows, refuses the statement "refused", and keeps what it
// was asked.
class ListConnection : public Connection
{
public:
    EngineKind kind() const override { return EngineKind::Postgres; }
    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, EngineError* error) override
    {
        asked << sql;
        this->params = params;
        if (sql == QLatin1String("refused")) {
            if (error) {
                *error = EngineError{engine_error::SeveralStatements, QStringLiteral("refused")};
            }
            return nullptr;
        }
        // Each query copies the current columns, rows and failure, so a later change to failure
        // affects only queries made after it.
        return std::make_unique<ListCursor>(columns, rows, failure);
    }
    bool executeScript(const QString& sql, EngineError*) override
    {
        asked << sql;
        return true;
    }
    // Both return true: the assignment yields true for begin, while commit sets open to false and
    // negates that.
    bool begin(EngineError*) override { return open = true; }
    bool commit(EngineError*) override { return !(open = false); }
    void rollback() override { open = false; }
    bool inTransaction() const override { return open; }
    // Fixed answers that anotherEngineRunsTheSameOperations reads back through db.changes() and
    // db.lastInsertId().
    qint64 changes() const override { return 3; }
    qint64 lastInsertId() const override { return 42; }

    QStringList columns{QStringLiteral("Counter"), QStringLiteral("Folder_Owner")};
    QList<QVariantList> rows{{1, QStringLiteral("Ann")}, {2, QVariant()}};
    EngineError failure;
    QStringList asked;
    QVariantList params;
    bool open = false;
};

} // namespace

// Database over the engine interface: what it adds to a connection, on SQLite and on any other engine.
class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDataFileRunsOnSqlite()
    {
        QTemporaryDir dir;
        EngineError error;
        // A data file path opens as SQLite, and sqliteHandle exposes a raw handle for it.
        auto db = Database::openFile(dir.filePath(QStringLiteral("a.mdb")), true, false, &error);
        QVERIFY2(db, qPrintable(error.description));
        QCOMPARE(db->kind(), EngineKind::Sqlite);
        QVERIFY(sqliteHandle(*db) != nullptr);
    }

    void anotherEngineRunsTheSameOperations()
    {
        auto owned = std::make_unique<ListConnection>();
        ListConnection* connection = owned.get();
        Database db(std::move(owned), QStringLiteral("server"));
        QCOMPARE(db.kind(), EngineKind::Postgres);
        // For any other engine sqliteHandle gives nullptr, and path() is the label passed to the
        // constructor.
        QCOMPARE(sqliteHandle(db), nullptr);
        QCOMPARE(db.path(), QStringLiteral("server"));

        RowSet rows;
        // The parameter list reaches the connection unchanged, and snapshot copies every cursor
        // row, including the null in the second row.
        QVERIFY(db.snapshot(QStringLiteral("SELECT"), {7}, &rows));
        QCOMPARE(connection->params, QVariantList{7});
        QCOMPARE(rows.columns(), connection->columns);
        QCOMPARE(rows.rows(), connection->rows);

        Query query = db.query(QStringLiteral("SELECT"));
        QVERIFY(query.next());
        // Column 0 is read as an integer and column 1 as text, both through the Query wrapper over
        // ListCursor.
        QCOMPARE(query.integer(0), 1);
        QCOMPARE(query.text(1), QStringLiteral("Ann"));
        QVERIFY(query.next());
        QVERIFY(query.isNull(1));
        // The third next ends the rows with no failure set, so the Query's error stays clear.
        QVERIFY(!query.next());
        QVERIFY(!query.error().isError());

        QVERIFY(db.begin());
        QVERIFY(db.inTransaction());
        QVERIFY(db.commit());
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.changes(), 3);
        QCOMPARE(db.lastInsertId(), 42);
    }

    void anEnginesRefusalReachesTheCaller()
    {
        auto owned = std::make_unique<ListConnection>();
        ListConnection* connection = owned.get();
        Database db(std::move(owned), QString());
        EngineError error;
        // A query that returns nullptr with an error makes execute fail with that error, and
        // query() gives an invalid Query.
        QVERIFY(!db.execute(QStringLiteral("refused"), {}, &error));
        QCOMPARE(error.description, QStringLiteral("refused"));
        QVERIFY(!db.query(QStringLiteral("refused")).isValid());

        // An error while stepping: execute and snapshot fail with it, after the rows before it.
        connection->failure = EngineError{engine_error::StatementIncomplete, QStringLiteral("lost")};
        // Cleared so that each check below sees only the error from its own call.
        error.clear();
        QVERIFY(!db.execute(QStringLiteral("UPDATE"), {}, &error));
        QCOMPARE(error.number, engine_error::StatementIncomplete);
        RowSet rows;
        error.clear();
        QVERIFY(!db.snapshot(QStringLiteral("SELECT"), {}, &rows, &error));
        QCOMPARE(error.description, QStringLiteral("lost"));
        Query query = db.query(QStringLiteral("SELECT"));
        // Both rows come through before next fails, and the Query then keeps the engine's error.
        QVERIFY(query.next() && query.next() && !query.next());
        QCOMPARE(query.error().number, engine_error::StatementIncomplete);
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "TestConnection.moc"
