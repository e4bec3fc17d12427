/*
 * Data-driven Qt tests of the window-free command logic: which commands are on for a tree level
 * and the focus and clipboard inputs, which command a key pressed on the tree or the list asks
 * for, whether repair is offered depending on where the database lives, and the undo and redo
 * texts built from the two history descriptions. Each _data slot builds a table, and its paired
 * slot fetches one row, calls a pure function and compares the result. Nothing here needs a
 * widget, so the tests run under a core application only.
 */
#include "explorer/CommandStates.h"
#include "explorer/ExplorerActions.h"

#include <QTest>

// Registering these types lets QTest hold them in data columns and QFETCH them back out.
Q_DECLARE_METATYPE(dossaro::ViewKey)
Q_DECLARE_METATYPE(dossaro::HistoryStates)

using namespace dossaro;

// Every command's state from the named inputs, and the command a key on a view asks for, without a window.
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
        // Before the tree is filled, only Find is on, even at the root.
        QTest::newRow("root before the first fill") << "My Folders" << false << false << false << "find";
        // The clipboard's commands are off where the level's column says so, whatever the clipboard offers.
        QTest::newRow("root, paste offered") << "My Folders" << true << false << true << "owner find";
        // An unrecognized level name gets the same commands as the root in this row.
        QTest::newRow("unknown level, paste offered") << "x" << true << false << true << "owner find";
        // The list offers Open from the moment it has the focus, whatever is selected.
        QTest::newRow("root, list focused") << "My Folders" << true << true << false << "owner open find";
        // Each level turns on New for the next level down. An owner enables New File Cabinet but
        // neither Copy nor Cut, which appear first at the cabinet row.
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
        // The document rows are the only ones with a loaded tree where Find is off. New Document
        // stays on, as it is at the file folder.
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
        // levelFromName maps the column name to a Level. The "x" row passes a name that is not a
        // level column.
        inputs.level = levelFromName(level);
        inputs.treeLoaded = treeLoaded;
        inputs.listFocused = listFocused;
        inputs.pasteOffered = pasteOffered;
        const CommandStates s = commandStatesFor(inputs);
        QStringList on;
        // The order of this table fixes the order of the expected strings. For example, an owner
        // with paste offered must read "cabinet paste delete find print" and not any other order.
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
        // Comparing joined strings makes a missing or extra command show up as a readable text
        // difference.
        QCOMPARE(on.join(QLatin1Char(' ')), enabled);
        // The level's clipboard column: off exactly where the level is not an entry's.
        QCOMPARE(s.clipboardKept, isEntryLevel(inputs.level));
    }

    // Which command a key on the tree or the list asks for.
    void viewKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("onTree");
        QTest::addColumn<ViewKey>("command");
        // A default-constructed flag set means no modifier is held.
        const Qt::KeyboardModifiers none;
        QTest::newRow("Delete on the tree") << int(Qt::Key_Delete) << none << true << ViewKey::Delete;
        // The keypad flag does not change the answer, here for Delete and below for Enter.
        QTest::newRow("keypad Delete on the list")
            << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << ViewKey::Delete;
        // Any extra modifier on Delete or Return, such as Shift or Ctrl, cancels the command.
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                      << ViewKey::None;
        QTest::newRow("Return on the list") << int(Qt::Key_Return) << none << false << ViewKey::Modify;
        QTest::newRow("keypad Enter on the list")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << ViewKey::Modify;
        // Enter on the tree is left to the view.
        QTest::newRow("Return on the tree") << int(Qt::Key_Return) << none << true << ViewKey::None;
        QTest::newRow("Ctrl+Return on the list")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << ViewKey::None;
        // The menu key asks for the context menu even with Ctrl held, whereas F10 asks for it only
        // together with Shift.
        QTest::newRow("menu key") << int(Qt::Key_Menu) << none << false << ViewKey::ContextMenu;
        QTest::newRow("menu key with Ctrl")
            << int(Qt::Key_Menu) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << ViewKey::ContextMenu;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                   << ViewKey::ContextMenu;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << none << true << ViewKey::None;
        QTest::newRow("a letter") << int(Qt::Key_A) << none << false << ViewKey::None;
    }
    void viewKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, onTree);
        QFETCH(ViewKey, command);
        QCOMPARE(viewKeyCommand(key, modifiers, onTree), command);
    }

    void maintenanceByPlace_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<bool>("repair");
        QTest::addColumn<QString>("reason");
        // On this computer's file, repair is offered with an empty reason. On a server it is off,
        // and the reason is the full sentence below.
        QTest::newRow("this computer's file") << false << true << "";
        QTest::newRow("server") << true << false
                                << "Repair works on this computer's file only; the filing database is on a server.";
    }
    void maintenanceByPlace()
    {
        QFETCH(bool, onServer);
        QFETCH(bool, repair);
        QFETCH(QString, reason);
        // The extra parentheses stop the comma inside the brace initializer from splitting the
        // macro's arguments.
        QCOMPARE(maintenanceStatesFor(onServer), (MaintenanceStates{repair, reason}));
    }

    void historyByLists_data()
    {
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("redo");
        QTest::addColumn<HistoryStates>("states");
        // Builds the expected HistoryStates in field order: the two enabled flags, then the two
        // menu texts, then the two tooltips.
        const auto states = [](bool undo, bool redo, const char* undoText, const char* redoText, const char* undoTip,
                               const char* redoTip) {
            return HistoryStates{undo,
                                 redo,
                                 QString::fromUtf8(undoText),
                                 QString::fromUtf8(redoText),
                                 QString::fromUtf8(undoTip),
                                 QString::fromUtf8(redoTip)};
        };
        // With both descriptions empty, both actions are off and carry only their bare labels, the
        // menu texts keeping the & mnemonic.
        QTest::newRow("both lists empty") << ""
                                          << "" << states(false, false, "&Undo", "&Redo", "Undo", "Redo");
        // A non-empty description is appended after the verb in both the menu text and the
        // tooltip, and only that side is enabled.
        QTest::newRow("a step to undo") << "Move of 'Taxes 2023'"
                                        << ""
                                        << states(true, false, "&Undo Move of 'Taxes 2023'", "&Redo",
                                                  "Undo Move of 'Taxes 2023'", "Redo");
        // In the menu text, a literal & is doubled so Qt does not treat it as a mnemonic. The
        // tooltip keeps the single &.
        QTest::newRow("a step to redo, its ampersand shown as one")
            << ""
            << "Rename of 'Old' to 'A&B'"
            << states(false, true, "&Undo", "&Redo Rename of 'Old' to 'A&&B'", "Undo", "Redo Rename of 'Old' to 'A&B'");
        QTest::newRow("both") << "Add of 'Receipts'"
                              << "Delete of 3 entries"
                              << states(true, true, "&Undo Add of 'Receipts'", "&Redo Delete of 3 entries",
                                        "Undo Add of 'Receipts'", "Redo Delete of 3 entries");
    }
    void historyByLists()
    {
        QFETCH(QString, undo);
        QFETCH(QString, redo);
        QFETCH(HistoryStates, states);
        QCOMPARE(historyStatesFor(undo, redo), states);
    }
};

// Runs the test object with a QCoreApplication and no GUI application.
QTEST_GUILESS_MAIN(TestCommandStates)
#include "TestCommandStates.moc"
