// Copying a filing database between a data file and the test server: every column and Counter both ways, an empty
// target only, nothing left behind by a refused row, a cancel, a mismatch or a killed client, and the source file
// untouched.
#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "db/Engine.h"
#include "db/NameEncoding.h"
#include "db/PgConnection.h"
#include "db/ServerCopy.h"
#include "db/ServerSchema.h"
#include "support/PgTestServer.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace dossaro;
using dossaro::test::PgScratchDatabase;
using dossaro::test::TestProgramFolder;

namespace {

// Reads a whole file so a test can check that a copy left its bytes alone. A file that cannot be
// opened gives a fixed marker instead of failing, so two missing files still compare equal.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Gives every Records row in Counter order, so two databases can be compared row by row. A failed
// query only logs a warning and returns what the unfilled RowSet holds, which leaves the failure
// to the comparison that follows.
QList<QVariantList> allRows(Database& db)
{
    RowSet rows;
    EngineError error;
    if (!db.snapshot(QStringLiteral("SELECT * FROM Records ORDER BY Counter"), {}, &rows, &error)) {
        qWarning("%s", qPrintable(error.description));
    }
    return rows.rows();
}

// Tables, views and our collation in the server database's public schema, for "nothing was left".
QString serverContents(const PgScratchDatabase& scratch)
{
    // Joins two parts with '|'. The first is the sorted, comma-separated names of every relation
    // in public: pg_class also lists sequences and indexes, not only tables and views. The second
    // is the number of collations named unicode_nocase. A server database holding none of these
    // reads "|0", the value the failure tests expect.
    return scratch
               .scalar(QStringLiteral("SELECT COALESCE(string_agg(relname, ',' ORDER BY relname), '') FROM pg_class c"
                                      " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'"))
               .toString() +
           QLatin1Char('|') +
           scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_collation WHERE collname = 'unicode_nocase'"))
               .toString();
}

// Has one placeholder for each of the twenty-six columns, in the same order as each row of
// fillVariedRows lists its values.
const QString kInsert = QStringLiteral(
    "INSERT INTO Records (Counter, Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
    " Document_Date, Comments, Record_Marked, Document_Link_HadDocumentLink, Document_Link, Document_Link_CreationDate,"
    " Document_Link_LastAccessDate, Document_Link_LastModified, Document_Link_Type, Document_Link_Size,"
    " Document_Link_Directory, Document_Link_IsReadOnly, Document_Link_IsNormal, Document_Link_IsHidden,"
    " Document_Link_IsDirectory, Document_Link_IsCompressed, Document_Link_IsTemporary, Document_Link_IsSystem,"
    " Document_Link_IsArchived) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Rows of every kind, with gaps in Counter, and a deleted last row: the file has given out 41.
void fillVariedRows(Database& db)
{
    // A null QVariant binds as SQL NULL, so row 8 can set NULL beside empty strings.
    const QVariant null;
    // Owner and cabinet are stored encoded; the raw names carry quotes, an ampersand, a non-ASCII
    // letter, a pipe and a slash.
    const QString owner = EncodeName(QStringLiteral("O'Brien & \"Söhne\""));
    const QString cabinet = EncodeName(QStringLiteral("Cabinet | 1/2"));
    // Counters 3, 7, 8, 40 and 41 are given explicitly, which leaves gaps. Row 7 fills every
    // column, with a link size above 32 bits and CR LF inside Comments. Row 8 puts empty strings
    // next to NULLs, so the copy must keep the two apart. Row 40 has names that differ only in
    // case, and Comments holds quote, percent, backslash and underscore.
    const QList<QVariantList> rows = {
        {3,    owner, null, null, null, null, null, null, null, 0, 0, null, null,
         null, null,  null, null, null, 0,    0,    0,    0,    0, 0, 0,    0},
        {7,
         owner,
         cabinet,
         QStringLiteral("Hänging"),
         QStringLiteral("ФАЙЛ"),
         QStringLiteral("Tax 2024 ☃"),
         QStringLiteral("True"),
         QStringLiteral("2024-02-29"),
         QStringLiteral("Line one\r\nLine two — ünïcode"),
         1,
         1,
         QStringLiteral("/home/me/scan 1.pdf"),
         QStringLiteral("2023-01-02T03:04:05"),
         QStringLiteral("2024-05-06T07:08:09"),
         QStringLiteral("2024-03-04T05:06:07"),
         QStringLiteral("PDF Document"),
         qlonglong(5000000000LL),
         QStringLiteral("/home/me"),
         1,
         0,
         1,
         0,
         1,
         0,
         1,
         0},
        {8,
         owner,
         cabinet,
         QStringLiteral("Hänging"),
         QStringLiteral("ФАЙЛ"),
         QStringLiteral("empty texts"),
         QStringLiteral("False"),
         null,
         QString(QLatin1String("")),
         0,
         0,
         QString(QLatin1String("")),
         null,
         null,
         null,
         null,
         0,
         null,
         0,
         1,
         0,
         0,
         0,
         1,
         0,
         1},
        {40,
         QStringLiteral("owner"),
         QStringLiteral("OWNER case"),
         null,
         null,
         null,
         null,
         QStringLiteral("1999-12-31"),
         QStringLiteral("it's 100% \\ _ ?"),
         0,
         0,
         null,
         null,
         null,
         null,
         null,
         null,
         null,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {41,   QStringLiteral("deleted"),
         null, null,
         null, null,
         null, null,
         null, 0,
         0,    null,
         null, null,
         null, null,
         null, null,
         0,    0,
         0,    0,
         0,    0,
         0,    0},
    };
    // A failing QVERIFY returns from this helper only, which is why callers check
    // QTest::currentTestFailed afterwards.
    for (const QVariantList& row : rows) {
        EngineError error;
        QVERIFY2(db.execute(kInsert, row, &error), qPrintable(error.description));
    }
    // After this delete four rows remain, but the file has already handed out 41. That is the
    // number the copy must report and carry over, not 40.
    QVERIFY(db.execute(QStringLiteral("DELETE FROM Records WHERE Counter = 41")));
}

// Inserts count rows in one transaction and leaves Counter to the database. Owners cycle through 7
// names and cabinets through 31.
void fillManyRows(Database& db, int count)
{
    QVERIFY(db.begin());
    for (int row = 0; row < count; ++row) {
        QVERIFY(db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Document, Comments)"
                                          " VALUES (?, ?, ?, ?)"),
                           {QStringLiteral("Owner %1").arg(row % 7), QStringLiteral("Cabinet %1").arg(row % 31),
                            QStringLiteral("Document %1").arg(row), QStringLiteral("Comment on row %1").arg(row)}));
    }
    QVERIFY(db.commit());
}

} // namespace

// Each test gets a fresh scratch server database and a fresh program folder, so what one copy
// leaves behind cannot reach the next test.
class TestServerCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        PG_CREATE_SCRATCH(m_scratch);
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup()
    {
        // Releases the folder first and drops the scratch database second, the reverse of init.
        m_folder.reset();
        m_scratch.drop();
    }

    void roundTripKeepsEveryColumnAndCounter();
    void trashTravelsBothWays();
    void fileWithoutTrashIsCopied();
    void labelQueueTravelsBothWays();
    void nonEmptyServerIsRefused_data();
    void nonEmptyServerIsRefused();
    void failureHalfwayLeavesServerEmpty_data();
    void failureHalfwayLeavesServerEmpty();
    void killedClientLeavesServerEmpty();
    void copyFromServerNeverReplacesAFile_data();
    void copyFromServerNeverReplacesAFile();
    void failedCopyFromServerLeavesNoFile_data();
    void failedCopyFromServerLeavesNoFile();

private:
    // The data file in the test folder, used as the source of every copy to the server.
    QString source() const { return m_folder->databasePath(); }

    PgScratchDatabase m_scratch;
    std::unique_ptr<TestProgramFolder> m_folder;
};

void TestServerCopy::roundTripKeepsEveryColumnAndCounter()
{
    // The Database returned by openDirect is a temporary, destroyed at the end of this statement,
    // so the file is closed before its bytes are read.
    fillVariedRows(*m_folder->openDirect());
    // A failure inside fillVariedRows only left that helper, so the test stops here.
    if (QTest::currentTestFailed()) {
        return;
    }
    // The file's bytes and the folder's file names are recorded so the test can show that copying
    // to the server writes nothing locally.
    const QByteArray before = fileBytes(source());
    const QStringList folderBefore = QDir(m_folder->path()).entryList(QDir::Files);
    EngineError error;
    CopyCount counted;
    QList<int> percents;
    // Records each percentage and always returns true, so this copy is never cancelled.
    const auto progress = [&percents](int percent) {
        percents << percent;
        return true;
    };
    QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, progress, &counted, &error),
             qPrintable(error.description));
    // Four rows remain after the delete, while highestCounter is the deleted row's 41 rather than
    // the highest Counter present (40).
    QCOMPARE(counted.rows, 4);
    QCOMPARE(counted.highestCounter, 41);
    QCOMPARE(percents.first(), 0);
    QCOMPARE(percents.last(), 100);
    // Read only: the same bytes, and no journal beside it.
    QCOMPARE(fileBytes(source()), before);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), folderBefore);

    const QString back = m_folder->filePath(QStringLiteral("back.mdb"));
    CopyCount countedBack;
    QVERIFY2(copyServerToFile(m_scratch.address(), {}, back, progress, &countedBack, &error),
             qPrintable(error.description));
    QCOMPARE(countedBack.rows, 4);
    QCOMPARE(countedBack.highestCounter, 41);
    // Masks out the bits Qt reports for the current user, leaving the owner, group and other bits.
    // The new file must be readable and writable by its owner and open to no one else.
    QCOMPARE(QFile::permissions(back) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    // Listing with and without Hidden gives the same names, so no hidden file was left beside the
    // copy.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));

    // Both files are opened with the same flags, so their rows compare like for like.
    const std::unique_ptr<Database> original = Database::openFile(source(), false, true, &error);
    const std::unique_ptr<Database> copy = Database::openFile(back, false, true, &error);
    QVERIFY(original && copy);
    const QList<QVariantList> rows = allRows(*original);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(allRows(*copy), rows);
    // sqlite_sequence holds the highest AUTOINCREMENT value handed out. A value of 41 means the
    // copy will not reuse the deleted row's number.
    const QString sequence = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Records'");
    RowSet seq;
    QVERIFY(copy->snapshot(sequence, {}, &seq));
    QCOMPARE(seq.value(0), QVariant(qlonglong(41)));

    // The program opens the copy with its own login and database password.
    setupEngineLogin();
    const std::unique_ptr<Database> asProgram = Engine::instance().openDatabase(back, databasePassword(), &error);
    QVERIFY2(asProgram, qPrintable(error.description));

    // A row added on the server is numbered past every Counter the file gave out.
    const std::unique_ptr<Connection> server = m_scratch.open();
    QVERIFY(server);
    QVERIFY(server->query(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('new')"), {}, &error));
    // 42 is 41 + 1. A server sequence set from the row count of four would have given 5.
    QCOMPARE(server->lastInsertId(), 42);
}

namespace {

// Works like allRows, but for any query.
QList<QVariantList> tableRows(Database& db, const QString& sql)
{
    RowSet rows;
    EngineError error;
    if (!db.snapshot(sql, {}, &rows, &error)) {
        qWarning("%s", qPrintable(error.description));
    }
    return rows.rows();
}

// Both queries order by their keys, so the comparisons do not depend on the order rows are stored
// in.
const QString kTrashRows = QStringLiteral("SELECT * FROM Trash ORDER BY Trash_Id");
const QString kTrashRecordRows = QStringLiteral("SELECT * FROM Trash_Records ORDER BY Trash_Id, Counter");

} // namespace

void TestServerCopy::trashTravelsBothWays()
{
    {
        // The inner scope closes the file before the copy reads it.
        const std::unique_ptr<Database> file = m_folder->openDirect();
        QVERIFY(file);
        fillVariedRows(*file);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Trash_Id 3 and 7 are set explicitly, with a gap between them, and the second entry has a
        // NULL Deleted_By.
        QVERIFY(file->execute(QStringLiteral("INSERT INTO Trash (Trash_Id, Deleted_At, Deleted_By, Entry_Level,"
                                             " Entry_Path, Contents) VALUES (3, '2026-12-01 10:00:00', 'ann',"
                                             " 'File_Cabinet', 'Smith\\Taxes', 1), (7, '2026-12-02 11:00:00', NULL,"
                                             " 'Document', 'A\\B\\H\\F\\d', 0)")));
        // The three Trash_Records use Counters that no row of Records holds, and they mix NULL and
        // non-NULL values in Hanging_Folder and Document_Link_Size.
        QVERIFY(
            file->execute(QStringLiteral("INSERT INTO Trash_Records (Trash_Id, Counter, Folder_Owner, File_Cabinet,"
                                         " Hanging_Folder, Record_Marked, Document_Link_Size)"
                                         " VALUES (3, 50, 'Smith', 'Taxes', NULL, 1, NULL),"
                                         " (3, 51, 'Smith', 'Taxes', '2025', 0, 99), (7, 12, 'A', 'B', 'H', 0, 1)")));
    }
    EngineError error;
    QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error), qPrintable(error.description));
    // All three Trash_Records rows reached the server.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Trash_Records")), QVariant(qlonglong(3)));
    const QString back = m_folder->filePath(QStringLiteral("back.mdb"));
    QVERIFY2(copyServerToFile(m_scratch.address(), {}, back, {}, nullptr, &error), qPrintable(error.description));

    const std::unique_ptr<Database> original = Database::openFile(source(), false, true, &error);
    const std::unique_ptr<Database> copy = Database::openFile(back, false, true, &error);
    QVERIFY(original && copy);
    QCOMPARE(tableRows(*copy, kTrashRows).size(), 2);
    QCOMPARE(tableRows(*copy, kTrashRows), tableRows(*original, kTrashRows));
    QCOMPARE(tableRows(*copy, kTrashRecordRows), tableRows(*original, kTrashRecordRows));
    // Nothing of the Trash among the rows.
    QCOMPARE(allRows(*copy), allRows(*original));

    // The server's next Trash entry is numbered past those it received.
    const std::unique_ptr<Connection> server = m_scratch.open();
    QVERIFY(server && server->query(QStringLiteral("INSERT INTO Trash (Deleted_At, Entry_Level, Entry_Path)"
                                                   " VALUES ('2026-12-03 00:00:00', 'Folder_Owner', 'X')"),
                                    {}, &error));
    // 8 is the highest Trash_Id received (7) plus one.
    QCOMPARE(server->lastInsertId(), 8);
}

// A file of the earlier layout, without the Trash tables, is copied with its rows; the server's Trash starts empty.
void TestServerCopy::fileWithoutTrashIsCopied()
{
    {
        const std::unique_ptr<Database> file = m_folder->openDirect();
        QVERIFY(file);
        fillVariedRows(*file);
        // Dropping both Trash tables and setting user_version to 2 makes the file look like the
        // earlier layout.
        QVERIFY(file->executeScript(
            QStringLiteral("DROP TABLE Trash_Records; DROP TABLE Trash; PRAGMA user_version = 2;")));
    }
    EngineError error;
    QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error), qPrintable(error.description));
    // The four rows left after deleting Counter 41.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")), QVariant(qlonglong(4)));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Trash")), QVariant(qlonglong(0)));
}

// Which entries need a new label, in Records and in the Trash, is the same after a copy to the server and back.
void TestServerCopy::labelQueueTravelsBothWays()
{
    const QString flags = QStringLiteral("SELECT Counter, Needs_Label FROM Records ORDER BY Counter");
    const QString trashFlags = QStringLiteral("SELECT Counter, Needs_Label FROM Trash_Records ORDER BY Counter");
    {
        const std::unique_ptr<Database> file = m_folder->openDirect();
        QVERIFY(file);
        fillVariedRows(*file);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Clearing the flag on 3 and 8 leaves it on 7 and 40, which is why the server must hold
        // "7,40" below.
        QVERIFY(file->execute(QStringLiteral("UPDATE Records SET Needs_Label = 0 WHERE Counter IN (3, 8)")));
        QVERIFY(file->execute(QStringLiteral("INSERT INTO Trash (Trash_Id, Deleted_At, Entry_Level, Entry_Path)"
                                             " VALUES (1, '2026-12-01 10:00:00', 'File_Cabinet', 'A\\B')")));
        // The two Trash_Records differ in Needs_Label, so a flag lost or flipped on the way shows
        // up in the comparison.
        QVERIFY(file->execute(QStringLiteral("INSERT INTO Trash_Records (Trash_Id, Counter, Folder_Owner, File_Cabinet,"
                                             " Needs_Label) VALUES (1, 60, 'A', 'B', 0), (1, 61, 'A', 'C', 1)")));
    }
    EngineError error;
    QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error), qPrintable(error.description));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT string_agg(Counter::text, ',' ORDER BY Counter) FROM Records"
                                             " WHERE Needs_Label = 1")),
             QVariant(QStringLiteral("7,40")));
    const QString back = m_folder->filePath(QStringLiteral("back.mdb"));
    QVERIFY2(copyServerToFile(m_scratch.address(), {}, back, {}, nullptr, &error), qPrintable(error.description));
    const std::unique_ptr<Database> original = Database::openFile(source(), false, true, &error);
    const std::unique_ptr<Database> copy = Database::openFile(back, false, true, &error);
    QVERIFY(original && copy);
    QCOMPARE(tableRows(*copy, flags).size(), 4);
    QCOMPARE(tableRows(*copy, flags), tableRows(*original, flags));
    QCOMPARE(tableRows(*copy, trashFlags), tableRows(*original, trashFlags));
}

// An empty ddl means the server is filled by a first, successful copy instead of by a script.
void TestServerCopy::nonEmptyServerIsRefused_data()
{
    QTest::addColumn<QString>("ddl");
    QTest::newRow("a table") << "CREATE TABLE notes (x INTEGER); INSERT INTO notes VALUES (1)";
    QTest::newRow("a view") << "CREATE VIEW answer AS SELECT 42 AS x";
    QTest::newRow("a filing database") << "";
}

void TestServerCopy::nonEmptyServerIsRefused()
{
    QFETCH(QString, ddl);
    fillVariedRows(*m_folder->openDirect());
    EngineError error;
    if (ddl.isEmpty()) {
        QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error),
                 qPrintable(error.description));
    } else {
        const std::unique_ptr<Connection> server = m_scratch.open();
        QVERIFY(server && server->executeScript(ddl, &error));
    }
    // Captured after setup, so the refused copy must leave whatever the server held exactly as it
    // was.
    const QString contents = serverContents(m_scratch);
    // The row count is only read in the filing-database case, where Records exists.
    const QVariant rows = ddl.isEmpty() ? m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")) : QVariant();

    // A second copy into a server that already holds something must fail.
    QVERIFY(!copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error));
    QCOMPARE(error.number, copy_error::TargetNotEmpty);
    QVERIFY2(error.description.contains(QLatin1String("already holds")), qPrintable(error.description));
    QCOMPARE(serverContents(m_scratch), contents);
    if (ddl.isEmpty()) {
        QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")), rows);
    }
}

void TestServerCopy::failureHalfwayLeavesServerEmpty_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("expected");

    // The server's flags are 32-bit: a value the file holds loosely is refused.
    QTest::newRow("a row the server refuses")
        << "UPDATE Records SET Record_Marked = ? WHERE Counter = 700" << QVariant(qlonglong(5000000000LL)) << false
        << engine_error::ServerRefused;
    // The server stores no NUL in a text: refused, not cut short.
    QTest::newRow("a text the server cannot store")
        << "UPDATE Records SET Comments = ? WHERE Counter = 700"
        << QVariant(QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after")) << false
        << engine_error::ServerRefused;
    // Bytes that are no UTF-8 reach the server as replacement characters: only the checksum notices.
    QTest::newRow("a text altered on the way")
        << "UPDATE Records SET Comments = CAST(? AS TEXT) WHERE Counter = 700" << QVariant(QByteArray("bad \xff byte"))
        << false << copy_error::Mismatch;
    // Damages nothing; the progress callback returns false from 60 percent on.
    QTest::newRow("cancelled") << "" << QVariant() << true << copy_error::Cancelled;
}

void TestServerCopy::failureHalfwayLeavesServerEmpty()
{
    QFETCH(QString, damage);
    QFETCH(QVariant, value);
    QFETCH(bool, cancel);
    QFETCH(int, expected);
    // 1200 rows, then the damage hits Counter 700, inside the range. The failure therefore comes
    // after earlier rows have already gone through.
    fillManyRows(*m_folder->openDirect(), 1200);
    if (!damage.isEmpty()) {
        QVERIFY(m_folder->exec(damage, {value}));
    }
    const QByteArray before = fileBytes(source());
    const QString contents = serverContents(m_scratch);
    int lastPercent = -1;
    // Remembers the last percentage reported. In the cancel row it returns false once 60 is
    // reached.
    const auto progress = [&](int percent) {
        lastPercent = percent;
        return !(cancel && percent >= 60);
    };
    EngineError error;
    QVERIFY(!copyFileToServer(source(), m_scratch.address(), {}, progress, nullptr, &error));
    QCOMPARE(error.number, expected);
    QVERIFY(!error.description.isEmpty());
    // The first statements of rows had gone through before the failure: all of it was undone.
    QVERIFY2(lastPercent >= 50, qPrintable(QString::number(lastPercent)));
    QCOMPARE(serverContents(m_scratch), contents);
    // The scratch database started empty, so after the rollback it must again read "|0".
    QCOMPARE(serverContents(m_scratch), QStringLiteral("|0"));
    QCOMPARE(fileBytes(source()), before);

    // The same server database takes the copy once the file is sound.
    if (!damage.isEmpty()) {
        // Writing 0 into the damaged column replaces the oversized flag or the bad text with a
        // value the server accepts.
        QVERIFY(m_folder->exec(damage, {0}));
    }
    QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error), qPrintable(error.description));
    // All 1200 rows arrive on the same server database, so the failed attempt left nothing in the
    // way.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")), QVariant(qlonglong(1200)));
}

void TestServerCopy::killedClientLeavesServerEmpty()
{
    fillManyRows(*m_folder->openDirect(), 3000);
    const ServerAddress server = m_scratch.address();
    // The child receives the source file and the server address split into host, port, database
    // and user.
    const QStringList arguments = {QStringLiteral("copy"),       source(),        server.host,
                                   QString::number(server.port), server.database, server.user};
    // The first pass kills the child mid-copy. The second runs it to completion against the same
    // server database, which the kill must have left empty.
    for (const bool letItFinish : {false, true}) {
        QProcess child;
        child.start(QStringLiteral(SERVER_COPY_CHILD), arguments);
        QByteArray output;
        // Waits in 500 ms steps, at most 120 of them, until "halfway" appears on the child's
        // standard output.
        for (int wait = 0; wait < 120 && !output.contains("halfway"); ++wait) {
            child.waitForReadyRead(500);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains("halfway"), QByteArray(output + child.readAllStandardError()).constData());
        if (letItFinish) {
            // The same child, let go on, copies everything: what the kill prevented was real.
            child.write("\n");
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")), QVariant(qlonglong(3000)));
        } else {
            // Kills the child partway through the copy; the server must then hold nothing at all.
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(serverContents(m_scratch), QStringLiteral("|0"));
        }
    }
}

void TestServerCopy::copyFromServerNeverReplacesAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file") << "file";
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("a link to nowhere") << "link";
    QTest::newRow("the program's data file") << "program";
    QTest::newRow("the program's data file, missing") << "missing program";
}

void TestServerCopy::copyFromServerNeverReplacesAFile()
{
    QFETCH(QString, kind);
    fillVariedRows(*m_folder->openDirect());
    EngineError error;
    QVERIFY2(copyFileToServer(source(), m_scratch.address(), {}, {}, nullptr, &error), qPrintable(error.description));

    // The target sits in the test folder, so any stray file it leaves shows up in the listing
    // comparison.
    QString target = m_folder->filePath(QStringLiteral("taken.mdb"));
    if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == QLatin1String("file") ? QByteArray("keep me, I am someone's file") : QByteArray());
    } else if (kind == QLatin1String("link")) {
        // A dangling link points at nothing, yet its name is taken, so the copy must refuse it
        // rather than write through it.
        QVERIFY(QFile::link(m_folder->filePath(QStringLiteral("nowhere.mdb")), target));
    } else {
        // The program's own data file is refused by path, even when the file has been removed.
        target = m_folder->databasePath();
        if (kind == QLatin1String("missing program")) {
            QVERIFY(QFile::remove(target));
        }
    }
    // For a target that does not exist, fileBytes gives its marker both times, so the comparison
    // still holds.
    const QByteArray before = fileBytes(target);
    const QStringList folderBefore =
        QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    QVERIFY(!copyServerToFile(m_scratch.address(), {}, target, {}, nullptr, &error));
    QCOMPARE(error.number, copy_error::TargetExists);
    QCOMPARE(fileBytes(target), before);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             folderBefore);
}

void TestServerCopy::failedCopyFromServerLeavesNoFile_data()
{
    QTest::addColumn<QString>("serverHolds");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("expected");
    // The server never receives a copy here.
    QTest::newRow("no filing database") << "nothing" << false << copy_error::NoFilingDatabase;
    QTest::newRow("a newer layout") << "newer" << false << copy_error::NoFilingDatabase;
    QTest::newRow("cancelled") << "rows" << true << copy_error::Cancelled;
    QTest::newRow("no such database") << "no database" << false << engine_error::ServerUnreachable;
}

void TestServerCopy::failedCopyFromServerLeavesNoFile()
{
    QFETCH(QString, serverHolds);
    QFETCH(bool, cancel);
    QFETCH(int, expected);
    ServerAddress server = m_scratch.address();
    EngineError error;
    // Every case except "nothing" first fills the server with 1000 rows.
    if (serverHolds != QLatin1String("nothing")) {
        fillManyRows(*m_folder->openDirect(), 1000);
        QVERIFY2(copyFileToServer(source(), server, {}, {}, nullptr, &error), qPrintable(error.description));
    }
    if (serverHolds == QLatin1String("newer")) {
        // Raising SchemaVersion by one makes the server's layout newer than the copy can read.
        QVERIFY(m_scratch.open()->query(QStringLiteral("UPDATE SchemaVersion SET Version = Version + 1"), {}, &error));
    } else if (serverHolds == QLatin1String("no database")) {
        // The suffix names a database that does not exist on the server.
        server.database += QStringLiteral("_missing");
    }
    const QString target = m_folder->filePath(QStringLiteral("copy.mdb"));
    const QStringList folderBefore =
        QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The cancel row stops the copy at 50 percent or later.
    const auto progress = [cancel](int percent) {
        return !(cancel && percent >= 50);
    };

    QVERIFY(!copyServerToFile(server, {}, target, progress, nullptr, &error));
    QCOMPARE(error.number, expected);
    // No partial file is left at the target path, and nothing else appears in the folder.
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             folderBefore);
}

QTEST_GUILESS_MAIN(TestServerCopy)
#include "TestServerCopy.moc"
