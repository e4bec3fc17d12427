/*
 * Tests updatedStoredText, which rewrites one stored text value to fit a length limit, and
 * updateStoredTexts, which applies that rewrite to every Records row. The value tests pass a
 * counting source of replacement numbers. A value that keeps no characters after the rewrite
 * therefore becomes the source's first number followed by FieldReplaced. The database tests build
 * rows through a test folder and open it directly. They run the update, close the connection and
 * read the columns back. The checks are that a shared owner gets a single replacement, that an
 * empty table reports EmptyTable with no transaction left open, and that a refused write leaves
 * every row as stored.
 */
#include "db/NameEncoding.h"
#include "db/StoredTextUpdate.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <memory>

using namespace dossaro;
using dossaro::test::TestProgramFolder;

namespace {

// Returns a source yielding first, first + 1, and so on. The counter sits in a shared_ptr, so
// every copy of the lambda advances the same count rather than a private one.
ReplacementNumbers counting(int first)
{
    auto next = std::make_shared<int>(first);
    return [next] {
        return (*next)++;
    };
}

} // namespace

class TestStoredTextUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a stored value, a length limit and the expected result. For example, 36 b's
    // plus ch39 is exactly 40 and stays whole. Eleven % signs keep nothing, so counting(4711)
    // turns the value into 4711FieldReplaced.
    void valueUnderCurrentRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const QString letters38(38, QLatin1Char('a'));
        QTest::newRow("plain stays") << QStringLiteral("Accounts") << 40 << QStringLiteral("Accounts");
        QTest::newRow("version 2 code form")
            << QStringLiteral("O& Chr(39) &Brien") << 40 << QStringLiteral("Och39Brien");
        QTest::newRow("code 78 is an apostrophe") << QStringLiteral("OCH78Brien") << 40 << QStringLiteral("Och39Brien");
        // 38 letters plus an encoded apostrophe would pass 40 once the apostrophe is encoded, so
        // the apostrophe is dropped and the 38 letters remain; the code form row below ends the
        // same way.
        QTest::newRow("39 characters with an apostrophe lose it")
            << EncodeName(letters38 + QLatin1Char('\'')) << 40 << letters38;
        QTest::newRow("code form too long once encoded")
            << letters38 + QStringLiteral("& Chr(39) &") << 40 << letters38;
        QTest::newRow("special characters only")
            << QString(11, QLatin1Char('%')) << 40 << QStringLiteral("4711FieldReplaced");
        QTest::newRow("exactly 40 after encoding") << QString(36, QLatin1Char('b')) + QStringLiteral("ch39") << 40
                                                   << QString(36, QLatin1Char('b')) + QStringLiteral("ch39");
        // With limit 255, 250 characters plus two quotes encoded as ch39 would be 258, so both
        // quotes go; 40 characters plus one quote fit and keep the quote as ch39.
        QTest::newRow("comments measure 255")
            << QString(250, QLatin1Char('c')) + QStringLiteral("''") << 255 << QString(250, QLatin1Char('c'));
        QTest::newRow("comments within 255 keep their tokens")
            << QString(40, QLatin1Char('c')) + QStringLiteral("'") << 255
            << QString(40, QLatin1Char('c')) + QStringLiteral("ch39");
    }
    void valueUnderCurrentRules()
    {
        QFETCH(QString, stored);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(updatedStoredText(stored, limit, counting(4711)), expected);
    }

    // Two sources made separately must give the same first five numbers, each within 1 to
    // 10000000, so the default sequence is repeatable.
    void defaultNumbersRepeatTheirSequence()
    {
        ReplacementNumbers first = defaultReplacementNumbers();
        ReplacementNumbers second = defaultReplacementNumbers();
        QList<int> a;
        QList<int> b;
        for (int i = 0; i < 5; ++i) {
            a << first();
            b << second();
        }
        QCOMPARE(a, b);
        for (int n : std::as_const(a)) {
            QVERIFY(n >= 1 && n <= 10000000);
        }
    }

    // The owner of twelve # signs keeps nothing and becomes 7FieldReplaced. The long hanging
    // folder name drops its code form to stay within 40. The fourth row checks that Document and
    // Comments are rewritten too, while its date and flag columns keep their values.
    void everyRowIsRewrittenAndPathsStayWhole()
    {
        TestProgramFolder folder;
        const QString owner(12, QLatin1Char('#'));
        const QString longName = QString(38, QLatin1Char('n')) + QStringLiteral("& Chr(39) &");
        QVERIFY(test::addStoredRow(folder, owner));
        QVERIFY(test::addStoredRow(folder, owner + QStringLiteral("/Cab")));
        QVERIFY(test::addStoredRow(folder, owner + QStringLiteral("/Cab/") + longName));
        QVERIFY(test::addStoredRow(folder, QStringLiteral("O& CHR(39) &Neil/X/Y/Z/doc"), QStringLiteral("2020-01-02"),
                                   QStringLiteral("YES"), QStringLiteral("it& Chr(39) &s")));
        auto db = folder.openDirect();
        EngineError error;
        QCOMPARE(updateStoredTexts(*db, counting(7), &error), StoredTextUpdate::Updated);
        // The direct connection is closed before the folder reads the rows back.
        db.reset();
        // The owner shared by three rows gets one replacement, so its rows still form one branch.
        const QString n38(38, QLatin1Char('n'));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, "
                                            "Document, Comments FROM Records ORDER BY Counter")),
                 QStringList({QStringLiteral("7FieldReplaced|<null>|<null>|<null>|<null>|<null>"),
                              QStringLiteral("7FieldReplaced|Cab|<null>|<null>|<null>|<null>"),
                              QStringLiteral("7FieldReplaced|Cab|") + n38 + QStringLiteral("|<null>|<null>|<null>"),
                              QStringLiteral("Och39Neil|X|Y|Z|doc|itch39s")}));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Document_Date, Active_Document FROM Records WHERE Counter = 4")),
                 QStringList{QStringLiteral("2020-01-02|YES")});
    }

    void emptyTableIsSaidSo()
    {
        TestProgramFolder folder;
        auto db = folder.openDirect();
        EngineError error;
        QCOMPARE(updateStoredTexts(*db, counting(1), &error), StoredTextUpdate::EmptyTable);
        // An empty table must be reported as such and must leave no transaction open on the
        // connection.
        QVERIFY(!db->inTransaction());
    }

    void failedWriteLeavesEveryRowAsItWas()
    {
        TestProgramFolder folder;
        QVERIFY(test::addStoredRow(folder, QStringLiteral("A& Chr(39) &")));
        QVERIFY(test::addStoredRow(folder, QStringLiteral("B& Chr(39) &")));
        // The folder refuses any UPDATE of the row with Counter 2, after the first row's update
        // has gone through. Both rows then still read in their stored code form, so the first
        // row's change was undone along with the failure.
        QVERIFY(folder.failEvery(QStringLiteral("UPDATE"), QStringLiteral("OLD.Counter = 2")));
        auto db = folder.openDirect();
        EngineError error;
        QCOMPARE(updateStoredTexts(*db, counting(1), &error), StoredTextUpdate::Failed);
        QVERIFY(error.description.contains(QStringLiteral("refused by test")));
        db.reset();
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records ORDER BY Counter")),
                 QStringList({QStringLiteral("A& Chr(39) &"), QStringLiteral("B& Chr(39) &")}));
    }
};

QTEST_GUILESS_MAIN(TestStoredTextUpdate)
#include "TestStoredTextUpdate.moc"
