/*
 * Tests how the explorer's node tree is built from stored rows. Each case fills a temporary
 * program folder through addStoredRow and compares the indented outline that builtOutline prints
 * for a builder function. buildNodeTree is checked against fixed outlines, and also against
 * buildNodeTreePerParent and buildNodeTreeFromAllRows, which must print the same lines from the
 * same rows. Other cases walk the built NodeTree to check that nodeKeyFor, given each node's path,
 * returns that node's key, and run TreeModelAdapter under QAbstractItemModelTester, including a
 * reorder of children.
 */
#include "db/DatabaseAccess.h"
#include "db/NodeTree.h"
#include "db/TreeBuilder.h"
#include "support/RowHelpers.h"
#include "support/TreeOutline.h"
#include "ui/TreeModelAdapter.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace dossaro;
using dossaro::test::addStoredRow;
using dossaro::test::builtOutline;
using dossaro::test::TestProgramFolder;

class TestTreeBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyTableGivesTheRootAlone()
    {
        TestProgramFolder folder;
        // With no rows, the outline is the root line alone, so the root node is made whether or
        // not any row exists.
        QCOMPARE(builtOutline(&buildNodeTree), QStringList{QStringLiteral("My Folders [db]")});
    }

    void treeOfStoredRows()
    {
        TestProgramFolder folder;
        // The paths are added out of display order, yet the expected outline sorts siblings
        // (Lonely before O'Brien, 2023 before 2024), so the builder sorts rather than keeping
        // insert order. The documents r1 and r2 give no lines, since only the four folder levels
        // below the root get nodes.
        for (const char* path :
             {"Och39Brien", "Och39Brien/Taxes", "Och39Brien/Taxes/2024", "Och39Brien/Taxes/2024/Receipts",
              "Och39Brien/Taxes/2024/Receipts/r1", "Och39Brien/Taxes/2024/Receipts/r2", "Lonely", "Och39Brien/Home",
              "Och39Brien/Taxes/2023",
              // A document whose folders have no rows of their own still shows them.
              "Och39Brien/Home/Car/Insurance/policy"}) {
            QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
        }
        // Each key is the level's label followed by the stored names of the node and its ancestors
        // joined without a separator, e.g. Och39Brien + Taxes + 2024 + Receipts under "File
        // Folder".
        QCOMPARE(builtOutline(&buildNodeTree),
                 (QStringList{
                     QStringLiteral("My Folders [db]"),
                     QStringLiteral("  Lonely [Folder Owner: Lonely]"),
                     QStringLiteral("  O'Brien [Folder Owner: Och39Brien]"),
                     QStringLiteral("    Home [File Cabinet: Och39BrienHome]"),
                     QStringLiteral("      Car [Hanging Folder: Och39BrienHomeCar]"),
                     QStringLiteral("        Insurance [File Folder: Och39BrienHomeCarInsurance]"),
                     QStringLiteral("    Taxes [File Cabinet: Och39BrienTaxes]"),
                     QStringLiteral("      2023 [Hanging Folder: Och39BrienTaxes2023]"),
                     QStringLiteral("      2024 [Hanging Folder: Och39BrienTaxes2024]"),
                     QStringLiteral("        Receipts [File Folder: Och39BrienTaxes2024Receipts]"),
                 }));
    }

    void nullNamesEndAPath()
    {
        TestProgramFolder folder;
        QVERIFY(addStoredRow(folder, QStringLiteral("-/Orphan cabinet")));
        QVERIFY(addStoredRow(folder, QStringLiteral("A/-/Hanging without cabinet")));
        QVERIFY(addStoredRow(folder, QStringLiteral("A/B/-/Folder without hanging folder")));
        // A null name drops every name after it in that row: the first row adds nothing, the
        // second adds only A, and the third adds A and B.
        QCOMPARE(builtOutline(&buildNodeTree),
                 (QStringList{QStringLiteral("My Folders [db]"), QStringLiteral("  A [Folder Owner: A]"),
                              QStringLiteral("    B [File Cabinet: AB]")}));
    }

    void bothMethodsGiveTheSameTree_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("letter case variants are one entry")
            << QStringList{QStringLiteral("Zeta/x"), QStringLiteral("ZETA/y"), QStringLiteral("zeta/x/h")};
        QTest::newRow("non-latin names in order")
            << QStringList{QStringLiteral("Ärzte/a"), QStringLiteral("apple"),    QStringLiteral("Banana/b/c/d/e"),
                           QStringLiteral("Ωmega"),   QStringLiteral("éclair/x"), QStringLiteral("ECLAIR/y")};
        QTest::newRow("stored tokens and an asterisk")
            << QStringList{QStringLiteral("ach42b*c/Cabinet/H/F"), QStringLiteral("Och39Neill/ch35 1"),
                           QStringLiteral("x & Chr(39) & y/z")};
        QTest::newRow("nulls anywhere") << QStringList{QStringLiteral("-/a"), QStringLiteral("A/-/b"),
                                                       QStringLiteral("A/B/-/c"), QStringLiteral("A/B/C/-/d")};
        // Joined without a separator, "ab"+"c" and "a"+"bc" both give the cabinet key "File
        // Cabinet: abc", so both builders must handle two nodes that want one key.
        QTest::newRow("colliding keys") << QStringList{QStringLiteral("ab/c"), QStringLiteral("a/bc")};
        // The fill numbers taken keys after it made the nodes: a key taken three times, at two levels.
        QTest::newRow("a key taken three times")
            << QStringList{QStringLiteral("a/bc/x"), QStringLiteral("ab/c/x"), QStringLiteral("abc//x"),
                           QStringLiteral("a/bcx"), QStringLiteral("abc/x/y")};
    }
    void bothMethodsGiveTheSameTree()
    {
        QFETCH(QStringList, paths);
        TestProgramFolder folder;
        for (const QString& path : paths) {
            QVERIFY(addStoredRow(folder, path));
        }
        const QStringList fast = builtOutline(&buildNodeTree);
        // The per-parent builder is compared first. The size check then makes sure the trees that
        // agree hold more than the bare root.
        QCOMPARE(fast, builtOutline(&buildNodeTreePerParent));
        QVERIFY(fast.size() > 1);
        QCOMPARE(fast, builtOutline(&buildNodeTreeFromAllRows));
    }

    void asteriskNamesKeepTheirChildren()
    {
        // The stored form of "a*b*c" is "ach42b*c"; its children must be found by that exact stored value.
        TestProgramFolder folder;
        QVERIFY(addStoredRow(folder, QStringLiteral("ach42b*c/Cabinet")));
        QCOMPARE(builtOutline(&buildNodeTree).mid(1),
                 (QStringList{QStringLiteral("  a*b*c [Folder Owner: ach42b*c]"),
                              QStringLiteral("    Cabinet [File Cabinet: ach42b*cCabinet]")}));
    }

    void nodeKeyForGivesEveryNodesKey()
    {
        TestProgramFolder folder;
        for (const char* path : {"Och39Brien/Taxes/2024/Receipts", "ach42b*c/Cabinet/ch91Hch93", "Lonely"}) {
            QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
        }
        auto db = OpenFilingDatabase(nullptr);
        NodeTree tree;
        QVERIFY(db && buildNodeTree(*db, &tree, nullptr));
        // Breadth-first walk by index, because the list grows while it is read.
        QList<const TreeNode*> nodes{tree.root()};
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            RecordData record;
            GetNodePath(nodes[i], &record);
            QCOMPARE(nodeKeyFor(record), nodes[i]->key);
            for (const auto& child : nodes[i]->children) {
                nodes << child.get();
            }
        }
        // Nine nodes: the root, Lonely, the four levels of Och39Brien, and the three of ach42b*c.
        QCOMPARE(nodes.size(), 9);
        // A document has no node: it is shown by its file folder's.
        const QString receipts = QStringLiteral("File Folder: Och39BrienTaxes2024Receipts");
        RecordData document;
        GetNodePath(tree.find(receipts), &document);
        // Turning the file folder's path into a document path must not change the key, since the
        // document is shown through its file folder's node.
        document.Level = Level::Document;
        document.Document = QStringLiteral("d");
        QCOMPARE(nodeKeyFor(document), receipts);
    }

    void adapterIsASoundItemModel()
    {
        TestProgramFolder folder;
        for (const char* path : {"A/B/H/F", "A/B/K", "A/C", "D", "E/X/Y/Z"}) {
            QVERIFY(addStoredRow(folder, QString::fromLatin1(path)));
        }
        auto db = OpenFilingDatabase(nullptr);
        NodeTree tree;
        QVERIFY(buildNodeTree(*db, &tree, nullptr));
        TreeModelAdapter adapter(&tree);
        QAbstractItemModelTester tester(&adapter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex root = adapter.index(0, 0);
        // The adapter has one top-level row, the root node, whose display text lacks the "[db]"
        // part that the outline adds. It has three children: A, D and E.
        QCOMPARE(root.data().toString(), QStringLiteral("My Folders"));
        QCOMPARE(adapter.rowCount(root), 3);
        const QModelIndex a = adapter.index(0, 0, root);
        QCOMPARE(a.data(TreeModelAdapter::KeyRole).toString(), QStringLiteral("Folder Owner: A"));
        QCOMPARE(adapter.parent(adapter.index(0, 0, a)), a);
        // Only the root refuses editing; node A, one level down, is editable.
        QVERIFY(!(adapter.flags(root) & Qt::ItemIsEditable));
        QVERIFY(adapter.flags(a) & Qt::ItemIsEditable);

        TreeNode* aNode = adapter.nodeAt(a);
        // Reversing A's children in place puts C first. The persistent index is taken after that
        // and before sortChildren restores B, C, so childrenReordered must move it to follow C to
        // its new row while row 0 now shows B.
        std::reverse(aNode->children.begin(), aNode->children.end());
        QPersistentModelIndex firstChild = adapter.index(0, 0, a);
        tree.sortChildren(aNode);
        adapter.childrenReordered(aNode);
        QCOMPARE(firstChild.data().toString(), QStringLiteral("C"));
        QCOMPARE(adapter.index(0, 0, a).data().toString(), QStringLiteral("B"));
    }
};

QTEST_MAIN(TestTreeBuilder)
#include "TestTreeBuilder.moc"
