/*
 * Tests the name helpers from NameEncoding.h, mostly with QTest data tables: one _data function
 * fills rows and its partner test fetches each row and compares. EncodeName turns the table's
 * special characters into "ch" plus a number, and for the asterisk it does this only to the first
 * one. DecodeName turns those tokens back in any letter case, and it also reads the "& Chr(n) &"
 * forms. DecodeName is checked against decodedPassByPass, a reference that runs one case-blind
 * replace pass per form, on random mixes and on every BMP character. The other tests cover
 * stripping, the 40-character limit on encoded names, the allowed-character check and picking a
 * record's entry name by level.
 */
#include "db/NameEncoding.h"
#include "db/RecordData.h"

#include <QRandomGenerator>
#include <QTest>

using namespace dossaro;

namespace {

// Decoding as it was first written: one case-blind replace pass per form, the character-code forms first.
QString decodedPassByPass(QString text)
{
    // The two lists are parallel: codes[i] decodes to shown[i], so both 39 and 78 give an
    // apostrophe. The list order is also the pass order, so 39 is replaced before 91; the "sharing
    // an ampersand" row depends on this.
    const QStringList codes{QStringLiteral("39"), QStringLiteral("78"), QStringLiteral("124"), QStringLiteral("91"),
                            QStringLiteral("93"), QStringLiteral("35"), QStringLiteral("42"),  QStringLiteral("37")};
    const QString shown = QStringLiteral("''|[]#*%");
    for (int i = 0; i < codes.size(); ++i) {
        // Each pass scans left to right without overlap, so an "&" that one match has taken cannot
        // start another match. For "a& Chr(39) & Chr(39) & Chr(91) &b", pass 39 leaves "a' Chr(39)
        // & Chr(91) &b", and pass 91 then gives "a' Chr(39) [b".
        text.replace(QStringLiteral("& Chr(") + codes[i] + QStringLiteral(") &"), shown[i], Qt::CaseInsensitive);
    }
    for (int i = 0; i < codes.size(); ++i) {
        // The match ignores what follows the code, so "ch3913" gives "'13". Because it is
        // case-blind, "CH39" and "cH39" are decoded as well.
        text.replace(QStringLiteral("ch") + codes[i], shown[i], Qt::CaseInsensitive);
    }
    return text;
}

} // namespace

// Each private slot runs as one test function; a slot with a matching _data slot runs once per
// row.
class TestNameEncoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: the name as typed, and the text EncodeName must give.
    void encodeName_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien") << QStringLiteral("Och39Brien");
        // Only the first asterisk becomes ch42, and the later ones stay literal; the decode rows
        // show they come back unchanged.
        QTest::newRow("only the first asterisk") << QStringLiteral("a*b*c") << QStringLiteral("ach42b*c");
        QTest::newRow("every character of the table")
            << QStringLiteral("'[]#*%|") << QStringLiteral("ch39ch91ch93ch35ch42ch37ch124");
        QTest::newRow("every occurrence but the asterisk's")
            << QStringLiteral("''##%%||**") << QStringLiteral("ch39ch39ch35ch35ch37ch37ch124ch124ch42*");
        QTest::newRow("statement text stays text")
            << QStringLiteral("'; DROP TABLE records; --") << QStringLiteral("ch39; DROP TABLE records; --");
        // Token text the user typed is not escaped, so DecodeName later shows "ch35" as "#" (see
        // the decode row with "Room").
        QTest::newRow("tokens typed by the user are left as typed")
            << QStringLiteral("ch35 CH39") << QStringLiteral("ch35 CH39");
        QTest::newRow("non-latin untouched")
            << QStringLiteral("Ärger Σίσυφος 東京") << QStringLiteral("Ärger Σίσυφος 東京");
        // A null QString must give an empty result as well.
        QTest::newRow("empty") << QString() << QString();
    }
    void encodeName()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeName(plain), encoded);
    }

    // Columns: text as stored, and the text DecodeName must show.
    void decodeName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("apostrophe") << QStringLiteral("Och39Brien") << QStringLiteral("O'Brien");
        QTest::newRow("later asterisks were never encoded") << QStringLiteral("ach42b*c") << QStringLiteral("a*b*c");
        QTest::newRow("every token") << QStringLiteral("ch39ch91ch93ch35ch42ch37ch124") << QStringLiteral("'[]#*%|");
        QTest::newRow("tokens in any letter case") << QStringLiteral("CH35 Ch39 cH124") << QStringLiteral("# ' |");
        // Both ch78 and CH78 decode to an apostrophe, never to a letter.
        QTest::newRow("78 is an apostrophe, not N") << QStringLiteral("Dch78Arcy CH78") << QStringLiteral("D'Arcy '");
        QTest::newRow("old character-code forms")
            << QStringLiteral("O& Chr(39) &Brien & CHR(124) & & chr(91) &x& Chr(93) &")
            << QStringLiteral("O'Brien | [x]");
        QTest::newRow("old forms of every code")
            << QStringLiteral("& Chr(78) && Chr(35) && Chr(42) && Chr(37) &") << QStringLiteral("'#*%");
        QTest::newRow("a token typed by the user shows as its character")
            << QStringLiteral("Room ch35 4") << QStringLiteral("Room # 4");
        // The form needs its blanks exactly, "& Chr(" and ") &"; without them nothing matches.
        QTest::newRow("old form without its blanks stays")
            << QStringLiteral("&Chr(39)&") << QStringLiteral("&Chr(39)&");
        QTest::newRow("no token") << QStringLiteral("chapter 3") << QStringLiteral("chapter 3");
        QTest::newRow("tokens at both ends") << QStringLiteral("cH39abcCH124") << QStringLiteral("'abc|");
        // "ch3" and a bare "ch" match no code in the table, so they stay as typed.
        QTest::newRow("digits after a token stay") << QStringLiteral("ch3913 ch3 ch") << QStringLiteral("'13 ch3 ch");
        QTest::newRow("old form in mixed case") << QStringLiteral("& cHR(35) &7") << QStringLiteral("#7");
        QTest::newRow("non-latin around tokens")
            << QStringLiteral("Ørsted ch39 東京ch35😀ch37") << QStringLiteral("Ørsted ' 東京#😀%");
        // The inner token is decoded, but "Chr(ch39)" is not a form with a known code, so its
        // frame stays.
        QTest::newRow("token inside an old form with an unknown code")
            << QStringLiteral("& Chr(ch39) &") << QStringLiteral("& Chr(') &");
        // Two forms sharing an "&": the pass of 39 runs before the pass of 91 and takes the "&".
        QTest::newRow("old forms sharing an ampersand")
            << QStringLiteral("& Chr(91) & Chr(39) &") << QStringLiteral("& Chr(91) '");
        // Traced in decodedPassByPass: the 39 pass takes the first form with both of its
        // ampersands, the second Chr(39) loses its leading "&", and the 91 pass then matches its
        // own form.
        QTest::newRow("three old forms in a chain")
            << QStringLiteral("a& Chr(39) & Chr(39) & Chr(91) &b") << QStringLiteral("a' Chr(39) [b");
    }
    void decodeName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(DecodeName(stored), shown);
    }

    // Decoding reads the text once; it must give what the replace passes gave on any mix of pieces.
    void decodeNameAgreesWithPassByPassReplacing()
    {
        // Whole forms and tokens, the tail of a form (to chain forms), their parts and other text.
        const QStringList pieces{QStringLiteral("& Chr(39) &"),
                                 QStringLiteral("& cHR(124) &"),
                                 QStringLiteral(" Chr(78) &"),
                                 QStringLiteral(" chr(91) &"),
                                 QStringLiteral("CH39"),
                                 QStringLiteral("cH35"),
                                 QStringLiteral("ch93"),
                                 QStringLiteral("ch"),
                                 QStringLiteral("& Chr("),
                                 QStringLiteral(") &"),
                                 QStringLiteral("3"),
                                 QStringLiteral("9"),
                                 QStringLiteral("1"),
                                 QStringLiteral(" "),
                                 QStringLiteral("&"),
                                 QStringLiteral("é"),
                                 QStringLiteral("東"),
                                 QStringLiteral("😀"),
                                 QStringLiteral("x")};
        // A fixed seed of 13 gives the same 20000 strings on every run, so a mismatch can be
        // reproduced.
        QRandomGenerator random(13);
        for (int i = 0; i < 20000; ++i) {
            QString stored;
            // bounded(1, 10) excludes its upper bound, so each string has 1 to 9 pieces; the form
            // tails such as " Chr(78) &" let a previous "&" start a chained form.
            for (int n = random.bounded(1, 10); n > 0; --n) {
                stored += pieces[random.bounded(static_cast<int>(pieces.size()))];
            }
            QCOMPARE(DecodeName(stored), decodedPassByPass(stored));
        }
        // No other character stands in for a letter of a token or form, whatever letter case rules say.
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            // Each value from 0 to 0xFFFF, lone surrogates included, is tried as one UTF-16 code
            // unit.
            const QString x = QString(QChar(c));
            // x takes the place of each letter in turn: the c and h of a token, and the C, h and r
            // of a form. DecodeName must match exactly the characters that QString's case-blind
            // replace matches there.
            const QString stored = x + QStringLiteral("h39 c") + x + QStringLiteral("39 & ") + x +
                                   QStringLiteral("hr(39) & & C") + x + QStringLiteral("r(39) & & Ch") + x +
                                   QStringLiteral("(39) &");
            QCOMPARE(DecodeName(stored), decodedPassByPass(stored));
        }
    }

    // Names without typed tokens must survive an encode then decode unchanged.
    void encodeThenDecodeGivesTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("all specials") << QStringLiteral("a'b[c]d#e*f*g%h|i");
        // Only the apostrophe is encoded; the rest of the statement text passes through.
        QTest::newRow("statement text") << QStringLiteral("x'); DELETE FROM Records; --");
        QTest::newRow("line breaks") << QStringLiteral("line 1\r\nline 2\nline 3");
        QTest::newRow("non-latin") << QStringLiteral("Пап'ка № 5 – 書類 😀");
    }
    void encodeThenDecodeGivesTheName()
    {
        QFETCH(QString, name);
        // A second asterisk stays literal when encoded and literal when decoded, so the "all
        // specials" row still round-trips.
        QCOMPARE(DecodeName(EncodeName(name)), name);
    }

    // Columns: input text, and the text after StripSpecialCharacters.
    void stripSpecialCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("all seven") << QStringLiteral("a'b[c]d#e%f|g") << QStringLiteral("abcdefg");
        // Of the asterisks only the first is removed, matching what EncodeName does to them.
        QTest::newRow("first asterisk only") << QStringLiteral("*a*b*") << QStringLiteral("a*b*");
        QTest::newRow("others stay") << QStringLiteral("a-b (c) & d") << QStringLiteral("a-b (c) & d");
    }
    void stripSpecialCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripSpecialCharacters(text), stripped);
    }

    // Columns: level name, plain name, the maximum passed in, whether the name fits, and the
    // maximum after the call.
    void isWithinNameLength_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("callersMaximum");
        QTest::addColumn<bool>("within");
        QTest::addColumn<int>("maximum");
        const QString forty = QString(40, QLatin1Char('x'));
        QTest::newRow("40 plain characters") << kFileCabinetLevel << forty << 0 << true << 40;
        QTest::newRow("41 characters") << kDocumentLevel << forty + QLatin1Char('x') << 0 << false << 40;
        // The apostrophe encodes to ch39, so the stored length is 39 + 4 = 43, which is more than
        // 40.
        QTest::newRow("39 characters and an apostrophe")
            << kFolderOwnerLevel << QString(39, QLatin1Char('x')) + QLatin1Char('\'') << 0 << false << 40;
        // The % encodes to ch37, giving 38 + 4 = 42, which is more than 40.
        QTest::newRow("38 characters and a percent sign")
            << kFileFolderLevel << QString(38, QLatin1Char('x')) + QLatin1Char('%') << 0 << false << 40;
        QTest::newRow("40 non-latin letters") << kHangingFolderLevel << QString(40, QChar(0x6771)) << 0 << true << 40;
        // Forty emoji are 80 UTF-16 units but fit, so the length is counted in code points.
        QTest::newRow("40 characters beyond the basic plane count once each")
            << kHangingFolderLevel << QStringLiteral("😀").repeated(40) << 0 << true << 40;
        // For a level outside the five known ones, the caller's 9 stays the limit, and 10
        // characters fail it.
        QTest::newRow("other level keeps the caller's maximum")
            << QStringLiteral("My Folders") << QString(10, QLatin1Char('x')) << 9 << false << 9;
    }
    void isWithinNameLength()
    {
        QFETCH(QString, level);
        QFETCH(QString, name);
        QFETCH(int, callersMaximum);
        int maximum = callersMaximum;
        // The encoded name is what gets measured, and maximum is an in/out value: the call may
        // replace it with the level's limit.
        QTEST(IsWithinNameLength(levelFromName(level), EncodeName(name), &maximum), "within");
        QTEST(maximum, "maximum");
    }

    void hasNoSpecialCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clean");
        QTest::newRow("hyphen only") << QStringLiteral("tax-2004 Ärger") << true;
        QTest::newRow("empty") << QString() << true;
        // Pattern characters and letters beyond ASCII pass; only the characters of refused are
        // rejected.
        QTest::newRow("pattern characters are allowed") << QStringLiteral("a*b?[c]%") << true;
        const QString refused = QStringLiteral(".,/><~`';:}{|\\&^$#@\"()");
        for (const QChar c : refused) {
            // Each row is named after its character in UTF-8, so every refused character gets its
            // own row name.
            QTest::addRow("refuses %s", QString(c).toUtf8().constData())
                << QStringLiteral("ab") + c + QStringLiteral("cd") << false;
        }
    }
    void hasNoSpecialCharacters()
    {
        QFETCH(QString, text);
        QTEST(HasNoSpecialCharacters(text), "clean");
    }

    // For each of the five level names GetEntryName returns that level's record field; anything
    // else gives an empty string and false.
    void getEntryName_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("owner") << kFolderOwnerLevel << QStringLiteral("o") << true;
        QTest::newRow("cabinet") << kFileCabinetLevel << QStringLiteral("c") << true;
        QTest::newRow("hanging folder") << kHangingFolderLevel << QStringLiteral("h") << true;
        QTest::newRow("file folder") << kFileFolderLevel << QStringLiteral("f") << true;
        QTest::newRow("document") << kDocumentLevel << QStringLiteral("d") << true;
        QTest::newRow("explorer root") << QStringLiteral("My Folders") << QString() << false;
        // The level name is matched exactly, so a lowercase "document" is unknown.
        QTest::newRow("level names are exact") << QStringLiteral("document") << QString() << false;
    }
    void getEntryName()
    {
        QFETCH(QString, level);
        RecordData record;
        record.Folder_Owner = QStringLiteral("o");
        record.File_Cabinet = QStringLiteral("c");
        record.Hanging_Folder = QStringLiteral("h");
        record.File_Folder = QStringLiteral("f");
        record.Document = QStringLiteral("d");
        record.Level = levelFromName(level);
        QFETCH(bool, ok);
        // The flag starts as the opposite of the expected answer, so the test fails if
        // GetEntryName never writes it.
        bool answered = !ok;
        QTEST(GetEntryName(record, &answered), "name");
        QCOMPARE(answered, ok);
    }
};

// Generates a main() with QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestNameEncoding)
#include "TestNameEncoding.moc"
