/*
 * Runs Qt Test checks on the explorer's node tree and the rules built on it. The checks cover
 * reading a level from a key, filling a record's path from a node, keeping nodes whose keys
 * collide, keying bulk-appended nodes, keeping node addresses stable as the tree grows, selection,
 * finding a node by path, sorting, paste targets and per-level command states. Most slots build a
 * small NodeTree with add() and compare what comes back. Each data-driven slot pairs a _data table
 * of rows with a body that QFETCHes those columns, and record() turns a table's level and path
 * strings into a RecordData.
 */
#include "db/NodeTree.h"
#include "explorer/CommandStates.h"
#include "explorer/EntryClipboard.h"
#include "explorer/ExplorerSelection.h"
#include "support/RowHelpers.h"

#include <QTest>

using namespace dossaro;

// Level has to be a registered metatype before it can be a QTest column in levelOfKey_data and be
// read back with QFETCH.
Q_DECLARE_METATYPE(dossaro::Level)

namespace {

// The entry at `path` with the level named `level`, which need not match the path's depth.
RecordData record(const QString& level, const QString& path)
{
    RecordData r = test::entryAt(path);
    // This overwrites whatever level entryAt derived from the path, so a table row can pair a
    // level with any path, for example the root level "My Folders" with an empty path.
    r.Level = levelFromName(level);
    return r;
}

// root > owner "O'Neill" > cabinet "Taxes" > hanging "2024" > folder "Receipts"
struct SmallTree
{
    // The four node pointers below are returned by tree.add and point into this tree. Each key
    // starts with its level's label ("Folder Owner: ", "File Cabinet: ", …), which is the part
    // levelOfKey reads.
    NodeTree tree;
    TreeNode* owner;
    TreeNode* cabinet;
    TreeNode* hanging;
    TreeNode* folder;
    SmallTree()
    {
        // add(parent, key, text) returns the new node; its text is the display name that
        // GetNodePath later copies into the record.
        owner = tree.add(tree.root(), QStringLiteral("Folder Owner: Och39Neill"), QStringLiteral("O'Neill"));
        cabinet = tree.add(owner, QStringLiteral("File Cabinet: Och39NeillTaxes"), QStringLiteral("Taxes"));
        hanging = tree.add(cabinet, QStringLiteral("Hanging Folder: Och39NeillTaxes2024"), QStringLiteral("2024"));
        folder =
            tree.add(hanging, QStringLiteral("File Folder: Och39NeillTaxes2024Receipts"), QStringLiteral("Receipts"));
    }
};

} // namespace

class TestNodeTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The level comes only from the key's leading label. A label appearing later inside the name,
    // as in "Folder Owner: File Folder: Taxes", does not change it, and a "|2" collision suffix
    // does not either. The bare key "db" is the root.
    void levelOfKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Level>("level");
        QTest::newRow("root") << QStringLiteral("db") << Level::Root;
        QTest::newRow("owner") << QStringLiteral("Folder Owner: A") << Level::FolderOwner;
        QTest::newRow("cabinet") << QStringLiteral("File Cabinet: AB") << Level::FileCabinet;
        QTest::newRow("hanging") << QStringLiteral("Hanging Folder: ABH") << Level::HangingFolder;
        QTest::newRow("file folder") << QStringLiteral("File Folder: ABHF") << Level::FileFolder;
        QTest::newRow("owner named like a folder")
            << QStringLiteral("Folder Owner: File Folder: Taxes") << Level::FolderOwner;
        QTest::newRow("cabinet naming a hanging folder")
            << QStringLiteral("File Cabinet: AHanging Folder: x") << Level::FileCabinet;
        QTest::newRow("collision suffix keeps the level")
            << QStringLiteral("File Cabinet: abc|2") << Level::FileCabinet;
    }
    void levelOfKey()
    {
        QFETCH(QString, key);
        QFETCH(Level, level);
        // The call is qualified with dossaro:: because this slot's own name, levelOfKey, hides the
        // free function inside the class.
        QCOMPARE(dossaro::levelOfKey(key), level);
    }

    void nodePathOfEveryLevel()
    {
        SmallTree t;
        RecordData r;
        // GetNodePath fills one name field per ancestor and sets the level from the node itself. A
        // file folder therefore leaves Document empty.
        GetNodePath(t.folder, &r);
        QCOMPARE(levelName(r.Level), QStringLiteral("File_Folder"));
        QCOMPARE(QStringList({r.Folder_Owner, r.File_Cabinet, r.Hanging_Folder, r.File_Folder, r.Document}),
                 QStringList({QStringLiteral("O'Neill"), QStringLiteral("Taxes"), QStringLiteral("2024"),
                              QStringLiteral("Receipts"), QString()}));
        // The same record r is reused here. The empty hanging and file folder fields show that
        // GetNodePath resets the fields above the node's level instead of keeping "2024" and
        // "Receipts" from the previous call.
        GetNodePath(t.cabinet, &r);
        QCOMPARE(levelName(r.Level), QStringLiteral("File_Cabinet"));
        QCOMPARE(r.Folder_Owner, QStringLiteral("O'Neill"));
        QVERIFY(r.Hanging_Folder.isEmpty() && r.File_Folder.isEmpty());
        // The root gets the level name "My Folders", and the owner left over from the earlier
        // calls is cleared.
        GetNodePath(t.tree.root(), &r);
        QCOMPARE(levelName(r.Level), QStringLiteral("My Folders"));
        QVERIFY(r.Folder_Owner.isEmpty());
    }

    void nodePathStopsAtAForeignParent()
    {
        NodeTree tree;
        // A file folder hung straight under the root: the walk stops there, leaving the rest empty.
        TreeNode* orphan = tree.add(tree.root(), QStringLiteral("File Folder: x"), QStringLiteral("x"));
        RecordData r;
        // A stale value is planted first to show that fields the upward walk never reaches still
        // come out empty.
        r.Folder_Owner = QStringLiteral("stale");
        GetNodePath(orphan, &r);
        QCOMPARE(levelName(r.Level), QStringLiteral("File_Folder"));
        QCOMPARE(r.File_Folder, QStringLiteral("x"));
        QVERIFY(r.Hanging_Folder.isEmpty() && r.Folder_Owner.isEmpty());
    }

    // Owner "ab" with cabinet "c" and owner "a" with cabinet "bc" both produce the key "File
    // Cabinet: abc". The tree keeps two nodes, and only the first keeps the bare key.
    void collidingKeysKeepBothNodes()
    {
        NodeTree tree;
        TreeNode* ab = tree.add(tree.root(), QStringLiteral("Folder Owner: ab"), QStringLiteral("ab"));
        TreeNode* a = tree.add(tree.root(), QStringLiteral("Folder Owner: a"), QStringLiteral("a"));
        TreeNode* first = tree.add(ab, QStringLiteral("File Cabinet: abc"), QStringLiteral("c"));
        TreeNode* second = tree.add(a, QStringLiteral("File Cabinet: abc"), QStringLiteral("bc"));
        QVERIFY(first != second);
        // Looking up the bare key finds the first node, while the second node is reached through
        // its own, different key. Each parent still holds exactly one child.
        QCOMPARE(tree.find(QStringLiteral("File Cabinet: abc")), first);
        QCOMPARE(first->text, QStringLiteral("c"));
        QCOMPARE(second->text, QStringLiteral("bc"));
        QCOMPARE(tree.find(second->key), second);
        QCOMPARE(ab->children.size(), size_t(1));
        QCOMPARE(a->children.size(), size_t(1));
        RecordData r;
        // The path of the second node is taken from its parents and texts, not from its key, so it
        // reads "a" / "bc".
        GetNodePath(second, &r);
        QCOMPARE(r.Folder_Owner, QStringLiteral("a"));
        QCOMPARE(r.File_Cabinet, QStringLiteral("bc"));
    }

    // A fill appends its nodes and indexes them after: every node must get the key that add() would have given it,
    // a key taken three times included, and be found by it, also after the index grew past its first size.
    void appendedNodesAreKeyedAsAddedOnes()
    {
        // Three keys collide on "File Cabinet: abc", and the literal "File Cabinet: abc|2" sits
        // among them. It is expected to come out as "|3" and the third bare "abc" as "|4", so
        // suffixes keep counting for a base key rather than reusing the one asked for. The two
        // empty owner names collide as well.
        const QStringList keys{QStringLiteral("File Cabinet: abc"),   QStringLiteral("File Cabinet: abc"),
                               QStringLiteral("File Cabinet: abc|2"), QStringLiteral("File Cabinet: abc"),
                               QStringLiteral("Folder Owner: "),      QStringLiteral("Folder Owner: ")};
        NodeTree added;
        NodeTree appended;
        QList<TreeNode*> appendedNodes;
        // 300 nodes are enough to push the index past its first size. Both trees get the same keys
        // in the same order: one through add(), the other through append() with no indexing until
        // the loop ends.
        for (int i = 0; i < 300; ++i) {
            // Keys of every length, so that each tail of the hash's eight-byte steps is met.
            const QString key = i < keys.size() ? keys[i]
                                                : QStringLiteral("Folder Owner: ") + QString(i % 13, QLatin1Char('x')) +
                                                      QString::number(i);
            added.add(added.root(), key, QString::number(i));
            appendedNodes << appended.append(appended.root(), key, QString::number(i));
        }
        // indexAppended must run before count() and find() are used on the appended tree, because
        // append() alone leaves its nodes unindexed.
        appended.indexAppended();
        QCOMPARE(appended.count(), added.count());
        for (int i = 0; i < appendedNodes.size(); ++i) {
            // Children of the root stay in insertion order because nothing sorts them, so index i
            // in the added tree matches appendedNodes[i].
            const TreeNode* expected = added.root()->children[static_cast<size_t>(i)].get();
            QCOMPARE(appendedNodes[i]->key, expected->key);
            QCOMPARE(appended.find(expected->key), appendedNodes[i]);
        }
        QCOMPARE(appendedNodes[2]->key, QStringLiteral("File Cabinet: abc|3"));
        QCOMPARE(appendedNodes[3]->key, QStringLiteral("File Cabinet: abc|4"));
        // Adding after a fill sees the appended keys.
        QCOMPARE(appended.add(appended.root(), keys[0], QString())->key, QStringLiteral("File Cabinet: abc|5"));
    }

    // The nodes live in blocks of the tree's storage: a large tree, grown with and without reserve(), keeps every
    // node where it was made, and the first selected node is still the first one added.
    void nodesStayPutAsTheTreeGrows()
    {
        NodeTree tree;
        QList<TreeNode*> owners;
        for (int i = 0; i < 700; ++i) {
            if (i == 300) {
                // reserve() is called only after 600 nodes already exist, to check that reserving
                // later does not move the nodes made before it.
                tree.reserve(1000);
            }
            const QString name = QStringLiteral("o") + QString::number(i);
            TreeNode* owner = tree.add(tree.root(), QStringLiteral("Folder Owner: ") + name, name);
            tree.add(owner, QStringLiteral("File Cabinet: ") + name + QStringLiteral("c"), QStringLiteral("c"));
            owners << owner;
        }
        // The expected count of 1401 is 700 owners plus 700 cabinets plus the root.
        QCOMPARE(tree.count(), qsizetype(1401));
        QCOMPARE(tree.root()->depth, 0);
        for (int i = 0; i < owners.size(); ++i) {
            TreeNode* owner = owners[i];
            QCOMPARE(tree.find(QStringLiteral("Folder Owner: o") + QString::number(i)), owner);
            QCOMPARE(owner->text, QStringLiteral("o") + QString::number(i));
            QCOMPARE(owner->parent, tree.root());
            // row is the node's index in its parent's children vector, so it must point back to
            // the same node.
            QCOMPARE(tree.root()->children[static_cast<size_t>(owner->row)].get(), owner);
            QCOMPARE(owner->depth, 1);
            QCOMPARE(owner->children.size(), size_t(1));
            QCOMPARE(owner->children.front()->parent, owner);
            QCOMPARE(owner->children.front()->depth, 2);
        }
        // Selection flags are set directly here. selectedNode returns the earliest-created
        // selected node, not the last one flagged. Creation order runs root 0, owner i at 2i+1 and
        // its cabinet at 2i+2. Cabinet 420 is at 842 and beats owner 650 at 1301, and then owner
        // 100 at 201 beats both.
        owners[650]->selected = true;
        owners[420]->children.front()->selected = true;
        QCOMPARE(tree.selectedNode(), owners[420]->children.front().get());
        owners[100]->selected = true;
        QCOMPARE(tree.selectedNode(), owners[100]);
        // select() clears every other selected flag, which the next two checks confirm.
        tree.select(owners[699]);
        QCOMPARE(tree.selectedNode(), owners[699]);
        QVERIFY(!owners[100]->selected && !owners[420]->children.front()->selected && !owners[650]->selected);
        // clear() keeps only the root, so the count drops to 1, old keys stop resolving and
        // nothing stays selected.
        tree.clear();
        QCOMPARE(tree.count(), qsizetype(1));
        QCOMPARE(tree.find(QStringLiteral("Folder Owner: o1")), nullptr);
        QCOMPARE(tree.selectedNode(), nullptr);
        QVERIFY(tree.root()->children.empty());
    }

    // The tree built in the body has two cabinets under Ann, "taxes" added before "Taxes". Only
    // "taxes" has the hanging folder "2024" and the file folder "Receipts" below it.
    void nodeOfPathPrefersTheExactName_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("found"); // the found node's key, empty for none
        // Two cabinets whose names differ in letter case only, the caseless match first.
        QTest::newRow("exact name after a caseless one") << "File_Cabinet"
                                                         << "Ann/Taxes"
                                                         << "File Cabinet: AnnTaxes";
        // An exact match wins even when a caseless one comes earlier among the children. With no
        // exact match, as for "ANN/TAXES", the first caseless match is taken at every level.
        QTest::newRow("exact name first") << "File_Cabinet"
                                          << "Ann/taxes"
                                          << "File Cabinet: Anntaxes";
        QTest::newRow("caseless only") << "File_Cabinet"
                                       << "ANN/TAXES"
                                       << "File Cabinet: Anntaxes";
        // A document resolves to the node of its file folder, since documents have no node of
        // their own.
        QTest::newRow("a document's node is its folder's") << "Document"
                                                           << "Ann/taxes/2024/Receipts/Bakery"
                                                           << "File Folder: Anntaxes2024Receipts";
        // An empty path at the root level finds the root, whose key is "db". A name not in the
        // tree finds nothing, which the table writes as an empty key.
        QTest::newRow("the root") << "My Folders"
                                  << ""
                                  << "db";
        QTest::newRow("off the tree") << "File_Cabinet"
                                      << "Ann/Home"
                                      << "";
    }
    void nodeOfPathPrefersTheExactName()
    {
        QFETCH(QString, level);
        QFETCH(QString, path);
        QFETCH(QString, found);
        NodeTree tree;
        TreeNode* owner = tree.add(tree.root(), QStringLiteral("Folder Owner: Ann"), QStringLiteral("Ann"));
        TreeNode* lower = tree.add(owner, QStringLiteral("File Cabinet: Anntaxes"), QStringLiteral("taxes"));
        tree.add(owner, QStringLiteral("File Cabinet: AnnTaxes"), QStringLiteral("Taxes"));
        TreeNode* hanging = tree.add(lower, QStringLiteral("Hanging Folder: Anntaxes2024"), QStringLiteral("2024"));
        tree.add(hanging, QStringLiteral("File Folder: Anntaxes2024Receipts"), QStringLiteral("Receipts"));
        // nodeOfPath takes the tree and a record; node comes back null when the path leaves the
        // tree.
        const TreeNode* node = ExplorerSelection::nodeOfPath(tree, record(level, path));
        QCOMPARE(node ? node->key : QString(), found);
    }

    void selectionAndSorting()
    {
        NodeTree tree;
        for (const char* name : {"delta", "Alpha", "charlie", "Bravo"}) {
            tree.add(tree.root(), QStringLiteral("Folder Owner: ") + QLatin1String(name), QLatin1String(name));
        }
        QCOMPARE(tree.selectedNode(), nullptr);
        // The node is selected before sorting, so the final check shows that the selection follows
        // the node to its new place.
        tree.select(tree.find(QStringLiteral("Folder Owner: charlie")));
        tree.sortChildren(tree.root());
        QStringList order;
        for (const auto& child : tree.root()->children) {
            order << child->text;
            // Sorting must renumber each child's row to its new index, or later lookups by row
            // would land on the wrong node.
            QCOMPARE(tree.root()->children[static_cast<size_t>(child->row)].get(), child.get());
        }
        QCOMPARE(order, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("charlie"),
                                     QStringLiteral("delta")}));
        QCOMPARE(tree.selectedNode()->text, QStringLiteral("charlie"));
    }

    // These rows accept a paste only into a node exactly one level above the source that is not
    // the source's current parent. A document goes into a file folder and a cabinet into an owner.
    // Owners and the root are never pasted.
    void pasteTargets_data()
    {
        QTest::addColumn<QString>("sourceLevel");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("targetLevel");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        const QString doc = QStringLiteral("Document");
        const QString ff = QStringLiteral("File_Folder");
        const QString hf = QStringLiteral("Hanging_Folder");
        const QString fc = QStringLiteral("File_Cabinet");
        const QString fo = QStringLiteral("Folder_Owner");
        const QString root = QStringLiteral("My Folders");
        QTest::newRow("document to another folder") << doc << "A/B/H/F/d" << ff << "A/B/H/G" << true;
        QTest::newRow("document to its own folder") << doc << "A/B/H/F/d" << ff << "A/B/H/F" << false;
        QTest::newRow("document to a hanging folder") << doc << "A/B/H/F/d" << hf << "A/B/K" << false;
        QTest::newRow("folder to another hanging folder") << ff << "A/B/H/F" << hf << "A/B/K" << true;
        QTest::newRow("folder to its own hanging folder") << ff << "A/B/H/F" << hf << "A/B/H" << false;
        QTest::newRow("hanging folder to another cabinet") << hf << "A/B/H" << fc << "D/B" << true;
        QTest::newRow("cabinet to another owner") << fc << "A/B" << fo << "D" << true;
        QTest::newRow("cabinet to its own owner") << fc << "A/B" << fo << "A" << false;
        QTest::newRow("cabinet two levels up") << fc << "A/B" << root << "" << false;
        QTest::newRow("owner never") << fo << "A" << root << "" << false;
        QTest::newRow("root never") << root << "" << root << "" << false;
        QTest::newRow("empty clipboard") << QString() << "" << fo << "A" << false;
        // Names compare case-sensitively, so owner "a" counts as a different parent from "A" and
        // the paste is allowed.
        QTest::newRow("names compare exactly") << fc << "A/B" << fo << "a" << true;
    }
    void pasteTargets()
    {
        QFETCH(QString, sourceLevel);
        QFETCH(QString, source);
        QFETCH(QString, targetLevel);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        // record() lets the target level be set independently of the path, which the rows with the
        // root level and an empty path rely on.
        QCOMPARE(CanPasteInto(record(sourceLevel, source), record(targetLevel, target)), allowed);
    }

    // A level turns on the "new" command for the level below it. A document turns on new document,
    // for a sibling, and open in place of find. Before the first fill the root offers only find,
    // and an unknown level behaves like the loaded root.
    void commandStates_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("treeLoaded");
        QTest::addColumn<QString>("enabled"); // the commands that are on, in table order
        QTest::newRow("root before the first fill") << QStringLiteral("My Folders") << false << "find";
        QTest::newRow("root") << QStringLiteral("My Folders") << true << "owner find";
        QTest::newRow("unknown level") << QStringLiteral("x") << true << "owner find";
        QTest::newRow("owner") << QStringLiteral("Folder_Owner") << true << "cabinet kept delete find print";
        QTest::newRow("cabinet") << QStringLiteral("File_Cabinet") << true << "hanging kept delete find print";
        QTest::newRow("hanging") << QStringLiteral("Hanging_Folder") << true << "folder kept delete find print";
        QTest::newRow("file folder") << QStringLiteral("File_Folder") << true << "document kept delete find print";
        QTest::newRow("document") << QStringLiteral("Document") << true << "document kept delete open print";
    }
    void commandStates()
    {
        QFETCH(QString, level);
        QFETCH(bool, treeLoaded);
        QFETCH(QString, enabled);
        const CommandStates s = commandStatesFor(levelFromName(level), treeLoaded);
        QStringList on;
        // The array fixes the order in which names are joined. The expected strings list enabled
        // commands in exactly this order, so reordering it would break every row.
        const std::pair<bool, const char*> named[] = {{s.newFolderOwner, "owner"},
                                                      {s.newFileCabinet, "cabinet"},
                                                      {s.newHangingFolder, "hanging"},
                                                      {s.newFileFolder, "folder"},
                                                      {s.newDocument, "document"},
                                                      {s.clipboardKept, "kept"},
                                                      {s.deleteRename, "delete"},
                                                      {s.open, "open"},
                                                      {s.find, "find"},
                                                      {s.printPreview, "print"}};
        for (const auto& [state, name] : named) {
            if (state) {
                on << QLatin1String(name);
            }
        }
        QCOMPARE(on.join(QLatin1Char(' ')), enabled);
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The .moc include is needed because
// a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNodeTree)
#include "TestNodeTree.moc"
