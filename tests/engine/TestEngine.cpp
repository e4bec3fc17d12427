/*
 * Exercises the engine layer on a TestProgramFolder. It covers opening the filing database with
 * the configured login, remembered password verdicts, the one-statement rule, and errors from
 * damaged, missing or non-regular data files and from stored keys out of range. It also covers
 * name comparison, ordering and the pattern matcher, and whether transactions hold on a read-only
 * folder, a full disk or a killed process. Those last three run the engine child program and read
 * the "title|text" lines it prints for each message. Messages shown in-process are caught by a
 * RecordingMessageService made in the test, and engine state is reset before each test function.
 */
#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "db/Engine.h"
#include "db/PasswordHash.h"
#include "db/TextMatching.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>

using namespace dossaro;
using dossaro::test::RecordingMessageService;
using dossaro::test::TestProgramFolder;
using dossaro::test::transactionMessage;

namespace {

// A parameterised insert: the owner name is bound as a value and is never part of the SQL text.
const QString kInsertOwner = QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)");

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function. Closing the workspace drops remembered login verdicts, so
    // one test's login cannot carry into the next.
    void init() { Engine::instance().closeWorkspace(); }

    void shippedFilesOpenWithTheConfiguredLogin()
    {
        TestProgramFolder folder;
        EngineError error;
        auto db = OpenFilingDatabase(&error);
        QVERIFY2(db, qPrintable(error.description));
        RowSet rows;
        // A fresh folder's Records table starts with no rows.
        QVERIFY(db->snapshot(QStringLiteral("SELECT COUNT(*) FROM Records"), {}, &rows));
        QCOMPARE(rows.value(0).toInt(), 0);
    }

    void wrongLoginIsRefused_data()
    {
        QTest::addColumn<QString>("settingName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");
        // Each row sets one setting to a wrong value and names the error number the open must
        // give. Account faults share AccountRefused, while a wrong database password has its own
        // number.
        QTest::newRow("unknown account") << setting::EngineUser << QStringLiteral("intruder")
                                         << engine_error::AccountRefused;
        QTest::newRow("wrong account password")
            << setting::EnginePassword << QStringLiteral("plumvessel ") << engine_error::AccountRefused;
        QTest::newRow("password case counts")
            << setting::EnginePassword << QStringLiteral("PLUMVESSEL") << engine_error::AccountRefused;
        QTest::newRow("wrong database password")
            << setting::DatabasePassword << QStringLiteral("guess") << engine_error::DatabasePasswordRefused;
    }
    void wrongLoginIsRefused()
    {
        QFETCH(QString, settingName);
        QFETCH(QString, value);
        QFETCH(int, number);
        TestProgramFolder folder;
        QVERIFY(folder.exec(kInsertOwner, {QStringLiteral("Existing")}));
        // A successful login first, so that a remembered check cannot let the wrong one through.
        QVERIFY(OpenFilingDatabase(nullptr));
        // Written after that successful open, so the next open must check the login again instead
        // of reusing the earlier result.
        writeSetting(settingName, value);

        EngineError error;
        QVERIFY(!OpenFilingDatabase(&error));
        QCOMPARE(error.number, number);
        // The refused value must not be echoed into the error text.
        QVERIFY(!error.description.contains(value));

        RecordingMessageService messages;
        // The failing open inside ExecuteStatement must show exactly one "Error!." message whose
        // text is the same description wrapped by transactionMessage, and the new row must not be
        // stored.
        QVERIFY(!ExecuteStatement(kInsertOwner, {QStringLiteral("New")}));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Error!."));
        QCOMPARE(messages.last().text, transactionMessage(error.description));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("Existing")});
    }

    void everyVerdictIsRememberedUntilTheWorkspaceCloses_data()
    {
        QTest::addColumn<QString>("settingName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");
        // An empty setting name leaves the login as configured, and 0 means the open succeeds with
        // no error number.
        QTest::newRow("right login") << QString() << QString() << 0;
        QTest::newRow("unknown account") << setting::EngineUser << QStringLiteral("intruder")
                                         << engine_error::AccountRefused;
        QTest::newRow("wrong account password")
            << setting::EnginePassword << QStringLiteral("guess") << engine_error::AccountRefused;
        QTest::newRow("wrong database password")
            << setting::DatabasePassword << QStringLiteral("guess") << engine_error::DatabasePasswordRefused;
    }
    void everyVerdictIsRememberedUntilTheWorkspaceCloses()
    {
        QFETCH(QString, settingName);
        QFETCH(QString, value);
        QFETCH(int, number);
        TestProgramFolder folder;
        if (!settingName.isEmpty()) {
            writeSetting(settingName, value);
        }
        const Engine& engine = Engine::instance();
        EngineError error;
        QCOMPARE(OpenFilingDatabase(&error) != nullptr, number == 0);
        QCOMPARE(error.number, number);
        // passwordChecksRun counts the slow hash checks done so far, and the first open must have
        // run at least one.
        const qint64 checks = engine.passwordChecksRun();
        QVERIFY(checks > 0);
        // A failed check is a slow hash like a passed one: neither is run again.
        for (int again = 0; again < 3; ++again) {
            EngineError repeated;
            QCOMPARE(OpenFilingDatabase(&repeated) != nullptr, number == 0);
            QCOMPARE(repeated.number, number);
        }
        // Three more opens, whether passed or refused, must leave the count exactly where it was.
        QCOMPARE(engine.passwordChecksRun(), checks);

        // Closing the workspace forgets the verdicts, so the next open hashes again and the count
        // grows.
        Engine::instance().closeWorkspace();
        QCOMPARE(OpenFilingDatabase(nullptr) != nullptr, number == 0);
        QVERIFY(engine.passwordChecksRun() > checks);
    }

    void aSecondStatementIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        const QString insert = QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('New')");
        QTest::newRow("one statement") << insert << true;
        // A trailing semicolon with blanks, or a line comment after it, still counts as one
        // statement. Any other text after the semicolon, even text that is no statement, is
        // refused.
        QTest::newRow("closing semicolon and blanks") << insert + QStringLiteral(";  \n") << true;
        QTest::newRow("comment after the statement") << insert + QStringLiteral("; -- done") << true;
        QTest::newRow("second statement") << insert + QStringLiteral("; DELETE FROM Records") << false;
        QTest::newRow("second statement after a comment") << insert + QStringLiteral("; /* more */ ") + insert << false;
        QTest::newRow("second text that is no statement") << insert + QStringLiteral("; garbage") << false;
    }
    void aSecondStatementIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        TestProgramFolder folder;
        QVERIFY(folder.exec(kInsertOwner, {QStringLiteral("Existing")}));
        auto db = folder.openDirect();
        QVERIFY(db);
        EngineError error;
        QCOMPARE(db->execute(sql, {}, &error), accepted);
        QCOMPARE(error.number, accepted ? 0 : engine_error::SeveralStatements);
        // Nothing of a refused text runs, not even its first statement.
        QCOMPARE(folder.count(), accepted ? 2 : 1);
        RowSet rows;
        // snapshot applies the same rule to read statements.
        QCOMPARE(db->snapshot(QStringLiteral("SELECT 1; SELECT 2"), {}, &rows, &error), false);
        QCOMPARE(error.number, engine_error::SeveralStatements);
    }

    void accountNamesIgnoreCase()
    {
        TestProgramFolder folder;
        writeSetting(setting::EngineUser, QStringLiteral("MOSSFEN"));
        // The account name is written in capitals here, and the open must still succeed.
        QVERIFY(OpenFilingDatabase(nullptr));
    }

    void refusedStatementRollsBackWithOneMessage()
    {
        TestProgramFolder folder;
        RecordingMessageService messages;
        // The title given to runTransaction becomes the message title. The second insert names a
        // column Records lacks, so the whole lambda returns false.
        const bool ok = runTransaction(QStringLiteral("Dossaro"), [](Database& db, EngineError* error) {
            return db.execute(kInsertOwner, {QStringLiteral("First")}, error) &&
                   db.execute(QStringLiteral("INSERT INTO Records (NoSuchColumn) VALUES (1)"), {}, error);
        });
        QVERIFY(!ok);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro"));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        QCOMPARE(messages.last().text,
                 transactionMessage(QStringLiteral("table Records has no column named NoSuchColumn")));
        // The first insert was rolled back with the failed one, so no row is left.
        QCOMPARE(folder.count(), 0);
    }

    void executeStatementCommits()
    {
        TestProgramFolder folder;
        RecordingMessageService messages;
        // The value looks like SQL but is bound as a parameter, so it is stored as plain text and
        // the table is kept.
        QVERIFY(ExecuteStatement(kInsertOwner, {QStringLiteral("'; DROP TABLE Records; --")}));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("'; DROP TABLE Records; --")});
    }

    void damagedFileGivesAnEngineError_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keepHeader");
        // The rows cover a text file, an empty file, a run of filler bytes, and a file whose
        // opening bytes stay while what follows them is overwritten.
        QTest::newRow("text file") << QByteArray("Name,Cabinet\nA,B\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("random bytes") << QByteArray(8192, '\x5a') << false;
        QTest::newRow("database with damaged pages") << QByteArray(4096, '\xff') << true;
    }
    void damagedFileGivesAnEngineError()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keepHeader);
        TestProgramFolder folder;
        QFile file(folder.databasePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (keepHeader) {
            // The header page stays; the schema page after it is overwritten.
            file.seek(100);
        } else {
            // Otherwise the file is emptied before the content is written.
            file.resize(0);
        }
        file.write(content);
        file.close();

        EngineError error;
        QVERIFY(!OpenFilingDatabase(&error));
        QVERIFY(error.isError());
        // Every case must give an error with a non-empty description. ExecuteStatement then shows
        // that error as exactly one message.
        QVERIFY(!error.description.isEmpty());

        RecordingMessageService messages;
        QVERIFY(!ExecuteStatement(kInsertOwner, {QStringLiteral("x")}));
        QCOMPARE(messages.count(), 1);
    }

    void storedKeyOutOfBoundsIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        const QString store = QStringLiteral("Dossaros.mdw");
        const QString database = QStringLiteral("Dossaros.mdb");
        const QString iterations = QStringLiteral("Iterations");
        const QString hash = QStringLiteral("Hash");
        const QString salt = QStringLiteral("Salt");
        // Each row sets one stored key column outside what the engine accepts. The iteration
        // counts are far above kMaxPasswordIterations, not positive, or not a number; the hash and
        // salt lengths are unusable. Every row must end in KeyOutOfBounds.
        QTest::newRow("account: 2^31-1 iterations") << store << iterations << QVariant(qlonglong(2147483647));
        QTest::newRow("account: 2^40 iterations") << store << iterations << QVariant(qlonglong(1) << 40);
        QTest::newRow("account: just above the bound")
            << store << iterations << QVariant(qlonglong(kMaxPasswordIterations + 1));
        QTest::newRow("account: no iterations") << store << iterations << QVariant(0);
        QTest::newRow("account: negative iterations") << store << iterations << QVariant(-20000);
        QTest::newRow("account: iterations as text") << store << iterations << QVariant(QStringLiteral("many"));
        QTest::newRow("account: 1 MiB hash") << store << hash << QVariant(QByteArray(1 << 20, 'h'));
        QTest::newRow("account: 4-byte hash") << store << hash << QVariant(QByteArray(4, 'h'));
        QTest::newRow("account: 1 MiB salt") << store << salt << QVariant(QByteArray(1 << 20, 's'));
        QTest::newRow("account: no salt") << store << salt << QVariant(QByteArray());
        QTest::newRow("database: 2^31-1 iterations") << database << iterations << QVariant(qlonglong(2147483647));
        QTest::newRow("database: 1 MiB hash") << database << hash << QVariant(QByteArray(1 << 20, 'h'));
        // For the database key, even a single iteration is refused.
        QTest::newRow("database: one iteration") << database << iterations << QVariant(1);
    }
    void storedKeyOutOfBoundsIsRefused()
    {
        // A hang here (the old behaviour: an hour per check) times the suite out.
        QFETCH(QString, file);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        TestProgramFolder folder;
        // The .mdw store keeps account keys in Users, and the .mdb keeps its key in DatabaseKey.
        const QString table =
            file == QLatin1String("Dossaros.mdw") ? QStringLiteral("Users") : QStringLiteral("DatabaseKey");
        {
            // The inner block destroys this direct connection before the engine opens the same
            // file.
            auto db = Database::openFile(folder.filePath(file), false, false, nullptr);
            QVERIFY(db);
            // Table and column names come from the fixed data rows, and the bad value is bound.
            QVERIFY(db->execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column +
                                    QStringLiteral(" = ?"),
                                {value}));
        }

        EngineError error;
        QVERIFY(!OpenFilingDatabase(&error));
        QCOMPARE(error.number, engine_error::KeyOutOfBounds);
        // The error text names the full path of the file whose key was refused.
        QCOMPARE(error.description, QStringLiteral("The password key stored in ") + folder.filePath(file) +
                                        QStringLiteral(" is damaged or not valid."));

        RecordingMessageService messages;
        QVERIFY(!ExecuteStatement(kInsertOwner, {QStringLiteral("x")}));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, transactionMessage(error.description));
        // Nothing was inserted.
        QCOMPARE(folder.count(), 0);
    }

    void nonRegularDataFileIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        for (const QString& file : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
            for (const QString& kind :
                 {QStringLiteral("fifo"), QStringLiteral("link to a fifo"), QStringLiteral("folder")}) {
                // Two files times three kinds gives six rows.
                QTest::addRow("%s, %s", qPrintable(file), qPrintable(kind)) << file << kind;
            }
        }
    }
    void nonRegularDataFileIsRefused()
    {
        // Opening or reading a FIFO blocks until a writer comes: a hang here times the suite out.
        QFETCH(QString, file);
        QFETCH(QString, kind);
        TestProgramFolder folder;
        const QString path = folder.filePath(file);
        QVERIFY(QFile::remove(path));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            const QString fifo = folder.filePath(QStringLiteral("elsewhere"));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            // The data file's path is a symbolic link, and the target it leads to is a FIFO.
            QVERIFY(QFile::link(fifo, path));
        }

        RecordingMessageService messages;
        // checkDataFiles treats a non-regular file like a missing one: one "Missing File." message
        // with the same text a missing file gets.
        QVERIFY(!checkDataFiles());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Missing File."));
        QCOMPARE(messages.last().text, missingFileText(file));

        EngineError error;
        QVERIFY(!OpenFilingDatabase(&error));
        // The open fails with an error that names the path as not a regular file.
        QVERIFY2(error.description.contains(QStringLiteral("The data file ") + path +
                                            QStringLiteral(" is not a regular file.")),
                 qPrintable(error.description));
    }

    void missingDataFiles_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("database") << QStringLiteral("Dossaros.mdb");
        QTest::newRow("account store") << QStringLiteral("Dossaros.mdw");
    }
    void missingDataFiles()
    {
        QFETCH(QString, missing);
        TestProgramFolder folder;
        // Only this one data file is removed; the other stays in place.
        QVERIFY(QFile::remove(folder.filePath(missing)));
        RecordingMessageService messages;
        QVERIFY(!checkDataFiles());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Missing File."));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        // The full message, with a CR LF pair before the closing sentence.
        QCOMPARE(messages.last().text,
                 QStringLiteral("Unable to find the data file ") + missing + QStringLiteral(" in ") + folder.path() +
                     QStringLiteral(". Please either re-install the application or if you have a backup, copy the file "
                                    "to the above directory.\r\nThe program will terminate..."));
        // The engine never makes a missing file.
        QVERIFY(!OpenFilingDatabase(nullptr));
        // After the failed open the file still does not exist.
        QVERIFY(!QFile::exists(folder.filePath(missing)));
    }

    void unicodeCaseInsensitiveCollation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("found");
        QTest::newRow("ascii") << QStringLiteral("Taxes") << QStringLiteral("TAXES") << true;
        QTest::newRow("umlaut") << QStringLiteral("Ärzte") << QStringLiteral("äRZTE") << true;
        // Letter case is ignored in Latin, Greek and Cyrillic alike; accents and extra letters
        // still make names differ.
        QTest::newRow("greek") << QStringLiteral("ΔΟΚΙΜΉ") << QStringLiteral("δοκιμή") << true;
        QTest::newRow("cyrillic") << QStringLiteral("Счета") << QStringLiteral("СЧЕТА") << true;
        QTest::newRow("accent matters") << QStringLiteral("Résumé") << QStringLiteral("Resume") << false;
        QTest::newRow("prefix is not equal") << QStringLiteral("Tax") << QStringLiteral("Taxes") << false;
    }
    void unicodeCaseInsensitiveCollation()
    {
        QFETCH(QString, stored);
        QFETCH(QString, searched);
        QFETCH(bool, found);
        TestProgramFolder folder;
        QVERIFY(folder.exec(kInsertOwner, {stored}));
        // The searched text goes into the SQL as a literal, so a plain = on Folder_Owner must
        // itself ignore letter case.
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = '") + searched +
                              QStringLiteral("'")),
                 found ? 1 : 0);
    }

    void namesOrderAsAReaderExpects_data()
    {
        QTest::addColumn<QStringList>("sorted");
        // Each list is written in the order expected.
        QTest::newRow("accented capitals beside their letter") << QStringList{
            QStringLiteral("Ångström"), QStringLiteral("Anna"), QStringLiteral("Émile"), QStringLiteral("Eve"),
            QStringLiteral("Ödön"),     QStringLiteral("Über"), QStringLiteral("Zoe")};
        QTest::newRow("umlaut among lower case") << QStringList{QStringLiteral("Äpfel"), QStringLiteral("apple"),
                                                                QStringLiteral("Echo"), QStringLiteral("Zebra")};
        QTest::newRow("letters with a stroke or ligature") << QStringList{
            QStringLiteral("Æsop"), QStringLiteral("Bob"),    QStringLiteral("Łódź"),    QStringLiteral("Øre"),
            QStringLiteral("Oslo"), QStringLiteral("Straße"), QStringLiteral("Strasser")};
        QTest::newRow("plain before accented when the letters tie") << QStringList{
            QStringLiteral("Emile"), QStringLiteral("Émile"), QStringLiteral("Resume"), QStringLiteral("Résumé")};
        QTest::newRow("ascii punctuation and digits")
            << QStringList{QStringLiteral("2024"), QStringLiteral("_under"), QStringLiteral("apple"),
                           QStringLiteral("zebra"), QStringLiteral("Zebra2")};
        QTest::newRow("other scripts after latin")
            << QStringList{QStringLiteral("zoo"), QStringLiteral("Ωmega"), QStringLiteral("Счета")};
    }
    void namesOrderAsAReaderExpects()
    {
        QFETCH(QStringList, sorted);
        // The database's ORDER BY, as the tree and the list receive their rows.
        TestProgramFolder folder;
        QStringList reversed = sorted;
        // Inserted in reverse so that a correct result cannot come from insertion order.
        std::reverse(reversed.begin(), reversed.end());
        for (const QString& name : reversed) {
            QVERIFY(folder.exec(kInsertOwner, {name}));
        }
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records ORDER BY Folder_Owner")), sorted);
        // The explorer's own sorting of siblings and list columns.
        QStringList byNames = reversed;
        // stable_sort with compareNames must reach the same order the database gave.
        std::stable_sort(byNames.begin(), byNames.end(),
                         [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
        QCOMPARE(byNames, sorted);
    }

    void onlyLetterCaseComparesEqual_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("case") << QStringLiteral("ÉMILE") << QStringLiteral("émile") << true;
        // U+00E9 and e followed by U+0301 are the same letter, composed and decomposed, so they
        // must compare equal. U+00E8 and U+00E9 carry different accents.
        QTest::newRow("composed and decomposed") << QStringLiteral("\u00E9") << QStringLiteral("e\u0301") << true;
        QTest::newRow("accent") << QStringLiteral("Emile") << QStringLiteral("Émile") << false;
        QTest::newRow("two accents") << QStringLiteral("\u00E8") << QStringLiteral("\u00E9") << false;
        QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("Strasse") << false;
    }
    void onlyLetterCaseComparesEqual()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(compareNames(a, b) == 0, equal);
        // Swapping the arguments must flip the sign, so no pair sorts inconsistently.
        QCOMPARE(compareNames(a, b), -compareNames(b, a));
    }

    void fastPathAgreesWithWholeNames()
    {
        // Texts that share ASCII prefixes and differ in case, marks or length exercise every way out of the
        // byte loop; the fast path must give the order of the whole names every time, or sorting breaks.
        const QStringList words{
            QStringLiteral("apple"),    QStringLiteral("Äpfel"),  QStringLiteral("Banana"),  QStringLiteral("_under"),
            QStringLiteral("zebra"),    QStringLiteral("Zebra2"), QStringLiteral("Ωmega"),   QStringLiteral("éclair"),
            QStringLiteral("ECLAIR"),   QStringLiteral("e"),      QStringLiteral("e\u0301"), QStringLiteral("\u00E9"),
            QStringLiteral("e\u0301x"), QStringLiteral("ex"),     QStringLiteral("Ex"),      QStringLiteral("sß"),
            QStringLiteral("ss"),       QStringLiteral("sss"),    QStringLiteral("Ø"),       QStringLiteral("o"),
            QStringLiteral(""),         QStringLiteral("\u212B"), QStringLiteral("\u00C5"),  QStringLiteral("a\u030A"),
            QStringLiteral("ÅSA"),      QStringLiteral("åsa")};
        // 26 words give 676 ordered pairs, each word also compared with itself.
        for (const QString& a : words) {
            for (const QString& b : words) {
                const QByteArray ua = a.toUtf8();
                const QByteArray ub = b.toUtf8();
                const int fast = compareUtf8NoCase(ua.constData(), static_cast<int>(ua.size()), ub.constData(),
                                                   static_cast<int>(ub.size()));
                const int whole = compareNames(a, b);
                // The fast result is reduced to -1, 0 or 1 before the comparison, so compareNames
                // must return exactly one of those three values.
                QVERIFY2((fast > 0) - (fast < 0) == whole, qPrintable(a + QStringLiteral(" / ") + b));
                // The tree builder's equality test must agree with the order, or one name becomes two nodes.
                QVERIFY2(sameNamesUtf8(ua.constData(), static_cast<int>(ua.size()), ub.constData(),
                                       static_cast<int>(ub.size())) == (whole == 0),
                         qPrintable(a + QStringLiteral(" = ") + b));
            }
        }
    }

    void patternMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        // In these rows * matches any run and ? exactly one character, # matches one digit, and
        // [..] is a list or range with ! to negate. Every match covers the whole text and ignores
        // case.
        QTest::newRow("star any run") << QStringLiteral("Insurance 2024") << QStringLiteral("ins*") << true;
        QTest::newRow("star in the middle") << QStringLiteral("Tax return") << QStringLiteral("*X R*") << true;
        QTest::newRow("whole text only") << QStringLiteral("Taxes") << QStringLiteral("tax") << false;
        QTest::newRow("question one char") << QStringLiteral("Box1") << QStringLiteral("bo?1") << true;
        QTest::newRow("question not zero chars") << QStringLiteral("Bo1") << QStringLiteral("bo?1") << false;
        QTest::newRow("hash digit") << QStringLiteral("Box7") << QStringLiteral("box#") << true;
        QTest::newRow("hash not letter") << QStringLiteral("BoxA") << QStringLiteral("box#") << false;
        QTest::newRow("list") << QStringLiteral("Cat") << QStringLiteral("[bc]at") << true;
        QTest::newRow("range") << QStringLiteral("Mat") << QStringLiteral("[a-m]at") << true;
        QTest::newRow("range ignores case") << QStringLiteral("mat") << QStringLiteral("[A-M]at") << true;
        QTest::newRow("negated list") << QStringLiteral("Rat") << QStringLiteral("[!bc]at") << true;
        QTest::newRow("negated list refuses") << QStringLiteral("Bat") << QStringLiteral("[!bc]at") << false;
        QTest::newRow("bracketed star is literal") << QStringLiteral("a*b") << QStringLiteral("a[*]b") << true;
        QTest::newRow("bracketed star is literal 2") << QStringLiteral("axb") << QStringLiteral("a[*]b") << false;
        // A bracket that is never closed is taken as a literal character.
        QTest::newRow("unclosed bracket literal") << QStringLiteral("a[b") << QStringLiteral("a[b") << true;
        QTest::newRow("non-latin case") << QStringLiteral("ÄRZTE Brief") << QStringLiteral("ärzte*") << true;
        // An empty pattern matches only empty text.
        QTest::newRow("empty pattern") << QStringLiteral("x") << QString() << false;
        QTest::newRow("empty both") << QString() << QString() << true;
        // Sixty a's against seven stars and a final b: the text holds no b, so it must not match,
        // and the row still has to finish within the suite's time.
        QTest::newRow("many stars") << QString(60, QLatin1Char('a')) << QStringLiteral("*a*a*a*a*a*a*a*b") << false;
    }
    void patternMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(matchesPattern(text, pattern), matches);
    }

    void patternMatchInStatements()
    {
        TestProgramFolder folder;
        for (const QString& name : {QStringLiteral("Insurance"), QStringLiteral("invoices"), QStringLiteral("Taxes")}) {
            QVERIFY(folder.exec(kInsertOwner, {name}));
        }
        // PATTERN_MATCH is callable inside SQL. With IN* it keeps both names that start with "in"
        // in either case and drops Taxes.
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records WHERE PATTERN_MATCH(Folder_Owner, ?)"
                                            " ORDER BY Folder_Owner"),
                             {QStringLiteral("IN*")}),
                 (QStringList{QStringLiteral("Insurance"), QStringLiteral("invoices")}));
    }

    void readOnlyProgramFolderRefusesChanges()
    {
        TestProgramFolder folder;
        QVERIFY(folder.exec(kInsertOwner, {QStringLiteral("Before")}));
        // The child runs one insert against a folder it cannot write. Exit code 1 means its
        // ExecuteStatement returned false.
        const auto child = folder.runWithReadOnlyFolder(QStringLiteral(ENGINE_CHILD), {QStringLiteral("insert")});
        QVERIFY(child.finished);
        const QString output = child.output;
        QVERIFY2(child.exitCode == 1, qPrintable(output + child.errors));
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly one line, so exactly one message, whose title is Error!. and whose text starts
        // with the transaction message's lead.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Error!.|The program encountered the following error:")),
                 qPrintable(output));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("Before")});
    }

    void fullDiskRollsBack()
    {
        TestProgramFolder folder;
        QVERIFY(folder.exec(kInsertOwner, {QStringLiteral("Before")}));
        QProcess child;
        // "fill 200000" lets the file grow at most 200000 bytes past its size, while 50000 rows of
        // 400 characters need about 20 MB. The child ignores SIGXFSZ, so the insert fails partway
        // with an error instead of the process being killed.
        child.start(QStringLiteral(ENGINE_CHILD), {QStringLiteral("fill"), QStringLiteral("200000")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 1);
        // The single line must be the full-disk message, escaped the same way the child escapes
        // line breaks.
        QCOMPARE(output.trimmed(),
                 QStringLiteral("Error!.|") + QString(transactionMessage(QStringLiteral("database or disk is full")))
                                                  .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                                                  .replace(QLatin1Char('\r'), QStringLiteral("\\r")));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("Before")});
        // The rollback left Before as the only row, and SQLite's integrity check finds the file
        // sound.
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    }

    void killedMidTransactionNeverLeavesHalfAChange()
    {
        TestProgramFolder folder;
        // Must equal kBatch in the child's loop mode, which commits that many rows per
        // transaction.
        constexpr int kBatch = 5000;
        // Rows accumulate across the 12 rounds in the same folder, and each round checks the total
        // again.
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            child.start(QStringLiteral(ENGINE_CHILD), {QStringLiteral("loop")});
            // Killed at a random moment once the child is past its first commit.
            QByteArray output;
            // Up to 60 waits of 500 ms, so at most 30 seconds, for the first "committed" line.
            for (int wait = 0; wait < 60 && !output.contains("committed"); ++wait) {
                child.waitForReadyRead(500);
                output += child.readAllStandardOutput();
            }
            QVERIFY2(output.contains("committed"), output.constData());
            // A random pause of 1 to 299 ms, since bounded excludes its upper limit.
            QTest::qWait(QRandomGenerator::global()->bounded(1, 300));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            // A process killed this way ends as a crash rather than a normal exit.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const qint64 rows = folder.count();
            // Each committed batch adds exactly 5000 rows and an interrupted one adds none, so the
            // total stays a multiple. For example, three committed batches leave 15000.
            QVERIFY2(rows % kBatch == 0, qPrintable(QString::number(rows)));
            // At least one batch had committed before the kill.
            QVERIFY(rows >= kBatch);
            QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        }
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "TestEngine.moc"
