#include "db/EntryPath.h"
#include "db/NodeKey.h"

#include <QTest>

using namespace dossaro;

namespace {

// The record of the path `names` (owner first) at the depth of its last name; the root for none.
RecordData recordAt(const QStringList& names)
{
    RecordData record;
    for (int depth = 1; depth <= names.size(); ++depth) {
        pathName(record, levelAt(depth)) = names[depth - 1];
    }
    record.Level = levelAt(names.size());
    return record;
}

} // namespace

class TestEntryPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathWalksAsTheRecordKeys_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("childName");
        QTest::newRow("root") << QStringList() << QStringLiteral("Own'er");
        QTest::newRow("owner") << QStringList{QStringLiteral("Own'er")} << QStringLiteral("Cab[1]");
        QTest::newRow("cabinet") << QStringList{QStringLiteral("O"), QStringLiteral("Cab[1]")} << QStringLiteral("H#");
        QTest::newRow("hanging folder") << QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H#")}
                                        << QStringLiteral("File Folder: F");
        QTest::newRow("file folder") << QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"),
                                                    QStringLiteral("F*%")}
                                     << QStringLiteral("Doc|1");
        QTest::newRow("document") << QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"),
                                                 QStringLiteral("F"), QStringLiteral("Doc|1")}
                                  << QStringLiteral("none");
    }
    void pathWalksAsTheRecordKeys()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, childName);
        const EntryPath path = EntryPath::of(recordAt(names));
        QCOMPARE(path.level, levelAt(names.size()));
        QCOMPARE(path.nodeKey(), nodeKeyFor(recordAt(names)));

        const QStringList up = names.mid(0, qMax(0, names.size() - 1));
        QCOMPARE(path.parent(), EntryPath::of(recordAt(up)));
        QCOMPARE(path.parent().nodeKey(), nodeKeyFor(recordAt(up)));

        const QStringList down = names.size() == 5 ? names : names + QStringList{childName};
        QCOMPARE(path.child(childName), EntryPath::of(recordAt(down)));
        QCOMPARE(path.child(childName).nodeKey(), nodeKeyFor(recordAt(down)));
        QCOMPARE(path.child(childName).parent(), names.size() == 5 ? path.parent() : path);

        RecordData placed;
        placed.Comments = QStringLiteral("kept");
        path.placeIn(placed);
        QCOMPARE(EntryPath::of(placed), path);
        QCOMPARE(placed.Comments, QStringLiteral("kept"));
    }
};

QTEST_GUILESS_MAIN(TestEntryPath)
#include "TestEntryPath.moc"
