#include "explorer/CommandStates.h"

#include <QTest>

using namespace dossaro;

// Every command's state from the named inputs, without a window.
class TestCommandStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCommand_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("treeLoaded");
        QTest::addColumn<bool>("listFocused");
        QTest::addColumn<bool>("pasteOffered");
        QTest::addColumn<QString>("enabled"); // the commands that are on, in table order
        QTest::newRow("root before the first fill") << "My Folders" << false << false << false << "find";
        // The clipboard's commands are off where the level's column says so, whatever the clipboard offers.
        QTest::newRow("root, paste offered") << "My Folders" << true << false << true << "owner find";
        QTest::newRow("unknown level, paste offered") << "x" << true << false << true << "owner find";
        // The list offers Open from the moment it has the focus, whatever is selected.
        QTest::newRow("root, list focused") << "My Folders" << true << true << false << "owner open find";
        QTest::newRow("owner") << "Folder_Owner" << true << false << false << "cabinet delete find print";
        QTest::newRow("owner, paste offered")
            << "Folder_Owner" << true << false << true << "cabinet paste delete find print";
        QTest::newRow("cabinet") << "File_Cabinet" << true << false << false << "hanging copy cut delete find print";
        QTest::newRow("hanging, paste offered")
            << "Hanging_Folder" << true << false << true << "folder copy cut paste delete find print";
        QTest::newRow("file folder") << "File_Folder" << true << false << false
                                     << "document copy cut delete find print";
        QTest::newRow("file folder, list focused")
            << "File_Folder" << true << true << false << "document copy cut delete open find print";
        QTest::newRow("document") << "Document" << true << false << false << "document copy cut delete open print";
        QTest::newRow("document, paste offered, list focused")
            << "Document" << true << true << true << "document copy cut paste delete open print";
    }
    void everyCommand()
    {
        QFETCH(QString, level);
        QFETCH(bool, treeLoaded);
        QFETCH(bool, listFocused);
        QFETCH(bool, pasteOffered);
        QFETCH(QString, enabled);
        CommandInputs inputs;
        inputs.level = levelFromName(level);
        inputs.treeLoaded = treeLoaded;
        inputs.listFocused = listFocused;
        inputs.pasteOffered = pasteOffered;
        const CommandStates s = commandStatesFor(inputs);
        QStringList on;
        const std::pair<bool, const char*> named[] = {{s.newFolderOwner, "owner"},
                                                      {s.newFileCabinet, "cabinet"},
                                                      {s.newHangingFolder, "hanging"},
                                                      {s.newFileFolder, "folder"},
                                                      {s.newDocument, "document"},
                                                      {s.copy, "copy"},
                                                      {s.cut, "cut"},
                                                      {s.paste, "paste"},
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
        // The level's clipboard column: off exactly where the level is not an entry's.
        QCOMPARE(s.clipboardKept, isEntryLevel(inputs.level));
    }
};

QTEST_GUILESS_MAIN(TestCommandStates)
#include "TestCommandStates.moc"
