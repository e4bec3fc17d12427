/*
 * Unit tests for the pure rule functions behind the find window, with no database or window
 * involved. criteria_data builds a table of search type, text and date range, each paired with the
 * Refusal it should produce, and criteria runs each row through checkCriteria. texts and
 * columnsAndCells check the wording of the object count, the selection description, the search
 * location, the result column headers and the cells a record gives for a search kind.
 */
#include "find/FindRules.h"

#include <QTest>

using namespace dossaro;
using namespace dossaro::find_rules;

// Registering Refusal as a metatype lets it be a data column for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(dossaro::find_rules::Refusal)

class TestFindRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void criteria_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // The expected result: None when the criteria are accepted, otherwise the kind of check
        // that refused them (Text, Type or Dates).
        QTest::addColumn<Refusal>("refusal");
        const QString doc = QStringLiteral("Document");
        const QString dates = QStringLiteral("Document with Document Dates");
        const QDate day(2020, 1, 2);
        QTest::newRow("plain text") << doc << QStringLiteral("Tax") << QDate() << QDate() << Refusal::None;
        // Brackets, exclamation mark, asterisk, percent, question mark and hyphen are pattern
        // characters, so unlike the set below they are accepted.
        QTest::newRow("wildcards allowed") << doc << QStringLiteral("[!a]*%?-") << QDate() << QDate() << Refusal::None;
        QTest::newRow("empty text") << doc << QString() << QDate() << QDate() << Refusal::Text;
        QTest::newRow("empty type") << QString() << QStringLiteral("Tax") << QDate() << QDate() << Refusal::Type;
        QTest::newRow("unknown type") << QStringLiteral("Folder Owner") << QStringLiteral("Tax") << QDate() << QDate()
                                      << Refusal::Type;
        // Each character gets its own row, so a failure names the character that caused it. It
        // sits between two plain letters, so only that character can bring the Text refusal. The
        // backslash and double quote are escaped in the literal.
        const QString forbidden = QStringLiteral(".,/><~`';:}{|\\&^$#@\"()");
        for (const QChar c : forbidden) {
            // The row name uses the character's Latin-1 value; every character in the set is
            // ASCII, so each name prints.
            QTest::addRow("forbidden %c", c.toLatin1())
                << doc << QStringLiteral("a") + c + QStringLiteral("b") << QDate() << QDate() << Refusal::Text;
        }
        // A start equal to the end is accepted; only a start after the end is refused, as in
        // 2020-01-02 to 2020-01-01 below.
        QTest::newRow("equal dates") << dates << QStringLiteral("Tax") << day << day << Refusal::None;
        QTest::newRow("reversed dates") << dates << QStringLiteral("Tax") << day << day.addDays(-1) << Refusal::Dates;
        // The range is checked only for the type with document dates, so the same reversed range
        // passes for plain Document.
        QTest::newRow("dates ignored for other types")
            << doc << QStringLiteral("Tax") << day << day.addDays(-1) << Refusal::None;
        // With both a forbidden character and a reversed range, Text is the refusal reported, so
        // the text is checked before the dates.
        QTest::newRow("text checked before dates")
            << dates << QStringLiteral("(") << day << day.addDays(-1) << Refusal::Text;
    }

    void criteria()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(Refusal, refusal);
        QCOMPARE(checkCriteria(type, text, start, end), refusal);
    }

    void texts()
    {
        // Zero takes the singular wording; only counts above one say "objects".
        QCOMPARE(objectCountText(0), QStringLiteral("0 object found."));
        QCOMPARE(objectCountText(1), QStringLiteral("1 object found."));
        QCOMPARE(objectCountText(2), QStringLiteral("2 objects found."));
        // A comments search is described as Document, and hanging folders take the plural label.
        QCOMPARE(selectionDescription(SearchKind::CommentsInDocuments, QStringLiteral("x")),
                 QStringLiteral("Document = x"));
        QCOMPARE(selectionDescription(SearchKind::HangingFolder, QStringLiteral("x")),
                 QStringLiteral("Hanging Folders = x"));
        RecordData scope;
        // A default RecordData, with no owner or level set, reads as the top scope.
        QCOMPARE(searchLocationText(scope), QStringLiteral("My Folders"));
        scope.Folder_Owner = QStringLiteral("Ann");
        scope.File_Cabinet = QStringLiteral("Home");
        // At the cabinet level the location is owner and cabinet joined by a backslash.
        scope.Level = Level::FileCabinet;
        QCOMPARE(searchLocationText(scope), QStringLiteral("Ann\\Home"));
    }

    void columnsAndCells()
    {
        QCOMPARE(resultColumns(SearchKind::FileCabinet),
                 (QStringList{QStringLiteral("Folder Owner"), QStringLiteral("File Cabinet")}));
        QCOMPARE(resultColumns(SearchKind::DocumentDates).size(), 8);
        RecordData doc;
        doc.Level = Level::Document;
        doc.Folder_Owner = QStringLiteral("A");
        doc.File_Cabinet = QStringLiteral("B");
        doc.Hanging_Folder = QStringLiteral("H");
        doc.File_Folder = QStringLiteral("F");
        doc.Document = QStringLiteral("d");
        doc.Active_Document = QStringLiteral("YES");
        doc.Document_Date = QDate(2020, 3, 4);
        doc.Comments = QStringLiteral("c");
        // The date is written month/day/year with two-digit fields, so 2020-03-04 becomes
        // 03/04/2020, and the eight cells match the eight date-search columns checked above.
        QCOMPARE(resultCells(SearchKind::Document, doc).join(QLatin1Char('|')),
                 QStringLiteral("A|B|H|F|d|YES|03/04/2020|c"));
        // The same document record under a hanging-folder search gives only the three cells down
        // to that level.
        QCOMPARE(resultCells(SearchKind::HangingFolder, doc).join(QLatin1Char('|')), QStringLiteral("A|B|H"));
    }
};

QTEST_GUILESS_MAIN(TestFindRules)
#include "TestFindRules.moc"
