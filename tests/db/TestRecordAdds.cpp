/*
 * Drives the add-side record operations against a seeded fixture folder and checks both the rows
 * they write and the dialogs they would show. Each test row runs between init, which sets the
 * folder up, and cleanup, which tears it down, so every case starts from the same rows. The
 * data-driven slots pair a record built with entryAt or document with the exact row text or path
 * change expected. table, changes and everything snapshot the folder before and after a call, so a
 * test can prove nothing else moved. The messages() recorder collects every dialog, and counting
 * it is how a silent refusal is told from a reported one.
 */
#include "db/NameEncoding.h"
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"

#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

// RecordTestBase supplies folder(), messages() and the row helpers as members, and QObject with
// Q_OBJECT lets QTest find and run the private slots.
class TestRecordAdds : public QObject, RecordTestBase
{
    Q_OBJECT

    QString newestRow() const
    {
        // Picks the row with the highest Counter, which is the one just inserted, as the fixture's
        // pipe-joined text with <null> for NULL. value(0) gives an empty string when the query
        // returns no row, so a failed insert shows up as a mismatch rather than a crash.
        return folder()
            .rows(QStringLiteral(
                "SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
                " Document_Date, Comments, Record_Marked, Document_Link_HadDocumentLink, Document_Link FROM Records"
                " ORDER BY Counter DESC LIMIT 1"))
            .value(0);
    }

private Q_SLOTS:
    // Runs before every data row, so rows never see each other's inserts.
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    // The depth of the path given to entryAt sets the level. Each expected text lists all eleven
    // selected columns, so every column below the level must come back <null>. The shared tail
    // covers Active_Document through Document_Link, which an entry row leaves at null or zero.
    void insertEntryWritesOneRowOfTheLevel_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("row");
        const QString rest = QStringLiteral("<null>|<null>|<null>|0|0|<null>");
        // The display name keeps the apostrophe, while the expected Folder_Owner text holds it
        // replaced by a token.
        QTest::newRow("owner") << entryAt(QStringLiteral("O'Neil"))
                               << QStringLiteral("Och39Neil|<null>|<null>|<null>|<null>|") + rest;
        QTest::newRow("cabinet") << entryAt(QStringLiteral("A/[x]"))
                                 << QStringLiteral("A|ch91xch93|<null>|<null>|<null>|") + rest;
        QTest::newRow("hanging folder") << entryAt(QStringLiteral("A/B/#1"))
                                        << QStringLiteral("A|B|ch351|<null>|<null>|") + rest;
        // Only the inner asterisk is replaced; the trailing one is kept as typed, which the
        // expected File_Folder text pins down.
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/a*b*"))
                                     << QStringLiteral("A|B|H|ach42b*|<null>|") + rest;
        // A document row also fills its details. The date is written as yyyy-MM-dd, and the
        // comments are encoded like the name, so their quote and pipe become tokens and the joined
        // row keeps one separator per column.
        QTest::newRow("document") << document(QStringLiteral("A/B/H/F/50%"), QDate(2004, 5, 25), QStringLiteral("NO"),
                                              QStringLiteral("it's | ok"))
                                  << QStringLiteral("A|B|H|F|50ch37|NO|2004-05-25|itch39s ch124 ok|0|0|<null>");
    }
    // Checks that one insert adds exactly one row, that this row is the newest by Counter, and
    // that success shows no dialog.
    void insertEntryWritesOneRowOfTheLevel()
    {
        QFETCH(RecordData, record);
        QFETCH(QString, row);
        const auto before = table(folder());
        QVERIFY(InsertEntry(record));
        QCOMPARE(newestRow(), row);
        QCOMPARE(table(folder()).size(), before.size() + 1);
        QCOMPARE(messages().count(), 0);
    }

    // Takes the level from the name "My Folders" instead of from a path depth. All four entry
    // operations must answer false, leave every table as it was and raise no dialog.
    void anUnknownLevelChangesNothingAndSaysNothing()
    {
        RecordData record = entryAt(QStringLiteral("A/X"));
        record.Level = levelFromName(QStringLiteral("My Folders"));
        const QStringList before = everything(folder());
        QVERIFY(!InsertEntry(record));
        QVERIFY(!AddEntry(record, QStringLiteral("X")));
        QVERIFY(!IsNameFree(record, QStringLiteral("X")));
        QVERIFY(!RenameEntryIfFree(record, QStringLiteral("Y")));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 0);
    }

    // extraRow seeds one more row before the call. inserted is the path expected to appear, and an
    // empty inserted means the name must be refused. Names are unique only among siblings: the
    // same cabinet under another owner, or the same hanging folder in another cabinet, is free,
    // while a case-insensitive match under the same parent is taken.
    void addEntry_data()
    {
        QTest::addColumn<QString>("extraRow");
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("new cabinet") << QString() << entryAt(QStringLiteral("A/X")) << QStringLiteral("A/X");
        QTest::newRow("cabinet name used under another owner only")
            << QStringLiteral("D/Q") << entryAt(QStringLiteral("A/Q")) << QStringLiteral("A/Q");
        QTest::newRow("hanging folder name used in another cabinet only")
            << QString() << entryAt(QStringLiteral("A/C/H")) << QStringLiteral("A/C/H");
        QTest::newRow("new document") << QString()
                                      << document(QStringLiteral("A/B/H/F/d'2"), QDate(2021, 3, 4),
                                                  QStringLiteral("YES"), QString())
                                      << QStringLiteral("A/B/H/F/dch392");
        QTest::newRow("same cabinet under the same owner") << QString() << entryAt(QStringLiteral("A/B")) << QString();
        QTest::newRow("letter case differs") << QString() << entryAt(QStringLiteral("a/b")) << QString();
        // E/B/X alone puts rows under E/B with no E/B row of its own; the name still counts as
        // taken because the lower row carries it.
        QTest::newRow("only rows below the name exist")
            << QStringLiteral("E/B/X") << entryAt(QStringLiteral("E/B")) << QString();
        QTest::newRow("owner taken") << QString() << entryAt(QStringLiteral("D")) << QString();
        // Document names clash on the name alone. The date, active flag and comments all differ
        // from the stored d1, and the name is still refused.
        QTest::newRow("document name taken whatever its details")
            << QString()
            << document(QStringLiteral("A/B/H/F/D1"), QDate(1999, 9, 9), QStringLiteral("NO"), QStringLiteral("x"))
            << QString();
        QTest::newRow("non-latin letter case differs")
            << QStringLiteral("A/Ärger") << entryAt(QStringLiteral("A/äRGER")) << QString();
        QTest::newRow("cyrillic letter case differs")
            << QStringLiteral("A/Папка") << entryAt(QStringLiteral("A/ПАПКА")) << QString();
        // The seeded row holds the encoded form, so the upper-case display name must be encoded
        // before the case-insensitive compare for the clash to be found.
        QTest::newRow("apostrophe name taken in its stored form")
            << QStringLiteral("Och39Neil") << entryAt(QStringLiteral("O'NEIL")) << QString();
    }
    // changes() marks an added path with a leading '>'. On success that path must be the only
    // change. On refusal the table is untouched and exactly one critical dialog quotes the refused
    // name.
    void addEntry()
    {
        QFETCH(QString, extraRow);
        QFETCH(RecordData, record);
        QFETCH(QString, inserted);
        if (!extraRow.isEmpty()) {
            addRow(folder(), extraRow);
        }
        const auto before = table(folder());
        // Gives the record's name at its own level, the same text the refusal message must quote.
        const QString name = GetEntryName(record);
        QCOMPARE(AddEntry(record, name), !inserted.isEmpty());
        if (!inserted.isEmpty()) {
            QCOMPARE(messages().count(), 0);
            QCOMPARE(changes(before, table(folder())), QStringList{QLatin1Char('>') + inserted});
            return;
        }
        QCOMPARE(table(folder()), before);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Entry Error!"));
        QCOMPARE(messages().last().text,
                 QStringLiteral("Cannot add ") + name +
                     QStringLiteral(". The name already exists. Please specify a different name."));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
    }

    void addEntryChecksTheGivenNameAndInsertsTheRecord()
    {
        // The separate name is what is checked and named in the message; the record is what is written.
        QVERIFY(!AddEntry(entryAt(QStringLiteral("A/New")), QStringLiteral("b")));
        QCOMPARE(messages().last().text,
                 QStringLiteral("Cannot add b. The name already exists. Please specify a different name."));
        // The same record is accepted once the checked name is free, and the count shows it was
        // written under its own cabinet name New, not under the checked name.
        QVERIFY(AddEntry(entryAt(QStringLiteral("A/New")), QStringLiteral("free")));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'New'")), 1);
    }

    // AddFolderOwnerRow inserts even the seeded owner A again, and stores the apostrophe encoded,
    // with no check and no dialog.
    void addFolderOwnerRowMakesNoCheck()
    {
        const auto before = table(folder());
        QVERIFY(AddFolderOwnerRow(QStringLiteral("Smith's")));
        QVERIFY(AddFolderOwnerRow(QStringLiteral("A")));
        QCOMPARE(changes(before, table(folder())), (QStringList{QStringLiteral(">A"), QStringLiteral(">Smithch39s")}));
        QCOMPARE(messages().count(), 0);
    }

    // The record gives the level and the parents to look under, and name is the candidate. Lookups
    // ignore letter case (a against A, f against F) and stay within the parent path. An empty
    // RecordData has no usable level and must answer not free.
    void isNameFree_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("free");
        QTest::newRow("owner with rows") << entryAt(QStringLiteral("X")) << QStringLiteral("a") << false;
        QTest::newRow("unknown owner") << entryAt(QStringLiteral("X")) << QStringLiteral("Q") << true;
        QTest::newRow("cabinet under its owner") << entryAt(QStringLiteral("D/X")) << QStringLiteral("B") << false;
        QTest::newRow("cabinet not under this owner") << entryAt(QStringLiteral("D/X")) << QStringLiteral("C") << true;
        QTest::newRow("hanging folder with a file folder")
            << entryAt(QStringLiteral("A/B/X")) << QStringLiteral("H") << false;
        QTest::newRow("hanging folder in another cabinet")
            << entryAt(QStringLiteral("A/C/X")) << QStringLiteral("H") << true;
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/X")) << QStringLiteral("f") << false;
        QTest::newRow("file folder elsewhere") << entryAt(QStringLiteral("D/B/H/X")) << QStringLiteral("F") << true;
        QTest::newRow("document") << entryAt(QStringLiteral("A/B/H/F/X")) << QStringLiteral("D1") << false;
        QTest::newRow("document free") << entryAt(QStringLiteral("A/B/H/F/X")) << QStringLiteral("d2") << true;
        // % must be matched as a literal character; read as a LIKE wildcard it would match the
        // existing cabinets under A.
        QTest::newRow("wildcards are not patterns") << entryAt(QStringLiteral("A/X")) << QStringLiteral("%") << true;
        QTest::newRow("unknown level") << RecordData{} << QStringLiteral("A") << false;
    }
    void isNameFree()
    {
        QFETCH(RecordData, record);
        QFETCH(QString, name);
        QTEST(IsNameFree(record, name), "free");
        // Writes the candidate into the record's own path slot, or into the owner slot when the
        // level is not an entry level, so IsPathFree looks up the same name and must give the same
        // answer.
        pathName(record, isEntryLevel(record.Level) ? record.Level : Level::FolderOwner) = name;
        QTEST(IsPathFree(record), "free");
        QCOMPARE(messages().count(), 0);
    }

    // Renaming a column makes the lookup fail. The failure must read as not free, with one
    // critical dialog whose text wraps the database error between a fixed opening line and the
    // cancel line.
    void aFailedReadAnswersTakenWithOneMessage()
    {
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Records RENAME COLUMN File_Cabinet TO Cabinet")));
        const QStringList before = everything(folder());
        QVERIFY(!IsNameFree(entryAt(QStringLiteral("A/X")), QStringLiteral("X")));
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Dossaro"));
        QVERIFY2(messages().last().text.startsWith(
                     QStringLiteral("The Program encountered an error while accessing the database.\r\n")),
                 qPrintable(messages().last().text));
        // The server names the column as it folds unquoted names, in lower case.
        QVERIFY(messages().last().text.contains(folder().onServer() ? QStringLiteral("file_cabinet")
                                                                    : QStringLiteral("File_Cabinet")));
        QVERIFY(messages().last().text.endsWith(QStringLiteral("\r\nThe transaction is canceled.")));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);

        // Clears the recorder so the next count proves AddEntry reports its failed check once and
        // then does not insert.
        messages().clear();
        QVERIFY(!AddEntry(entryAt(QStringLiteral("A/X")), QStringLiteral("X")));
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Dossaro"));
        QCOMPARE(everything(folder()), before);
    }

    // failEvery makes every INSERT raise the fixture's refusal. Both add paths must roll back and
    // report it with the same transaction message, one dialog each.
    void aFailedInsertChangesNothingWithOneMessage()
    {
        failEvery(QStringLiteral("INSERT"));
        const QStringList before = everything(folder());
        QVERIFY(!AddEntry(entryAt(QStringLiteral("A/X")), QStringLiteral("X")));
        QVERIFY(!AddFolderOwnerRow(QStringLiteral("Y")));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 2);
        for (const Message& message : messages().shown()) {
            QCOMPARE(message.title, QStringLiteral("Dossaro"));
            QCOMPARE(message.text, transactionMessage(kRefusedByTest));
            QCOMPARE(message.icon, MessageIcon::Critical);
        }
    }

    // name is typed, stored is what the Document column must hold, and shown is what DecodeName
    // returns. The old character-code text and a typed token are stored unchanged but decode to a
    // character, so decoding does not undo encoding for them. The last two rows use 40 characters:
    // 28 letters plus 12 apostrophes at four stored characters each store 28 + 48 = 76.
    void hostileInputIsStoredAndReadBackExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("every special character")
            << QStringLiteral("'[]#*%|*") << QStringLiteral("ch39ch91ch93ch35ch42ch37ch124*")
            << QStringLiteral("'[]#*%|*");
        // Only the quote is replaced; the semicolon, keywords and dashes are kept as plain data.
        QTest::newRow("statement text") << QStringLiteral("'; DROP TABLE records; --")
                                        << QStringLiteral("ch39; DROP TABLE records; --")
                                        << QStringLiteral("'; DROP TABLE records; --");
        QTest::newRow("old character-code form, shown as its character")
            << QStringLiteral("O& Chr(39) &Brien") << QStringLiteral("O& Chr(39) &Brien") << QStringLiteral("O'Brien");
        QTest::newRow("typed token, shown as its character")
            << QStringLiteral("Room ch35") << QStringLiteral("Room ch35") << QStringLiteral("Room #");
        QTest::newRow("non-latin") << QStringLiteral("Ärger – Σίσυφος – 東京 😀")
                                   << QStringLiteral("Ärger – Σίσυφος – 東京 😀")
                                   << QStringLiteral("Ärger – Σίσυφος – 東京 😀");
        QTest::newRow("40 characters") << QString(40, QLatin1Char('n')) << QString(40, QLatin1Char('n'))
                                       << QString(40, QLatin1Char('n'));
        QTest::newRow("40 characters before encoding, 76 after")
            << QString(28, QLatin1Char('n')) + QString(12, QLatin1Char('\''))
            << QString(28, QLatin1Char('n')) + QStringLiteral("ch39").repeated(12)
            << QString(28, QLatin1Char('n')) + QString(12, QLatin1Char('\''));
    }
    // The comments add line breaks, a quote, 5000 non-ASCII characters and the name itself. They
    // must come back as EncodeName of the input, and the row count must go from ten to eleven and
    // back after DeleteEntry.
    void hostileInputIsStoredAndReadBackExactly()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QString comments = QStringLiteral("line 1\r\nline 2 ') --\n") + QString(5000, QChar(0x00e9)) + name;
        const RecordData record =
            document(QStringLiteral("A/B/H/F/") + name, QDate(2001, 2, 3), QStringLiteral("YES"), comments);
        QVERIFY(AddEntry(record, name));
        const QStringList rows = folder().rows(QStringLiteral(
            "SELECT Document, Comments FROM Records WHERE Counter = (SELECT MAX(Counter) FROM Records)"));
        QCOMPARE(rows.size(), 1);
        // The encoded Document holds no raw pipe, so the first pipe is the column separator and
        // everything after it is Comments.
        const QString storedComments = rows[0].mid(rows[0].indexOf(QLatin1Char('|')) + 1);
        QCOMPARE(rows[0].left(rows[0].indexOf(QLatin1Char('|'))), stored);
        QCOMPARE(DecodeName(stored), shown);
        QCOMPARE(storedComments, EncodeName(comments));
        // Ten seeded rows plus the one just added.
        QCOMPARE(folder().count(), 11);
        // Found again by its display name, so it can be renamed, marked and deleted.
        QVERIFY(!IsPathFree(record));
        QVERIFY(DeleteEntry(record));
        QCOMPARE(folder().count(), 10);
        QCOMPARE(messages().count(), 0);
    }
};

// Builds a main that runs every private slot without creating a GUI application.
QTEST_GUILESS_MAIN(TestRecordAdds)
#include "TestRecordAdds.moc"
