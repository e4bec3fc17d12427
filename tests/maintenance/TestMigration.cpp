#include "core/Settings.h"
#include "db/Database.h"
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

const QString kRecordsColumns = QStringLiteral("Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, "
                                               "Active_Document, Document_Date, Comments");

// A previous version's program folder whose folders.mdb is an SQLite file with the old Records table. Each row is
// "owner/cabinet/hanging/folder/document" in the old stored form; "-" stands for NULL.
bool writeOldFolder(const QString& folder, const QStringList& paths)
{
    auto db = Database::openFile(QDir(folder).filePath(kOldDataFileName), true, false, nullptr);
    if (!db || !db->execute(QStringLiteral("CREATE TABLE Records (Folder_Owner TEXT, File_Cabinet TEXT, Hanging_Folder "
                                           "TEXT, File_Folder TEXT, Document TEXT, Active_Document TEXT, "
                                           "Document_Date TEXT, Comments TEXT)"))) {
        return false;
    }
    for (const QString& path : paths) {
        QStringList names = path.split(QLatin1Char('/'));
        QVariantList values;
        for (int i = 0; i < 5; ++i) {
            const QString name = names.value(i, QStringLiteral("-"));
            values << (name == QLatin1String("-") ? QVariant() : QVariant(name));
        }
        const bool document = values[4].isValid();
        values << (document ? QVariant(QStringLiteral("YES")) : QVariant())
               << (document ? QVariant(QStringLiteral("2004-05-25")) : QVariant())
               << (document ? QVariant(QStringLiteral("it& Chr(39) &s")) : QVariant());
        if (!db->execute(QStringLiteral("INSERT INTO Records (") + kRecordsColumns +
                             QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         values)) {
            return false;
        }
    }
    return true;
}

const QStringList kOldRows{QStringLiteral("Ann/Tax/2020/Receipts/r1"), QStringLiteral("Ann/Tax/2020/Receipts/r2"),
                           QStringLiteral("ann/Tax/2021/Bills/b1"),    QStringLiteral("Bob/Home/-/-/-"),
                           QStringLiteral("O& Chr(39) &Neil/X/Y/Z/d"), QStringLiteral("-/Lost/-/-/-")};

// Every row below the owners, without its Counter, sorted.
QStringList rowsBelowOwners(const TestProgramFolder& folder)
{
    QStringList rows = folder.rows(QStringLiteral("SELECT ") + kRecordsColumns +
                                   QStringLiteral(" FROM Records WHERE File_Cabinet IS NOT NULL"));
    rows.sort();
    return rows;
}

QStringList accounts(const TestProgramFolder& folder)
{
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
    void jetReaderReadsAnOldEngineFile()
    {
        jet::JetTable table;
        EngineError error;
        QVERIFY2(jet::readTable(QStringLiteral(NWIND_FIXTURE), QStringLiteral("Shippers"), &table, &error),
                 qPrintable(error.description));
        QCOMPARE(table.columns,
                 QStringList({QStringLiteral("ShipperID"), QStringLiteral("CompanyName"), QStringLiteral("Phone")}));
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows[0].mid(0, 2), QStringList({QStringLiteral("1"), QStringLiteral("Speedy Express")}));
        QCOMPARE(table.rows[2].mid(0, 2), QStringList({QStringLiteral("3"), QStringLiteral("Federal Shipping")}));
        QVERIFY(!jet::readTable(QStringLiteral(NWIND_FIXTURE), QStringLiteral("Records"), &table, &error));
    }

    void oldEngineRowsAreMappedByColumnName()
    {
        jet::JetTable table;
        table.columns = QStringList{QStringLiteral("Comments"),       QStringLiteral("document_date"),
                                    QStringLiteral("Document"),       QStringLiteral("File_Folder"),
                                    QStringLiteral("Hanging_Folder"), QStringLiteral("File_Cabinet"),
                                    QStringLiteral("FOLDER_OWNER"),   QStringLiteral("Active_Document")};
        table.rows << QStringList{QStringLiteral("note"), QStringLiteral("05/25/2004"), QStringLiteral("d"),
                                  QStringLiteral("F"),    QStringLiteral("H"),          QStringLiteral("C"),
                                  QStringLiteral("O"),    QStringLiteral("YES")};
        QList<OldRecord> rows;
        EngineError error;
        QVERIFY(oldRecordsFromTable(table, &rows, &error));
        QCOMPARE(rows.size(), 1);
        const OldRecord& row = rows.first();
        QCOMPARE(QStringList({row.Folder_Owner, row.File_Cabinet, row.Hanging_Folder, row.File_Folder, row.Document,
                              row.Active_Document, row.Comments}),
                 QStringList({QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("F"),
                              QStringLiteral("d"), QStringLiteral("YES"), QStringLiteral("note")}));
        QCOMPARE(row.Document_Date, QDate(2004, 5, 25));

        table.columns.removeAt(2);
        QVERIFY(!oldRecordsFromTable(table, &rows, &error));
    }

    void unreadableOldFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a data file") << QByteArray(4096, 'x');
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("old engine file without Records") << test::fileBytes(QStringLiteral(NWIND_FIXTURE));
    }
    void unreadableOldFileChangesNothing()
    {
        QFETCH(QByteArray, content);
        TestProgramFolder folder;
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
        QCOMPARE(rowsBelowOwners(folder), once);
        // One owner row per owner, letter case ignored, however many old rows and runs name it.
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records WHERE File_Cabinet IS NULL ORDER BY "
                                            "Counter")),
                 QStringList({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Och39Neil")}));
    }

    void failedAccountIsReportedOncePerOwner()
    {
        TestProgramFolder folder;
        QTemporaryDir old;
        QVERIFY(writeOldFolder(old.path(), kOldRows));
        {
            auto store = Database::openFile(folder.workgroupPath(), false, false, nullptr);
            QVERIFY(store->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Users WHEN NEW.Name = 'Ann' "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        }
        const MigrationResult result = MigrateData(old.path());
        QVERIFY(result.ok);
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
        QCOMPARE(migrationUserPassword(), QStringLiteral("wickerly"));
        writeSetting(setting::MigrationUserPassword, QStringLiteral("other"));
        QCOMPARE(migrationUserPassword(), QStringLiteral("other"));
    }

    void windowOffersAndRecordsTheDecision_data()
    {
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
        QTest::newRow("later") << QString() << QStringLiteral("cmdLater") << QString() << 0 << QStringList{migration}
                               << QStringLiteral("2") << true << true;
        QTest::newRow("later after a migration") << QStringLiteral("4") << QStringLiteral("cmdLater") << QString() << 0
                                                 << QStringList{migration} << QStringLiteral("4") << true << false;
        QTest::newRow("now without folders.mdb keeps the window")
            << QString() << QStringLiteral("cmdNow") << QStringLiteral("none") << 0 << QStringList{missing} << QString()
            << false << false;
        QTest::newRow("now migrates") << QStringLiteral("3") << QStringLiteral("cmdNow") << QStringLiteral("rows") << 0
                                      << QStringList{migration} << QStringLiteral("4") << true << true;
        QTest::newRow("again, declined") << QStringLiteral("4") << QStringLiteral("cmdNow") << QStringLiteral("rows")
                                         << int(MessageAnswer::No) << QStringList{migration} << QStringLiteral("4")
                                         << true << false;
        QTest::newRow("again, confirmed")
            << QStringLiteral("4") << QStringLiteral("cmdNow") << QStringLiteral("rows") << int(MessageAnswer::Yes)
            << QStringList{migration, migration} << QStringLiteral("4") << true << true;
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
        if (folderContent == QLatin1String("rows") && answer != int(MessageAnswer::No)) {
            QCOMPARE(shown.last().text, QStringLiteral("Migration was successful."));
        }
    }

    void helpOpensTheMigrationHelpWithItsSearch()
    {
        TestProgramFolder folder;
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
        QVERIFY(HelpViewer::current());
        QVERIFY(HelpViewer::current()->isSearchShown());
        QVERIFY(HelpViewer::current()->browser()->source().toLocalFile().endsWith(
            QStringLiteral("Migratedsr.hlp/index.html")));
        HelpViewer::quitAll();
    }
};

QTEST_MAIN(TestMigration)
#include "TestMigration.moc"
