#include "print/PrintRules.h"

#include <QTest>

using namespace dossaro;
using namespace dossaro::print_rules;

Q_DECLARE_METATYPE(dossaro::Level)

class TestPrintRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultKindByLevelAndTab_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("report");
        QTest::newRow("root") << Level::Root << 0 << 7;
        QTest::newRow("folder owner") << Level::FolderOwner << 3 << 4;
        QTest::newRow("file cabinet") << Level::FileCabinet << 2 << 5;
        QTest::newRow("hanging folder") << Level::HangingFolder << 1 << 6;
        QTest::newRow("file folder") << Level::FileFolder << 0 << 7;
        QTest::newRow("document") << Level::Document << 0 << 7;
    }
    void defaultKindByLevelAndTab()
    {
        QFETCH(Level, level);
        QFETCH(int, labels);
        QFETCH(int, report);
        QCOMPARE(int(defaultKind(level, true)), labels);
        QCOMPARE(int(defaultKind(level, false)), report);
        QCOMPARE(int(reportKindFor(level)), report);
    }

    void startPosition_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected"); // "row,column" or "refused"
        QTest::newRow("first label") << 0 << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0,0");
        QTest::newRow("last label of 5160") << 0 << QStringLiteral("9") << QStringLiteral("2") << QStringLiteral("9,2");
        QTest::newRow("column beyond 5160")
            << 0 << QStringLiteral("9") << QStringLiteral("3") << QStringLiteral("refused");
        QTest::newRow("last row of 5266") << 1 << QStringLiteral("14") << QStringLiteral("1") << QStringLiteral("14,1");
        QTest::newRow("row beyond 5371") << 3 << QStringLiteral("5") << QStringLiteral("0")
                                         << QStringLiteral("refused");
        QTest::newRow("negative") << 2 << QStringLiteral("-1") << QStringLiteral("0") << QStringLiteral("refused");
        QTest::newRow("fraction") << 2 << QStringLiteral("1.5") << QStringLiteral("0") << QStringLiteral("refused");
        QTest::newRow("empty column") << 2 << QStringLiteral("1") << QString() << QStringLiteral("refused");
        QTest::newRow("a report ignores both") << 5 << QStringLiteral("x") << QString() << QStringLiteral("0,0");
    }
    void startPosition()
    {
        QFETCH(int, kind);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        const auto position = print_rules::startPosition(static_cast<PrintKind>(kind), row, column);
        const QString got =
            position ? QStringLiteral("%1,%2").arg(position->row).arg(position->column) : QStringLiteral("refused");
        QCOMPARE(got, expected);
    }

    // A listed row stands for the entry the kind prints, with only the names of that level and above.
    void recordForEachKind()
    {
        RecordRow row{
            {QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("F"), QStringLiteral("d")},
            QStringLiteral("YES"),
            QDate(2020, 1, 2),
            QStringLiteral("c")};
        const RecordData cabinet = recordForRow(PrintKind::FileCabinetLabel, row);
        QCOMPARE(cabinet.Level, Level::FileCabinet);
        QCOMPARE(cabinet.File_Cabinet, QStringLiteral("C"));
        QVERIFY(cabinet.Hanging_Folder.isEmpty());
        const RecordData folder = recordForRow(PrintKind::FileFolderLabel, row);
        QCOMPARE(folder.Level, Level::FileFolder);
        QCOMPARE(folder.File_Folder, QStringLiteral("F"));
        QVERIFY(folder.Document.isEmpty());
        const RecordData document = recordForRow(PrintKind::DocumentLabel, row);
        QCOMPARE(document.Level, Level::Document);
        QCOMPARE(document.Document_Date, QDate(2020, 1, 2));
        QCOMPARE(document.Active_Document, QStringLiteral("YES"));
        QCOMPARE(document.Comments, QStringLiteral("c"));
        QCOMPARE(recordListCells(PrintKind::DocumentLabel, row),
                 (QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("F"),
                              QStringLiteral("d"), QStringLiteral("YES"), QStringLiteral("01/02/2020"),
                              QStringLiteral("c")}));
        QCOMPARE(recordListCells(PrintKind::HangingFolderLabel, row),
                 (QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H")}));
    }
};

QTEST_MAIN(TestPrintRules)
#include "TestPrintRules.moc"
