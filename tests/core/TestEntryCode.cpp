/*
 * Checks entry codes, which join a filing system's prefix to a zero-padded entry number, using Qt
 * Test data-driven functions: each *_data function fills a table of rows, and the function of the
 * same name runs once per row, fetching the columns by name. format is checked against parse so
 * that every code it shows reads back as its number. parse and parseRange are checked against
 * their exact refusal texts, and prefixFits against each rule a prefix has to meet. The last test
 * points DOSSARO_SETTINGS at a temporary folder, so configuredPrefix and the one-argument format
 * read the prefix from a setting written there.
 */
#include "core/EntryCode.h"
#include "core/Settings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;

class TestEntryCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("shown");
        // Numbers below 10000000 are padded to seven digits, and the prefix is put in front
        // exactly as given, a trailing dash included.
        QTest::newRow("padded to seven digits") << qint64(1234) << QStringLiteral("D") << QStringLiteral("D0001234");
        QTest::newRow("the first") << qint64(1) << QStringLiteral("D") << QStringLiteral("D0000001");
        QTest::newRow("the last of seven digits")
            << qint64(9999999) << QStringLiteral("D") << QStringLiteral("D9999999");
        // From eight digits on, the number is shown whole with no padding and no cut, so 10000000
        // gives D10000000.
        QTest::newRow("more digits past it") << qint64(10000000) << QStringLiteral("D") << QStringLiteral("D10000000");
        QTest::newRow("another prefix") << qint64(42) << QStringLiteral("ARC-") << QStringLiteral("ARC-0000042");
    }

    void format()
    {
        QFETCH(qint64, number);
        QFETCH(QString, prefix);
        QFETCH(QString, shown);
        QCOMPARE(entry_code::format(number, prefix), shown);
        // What is shown reads back as the same number.
        qint64 read = 0;
        QString reason;
        // The parse uses the prefix the code was formatted with, so the row with the ARC- prefix
        // reads back too; QVERIFY2 prints parse's reason if it refuses.
        QVERIFY2(entry_code::parse(shown, prefix, &read, &reason), qPrintable(reason));
        QCOMPARE(read, number);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("reason");
        // All rows parse with prefix D. Blanks around the code are dropped, the prefix matches in
        // any letter case or may be left out, leading zeros are optional, and more than seven
        // digits are accepted.
        QTest::newRow("as shown") << QStringLiteral("D0001234") << qint64(1234) << QString();
        QTest::newRow("blanks around it") << QStringLiteral("  D0001234 \t") << qint64(1234) << QString();
        QTest::newRow("prefix in small letters") << QStringLiteral("d0001234") << qint64(1234) << QString();
        QTest::newRow("without leading zeros") << QStringLiteral("D12") << qint64(12) << QString();
        QTest::newRow("digits alone") << QStringLiteral("0001234") << qint64(1234) << QString();
        QTest::newRow("eight digits") << QStringLiteral("D12345678") << qint64(12345678) << QString();
        // Text that is empty once its blanks are dropped gets a reason that quotes nothing.
        QTest::newRow("empty") << QStringLiteral("  ") << qint64(0) << QStringLiteral("No code was given.");
        QTest::newRow("a stray letter") << QStringLiteral("D00012a4") << qint64(0)
                                        << QStringLiteral("The code \"D00012a4\" holds a character that is no digit:"
                                                          " \"a\".");
        QTest::newRow("another prefix") << QStringLiteral("X0001234") << qint64(0)
                                        << QStringLiteral("The code \"X0001234\" begins with \"X\", not with this"
                                                          " filing system's \"D\".");
        // Text with no digits at all is quoted whole as the prefix it begins with, as Taxes shows.
        QTest::newRow("a name typed instead")
            << QStringLiteral("Taxes") << qint64(0)
            << QStringLiteral("The code \"Taxes\" begins with \"Taxes\", not with this filing system's \"D\".");
        QTest::newRow("the prefix alone")
            << QStringLiteral("D") << qint64(0) << QStringLiteral("The code \"D\" has no number.");
        // Zero and a number too large for qint64 share one reason: 22 digits overflow, so neither
        // is an entry's number.
        QTest::newRow("zero") << QStringLiteral("D0000000") << qint64(0)
                              << QStringLiteral("The code \"D0000000\" is no entry's number.");
        QTest::newRow("too many digits") << QStringLiteral("D1234567890123456789012") << qint64(0)
                                         << QStringLiteral(
                                                "The code \"D1234567890123456789012\" is no entry's number.");
        // Only the blanks around a code are dropped; a blank inside it is a stray character like
        // any letter.
        QTest::newRow("a blank inside") << QStringLiteral("D00 1234") << qint64(0)
                                        << QStringLiteral("The code \"D00 1234\" holds a character that is no digit:"
                                                          " \" \".");
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QFETCH(QString, reason);
        // read starts at -1 so that a refused parse can be seen to leave it untouched, and why
        // must equal the reason exactly, which is empty on success.
        qint64 read = -1;
        QString why;
        QCOMPARE(entry_code::parse(text, QStringLiteral("D"), &read, &why), reason.isEmpty());
        QCOMPARE(why, reason);
        if (reason.isEmpty()) {
            QCOMPARE(read, number);
        } else {
            QCOMPARE(read, qint64(-1));
        }
    }

    void parseRange_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("reason");
        const QString d = QStringLiteral("D");
        // A range is two codes joined by a dash with optional blanks around it; a single code
        // gives a range whose two ends are the same.
        QTest::newRow("a range") << d << QStringLiteral("D0001200-D0001299") << qint64(1200) << qint64(1299)
                                 << QString();
        QTest::newRow("blanks around the dash")
            << d << QStringLiteral("D0001200 - D0001299") << qint64(1200) << qint64(1299) << QString();
        QTest::newRow("one code") << d << QStringLiteral("D0000007") << qint64(7) << qint64(7) << QString();
        QTest::newRow("both ends the same") << d << QStringLiteral("D7-D7") << qint64(7) << qint64(7) << QString();
        // A range may span at most 100000 codes, both ends counted: D1-D100000 spans 100000 and
        // passes, while D1-D100001 spans 100001 and is refused.
        QTest::newRow("as wide as allowed")
            << d << QStringLiteral("D1-D100000") << qint64(1) << qint64(100000) << QString();
        // With the prefix AB- the text must not be split at the prefix's own dash:
        // AB-0000010-AB-0000020 still gives 10 to 20.
        QTest::newRow("a prefix with a dash of its own")
            << QStringLiteral("AB-") << QStringLiteral("AB-0000010-AB-0000020") << qint64(10) << qint64(20)
            << QString();
        QTest::newRow("reversed") << d << QStringLiteral("D0001299-D0001200") << qint64(0) << qint64(0)
                                  << QStringLiteral("The range \"D0001299-D0001200\" runs backwards: give the lower"
                                                    " code first.");
        QTest::newRow("too wide") << d << QStringLiteral("D1-D100001") << qint64(0) << qint64(0)
                                  << QStringLiteral("The range \"D1-D100001\" spans more than 100000 codes.");
        // A bad end is refused with parse's reason for that one code, and an empty end with the
        // reason for a missing code.
        QTest::newRow("a bad end") << d << QStringLiteral("D0001200-X0001299") << qint64(0) << qint64(0)
                                   << QStringLiteral("The code \"X0001299\" begins with \"X\", not with this filing"
                                                     " system's \"D\".");
        QTest::newRow("an open end") << d << QStringLiteral("D0001200-") << qint64(0) << qint64(0)
                                     << QStringLiteral("No code was given.");
    }

    void parseRange()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QString, reason);
        qint64 from = 0;
        qint64 to = 0;
        QString why;
        // from and to are checked only on success; the rows set no expectation for them after a
        // refusal.
        QCOMPARE(entry_code::parseRange(text, prefix, &from, &to, &why), reason.isEmpty());
        QCOMPARE(why, reason);
        if (reason.isEmpty()) {
            QCOMPARE(from, first);
            QCOMPARE(to, last);
        }
    }

    void prefixFits_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("reason");
        // A prefix passes when it has one to eight printable ASCII characters, none of them a
        // blank, and does not end in a digit.
        QTest::newRow("the default") << QStringLiteral("D") << QString();
        QTest::newRow("eight characters") << QStringLiteral("ARCHIVE-") << QString();
        QTest::newRow("empty") << QString() << QStringLiteral("The code prefix is empty.");
        QTest::newRow("nine characters") << QStringLiteral("ARCHIVES-")
                                         << QStringLiteral(
                                                "The code prefix \"ARCHIVES-\" is longer than 8 characters.");
        QTest::newRow("a blank") << QStringLiteral("A B")
                                 << QStringLiteral("The code prefix \"A B\" may hold only printable ASCII characters"
                                                   " without blanks.");
        QTest::newRow("a letter beyond ASCII")
            << QStringLiteral("Ä")
            << QStringLiteral("The code prefix \"Ä\" may hold only printable ASCII characters"
                              " without blanks.");
        QTest::newRow("a control character") << QStringLiteral("D\t")
                                             << QStringLiteral("The code prefix \"D\t\" may hold only printable ASCII"
                                                               " characters without blanks.");
        QTest::newRow("ending in a digit")
            << QStringLiteral("D2")
            << QStringLiteral("The code prefix \"D2\" ends in a digit, which would run into"
                              " the number.");
    }

    void prefixFits()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, reason);
        QString why;
        QCOMPARE(entry_code::prefixFits(prefix, &why), reason.isEmpty());
        QCOMPARE(why, reason);
    }

    // The setting decides the prefix; one a barcode cannot carry is refused, with the reason, for the default.
    void configuredPrefixComesFromTheSetting()
    {
        // No settings file exists yet in the new folder, so the prefix is the default D; the
        // folder is deleted when the function returns.
        QTemporaryDir dir;
        qputenv("DOSSARO_SETTINGS", QFile::encodeName(dir.filePath(QStringLiteral("settings.ini"))));
        // refusal starts out non-empty to show that configuredPrefix clears it when the prefix is
        // accepted.
        QString refusal = QStringLiteral("x");
        QCOMPARE(entry_code::configuredPrefix(&refusal), QStringLiteral("D"));
        QCOMPARE(refusal, QString());
        QCOMPARE(writeSetting(setting::CodePrefix, QStringLiteral("BOX")), 0);
        QCOMPARE(entry_code::configuredPrefix(&refusal), QStringLiteral("BOX"));
        QCOMPARE(refusal, QString());
        // format with only a number takes the configured prefix and pads as usual: 5 becomes
        // BOX0000005.
        QCOMPARE(entry_code::format(5), QStringLiteral("BOX0000005"));
        QCOMPARE(writeSetting(setting::CodePrefix, QStringLiteral("B7")), 0);
        // A refused setting does not stop codes from being shown: the default D is used, and the
        // refusal is prefixFits's reason followed by a sentence naming that fallback.
        QCOMPARE(entry_code::configuredPrefix(&refusal), QStringLiteral("D"));
        QCOMPARE(refusal, QStringLiteral("The code prefix \"B7\" ends in a digit, which would run into the number."
                                         " Codes are shown with the prefix \"D\" instead."));
        // The variable is cleared so that later code in this process does not read the temporary
        // folder's settings.
        qunsetenv("DOSSARO_SETTINGS");
    }
};

QTEST_GUILESS_MAIN(TestEntryCode)
#include "TestEntryCode.moc"
