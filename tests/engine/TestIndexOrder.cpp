/*
 * Builds a filing database the way an older layout left it and checks that the upkeep routines
 * repair it and then leave it alone. A local helper opens the file through raw SQLite and swaps in
 * the old collation. It then strips the Find index, sets the version to 1 and inserts names, so
 * the stored index follows the old order. The first test runs the integrity check, the layout
 * update, the check again and a second update, in that order. The second test checks that an
 * up-to-date file comes out of the update byte for byte unchanged.
 */
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace dossaro;
using dossaro::test::TestProgramFolder;

namespace {

// How names compared before diacritics sorted beside their base letter: code points after case folding.
int oldOrder(void*, int aLength, const void* a, int bLength, const void* b)
{
    // Both sides are decoded from UTF-8 using the lengths SQLite passes, since the buffers are not
    // null-terminated; a negative, zero or positive result gives the collation order.
    return QString::fromUtf8(static_cast<const char*>(a), aLength)
        .compare(QString::fromUtf8(static_cast<const char*>(b), bLength), Qt::CaseInsensitive);
}

// Accented names sit beside their plain base letters, with mixed upper and lower case, so an index
// built in the old order disagrees with the current one.
const QStringList kNames{QStringLiteral("Anna"),   QStringLiteral("Ångström"), QStringLiteral("Émile"),
                         QStringLiteral("Eve"),    QStringLiteral("Zoe"),      QStringLiteral("Ödön"),
                         QStringLiteral("Über"),   QStringLiteral("apple"),    QStringLiteral("Äpfel"),
                         QStringLiteral("Zebra"),  QStringLiteral("Olga"),     QStringLiteral("Ulf"),
                         QStringLiteral("Émilie"), QStringLiteral("Øre"),      QStringLiteral("Oslo")};

// The insert triggers of the folder paths ask whether a bulk insert runs; none does here.
void noBulkInsert(sqlite3_context* context, int, sqlite3_value**)
{
    // Always reporting zero lets the triggers do their normal per-row work while the fixture
    // inserts.
    sqlite3_result_int(context, 0);
}

// A filing database as the earlier version left it: its index built in the old order, its version 1.
bool writeWithOldOrder(const QString& path)
{
    sqlite3* db = nullptr;
    // SQLite can hand back a handle even when opening fails, so it is closed on this path too.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // That version had no Find index.
    bool ok = sqlite3_create_collation(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, &oldOrder) == SQLITE_OK &&
              sqlite3_create_function(db, "BULK_FILLING", 0, SQLITE_UTF8, nullptr, &noBulkInsert, nullptr, nullptr) ==
                  SQLITE_OK &&
              sqlite3_exec(db,
                           "DROP TRIGGER Find_Index_Insert; DROP TRIGGER Find_Index_Delete;"
                           " DROP TRIGGER Find_Index_Update_Old; DROP TRIGGER Find_Index_Update_New;"
                           " DROP TABLE Find_Index; PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    // Because of the short-circuit chain, once any step fails no later statement is prepared or
    // run, and the function reports failure.
    for (const QString& name : kNames) {
        sqlite3_stmt* insert = nullptr;
        const QByteArray utf8 = name.toUtf8();
        ok = ok &&
             sqlite3_prepare_v2(db, "INSERT INTO Records (Folder_Owner) VALUES (?)", -1, &insert, nullptr) ==
                 SQLITE_OK &&
             sqlite3_bind_text(insert, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) ==
                 SQLITE_OK &&
             sqlite3_step(insert) == SQLITE_DONE;
        // Called on every pass, including when prepare never ran and the handle is still null,
        // which SQLite treats as a no-op.
        sqlite3_finalize(insert);
    }
    // The handle is closed before the engine opens the same file, so the old collation callback is
    // no longer registered when the rebuilt index is checked.
    sqlite3_close(db);
    return ok;
}

} // namespace

class TestIndexOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void olderFilesGetTheirIndexesRebuilt()
    {
        TestProgramFolder folder;
        // The helper writes to the same path the program folder created.
        QVERIFY(writeWithOldOrder(folder.databasePath()));
        auto db = Database::openFile(folder.databasePath(), false, false, nullptr);
        QVERIFY(db);
        QString problem;
        // The check itself succeeds; the index problem it finds comes back as text in the
        // out-parameter.
        QVERIFY(upkeep::checkIntegrity(*db, &problem, nullptr));
        QVERIFY2(!problem.isEmpty(), "the fixture should show an index out of order");

        bool updated = false;
        EngineError error;
        QVERIFY2(upkeep::updateFileLayout(*db, &updated, &error), qPrintable(error.description));
        // The file is at version 1, so the update must report that it changed the layout.
        QVERIFY(updated);
        QVERIFY(upkeep::checkIntegrity(*db, &problem, nullptr));
        QCOMPARE(problem, QString());
        // Each name is looked up in upper case and must match exactly one row after the rebuild.
        for (const QString& name : kNames) {
            QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = '") +
                                  name.toUpper() + QStringLiteral("'")),
                     1);
        }
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(data_files::kSchemaVersion)});

        // A second update on the already-current file must report no change, so the upgrade does
        // not repeat.
        QVERIFY(upkeep::updateFileLayout(*db, &updated, nullptr));
        QVERIFY(!updated);
    }

    void currentFilesAreLeftAlone()
    {
        TestProgramFolder folder;
        // An accented name gives the current collation and triggers something to index before the
        // bytes are captured.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Émile')")));
        const QByteArray before = [&] {
            QFile file(folder.databasePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Starting at true makes the assertion below prove that the call cleared the flag.
        bool updated = true;
        QVERIFY(upkeep::updateFilingDatabaseLayout(&updated, nullptr));
        QVERIFY(!updated);
        QFile file(folder.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing raw file bytes catches any write at all, not just a change to the version
        // number.
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestIndexOrder)
#include "TestIndexOrder.moc"
