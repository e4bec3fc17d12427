/*
 * Tests migration from a previous version's program folder into the current one. The jet reader
 * and column mapping are tested directly, and then MigrateData end to end: the rows it stores,
 * owner rows, accounts, dates, size limits, cancelling and undo. The MigrateWindow buttons and the
 * MigrateApp setting they record are tested too. writeOldFolder builds the old data file as
 * SQLite, and installReader links the reader executable into the folder. TestProgramFolder
 * supplies the current folder and its workgroup store, which accounts() reads back. MigrateData
 * returns a MigrationResult whose ok, cancelled, message and failure lists each test checks.
 */
#include "core/Settings.h"
#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "db/PasswordHash.h"
#include "db/jet/JetReader.h"
#include "maintenance/MaintenanceFixture.h"
#include "maintenance/MigrateWindow.h"
#include "maintenance/Migration.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestProgramFolder.h"
#include "ui/HelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace dossaro;
using dossaro::test::RecordingMessageService;
using dossaro::test::ScriptedFileDialogs;
using dossaro::test::TestProgramFolder;

namespace {

// The eight old Records columns in one order, shared by the CREATE TABLE, the positional INSERT
// and rowsBelowOwners, so values and expectations line up.
const QString kRecordsColumns = QStringLiteral("Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, "
                                               "Active_Document, Document_Date, Comments");

// A previous version's program folder whose folders.mdb is an SQLite file with the old Records table. Each row is
// "owner/cabinet/hanging/folder/document" in the old stored form, optionally followed by "@" and the document's
// date as stored; "-" stands for NULL.
bool writeOldFolder(const QString& folder, const QStringList& paths)
{
    auto db = Database::openFile(QDir(folder).filePath(kOldDataFileName), true, false, nullptr);
    if (!db || !db->execute(QStringLiteral("CREATE TABLE Records (Folder_Owner TEXT, File_Cabinet TEXT, Hanging_Folder "
                                           "TEXT, File_Folder TEXT, Document TEXT, Active_Document TEXT, "
                                           "Document_Date TEXT, Comments TEXT)"))) {
        return false;
    }
    for (const QString& line : paths) {
        // Text before the first '@' is the path. Without '@' every document gets the date
        // 2004-05-25. With '@' and nothing after it, as in "none@", the date is an empty string.
        const QString path = line.section(QLatin1Char('@'), 0, 0);
        const bool dated = line.contains(QLatin1Char('@'));
        const QString date = dated ? line.section(QLatin1Char('@'), 1) : QStringLiteral("2004-05-25");
        QStringList names = path.split(QLatin1Char('/'));
        QVariantList values;
        // Exactly five levels are always bound; levels a short path lacks, e.g. "Ann/Tax", read as
        // "-" and become NULL.
        for (int i = 0; i < 5; ++i) {
            const QString name = names.value(i, QStringLiteral("-"));
            values << (name == QLatin1String("-") ? QVariant() : QVariant(name));
        }
        // Only rows with a document get "YES", the date and the fixed comment; "Bob/Home/-/-/-"
        // stores owner and cabinet and six NULLs.
        const bool document = values[4].isValid();
        values << (document ? QVariant(QStringLiteral("YES")) : QVariant()) << (document ? QVariant(date) : QVariant())
               << (document ? QVariant(QStringLiteral("it& Chr(39) &s")) : QVariant());
        // Parameters bind in kRecordsColumns order; any failed statement makes the whole helper
        // return false.
        if (!db->execute(QStringLiteral("INSERT INTO Records (") + kRecordsColumns +
                             QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         values)) {
            return false;
        }
    }
    return true;
}

// The old engine's files are read by the reader executable, found in the program folder.
bool installReader(const TestProgramFolder& folder)
{
    // Links the reader built at JET_READER under the name the migration looks for; QFile::link
    // returns false if that name already exists.
    return QFile::link(QStringLiteral(JET_READER), folder.filePath(jet::kReaderName));
}

// The set includes an owner that differs only in letter case ("ann"), a cabinet-only row, an owner
// in the old stored form, and a row without an owner.
const QStringList kOldRows{QStringLiteral("Ann/Tax/2020/Receipts/r1"), QStringLiteral("Ann/Tax/2020/Receipts/r2"),
                           QStringLiteral("ann/Tax/2021/Bills/b1"),    QStringLiteral("Bob/Home/-/-/-"),
                           QStringLiteral("O& Chr(39) &Neil/X/Y/Z/d"), QStringLiteral("-/Lost/-/-/-")};

// Every row below the owners, without its Counter, sorted.
QStringList rowsBelowOwners(const TestProgramFolder& folder)
{
    // Owner rows have a NULL cabinet and are left out. Sorting makes the comparison independent of
    // insertion order, which the second run would change.
    QStringList rows = folder.rows(QStringLiteral("SELECT ") + kRecordsColumns +
                                   QStringLiteral(" FROM Records WHERE File_Cabinet IS NOT NULL"));
    rows.sort();
    return rows;
}

QStringList accounts(const TestProgramFolder& folder)
{
    // Each user is read as "Name|PersonalId|GroupName", one line per membership; the left join
    // gives an empty group for a user without one.
    auto store = Database::openFile(folder.workgroupPath(), false, true, nullptr);
    RowSet rows;
    store->snapshot(QStringLiteral("SELECT u.Name, u.PersonalId, m.GroupName FROM Users u LEFT JOIN Memberships m "
                                   "ON m.UserName = u.Name ORDER BY u.Name"),
                    {}, &rows);
    QStringList result;
    for (const QVariantList& row : rows.rows()) {
        result << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString() + QLatin1Char('|') +
                      row.value(2).toString();
    }
    return result;
}

} // namespace

class TestMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads the Shippers table of the NWIND_FIXTURE file through the external reader and checks
    // its columns and the first two fields of the first and third rows. A table that is absent
    // fails with a fixed description.
    void jetReaderReadsAnOldEngineFile()
    {
        jet::JetTable table;
        EngineError error;
        jet::ReaderOptions reader;
        reader.executable = QStringLiteral(JET_READER);
        QVERIFY2(jet::readTable(QStringLiteral(NWIND_FIXTURE), QStringLiteral("Shippers"), &table, &error, reader),
                 qPrintable(error.description));
        QCOMPARE(table.columns,
                 QStringList({QStringLiteral("ShipperID"), QStringLiteral("CompanyName"), QStringLiteral("Phone")}));
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows[0].mid(0, 2), QStringList({QStringLiteral("1"), QStringLiteral("Speedy Express")}));
        QCOMPARE(table.rows[2].mid(0, 2), QStringList({QStringLiteral("3"), QStringLiteral("Federal Shipping")}));
        QVERIFY(!jet::readTable(QStringLiteral(NWIND_FIXTURE), QStringLiteral("Records"), &table, &error, reader));
        QCOMPARE(error.description, QStringLiteral("The data file has no table Records."));
    }

    void oldEngineRowsAreMappedByColumnName()
    {
        // Names are matched regardless of letter case and order: "document_date" and
        // "FOLDER_OWNER" still map. values lines up with columns position by position.
        QStringList columns{QStringLiteral("Comments"),       QStringLiteral("document_date"),
                            QStringLiteral("Document"),       QStringLiteral("File_Folder"),
                            QStringLiteral("Hanging_Folder"), QStringLiteral("File_Cabinet"),
                            QStringLiteral("FOLDER_OWNER"),   QStringLiteral("Active_Document")};
        const QStringList values{QStringLiteral("note"), QStringLiteral("05/25/2004"), QStringLiteral("d"),
                                 QStringLiteral("F"),    QStringLiteral("H"),          QStringLiteral("C"),
                                 QStringLiteral("O"),    QStringLiteral("YES")};
        OldColumns found;
        EngineError error;
        QVERIFY(findOldColumns(columns, &found, &error));
        const RecordRow row = oldRecordFromValues(values, found);
        QCOMPARE(QStringList({row.Folder_Owner, row.File_Cabinet, row.Hanging_Folder, row.File_Folder, row.Document,
                              row.Active_Document, row.Comments}),
                 QStringList({QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("F"),
                              QStringLiteral("d"), QStringLiteral("YES"), QStringLiteral("note")}));
        QDate date;
        // The stored date text mm/dd/yyyy is read back as 25 May 2004.
        QVERIFY(readOldDocumentDate(row.storedDateText, &date));
        QCOMPARE(date, QDate(2004, 5, 25));

        // Removing index 2 drops the Document column, and findOldColumns then refuses the table.
        columns.removeAt(2);
        QVERIFY(!findOldColumns(columns, &found, &error));
    }

    void unreadableOldFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cases: 4096 bytes of 'x', an empty file, and a real old-engine file without a Records
        // table.
        QTest::newRow("not a data file") << QByteArray(4096, 'x');
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("old engine file without Records") << test::fileBytes(QStringLiteral(NWIND_FIXTURE));
    }
    void unreadableOldFileChangesNothing()
    {
        QFETCH(QByteArray, content);
        TestProgramFolder folder;
        // The reader is linked so the old-engine case actually reaches the reader; the stored
        // "Kept" row must survive each failure.
        QVERIFY(installReader(folder));
        QVERIFY(test::addStoredRow(folder, QStringLiteral("Kept")));
        QTemporaryDir old;
        QVERIFY(test::writeFile(QDir(old.path()).filePath(kOldDataFileName), content));
        const MigrationResult result = MigrateData(old.path());
        QVERIFY(!result.ok);
        QVERIFY(result.message.startsWith(QStringLiteral("The data of the previous version could not be read:")));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")), QStringList{QStringLiteral("Kept")});
    }

    void migrationMapsTheOldRowsAndCleansTwice()
    {
        TestProgramFolder folder;
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        const MigrationResult first = MigrateData(old.path());
        QVERIFY2(first.ok, qPrintable(first.message));
        QVERIFY(first.insertFailures.isEmpty());
        QVERIFY(first.accountFailures.isEmpty());
        // Document paths also create their hanging folder and file folder rows, e.g. r1 and r2
        // give Ann|Tax|2020 and Ann|Tax|2020|Receipts. The expected document comment and the
        // O'Neil owner appear in their converted stored forms. Only ann keeps a Tax cabinet row.
        const QStringList once = rowsBelowOwners(folder);
        QCOMPARE(once, QStringList({QStringLiteral("Ann|Tax|2020|<null>|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("Ann|Tax|2020|Receipts|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("Ann|Tax|2020|Receipts|r1|YES|2004-05-25|itch39s"),
                                    QStringLiteral("Ann|Tax|2020|Receipts|r2|YES|2004-05-25|itch39s"),
                                    QStringLiteral("Bob|Home|<null>|<null>|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("Och39Neil|X|<null>|<null>|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("Och39Neil|X|Y|<null>|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("Och39Neil|X|Y|Z|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("Och39Neil|X|Y|Z|d|YES|2004-05-25|itch39s"),
                                    QStringLiteral("ann|Tax|2021|<null>|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("ann|Tax|2021|Bills|<null>|<null>|<null>|<null>"),
                                    QStringLiteral("ann|Tax|2021|Bills|b1|YES|2004-05-25|itch39s"),
                                    QStringLiteral("ann|Tax|<null>|<null>|<null>|<null>|<null>|<null>")}));
        // Names that differ in letter case only are one entry: the newer cabinet row stays.
        // A row without an owner adds nothing.
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Lost'")), 0);
        // One account per owner, letter case ignored, in the group Users.
        QCOMPARE(accounts(folder).filter(QStringLiteral("|quartzel|")),
                 QStringList({QStringLiteral("Ann|quartzel|Users"), QStringLiteral("Bob|quartzel|Users"),
                              QStringLiteral("O'Neil|quartzel|Users")}));

        // The second run adds everything again; the clean-up leaves one row per path below the owners, and the
        // accounts that exist are no failure.
        const MigrationResult second = MigrateData(old.path());
        QVERIFY(second.ok);
        QVERIFY(second.accountFailures.isEmpty());
        // Rows below the owners match the first run's snapshot exactly, so the duplicates added by
        // the second run were cleaned up.
        QCOMPARE(rowsBelowOwners(folder), once);
        // One owner row per owner, letter case ignored, however many old rows and runs name it.
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records WHERE File_Cabinet IS NULL ORDER BY "
                                            "Counter")),
                 QStringList({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Och39Neil")}));
    }

    // The journal is cleared before and after so only the migration's own step is undone. SELECT *
    // ordered by Counter shows that undo restores the earlier rows exactly and redo gives back
    // identical rows, counters included.
    void migrationIsOneUndoStep()
    {
        TestProgramFolder folder;
        change_journal::clear();
        QVERIFY(test::addStoredRow(folder, QStringLiteral("Kept")));
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        const QString all = QStringLiteral("SELECT * FROM Records ORDER BY Counter");
        const QStringList before = folder.rows(all);
        const MigrationResult result = MigrateData(old.path());
        QVERIFY2(result.ok, qPrintable(result.message));
        const QStringList after = folder.rows(all);
        QCOMPARE(change_journal::undoDescription(), QStringLiteral("Migration"));
        QVERIFY(change_journal::undo());
        QCOMPARE(folder.rows(all), before);
        QVERIFY(change_journal::redo());
        QCOMPARE(folder.rows(all), after);
        change_journal::clear();
    }

    void anOwnerReplacedByANumberStaysOneOwner()
    {
        // Eleven apostrophes are too long once encoded and hold nothing but special characters: the name becomes a
        // number, the same number in every old row that names it.
        TestProgramFolder folder;
        QTemporaryDir old;
        const QString owner(11, QLatin1Char('\''));
        QVERIFY(writeOldFolder(old.path(), {owner + QStringLiteral("/Tax/2020/Receipts/r1"),
                                            owner + QStringLiteral("/Tax/2020/Receipts/r2"),
                                            owner + QStringLiteral("/Home/-/-/-")}));
        const MigrationResult result = MigrateData(old.path());
        QVERIFY2(result.ok, qPrintable(result.message));
        // Three old rows naming the owner leave one distinct owner value and one owner row, two
        // documents, and two cabinet rows without a hanging folder: Tax and Home.
        const QStringList owners = folder.rows(QStringLiteral("SELECT DISTINCT Folder_Owner FROM Records"));
        QCOMPARE(owners.size(), 1);
        QVERIFY(owners.first().endsWith(QStringLiteral("FieldReplaced")));
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet IS NULL")), 1);
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 2);
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Hanging_Folder IS NULL AND "
                                             "File_Cabinet IS NOT NULL")),
                 2);
    }

    void oldDatesOfBothFormsAreRead()
    {
        TestProgramFolder folder;
        QTemporaryDir old;
        // Dates cover the forms mm/dd/yyyy, m/d/yyyy, yyyy-mm-dd and one with a time of day. An
        // empty date after '@' becomes NULL without counting as unreadable. The two rows with
        // "13/45/2004" and one with "someday" are counted by their text, 3 in all.
        QVERIFY(writeOldFolder(
            old.path(),
            {QStringLiteral("Ann/Tax/2020/R/slashes@05/25/2004"), QStringLiteral("Ann/Tax/2020/R/short@5/6/2004"),
             QStringLiteral("Ann/Tax/2020/R/iso@2004-05-26"),
             QStringLiteral("Ann/Tax/2020/R/with a time@05/27/2004 10:30:00"), QStringLiteral("Ann/Tax/2020/R/none@"),
             QStringLiteral("Ann/Tax/2020/R/bad1@13/45/2004"), QStringLiteral("Ann/Tax/2020/R/bad2@13/45/2004"),
             QStringLiteral("Ann/Tax/2020/R/bad3@someday")}));
        const MigrationResult result = MigrateData(old.path());
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Document, Document_Date FROM Records WHERE Document IS NOT NULL "
                                            "ORDER BY Document")),
                 QStringList({QStringLiteral("bad1|<null>"), QStringLiteral("bad2|<null>"),
                              QStringLiteral("bad3|<null>"), QStringLiteral("iso|2004-05-26"),
                              QStringLiteral("none|<null>"), QStringLiteral("short|2004-05-06"),
                              QStringLiteral("slashes|2004-05-25"), QStringLiteral("with a time|2004-05-27")}));
        // None is dropped silently: the final message names each date that could not be read, with its count.
        QCOMPARE(result.unreadableDates,
                 (QMap<QString, int>{{QStringLiteral("13/45/2004"), 2}, {QStringLiteral("someday"), 1}}));
        QCOMPARE(migrationSuccessText(result),
                 QStringLiteral("Migration was successful.\r\n\r\n3 document date(s) could not be read; those "
                                "documents were migrated without a date:\r\n\"13/45/2004\": 2 document(s)\r\n"
                                "\"someday\": 1 document(s)"));

        // The window shows that message last.
        TestProgramFolder again;
        RecordingMessageService shown;
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({old.path()});
        MigrateWindow window([] {});
        window.show();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdNow")), Qt::LeftButton);
        QCOMPARE(shown.last().title, QStringLiteral("Migration..."));
        QCOMPARE(shown.last().text, migrationSuccessText(result));
    }

    void aRecordsViewIsNotRead()
    {
        // A view without end would be read for ever; only a table named Records is the old data.
        TestProgramFolder folder;
        QTemporaryDir old;
        {
            auto db = Database::openFile(QDir(old.path()).filePath(kOldDataFileName), true, false, nullptr);
            QVERIFY(db->execute(QStringLiteral(
                "CREATE VIEW Records AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                "SELECT 'Owner' || i AS Folder_Owner, 'C' AS File_Cabinet, 'H' AS Hanging_Folder, 'F' AS File_Folder, "
                "'D' AS Document, 'YES' AS Active_Document, NULL AS Document_Date, NULL AS Comments FROM n")));
        }
        // The recursive view would never end, so the migration must fail on "no table Records" and
        // leave the current Records empty.
        const MigrationResult result = MigrateData(old.path());
        QVERIFY(!result.ok);
        QVERIFY(result.message.startsWith(QStringLiteral("The data of the previous version could not be read:")));
        QVERIFY2(result.message.contains(QStringLiteral("has no table Records")), qPrintable(result.message));
        QCOMPARE(folder.count(), 0);
    }

    void tooMuchOldDataIsRefused_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("textBytes");
        // Each case sets one limit below what kOldRows holds (6 rows, or more than 200 text bytes)
        // and leaves the other limit high.
        QTest::newRow("rows") << qint64(3) << qint64(1000000);
        QTest::newRow("text") << qint64(100) << qint64(200);
    }
    void tooMuchOldDataIsRefused()
    {
        QFETCH(qint64, rows);
        QFETCH(qint64, textBytes);
        TestProgramFolder folder;
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        MigrationOptions options;
        options.limits.rows = rows;
        options.limits.textBytes = textBytes;
        const MigrationResult result = MigrateData(old.path(), options);
        QVERIFY(!result.ok);
        QVERIFY(result.message.startsWith(QStringLiteral("The data of the previous version could not be read:")));
        QVERIFY2(result.message.contains(QStringLiteral("holds more than any filing system")),
                 qPrintable(result.message));
        // The refusal comes before anything is written: no Records rows and no account with the
        // migration's PersonalId.
        QCOMPARE(folder.count(), 0);
        QVERIFY(accounts(folder).filter(QStringLiteral("|quartzel|")).isEmpty());
    }

    void aHugeOldValueIsRefusedBeforeItIsCopied()
    {
        TestProgramFolder folder;
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), {QStringLiteral("Ann/Tax")}));
        {
            auto db = Database::openFile(QDir(old.path()).filePath(kOldDataFileName), false, false, nullptr);
            // The Ann/Tax row has no document, yet its Comments is set to a 1,000,000-byte zero
            // blob, and that alone must refuse the migration.
            QVERIFY(db->execute(QStringLiteral("UPDATE Records SET Comments = zeroblob(1000000)")));
        }
        const MigrationResult result = MigrateData(old.path());
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(QStringLiteral("longer than any")), qPrintable(result.message));
        QCOMPARE(folder.count(), 0);
    }

    void accountsShareOneKeyTheStoreAccepts()
    {
        // One key derivation serves every account of a migration; it stays as strong as any other account's.
        TestProgramFolder folder;
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        QVERIFY(MigrateData(old.path()).ok);
        auto store = Database::openFile(folder.workgroupPath(), false, true, nullptr);
        RowSet keys;
        QVERIFY(store->snapshot(
            QStringLiteral("SELECT Salt, Hash, Iterations FROM Users WHERE PersonalId = 'quartzel'"), {}, &keys));
        // The three owners Ann, Bob and O'Neil each got a migration account. Every stored key uses
        // kPasswordIterations and verifies the migration password, with letter case significant.
        QCOMPARE(keys.recordCount(), 3);
        for (const QVariantList& row : keys.rows()) {
            PasswordHash key;
            QVERIFY(readPasswordHash(row.value(0), row.value(1), row.value(2), &key));
            QCOMPARE(key.iterations, kPasswordIterations);
            QVERIFY(verifyPassword(QStringLiteral("wickerly"), key));
            QVERIFY(!verifyPassword(QStringLiteral("Wickerly"), key));
        }
    }

    void cancelDuringTheAccountsUndoesEverything()
    {
        TestProgramFolder folder;
        QVERIFY(test::addStoredRow(folder, QStringLiteral("Kept/Cab")));
        const QStringList before = folder.rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
        const QStringList accountsBefore = accounts(folder);
        QStringList paths;
        // Forty owners, each with one cabinet, give 40 old rows and 40 accounts.
        for (int i = 0; i < 40; ++i) {
            paths << QStringLiteral("Owner%1/Cabinet").arg(i);
        }
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), paths));
        MigrationOptions options;
        QList<int> percents;
        int asked = 0;
        // Asked once per row, then once per account: the cancel comes after the tenth account.
        options.cancelRequested = [&asked] {
            return ++asked == 50;
        };
        options.progress = [&percents](int percent) {
            percents << percent;
        };
        const MigrationResult result = MigrateData(old.path(), options);
        // A cancel during the accounts still rolls back the rows already stored, and the accounts
        // made before it.
        QVERIFY(result.cancelled);
        QCOMPARE(result.message,
                 QStringLiteral("The migration was cancelled. The current database is as it was before."));
        QCOMPARE(folder.rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")), before);
        QCOMPARE(accounts(folder), accountsBefore);
        // The accounts move the progress on, past the rows' share.
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        QVERIFY(percents.last() > 85);
    }

    void failedAccountIsReportedOncePerOwner()
    {
        TestProgramFolder folder;
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        {
            auto store = Database::openFile(folder.workgroupPath(), false, false, nullptr);
            // A trigger in the workgroup store aborts the insert of user Ann only, so that one
            // account fails while the migration still succeeds.
            QVERIFY(store->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Users WHEN NEW.Name = 'Ann' "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        }
        const MigrationResult result = MigrateData(old.path());
        QVERIFY(result.ok);
        // Ann and ann are one owner, so the refused account is reported once; the other two
        // accounts are created.
        QCOMPARE(result.accountFailures.size(), 1);
        QVERIFY(result.accountFailures.first().startsWith(QStringLiteral("Error: ")));
        QVERIFY(result.accountFailures.first().contains(QStringLiteral("-refused by test")));
        QCOMPARE(accountFailureTitle(), QStringLiteral("Error Adding User System Information"));
        QCOMPARE(accounts(folder).filter(QStringLiteral("|quartzel|")).size(), 2);
    }

    void cancelLeavesTheDatabaseAsItWas()
    {
        TestProgramFolder folder;
        QVERIFY(test::addStoredRow(folder, QStringLiteral("Kept/Cab")));
        const QStringList before = folder.rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
        const QStringList accountsBefore = accounts(folder);
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        MigrationOptions options;
        int asked = 0;
        options.cancelRequested = [&asked] {
            // The cancel is seen at the second ask, early in the rows; the result is not ok, and
            // Records and accounts match the snapshots.
            return ++asked == 2;
        };
        const MigrationResult result = MigrateData(old.path(), options);
        QVERIFY(!result.ok);
        QVERIFY(result.cancelled);
        QCOMPARE(folder.rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")), before);
        QCOMPARE(accounts(folder), accountsBefore);
    }

    void migrationPasswordIsASetting()
    {
        TestProgramFolder folder;
        // Without a stored setting the default password applies; writing
        // setting::MigrationUserPassword replaces it.
        QCOMPARE(migrationUserPassword(), QStringLiteral("wickerly"));
        writeSetting(setting::MigrationUserPassword, QStringLiteral("other"));
        QCOMPARE(migrationUserPassword(), QStringLiteral("other"));
    }

    void windowOffersAndRecordsTheDecision_data()
    {
        // Columns: the stored MigrateApp value, the button pressed, and the old folder's content.
        // The content is "rows" (one Ann/Tax row), "bad" (100 'x' bytes) or anything else (no data
        // file). They are followed by the queued answer (0 for none), the expected message titles,
        // the setting afterwards, whether the window closed and whether the entries callback ran.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("folderContent");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("entries");
        const QString missing = QStringLiteral("Missing File.");
        const QString migration = QStringLiteral("Migration...");
        // Later with nothing stored records "2" and opens the entries; after a migration ("4")
        // Later keeps "4" and opens nothing.
        QTest::newRow("later") << QString() << QStringLiteral("cmdLater") << QString() << 0 << QStringList{migration}
                               << QStringLiteral("2") << true << true;
        QTest::newRow("later after a migration") << QStringLiteral("4") << QStringLiteral("cmdLater") << QString() << 0
                                                 << QStringList{migration} << QStringLiteral("4") << true << false;
        // Now without a data file shows "Missing File.", keeps the window open and stores nothing.
        QTest::newRow("now without folders.mdb keeps the window")
            << QString() << QStringLiteral("cmdNow") << QStringLiteral("none") << 0 << QStringList{missing} << QString()
            << false << false;
        QTest::newRow("now migrates") << QStringLiteral("3") << QStringLiteral("cmdNow") << QStringLiteral("rows") << 0
                                      << QStringList{migration} << QStringLiteral("4") << true << true;
        // Pressing Now with "4" stored asks first. No keeps "4" without opening entries; Yes
        // migrates again, so two messages carry the migration title.
        QTest::newRow("again, declined") << QStringLiteral("4") << QStringLiteral("cmdNow") << QStringLiteral("rows")
                                         << int(MessageAnswer::No) << QStringList{migration} << QStringLiteral("4")
                                         << true << false;
        QTest::newRow("again, confirmed")
            << QStringLiteral("4") << QStringLiteral("cmdNow") << QStringLiteral("rows") << int(MessageAnswer::Yes)
            << QStringList{migration, migration} << QStringLiteral("4") << true << true;
        // A failed migration from "3" records "2", closes the window and still opens the entries.
        QTest::newRow("failed migration postpones")
            << QStringLiteral("3") << QStringLiteral("cmdNow") << QStringLiteral("bad") << 0 << QStringList{migration}
            << QStringLiteral("2") << true << true;
    }
    void windowOffersAndRecordsTheDecision()
    {
        QFETCH(QString, stored);
        QFETCH(QString, button);
        QFETCH(QString, folderContent);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QString, expected);
        QFETCH(bool, closed);
        QFETCH(bool, entries);
        TestProgramFolder folder;
        QVERIFY(installReader(folder));
        writeSetting(setting::MigrateApp, stored);
        QTemporaryDir old;
        if (folderContent == QLatin1String("rows")) {
            QVERIFY(writeOldFolder(old.path(), {QStringLiteral("Ann/Tax")}));
        } else if (folderContent == QLatin1String("bad")) {
            QVERIFY(test::writeFile(QDir(old.path()).filePath(kOldDataFileName), QByteArray(100, 'x')));
        }
        RecordingMessageService shown;
        if (answer != 0) {
            shown.pushAnswer(MessageAnswer(answer));
        }
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({old.path()});
        int entriesShown = 0;
        // The callback counts how often the window opens the entries, which the entries column
        // checks.
        MigrateWindow window([&entriesShown] { ++entriesShown; });
        QCOMPARE(window.windowTitle(), QStringLiteral("Migrate"));
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("lblDescription"))
                    ->text()
                    .endsWith(QStringLiteral("Do you want to migrate your data to the new version at this time?")));
        window.show();
        QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
        QStringList titles;
        for (const Message& message : shown.shown()) {
            titles << message.title;
        }
        QCOMPARE(titles, messages);
        QCOMPARE(window.isVisible(), !closed);
        QCOMPARE(readSetting(setting::MigrateApp), expected);
        QCOMPARE(entriesShown > 0, entries);
        // Every case that migrates real rows ends on the plain success text; the declined case
        // never reaches it.
        if (folderContent == QLatin1String("rows") && answer != int(MessageAnswer::No)) {
            QCOMPARE(shown.last().text, QStringLiteral("Migration was successful."));
        }
    }

    void helpOpensTheMigrationHelpWithItsSearch()
    {
        TestProgramFolder folder;
        // The shipped help folder is copied into the program folder so the window's Help button
        // finds its pages there.
        const QDir shipped(QDir(TestProgramFolder::programFilesFolder()).filePath(QStringLiteral("Migratedsr.hlp")));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("Migratedsr.hlp"))));
        for (const QString& name : shipped.entryList(QDir::Files)) {
            QVERIFY(QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("Migratedsr.hlp/") + name)));
        }
        RecordingMessageService shown;
        MigrateWindow window([] {});
        window.show();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdHelp")), Qt::LeftButton);
        QCOMPARE(shown.count(), 0);
        // Help opens a viewer at the migration help's index.html with its search shown, and no
        // message; quitAll closes it so later tests start with none.
        QVERIFY(HelpViewer::current());
        QVERIFY(HelpViewer::current()->isSearchShown());
        QVERIFY(HelpViewer::current()->browser()->source().toLocalFile().endsWith(
            QStringLiteral("Migratedsr.hlp/index.html")));
        HelpViewer::quitAll();
    }
};

QTEST_MAIN(TestMigration)
#include "TestMigration.moc"
