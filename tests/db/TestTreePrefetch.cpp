/*
 * Tests TreePrefetch, which reads the node tree on a worker thread for a given FilingLogin and
 * hands it over through take. The tree is handed over only when take is given the login the read
 * started with and nothing in the database has changed since then. Each test builds a
 * TestProgramFolder, usually adds four stored rows, starts a prefetch, then checks what take
 * returns and what error() reports. Some tests pass their own reader in place of the normal tree
 * read, either to force a failure or to run a statement that never ends, and then stop it by
 * cancel or by destroying the prefetch.
 */
#include "db/DatabaseAccess.h"
#include "db/FilingLogin.h"
#include "db/Trash.h"
#include "db/TreeBuilder.h"
#include "db/TreePrefetch.h"
#include "support/RowHelpers.h"
#include "support/TreeOutline.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace dossaro;
using dossaro::test::addStoredRow;
using dossaro::test::outlineOf;
using dossaro::test::TestProgramFolder;

namespace {

// The tree as the main thread reads it.
QStringList mainThreadOutline()
{
    // Builds the tree on the calling thread with buildNodeTree, the outline the prefetched tree
    // must equal. On failure the outline becomes a single line holding the error text, so a failed
    // comparison prints the reason instead of an empty list.
    NodeTree tree;
    EngineError error;
    if (!buildNodeTree(&tree, &error)) {
        return {QStringLiteral("<failed: ") + error.description + QStringLiteral(">")};
    }
    return outlineOf(tree);
}

bool addFixtureRows(const TestProgramFolder& folder)
{
    // These four paths give 10 distinct nodes once shared leading parts merge: five for the first
    // path, one more for Home under the same first part, one for Lonely, and three for
    // Adams/Bills/Gas.
    for (const char* path : {"Och39Brien/Taxes/2024/Receipts/r1", "Och39Brien/Home", "Lonely", "Adams/Bills/Gas"}) {
        if (!addStoredRow(folder, QString::fromUtf8(path))) {
            // Stops at the first row that cannot be stored, so the caller's QVERIFY fails before
            // any tree is read.
            return false;
        }
    }
    return true;
}

// A statement that runs until it is stopped.
QString endlessStatement(const Database& db)
{
    // SQLite gets a recursive count with no stop condition, and a server gets a 600-second sleep.
    // Either one ends only when the prefetch interrupts it, which is what
    // stoppingARunningReadEndsIt measures.
    return db.kind() == EngineKind::Sqlite
               ? QStringLiteral(
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c")
               : QStringLiteral("SELECT pg_sleep(600)");
}

} // namespace

class TestTreePrefetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheTreeTheMainThreadReads()
    {
        TestProgramFolder folder;
        QVERIFY(addFixtureRows(folder));
        TreePrefetch read(currentFilingLogin());
        // The same currentFilingLogin is passed to the constructor and to take, so the login check
        // passes and the tree is handed over.
        const std::optional<NodeTree> tree = read.take(currentFilingLogin());
        QVERIFY2(tree, qPrintable(read.error().description));
        QCOMPARE(outlineOf(*tree), mainThreadOutline());
        // Ten nodes, as counted from the four fixture paths in addFixtureRows.
        QCOMPARE(tree->count(), 10);
        // Handed over once.
        QVERIFY(!read.take(currentFilingLogin()));
    }

    void aChangeAfterTheReadBeganVoidsIt_data()
    {
        QTest::addColumn<QString>("change");
        // stands says whether take still yields the tree after the change. Reads and a purge that
        // removes nothing leave the tree in place; row inserts, deletes, updates, a new table or a
        // swapped file void it.
        QTest::addColumn<bool>("stands");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a read") << "read" << true;
        QTest::newRow("a purge of the Trash that removes nothing") << "empty purge" << true;
        QTest::newRow("a row added") << "insert" << false;
        QTest::newRow("a row removed") << "delete" << false;
        QTest::newRow("a name changed") << "update" << false;
        QTest::newRow("a table made") << "script" << false;
        QTest::newRow("the file replaced") << "replace" << false;
    }

    void aChangeAfterTheReadBeganVoidsIt()
    {
        QFETCH(QString, change);
        QFETCH(bool, stands);
        TestProgramFolder folder;
        QVERIFY(addFixtureRows(folder));
        if (change == QLatin1String("replace") && folder.onServer()) {
            QSKIP("A server has no file to replace.");
        }
        TreePrefetch read(currentFilingLogin());
        // Waiting first makes every change below happen after the read has completed, so take has
        // to notice the change afterwards rather than by racing the worker.
        read.wait();
        QVERIFY(!read.error().isError());

        if (change == QLatin1String("read")) {
            // A count only reads, and it must still see the four fixture rows.
            QCOMPARE(folder.count(), 4);
        } else if (change == QLatin1String("empty purge")) {
            qint64 removed = -1;
            // removed must come back 0: a purge that changes nothing is expected to leave the
            // prefetched tree valid.
            QVERIFY(purgeTrash(QDateTime::currentDateTime(), 30, &removed, nullptr));
            QCOMPARE(removed, 0);
        } else if (change == QLatin1String("insert")) {
            QVERIFY(ExecuteStatement(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Later')")));
        } else if (change == QLatin1String("delete")) {
            QVERIFY(ExecuteStatement(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = 'Lonely'")));
        } else if (change == QLatin1String("update")) {
            QVERIFY(ExecuteStatement(
                QStringLiteral("UPDATE Records SET Folder_Owner = 'Baker' WHERE Folder_Owner = 'Adams'")));
        } else if (change == QLatin1String("script")) {
            // A script run through a separate connection, so a schema change made outside
            // ExecuteStatement must also void the read.
            auto db = OpenFilingDatabase(nullptr);
            QVERIFY(db && db->executeScript(QStringLiteral("CREATE TABLE Scratch (x INTEGER)")));
        } else if (change == QLatin1String("replace")) {
            // What a start does when it finds a file an interrupted compaction left: puts it in place.
            const QString other = folder.filePath(QStringLiteral("other.mdb"));
            // Copy, remove and rename leave the same bytes at the same path. Only the replacement
            // of the file itself is left to tell the prefetch something happened.
            QVERIFY(QFile::copy(folder.databasePath(), other));
            QVERIFY(QFile::remove(folder.databasePath()));
            QVERIFY(QFile::rename(other, folder.databasePath()));
        }
        const std::optional<NodeTree> tree = read.take(currentFilingLogin());
        QCOMPARE(bool(tree), stands);
    }

    void anotherPlaceOrLoginVoidsIt()
    {
        TestProgramFolder folder;
        QVERIFY(addFixtureRows(folder));
        const FilingLogin now = currentFilingLogin();
        // The other login differs only in place: a server database name with a suffix, or another
        // file in the same folder.
        FilingLogin other = now;
        if (other.server) {
            other.server->database += QStringLiteral("_other");
        } else {
            other.file = folder.filePath(QStringLiteral("Other.mdb"));
        }
        TreePrefetch elsewhere(now);
        // The read itself targets a reachable database, but take refuses because the login asked
        // for is not the one it read with.
        QVERIFY(!elsewhere.take(other));
        FilingLogin otherUser = now;
        // Same place, but a different engine user and server password; take must still refuse.
        otherUser.engine.user = QStringLiteral("someone");
        otherUser.serverPassword = QStringLiteral("another");
        TreePrefetch asAnother(now);
        QVERIFY(!asAnother.take(otherUser));
    }

    void aFailedReadSaysWhy()
    {
        TestProgramFolder folder;
        QVERIFY(addFixtureRows(folder));
        FilingLogin login = currentFilingLogin();
        if (login.server) {
            login.server->database += QStringLiteral("_missing");
        } else {
            login.file = folder.filePath(QStringLiteral("Missing.mdb"));
        }
        TreePrefetch unreachable(login);
        // There is nothing to hand over, and error() holds the reason the open failed.
        QVERIFY(!unreachable.take(login));
        QVERIFY(unreachable.error().isError());

        // A read that fails once the database is open (a lock held elsewhere, a server going down).
        const EngineError refused{engine_error::ServerRefused, QStringLiteral("refused by test"), QString()};
        // The injected reader stands in for the tree read after the database has opened. This
        // checks that an error it sets reaches error() with the same description.
        TreePrefetch failing(currentFilingLogin(), [&refused](Database&, NodeTree*, EngineError* error) {
            *error = refused;
            return false;
        });
        QVERIFY(!failing.take(currentFilingLogin()));
        QCOMPARE(failing.error().description, refused.description);
    }

    void aFifoInPlaceOfADataFileIsNotOpened_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::newRow("database") << QStringLiteral("Dossaros.mdb");
        QTest::newRow("account store") << QStringLiteral("Dossaros.mdw");
    }

    void aFifoInPlaceOfADataFileIsNotOpened()
    {
        QFETCH(QString, replaced);
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("A server has no data files here.");
        }
        const QString path = folder.filePath(replaced);
        QVERIFY(QFile::remove(path));
        // Puts a FIFO at the data file's path; mkfifo returns 0 when it has been made.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Opening it would wait for a writer that never comes, and the thread could not be stopped.
        TreePrefetch read(currentFilingLogin());
        // take must return without hanging and report an error, so the FIFO was never opened for
        // reading.
        QVERIFY(!read.take(currentFilingLogin()));
        QVERIFY(read.error().isError());
    }

    void stoppingARunningReadEndsIt_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("cancelled") << false;
        QTest::newRow("destroyed") << true;
    }

    void stoppingARunningReadEndsIt()
    {
        QFETCH(bool, destroy);
        TestProgramFolder folder;
        QVERIFY(addFixtureRows(folder));
        // These are atomic because the reader sets them on the worker thread while the test thread
        // polls them.
        QAtomicInt started = 0;
        QAtomicInt stopped = 0;
        auto read = std::make_unique<TreePrefetch>(currentFilingLogin(),
                                                   [&started, &stopped](Database& db, NodeTree*, EngineError* error) {
                                                       started = 1;
                                                       const bool ok = db.execute(endlessStatement(db), {}, error);
                                                       stopped = 1;
                                                       return ok;
                                                   });
        // QTRY_VERIFY keeps polling with the event loop until the reader has entered its
        // statement, so the stop below hits a running query.
        QTRY_VERIFY(started.loadRelaxed() == 1);
        QVERIFY(!read->isFinished());
        QElapsedTimer clock;
        clock.start();
        if (destroy) {
            // Destroying the prefetch must interrupt the statement and wait for the worker before
            // reset returns, because stopped is checked right after.
            read.reset();
        } else {
            // cancel must leave the worker finished by the time it returns, and an interrupted
            // read hands nothing over.
            read->cancel();
            QVERIFY(read->isFinished());
            QVERIFY(!read->take(currentFilingLogin()));
        }
        // stopped becomes 1 only once execute has returned inside the reader, so the worker really
        // left the statement.
        QCOMPARE(stopped.loadRelaxed(), 1);
        // The statement was stopped, not waited for.
        QVERIFY(clock.elapsed() < 60000);
    }
};

QTEST_GUILESS_MAIN(TestTreePrefetch)
#include "TestTreePrefetch.moc"
