/*
 * Table-driven tests for the data-entry rules: name length, date parsing, how comments are kept,
 * the more-data setting and the window texts for each level. It also covers which operation a
 * request maps to, the tree key built for a record and how a rename merges edited fields. Each
 * *_data slot lists rows, and the slot with the same name fetches them and compares with
 * EntryRules. The rule tests call static functions. The operation tests build an EntryRules from
 * an EntryRequest and then call buildRecord and updatedEntry on that instance.
 */
#include "entry/EntryRules.h"

#include "support/RowHelpers.h"

#include <QTest>

using namespace dossaro;
using dossaro::test::entryAt;

Q_DECLARE_METATYPE(dossaro::Level)
Q_DECLARE_METATYPE(dossaro::EntryRules::NameProblem)
Q_DECLARE_METATYPE(dossaro::EntryRules::Operation)

class TestEntryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<EntryRules::NameProblem>("problem");
        using P = EntryRules::NameProblem;
        QTest::newRow("empty") << QString() << P::Empty;
        // Forty characters is the upper bound that is still accepted; the next row shows forty-one
        // is rejected.
        QTest::newRow("forty plain") << QString(40, QLatin1Char('a')) << P::None;
        QTest::newRow("forty-one plain") << QString(41, QLatin1Char('a')) << P::TooLong;
        // Each apostrophe is stored as four characters.
        QTest::newRow("grows past forty") << QString(30, QLatin1Char('a')) + QStringLiteral("'''") << P::TooLong;
        // If '#', '[', ']' and the apostrophe each take four stored characters, 24 + 16 = 40,
        // exactly at the limit, so the name passes.
        QTest::newRow("grows to forty") << QString(24, QLatin1Char('a')) + QStringLiteral("#[]'") << P::None;
        // Non-ASCII letters and a dash count as plain characters here, since the name is well
        // under forty.
        QTest::newRow("unicode") << QStringLiteral("Ärzte – Übersicht") << P::None;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(EntryRules::NameProblem, problem);
        QCOMPARE(EntryRules::checkName(name), problem);
    }

    void messages()
    {
        QCOMPARE(EntryRules::nameMessage(EntryRules::NameProblem::Empty),
                 QStringLiteral("Incorrect Entry!.  Please enter a value."));
        QCOMPARE(EntryRules::nameMessage(EntryRules::NameProblem::TooLong),
                 QStringLiteral("You have exceeded the allowable length!  This may be due to the internal conversion "
                                "of special characters.\r\nPlease minimize the number of special characters for you "
                                "entry."));
        QVERIFY(EntryRules::nameMessage(EntryRules::NameProblem::None).isEmpty());
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Text is read month first, so "03/05/2024" is 5 March.
        QTest::newRow("month first") << QStringLiteral("03/05/2024") << QDate(2024, 3, 5);
        // Surrounding blanks are tolerated.
        QTest::newRow("blanks around") << QStringLiteral(" 12/31/1999 ") << QDate(1999, 12, 31);
        QTest::newRow("leap day") << QStringLiteral("02/29/2024") << QDate(2024, 2, 29);
        // Impossible calendar dates give an invalid QDate rather than being moved to a nearby
        // valid date.
        QTest::newRow("leap day of a common year") << QStringLiteral("02/29/2023") << QDate();
        QTest::newRow("month 13") << QStringLiteral("13/01/2024") << QDate();
        QTest::newRow("day 45") << QStringLiteral("01/45/2024") << QDate();
        QTest::newRow("month 0") << QStringLiteral("00/10/2024") << QDate();
        // Year zero is rejected as well.
        QTest::newRow("year 0") << QStringLiteral("01/01/0000") << QDate();
        // Leftover input-mask prompts or partly typed fields count as no date.
        QTest::newRow("prompts only") << QStringLiteral("__/__/____") << QDate();
        QTest::newRow("partly typed") << QStringLiteral("3_/05/2024") << QDate();
        QTest::newRow("blanks removed by the mask") << QStringLiteral("//") << QDate();
        QTest::newRow("empty") << QString() << QDate();
        // An ISO-style date is rejected, so only the slash form is read.
        QTest::newRow("day first is not read") << QStringLiteral("2024-03-05") << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(EntryRules::parseDate(text), date);
        if (date.isValid()) {
            // For valid dates, formatting with dateText and parsing again must give back the same
            // date.
            QCOMPARE(EntryRules::parseDate(EntryRules::dateText(date)), date);
        }
    }

    void commentsToStore_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // The text box shows line breaks as LF, so unchanged text keeps the stored CR LF or lone
        // CR form instead of the typed one.
        QTest::newRow("CR LF shown as LF")
            << QStringLiteral("a\nb") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone CR shown as LF")
            << QStringLiteral("a\nb") << QStringLiteral("a\rb") << QStringLiteral("a\rb");
        // Once the text really differs, the typed form is stored as it is, with LF breaks.
        QTest::newRow("edited") << QStringLiteral("a\nc") << QStringLiteral("a\r\nb") << QStringLiteral("a\nc");
        QTest::newRow("new document") << QStringLiteral("x") << QString() << QStringLiteral("x");
        // Clearing the box stores an empty string even though something was stored before.
        QTest::newRow("emptied") << QString() << QStringLiteral("a\r\nb") << QString();
    }
    void commentsToStore()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(EntryRules::commentsToStore(typed, stored), expected);
    }

    void moreData_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("asks");
        // Only "False", in any letter case, stops the prompt; an unset value or any other text
        // keeps asking.
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("mixed case") << QStringLiteral("fALSE") << false;
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("unset") << QString() << true;
        QTest::newRow("anything else") << QStringLiteral("no") << true;
    }
    void moreData()
    {
        QFETCH(QString, setting);
        QFETCH(bool, asks);
        QCOMPARE(EntryRules::asksForMore(setting), asks);
    }

    void windows_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("question");
        // Each level has its own window name, caption suffix, help topic number and follow-up
        // question.
        QTest::newRow("owner") << Level::FolderOwner << QStringLiteral("frmAddFolderOwner")
                               << QStringLiteral("- Folder Owner Data Entry") << 37
                               << QStringLiteral("Do you want to enter another Folder Owner?");
        QTest::newRow("cabinet") << Level::FileCabinet << QStringLiteral("frmAddFileCabinet")
                                 << QStringLiteral("- File Cabinet Data Entry") << 38
                                 << QStringLiteral("Do you want to enter another File Cabinet?");
        QTest::newRow("hanging folder") << Level::HangingFolder << QStringLiteral("frmAddHangingFolder")
                                        << QStringLiteral("- Hanging Folder Data Entry") << 39
                                        << QStringLiteral("Do you want to enter another Hanging Folder?");
        QTest::newRow("file folder") << Level::FileFolder << QStringLiteral("frmAddFileFolder")
                                     << QStringLiteral("- File Folder Data Entry") << 40
                                     << QStringLiteral("Do you want to enter another File Folder?");
        QTest::newRow("document") << Level::Document << QStringLiteral("frmAddDocument")
                                  << QStringLiteral("- Document Data Entry") << 41
                                  << QStringLiteral("Do you want to enter another Document?");
    }
    void windows()
    {
        QFETCH(Level, level);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(int, topic);
        QFETCH(QString, question);
        QCOMPARE(EntryRules::windowName(level), window);
        QCOMPARE(EntryRules::captionText(level), caption);
        QCOMPARE(EntryRules::helpTopic(level), topic);
        QCOMPARE(EntryRules::moreDataQuestion(level), question);
        // The number of name fields the window asks for equals the level's depth.
        QCOMPARE(EntryRules::nameLevels(level).size(), depthOf(level));
    }

    void operationsAndKeys_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<EntryRules::Operation>("operation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("keyBefore");
        using O = EntryRules::Operation;
        // Judging by the expected keys, a key is the level label followed by the path joined
        // without separators, with some characters written out as longer escapes.
        QTest::newRow("owner") << QStringLiteral("O'Neil") << false << O::AddFolderOwner
                               << QStringLiteral("Folder Owner: Och39Neil") << false;
        // The owner window never renames.
        QTest::newRow("owner asked to rename")
            << QStringLiteral("A") << true << O::AddFolderOwner << QStringLiteral("Folder Owner: A") << false;
        // Cabinet, hanging-folder and file-folder entries have their key worked out before the
        // record is stored; the owner and document rows do not.
        QTest::newRow("cabinet") << QStringLiteral("A/B") << false << O::AddEntry << QStringLiteral("File Cabinet: AB")
                                 << true;
        QTest::newRow("cabinet renamed") << QStringLiteral("A/B") << true << O::RenameEntry
                                         << QStringLiteral("File Cabinet: AB") << true;
        QTest::newRow("hanging folder with #") << QStringLiteral("A/B/#1 [x]") << false << O::AddEntry
                                               << QStringLiteral("Hanging Folder: ABch351 ch91xch93") << true;
        QTest::newRow("file folder renamed")
            << QStringLiteral("A/B/H/F") << true << O::RenameEntry << QStringLiteral("File Folder: ABHF") << true;
        // A document's key is that of its file folder; the document name does not appear in it.
        QTest::newRow("document") << QStringLiteral("A/B/H/F/d") << false << O::AddEntry
                                  << QStringLiteral("File Folder: ABHF") << false;
        // Renaming a document maps to saving a document edit rather than a rename.
        QTest::newRow("document edited") << QStringLiteral("A/B/H/F/d") << true << O::SaveDocumentEdit
                                         << QStringLiteral("File Folder: ABHF") << false;
    }
    void operationsAndKeys()
    {
        QFETCH(QString, path);
        QFETCH(bool, rename);
        QFETCH(EntryRules::Operation, operation);
        QFETCH(QString, key);
        QFETCH(bool, keyBefore);
        const RecordData entry = entryAt(path);
        // Rows that do not ask for a rename add at the entry's own level, so the request matches
        // the depth of the path.
        const EntryRequest request = rename ? EntryRequest::rename(entry) : EntryRequest::add(entry, entry.Level);
        const EntryRules rules(request);
        QCOMPARE(rules.operation(), operation);
        QCOMPARE(rules.keyBeforeStoring(), keyBefore);
        // Rebuilding from the split path must keep the level and the entry name of the original
        // entry.
        const RecordData record = rules.buildRecord(path.split(QLatin1Char('/')));
        QCOMPARE(record.Level, entry.Level);
        QCOMPARE(GetEntryName(record), GetEntryName(entry));
        QCOMPARE(EntryRules::nodeKey(record), key);
    }

    void renameKeepsTheRestOfTheEntry()
    {
        RecordData entry = entryAt(QStringLiteral("A/B/H/F/d"));
        entry.Comments = QStringLiteral("old");
        entry.Document_Date = QDate(2020, 1, 2);
        const EntryRules rules(EntryRequest::rename(entry));
        // Only the document name changes in the rebuilt path, from d to e.
        RecordData record = rules.buildRecord(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("H"), QStringLiteral("F"), QStringLiteral("e")});
        record.Comments = QStringLiteral("new");
        record.Document_Date = QDate(2021, 2, 3);
        record.Active_Document = QStringLiteral("NO");
        // The merged entry takes the new name and the edited comment, date and active flag from
        // the record, not the old values.
        const RecordData updated = rules.updatedEntry(record);
        QCOMPARE(updated.Document, QStringLiteral("e"));
        QCOMPARE(updated.Comments, QStringLiteral("new"));
        QCOMPARE(updated.Document_Date, QDate(2021, 2, 3));
        QCOMPARE(updated.Active_Document, QStringLiteral("NO"));

        // A hanging-folder rename checks that a shorter path renames the field at that level and
        // keeps the level.
        const EntryRules folder(EntryRequest::rename(entryAt(QStringLiteral("A/B/H"))));
        const RecordData renamed =
            folder.updatedEntry(folder.buildRecord({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("K")}));
        QCOMPARE(renamed.Hanging_Folder, QStringLiteral("K"));
        QCOMPARE(renamed.Level, Level::HangingFolder);
    }
};

QTEST_GUILESS_MAIN(TestEntryRules)
#include "TestEntryRules.moc"
