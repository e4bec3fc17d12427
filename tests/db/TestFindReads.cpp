#include "db/ChangeJournal.h"
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/EntryTransfer.h"
#include "db/FindReads.h"
#include "db/NameEncoding.h"
#include "db/RecordOperations.h"
#include "db/ServerSchema.h"
#include "db/TextMatching.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

Q_DECLARE_METATYPE(dossaro::SearchKind)
Q_DECLARE_METATYPE(dossaro::MatchMode)
Q_DECLARE_METATYPE(dossaro::ActiveFilter)

class TestFindReads : public QObject
{
    Q_OBJECT

    // The search of the current row of the pattern table.
    static FindQuery queryOfRow()
    {
        QFETCH(SearchKind, kind);
        QFETCH(QString, text);
        QFETCH(MatchMode, mode);
        QFETCH(ActiveFilter, active);
        QFETCH(QString, scope);
        FindQuery query;
        query.kind = kind;
        query.text = text;
        query.mode = mode;
        query.active = active;
        query.scope = entryAt(scope);
        return query;
    }

    // Letters beyond ASCII in both cases and the characters tokens stand for.
    static QString randomText(QRandomGenerator& random, int length)
    {
        const QString letters = QStringLiteral("abcxyzÄäÖöÜüßẞÉéØøΣσςİıſKk'[]%*# -");
        QString text;
        for (int i = 0; i < length; ++i) {
            text += letters[random.bounded(letters.size())];
        }
        return text;
    }

    // Each text searched for by a random fragment of itself, in another letter case, with and without the index.
    static void compareFragments(Database& db, const QStringList& texts, QRandomGenerator& random, const char* when)
    {
        for (const QString& text : std::as_const(texts)) {
            if (text.size() < 4) {
                continue;
            }
            const qsizetype from = random.bounded(text.size() - 3);
            QString fragment = text.mid(from, 3 + random.bounded(text.size() - from - 2));
            fragment = random.bounded(2) ? fragment.toUpper() : fragment.toLower();
            for (const QString& typed :
                 QStringList{fragment, QStringLiteral("*") + fragment, QStringLiteral("*?") + fragment}) {
                for (const SearchKind kind : {SearchKind::Document, SearchKind::CommentsInDocuments}) {
                    FindQuery query;
                    query.kind = kind;
                    query.text = typed;
                    QList<RecordData> indexed;
                    QList<RecordData> scanned;
                    EngineError error;
                    QVERIFY2(readFoundEntries(db, query, &indexed, &error), qPrintable(error.description));
                    query.useIndex = false;
                    QVERIFY2(readFoundEntries(db, query, &scanned, &error), qPrintable(error.description));
                    QVERIFY2(foundRowsInOrder(indexed) == foundRowsInOrder(scanned),
                             qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + typed));
                }
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        // Stored (encoded) names: "ach37b" is a%b, "xch42y" is x*y, "ch91Boxch93" is [Box], "Och39Brien" O'Brien.
        const QList<QStringList> rows = {
            {QStringLiteral("Ann")},
            {QStringLiteral("Ann/Home")},
            {QStringLiteral("Ann/Home/Taxes")},
            {QStringLiteral("Ann/Home/Taxes/Tax")},
            {QStringLiteral("Ann/Home/Taxes/Tax/Tax 2020"), QStringLiteral("2020-04-01"), QStringLiteral("YES"),
             QStringLiteral("paid in full")},
            {QStringLiteral("Ann/Home/Taxes/Tax/Taxes 2021"), QStringLiteral("2021-04-01"), QStringLiteral("NO"),
             QStringLiteral("Paid late")},
            {QStringLiteral("Ann/Home/Taxes/Tax/Old Tax"), QStringLiteral("2019-04-01"), QStringLiteral("YES"),
             QStringLiteral("old")},
            {QStringLiteral("Ann/Home/Taxes/Old Tax")},
            {QStringLiteral("Ann/Work")},
            {QStringLiteral("Ann/Work/Tax")},
            {QStringLiteral("Ann/Work/Tax/ach37b")},
            {QStringLiteral("Ann/Work/Tax/ach37b/xch42y"), QStringLiteral("2020-04-01"), QStringLiteral("NO"),
             QStringLiteral("ch91Boxch93 Och39Brien")},
            {QStringLiteral("Ann/Work/Tax/ach37b/ÄRGER"), QStringLiteral("2020-05-06"), QStringLiteral("YES"),
             QStringLiteral("Straße")},
            {QStringLiteral("Bob")},
            {QStringLiteral("Bob/Tax")},
            {QStringLiteral("Bob/Tax/H")},
            {QStringLiteral("Bob/Tax/H/F")},
            {QStringLiteral("Bob/Tax/H/F/tax 2020"), QStringLiteral("2020-04-01"), QStringLiteral("YES"),
             QStringLiteral("")},
            // A Kelvin sign, whose case fold is the ASCII letter k.
            {QStringLiteral("Bob/\u212Aelvin")},
        };
        QVERIFY(addStoredRows(*m_folder, rows));
    }

    void cleanupTestCase() { m_folder.reset(); }
    // Not at init: the journal, made before the engine's first database, would outlive the engine at exit.
    void cleanup() { change_journal::clear(); }

    void search_data()
    {
        QTest::addColumn<SearchKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MatchMode>("mode");
        QTest::addColumn<ActiveFilter>("active");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("expected");

        const auto P = MatchMode::Pattern;
        const auto W = MatchMode::WholeWord;
        const auto all = ActiveFilter::All;
        const QString tax2020 = QStringLiteral("Ann/Home/Taxes/Tax/Tax 2020|YES|2020-04-01|paid in full");
        const QString taxes2021 = QStringLiteral("Ann/Home/Taxes/Tax/Taxes 2021|NO|2021-04-01|Paid late");
        const QString oldTax = QStringLiteral("Ann/Home/Taxes/Tax/Old Tax|YES|2019-04-01|old");
        const QString bobTax = QStringLiteral("Bob/Tax/H/F/tax 2020|YES|2020-04-01|");
        const QString xy = QStringLiteral("Ann/Work/Tax/a%b/x*y|NO|2020-04-01|[Box] O'Brien");
        const QString aerger = QStringLiteral("Ann/Work/Tax/a%b/ÄRGER|YES|2020-05-06|Straße");

        QTest::newRow("pattern is a prefix") << SearchKind::Document << QStringLiteral("Ta") << P << all << QString()
                                             << QStringList{bobTax, tax2020, taxes2021};
        QTest::newRow("leading asterisk") << SearchKind::Document << QStringLiteral("*Tax") << P << all << QString()
                                          << QStringList{bobTax, oldTax, tax2020, taxes2021};
        QTest::newRow("whole word is equality") << SearchKind::Document << QStringLiteral("tax 2020") << W << all
                                                << QString() << QStringList{bobTax, tax2020};
        QTest::newRow("whole word no prefix")
            << SearchKind::Document << QStringLiteral("Tax") << W << all << QString() << QStringList{};
        QTest::newRow("active only") << SearchKind::Document << QStringLiteral("Ta") << P << ActiveFilter::ActiveOnly
                                     << QString() << QStringList{bobTax, tax2020};
        QTest::newRow("inactive only") << SearchKind::Document << QStringLiteral("Ta") << P
                                       << ActiveFilter::InactiveOnly << QString() << QStringList{taxes2021};
        QTest::newRow("scope owner") << SearchKind::Document << QStringLiteral("Ta") << P << all
                                     << QStringLiteral("Bob") << QStringList{bobTax};
        QTest::newRow("scope file folder")
            << SearchKind::Document << QStringLiteral("*") << P << all << QStringLiteral("Ann/Home/Taxes/Tax")
            << QStringList{oldTax, tax2020, taxes2021};
        QTest::newRow("percent typed") << SearchKind::FileFolder << QStringLiteral("a%") << P << all << QString()
                                       << QStringList{QStringLiteral("Ann/Work/Tax/a%b")};
        QTest::newRow("percent is no wildcard")
            << SearchKind::FileFolder << QStringLiteral("%") << P << all << QString() << QStringList{};
        QTest::newRow("asterisk whole word")
            << SearchKind::Document << QStringLiteral("x*y") << W << all << QString() << QStringList{xy};
        QTest::newRow("asterisk in a list")
            << SearchKind::Document << QStringLiteral("x[*]") << P << all << QString() << QStringList{xy};
        QTest::newRow("bracket in a list")
            << SearchKind::CommentsInDocuments << QStringLiteral("[[]Box]") << P << all << QString() << QStringList{xy};
        QTest::newRow("negated list") << SearchKind::Document << QStringLiteral("[!t]ld") << P << all << QString()
                                      << QStringList{oldTax};
        QTest::newRow("question mark") << SearchKind::Document << QStringLiteral("?ld") << P << all << QString()
                                       << QStringList{oldTax};
        QTest::newRow("unicode letter case")
            << SearchKind::Document << QStringLiteral("ärger") << W << all << QString() << QStringList{aerger};
        QTest::newRow("comments begin with") << SearchKind::CommentsInDocuments << QStringLiteral("paid") << P << all
                                             << QString() << QStringList{tax2020, taxes2021};
        QTest::newRow("comments unicode") << SearchKind::CommentsInDocuments << QStringLiteral("STRA\u1E9EE") << W
                                          << all << QString() << QStringList{aerger};
        QTest::newRow("file folders once each") << SearchKind::FileFolder << QStringLiteral("Tax") << P << all
                                                << QString() << QStringList{QStringLiteral("Ann/Home/Taxes/Tax")};
        QTest::newRow("hanging folders") << SearchKind::HangingFolder << QStringLiteral("Tax") << P << all << QString()
                                         << QStringList{QStringLiteral("Ann/Home/Taxes"),
                                                        QStringLiteral("Ann/Work/Tax")};
        QTest::newRow("cabinets") << SearchKind::FileCabinet << QStringLiteral("tax") << W << all << QString()
                                  << QStringList{QStringLiteral("Bob/Tax")};
        QTest::newRow("cabinets scoped") << SearchKind::FileCabinet << QStringLiteral("*") << P << all
                                         << QStringLiteral("Ann")
                                         << QStringList{QStringLiteral("Ann/Home"), QStringLiteral("Ann/Work")};
        QTest::newRow("a letter that folds to ASCII") << SearchKind::FileCabinet << QStringLiteral("kel") << P << all
                                                      << QString() << QStringList{QStringLiteral("Bob/\u212Aelvin")};
        QTest::newRow("active filter ignored for folders")
            << SearchKind::FileCabinet << QStringLiteral("Tax") << P << ActiveFilter::InactiveOnly << QString()
            << QStringList{QStringLiteral("Bob/Tax")};
    }

    void search()
    {
        QFETCH(QStringList, expected);
        FindQuery query = queryOfRow();
        QList<RecordData> found;
        EngineError error;
        QVERIFY(readFoundEntries(query, &found, &error));
        expected.sort();
        QCOMPARE(foundRows(found), expected);
    }

    // The index only narrows the rows read: every case of the table, and searches that read candidates from it, find
    // the same entries as reading every row, in the same order.
    void indexAgreesWithScan_data()
    {
        search_data();
        const auto P = MatchMode::Pattern;
        const auto all = ActiveFilter::All;
        auto add = [&](const char* name, SearchKind kind, const QString& text, const QString& scope) {
            QTest::newRow(name) << kind << text << P << all << scope << QStringList{};
        };
        add("run inside", SearchKind::Document, QStringLiteral("*ax 20"), QString());
        add("two runs", SearchKind::Document, QStringLiteral("*axe*202"), QString());
        add("run after a list", SearchKind::Document, QStringLiteral("[ot]ld Tax"), QString());
        add("run scoped", SearchKind::Document, QStringLiteral("*tax"), QStringLiteral("Ann/Home"));
        add("run of a token character", SearchKind::Document, QStringLiteral("x*y"), QString());
        add("comments run", SearchKind::CommentsInDocuments, QStringLiteral("*aid in"), QString());
        add("comments with tokens", SearchKind::CommentsInDocuments, QStringLiteral("*Box] O"), QString());
        add("comments non-ascii", SearchKind::CommentsInDocuments, QStringLiteral("*RAßE"), QString());
        add("comments capital sharp s", SearchKind::CommentsInDocuments, QStringLiteral("STRA\u1E9EE"), QString());
        add("document non-ascii", SearchKind::Document, QStringLiteral("ÄRG"), QString());
        add("no such run", SearchKind::Document, QStringLiteral("*zzz"), QString());
        add("quote in the run", SearchKind::Document, QStringLiteral("*a\"x"), QString());
    }

    void indexAgreesWithScan()
    {
        FindQuery query = queryOfRow();
        QList<RecordData> indexed;
        QList<RecordData> scanned;
        EngineError error;
        QVERIFY2(readFoundEntries(query, &indexed, &error), qPrintable(error.description));
        query.useIndex = false;
        QVERIFY2(readFoundEntries(query, &scanned, &error), qPrintable(error.description));
        QCOMPARE(foundRowsInOrder(indexed), foundRowsInOrder(scanned));
    }

    // A search kept by row numbers, its rows read afterwards, gives the entries the full read gives, in the same
    // order; with and without the index, and read in pieces.
    void foundRowsAgreeWithEntries_data()
    {
        indexAgreesWithScan_data();
        const auto all = ActiveFilter::All;
        QTest::newRow("dates") << SearchKind::DocumentDates << QStringLiteral("*") << MatchMode::Pattern << all
                               << QString() << QStringList{};
        QTest::newRow("everything") << SearchKind::Document << QStringLiteral("*") << MatchMode::Pattern << all
                                    << QString() << QStringList{};
    }

    void foundRowsAgreeWithEntries()
    {
        FindQuery query = queryOfRow();
        query.start = QDate(2019, 1, 1);
        query.end = QDate(2021, 12, 31);
        auto described = [](const QList<RecordData>& entries) {
            QStringList rows = foundRowsInOrder(entries);
            for (qsizetype at = 0; at < rows.size(); ++at) {
                rows[at] += QLatin1Char('|') + QString::number(entries[at].Entry_Code) + QLatin1Char('|') +
                            entries[at].storedDateText;
            }
            return rows;
        };
        auto db = m_folder->openDirect();
        for (const bool useIndex : {true, false}) {
            query.useIndex = useIndex;
            QList<RecordData> expected;
            FoundRows found;
            EngineError error;
            QVERIFY2(readFoundEntries(*db, query, &expected, &error), qPrintable(error.description));
            QVERIFY2(readFoundRows(*db, query, &found, &error), qPrintable(error.description));
            QCOMPARE(found.level, foundLevel(query.kind));
            QCOMPARE(found.byCounter, foundLevel(query.kind) == Level::Document);
            QCOMPARE(found.size(), expected.size());
            QList<RecordData> entries = found.entries;
            if (found.byCounter) {
                QVERIFY(found.entries.isEmpty());
                // Backwards and in twos: the order comes from the numbers, not from the read.
                QHash<qint64, RecordData> read;
                for (qsizetype at = found.counters.size(); at > 0; at -= 2) {
                    const qsizetype from = std::max<qsizetype>(at - 2, 0);
                    QVERIFY2(readDocumentRows(*db, found.counters.mid(from, at - from), &read, &error),
                             qPrintable(error.description));
                }
                for (const qint64 counter : std::as_const(found.counters)) {
                    QVERIFY(read.contains(counter));
                    entries << read.value(counter);
                }
            }
            QCOMPARE(described(entries), described(expected));
        }
    }

    // A row's code and a date another program wrote (no day, a time of day) come as the full read gives them; a row
    // deleted after the search is missing from the rows read, the others come.
    void rowsReadByNumber()
    {
        TestProgramFolder folder;
        QVERIFY(addStoredRows(folder, {{QStringLiteral("Ann/Home/Taxes/Tax/Tax 2020"), QStringLiteral("2020-04-01"),
                                        QStringLiteral("YES"), QStringLiteral("paid")},
                                       {QStringLiteral("Ann/Home/Taxes/Tax/Tax 2021"), QStringLiteral("2024-02-30"),
                                        QStringLiteral("NO"), QStringLiteral("paid")},
                                       {QStringLiteral("Ann/Home/Taxes/Tax/Tax 2022"),
                                        QStringLiteral("2024-01-01 10:30:00"), QStringLiteral("NO"), QString()}}));
        QVERIFY(folder.exec(QStringLiteral("UPDATE Records SET Entry_Code = 40 + Counter WHERE Document IS NOT NULL")));
        auto db = folder.openDirect();
        FindQuery query;
        query.text = QStringLiteral("Tax 20");
        FoundRows found;
        QList<RecordData> expected;
        EngineError error;
        QVERIFY2(readFoundRows(*db, query, &found, &error), qPrintable(error.description));
        QVERIFY2(readFoundEntries(*db, query, &expected, &error), qPrintable(error.description));
        QCOMPARE(found.counters.size(), 3);
        QHash<qint64, RecordData> read;
        QVERIFY2(readDocumentRows(*db, found.counters, &read, &error), qPrintable(error.description));
        for (qsizetype at = 0; at < expected.size(); ++at) {
            const RecordData& entry = read.value(found.counters[at]);
            QCOMPARE(entry.Document, expected[at].Document);
            QVERIFY(entry.Entry_Code > 40);
            QCOMPARE(entry.Entry_Code, expected[at].Entry_Code);
            QCOMPARE(entry.Document_Date, expected[at].Document_Date);
            QCOMPARE(entry.storedDateText, expected[at].storedDateText);
            QCOMPARE(entry.Comments, expected[at].Comments);
        }
        QCOMPARE(read.value(found.counters[1]).storedDateText, QStringLiteral("2024-02-30"));
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Document = 'Tax 2020'")));
        read.clear();
        QVERIFY2(readDocumentRows(*db, found.counters, &read, &error), qPrintable(error.description));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.value(found.counters[2]).Document, QStringLiteral("Tax 2022"));
    }

    // A found folder's code is the lowest of its own rows', whatever their letter case; one without an own row has
    // none. Few folders and very many come the same, though their codes are read in other ways.
    void foundFolderCodes_data()
    {
        QTest::addColumn<int>("folders");
        QTest::newRow("few") << 3;
        QTest::newRow("very many") << 2100;
    }

    void foundFolderCodes()
    {
        QFETCH(int, folders);
        TestProgramFolder folder;
        auto db = folder.openDirect();
        QVERIFY(db->begin());
        auto add = [&db](const QString& hanging, const QVariant& fileFolder, qint64 code) {
            return db->execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder,"
                                              " File_Folder, Entry_Code) VALUES ('Own', 'Cab', ?, ?, ?)"),
                               {hanging, fileFolder, code == 0 ? QVariant() : QVariant(code)});
        };
        for (int i = 0; i < folders; ++i) {
            const QString name = QStringLiteral("Hang %1").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY(add(name, QVariant(), 10000 + i));
            QVERIFY(add(name, QStringLiteral("Below"), 20000 + i));
        }
        QVERIFY(add(QStringLiteral("HANG 0000"), QVariant(), 5));
        QVERIFY(add(QStringLiteral("Hang orphan"), QStringLiteral("Below"), 7));
        QVERIFY(db->commit());
        FindQuery query;
        query.kind = SearchKind::HangingFolder;
        query.text = QStringLiteral("hang");
        QList<RecordData> found;
        EngineError error;
        QVERIFY2(readFoundEntries(*db, query, &found, &error), qPrintable(error.description));
        QCOMPARE(found.size(), folders + 1);
        for (const RecordData& entry : std::as_const(found)) {
            const QString name = entry.Hanging_Folder.toLower();
            const qint64 expected = name == QStringLiteral("hang orphan") ? 0
                                    : name == QStringLiteral("hang 0000") ? 5
                                                                          : 10000 + name.mid(5).toInt();
            QCOMPARE(entry.Entry_Code, expected);
        }
    }

    // Random names and comments, with letters beyond ASCII in both cases and the characters tokens stand for, stored
    // encoded; each searched for by fragments of itself, in another letter case, with and without the index. The
    // rows are then changed, moved and deleted, and searched again: the index follows every change.
    void generatedTableIndexAgreesWithScan()
    {
        TestProgramFolder folder;
        QRandomGenerator random(20260613);
        auto word = [&](int length) {
            return randomText(random, length);
        };
        QList<QStringList> rows;
        QStringList texts;
        for (int i = 0; i < 50; ++i) {
            const QString name = word(3 + random.bounded(8));
            const QString comment = word(random.bounded(12));
            texts << name << comment;
            const QString path = QStringLiteral("Own%1/Cab/Hang/Fold/").arg(i % 3) + name;
            rows << QStringList{path, QStringLiteral("2020-01-01"), QStringLiteral("YES"), comment};
        }
        QVERIFY(addStoredRows(folder, rows, NameForm::Display));
        auto db = folder.openDirect();
        auto compareAll = [&](const char* when) {
            compareFragments(*db, texts, random, when);
            QVERIFY(!QTest::currentTestFailed());
        };
        compareAll("as added");
        EngineError error;
        QVERIFY2(db->execute(QStringLiteral("UPDATE Records SET Document = Comments, Comments = Document"
                                            " WHERE Counter % 4 = 0 AND Comments IS NOT NULL AND Document IS NOT NULL"),
                             {}, &error),
                 qPrintable(error.description));
        QVERIFY2(
            db->execute(QStringLiteral("UPDATE Records SET File_Cabinet = 'Moved' WHERE Counter % 5 = 0"), {}, &error),
            qPrintable(error.description));
        QVERIFY2(db->execute(QStringLiteral("DELETE FROM Records WHERE Counter % 7 = 0"), {}, &error),
                 qPrintable(error.description));
        compareAll("changed");
    }

    // The rows a paste copies and an import adds are written many to a statement, and the index gets them after the
    // statement; what their undo and redo take away and put back follows as well.
    void bulkInsertsReachTheIndex()
    {
        TestProgramFolder folder;
        RecordingMessageService messages;
        QRandomGenerator random(20261214);
        QList<QStringList> rows{{QStringLiteral("Own1/Other")}};
        QStringList texts;
        for (int i = 0; i < 40; ++i) {
            const QString name = randomText(random, 3 + random.bounded(8));
            const QString comment = randomText(random, random.bounded(12));
            texts << name << comment;
            const QString path = QStringLiteral("Own%1/Cab/Hang%2/Fold/").arg(i % 2).arg(i % 3) + name;
            rows << QStringList{path, QStringLiteral("2020-01-01"), QStringLiteral("YES"), comment};
        }
        QVERIFY(addStoredRows(folder, rows, NameForm::Display));
        auto db = folder.openDirect();
        auto compareAll = [&](const char* when) {
            compareFragments(*db, texts, random, when);
            QVERIFY(!QTest::currentTestFailed());
        };
        {
            const RecordData from = entryAt(QStringLiteral("Own0/Cab/Hang1"));
            const RecordData to = entryAt(QStringLiteral("Own1/Other"));
            RecordedChange change(pasteChange({from}, to, true));
            QVERIFY(pasteEntry(from, to, true));
        }
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Other'")), 7);
        compareAll("pasted");
        QList<ImportEntry> entries;
        for (int i = 0; i < 30; ++i) {
            ImportEntry entry;
            entry.Folder_Owner = QStringLiteral("Own%1").arg(i % 3);
            entry.File_Cabinet = QStringLiteral("Imported");
            entry.Hanging_Folder = QStringLiteral("H%1").arg(i % 4);
            entry.File_Folder = QStringLiteral("F");
            entry.Document = randomText(random, 3 + random.bounded(8));
            entry.Comments = randomText(random, random.bounded(12));
            entry.Active_Document = QStringLiteral("YES");
            entry.Document_Date = QDate(2021, 1, 1 + i);
            entry.level = Level::Document;
            texts << entry.Document << entry.Comments;
            entries << entry;
        }
        {
            RecordedChange change(importChange(entries));
            ImportCounts counts;
            EngineError error;
            QCOMPARE(importEntries(*db, entries, ImportOptions{}, &counts, &error), ImportOutcome::Done);
        }
        compareAll("imported");
        QVERIFY(change_journal::undo());
        compareAll("import undone");
        QVERIFY(change_journal::undo());
        compareAll("paste undone");
        QVERIFY(change_journal::redo());
        QVERIFY(change_journal::redo());
        compareAll("both redone");
    }

    // A database of the layout before the index: its update builds the index from the rows already there, and Find
    // reads through it.
    void olderLayoutGetsTheIndex()
    {
        TestProgramFolder folder;
        QVERIFY(addStoredRows(folder, {{QStringLiteral("Ann/Home/Taxes/Tax/Tax 2020"), QStringLiteral("2020-04-01"),
                                        QStringLiteral("YES"), QStringLiteral("paid in full")},
                                       {QStringLiteral("Ann/Home/Taxes/Tax/Old Tax"), QStringLiteral("2019-04-01"),
                                        QStringLiteral("YES"), QStringLiteral("unpaid")}}));
        auto db = folder.openDirect();
        bool updated = false;
        EngineError error;
        if (folder.onServer()) {
            for (const char* statement : {"DROP INDEX Records_Find_Document", "DROP INDEX Records_Find_Comments",
                                          "DROP FUNCTION find_fold(text)", "UPDATE SchemaVersion SET Version = 3"}) {
                QVERIFY2(folder.exec(QString::fromLatin1(statement)), statement);
            }
            QVERIFY2(server_schema::updateServerSchema(db->connection(), &updated, &error),
                     qPrintable(error.description));
            QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname IN"
                                                 " ('records_find_document', 'records_find_comments')")),
                     2);
            QCOMPARE(folder.count(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")),
                     data_files::kSchemaVersion);
        } else {
            for (const char* statement : {"DROP TRIGGER Find_Index_Insert", "DROP TRIGGER Find_Index_Delete",
                                          "DROP TRIGGER Find_Index_Update_Old", "DROP TRIGGER Find_Index_Update_New",
                                          "DROP TABLE Find_Index", "PRAGMA user_version = 3"}) {
                QVERIFY2(folder.exec(QString::fromLatin1(statement)), statement);
            }
            QVERIFY2(upkeep::updateFileLayout(*db, &updated, &error), qPrintable(error.description));
            QCOMPARE(folder.count(QStringLiteral("PRAGMA user_version")), data_files::kSchemaVersion);
            QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Find_Index WHERE Find_Index MATCH 'unp'")), 1);
        }
        QVERIFY(updated);
        FindQuery query;
        query.kind = SearchKind::CommentsInDocuments;
        query.text = QStringLiteral("*paid");
        QList<RecordData> found;
        QVERIFY2(readFoundEntries(*db, query, &found, &error), qPrintable(error.description));
        QCOMPARE(foundRowsInOrder(found),
                 QStringList({QStringLiteral("Ann/Home/Taxes/Tax/Tax 2020|YES|2020-04-01|paid in full"),
                              QStringLiteral("Ann/Home/Taxes/Tax/Old Tax|YES|2019-04-01|unpaid")}));
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("count");
        QTest::newRow("one day, both ends included") << QDate(2020, 4, 1) << QDate(2020, 4, 1) << 2;
        QTest::newRow("a year") << QDate(2019, 1, 1) << QDate(2021, 12, 31) << 3;
        QTest::newRow("no day") << QDate(2020, 4, 2) << QDate(2021, 3, 31) << 0;
    }

    void dates()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, count);
        FindQuery query;
        query.kind = SearchKind::DocumentDates;
        query.text = QStringLiteral("Tax");
        query.start = start;
        query.end = end;
        QList<RecordData> found;
        QVERIFY(readFoundEntries(query, &found, nullptr));
        QCOMPARE(found.size(), count);
    }

    // Names stored in an earlier version's character-code form are found by what they show.
    void olderStoredForms()
    {
        TestProgramFolder folder;
        auto db = folder.openDirect();
        QVERIFY(insertStoredRow(*db, QStringLiteral("O& Chr(39) &Neil/CH91xCH93"), {}, {}, {}));
        FindQuery query;
        query.kind = SearchKind::FileCabinet;
        query.text = QStringLiteral("[[]x]");
        QList<RecordData> found;
        QVERIFY(readFoundEntries(*db, query, &found, nullptr));
        QCOMPARE(foundRows(found), QStringList{QStringLiteral("O'Neil/[x]")});
    }

    void unreadableDatabase()
    {
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("a damaged data file is the file's own failure; on a server the folder's file is not read");
        }
        QFile file(folder.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        FindQuery query;
        query.text = QStringLiteral("a");
        QList<RecordData> found{RecordData{}};
        EngineError error;
        QVERIFY(!readFoundEntries(query, &found, &error));
        QVERIFY(error.isError());
    }

    // The compiled pattern, with its ASCII path, agrees with the reference match.
    void compiledPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("backtracking star") << QStringLiteral("abcabd") << QStringLiteral("*ab?") << true;
        QTest::newRow("two stars") << QStringLiteral("xaybz") << QStringLiteral("*a*b*") << true;
        QTest::newRow("star cannot end early") << QStringLiteral("abc") << QStringLiteral("*b") << false;
        QTest::newRow("digit") << QStringLiteral("R2D2") << QStringLiteral("R#D#") << true;
        QTest::newRow("range") << QStringLiteral("m") << QStringLiteral("[A-Z]") << true;
        QTest::newRow("kelvin sign folds to k") << QStringLiteral("Kilo") << QStringLiteral("\u212Ailo") << true;
        QTest::newRow("non-ascii text") << QStringLiteral("ÄRGER") << QStringLiteral("är*") << true;
    }

    void compiledPattern()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        const NamePattern compiled(pattern);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(compiled.matches(text), matches);
        QCOMPARE(compiled.matchesUtf8(utf8.constData(), utf8.size()), matches);
        QCOMPARE(matchesPattern(text, pattern), matches);
    }

    // Stored text is matched as it shows, its tokens decoded as the match reads them.
    void storedTextMatchesItsDisplayForm()
    {
        const QList<QByteArray> stored{"Och39Brien",
                                       "CH35 Ch39 cH124x",
                                       "ch39",
                                       "ach42b*c",
                                       "O& Chr(39) &Brien",
                                       "& cHR(91) &x",
                                       "& Chr(91) & Chr(39) &",
                                       "& Chr(ch39) &",
                                       "ch3913 ch3",
                                       "Ørsted ch39 東京ch35",
                                       "Chloé ch",
                                       "plain",
                                       "",
                                       "ab\xC3(ch39",
                                       "ch39\xFF",
                                       "Plain Text",
                                       "plaid",
                                       "pl& Chr(39) &x",
                                       "PLch39s",
                                       "Pla\xFF",
                                       "Cabinet B",
                                       "c& Chr(104) &39",
                                       "C& Chr(72) &39x"};
        const QStringList patterns{QStringLiteral("*"),         QStringLiteral("o'*"),    QStringLiteral("#*"),
                                   QStringLiteral("*'"),        QStringLiteral("*[[]*"),  QStringLiteral("& Chr(*"),
                                   QStringLiteral("*ch*"),      QStringLiteral("?'*"),    QStringLiteral("*|x"),
                                   QStringLiteral("ørsted '*"), QStringLiteral("chloé*"), QStringLiteral("*[!a-z]"),
                                   QStringLiteral("'13*"),      QStringLiteral("a*b*c"),  QStringLiteral("ab*'"),
                                   QStringLiteral("plain*"),    QStringLiteral("PLA*"),   QStringLiteral("pl'*"),
                                   QStringLiteral("plch*"),     QStringLiteral("pla?"),   QStringLiteral("cabinet b*"),
                                   QStringLiteral("'*"),        QStringLiteral("c*"),     QStringLiteral("ch*")};
        for (const QString& pattern : patterns) {
            const NamePattern compiled(pattern);
            for (const QByteArray& text : stored) {
                QVERIFY2(compiled.matchesStoredUtf8(text.constData(), text.size()) ==
                             compiled.matches(DecodeName(QString::fromUtf8(text))),
                         qPrintable(pattern + QStringLiteral(" on ") + QString::fromUtf8(text)));
            }
        }
        const QByteArray apostrophe = "Och39Brien";
        QVERIFY(NamePattern(QStringLiteral("o'b*")).matchesStoredUtf8(apostrophe.constData(), apostrophe.size()));
        QVERIFY(!NamePattern(QStringLiteral("och*")).matchesStoredUtf8(apostrophe.constData(), apostrophe.size()));
    }

    // The search's test of a stored name turns a row down by its first byte, and reads a "ch" that starts no token as
    // letters, only where the match of its display form fails too: tokens and letters beyond ASCII at the edges, a
    // name that only folds to the pattern's first letter, wildcards first.
    void findMatchAgreesWithTheDisplayForm()
    {
        const QList<QByteArray> stored{"MARCH 2010",
                                       "March 2010 (2)",
                                       "Much ch39 2010",
                                       "Mach39 2010",
                                       "mch35",
                                       "Mch",
                                       "ch39March",
                                       "& Chr(39) &March",
                                       "âª"
                                       "elvin",
                                       "ÃtÃ©",
                                       "Ete",
                                       "2010 March",
                                       "Cch39",
                                       "ch124",
                                       "c",
                                       "",
                                       "mÿ",
                                       "[abc",
                                       "ch91abc"};
        const QStringList patterns{QStringLiteral("March 2010*"), QStringLiteral("mar*"),   QStringLiteral("m'*"),
                                   QStringLiteral("much '*"),     QStringLiteral("m#*"),    QStringLiteral("mch"),
                                   QStringLiteral("kelvin*"),     QStringLiteral("Ét*"),    QStringLiteral("ete*"),
                                   QStringLiteral("2010*"),       QStringLiteral("c'*"),    QStringLiteral("c*"),
                                   QStringLiteral("|*"),          QStringLiteral("?arch*"), QStringLiteral("*2010"),
                                   QStringLiteral("[m]arch*"),    QStringLiteral("[abc*"),  QStringLiteral("m*")};
        for (const QString& pattern : patterns) {
            const FindMatch match(pattern, false);
            const NamePattern compiled(pattern);
            for (const QByteArray& text : stored) {
                const bool expected = compiled.matches(DecodeName(QString::fromUtf8(text)));
                const QString what = pattern + QStringLiteral(" on ") + QString::fromUtf8(text);
                QVERIFY2(match.mayMatchStoredUtf8(text.constData(), text.size()) || !expected, qPrintable(what));
                QVERIFY2(match.matchesStoredUtf8(text.constData(), text.size()) == expected, qPrintable(what));
                QVERIFY2(compiled.matchesStoredUtf8(text.constData(), text.size()) == expected, qPrintable(what));
            }
        }
        // It does turn rows down.
        const QByteArray other = "January 2010";
        QVERIFY(!FindMatch(QStringLiteral("March*"), false).mayMatchStoredUtf8(other.constData(), other.size()));
        QVERIFY(FindMatch(QStringLiteral("*March"), false).mayMatchStoredUtf8(other.constData(), other.size()));
    }

private:
    std::unique_ptr<TestProgramFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestFindReads)
#include "TestFindReads.moc"
