/*
 * Data-driven tests of EntryClipboard, all without a view. They cover whether a taken entry may be
 * pasted onto a target and what happens when it may not, which entries can be taken at all,
 * whether a paste rebuilds the tree or reshows the documents, and which drop action a modifier set
 * picks. They also cover the auto-scroll direction for a drag position, which shown document is
 * ghosted as cut, which dragged entries may drop on a target, and the exact user messages. Entries
 * come from slash paths through entryAt, and each row names the level its path stands for.
 */
#include "explorer/EntryClipboard.h"

#include "support/RowHelpers.h"

#include <QTest>

using namespace dossaro;
using dossaro::test::entryAt;

namespace {

// Every test document shares one date and active flag, so only the path and the comments tell two
// documents apart.
RecordData document(const QString& path, const QString& comments)
{
    return test::document(path, QDate(2024, 3, 5), QStringLiteral("YES"), comments);
}

} // namespace

class TestEntryClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pasteDecision_data()
    {
        QTest::addColumn<QString>("taken"); // "" for nothing taken
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("treeActive");
        QTest::addColumn<bool>("listItemSelected");
        QTest::addColumn<int>("decision");
        // Decisions are kept as ints, so the data column needs no metatype registration for
        // PasteDecision.
        const int paste = static_cast<int>(PasteDecision::Paste);
        const int refuse = static_cast<int>(PasteDecision::Refuse);
        const int cancel = static_cast<int>(PasteDecision::CancelClipboard);
        const int nothing = static_cast<int>(PasteDecision::Nothing);
        QTest::newRow("document onto another file folder") << "A/B/H/F/d"
                                                           << "A/B/H/G" << true << false << paste;
        QTest::newRow("document, list active, another folder") << "A/B/H/F/d"
                                                               << "A/B/H/G" << false << true << paste;
        // On the tree, pasting a document back onto its own folder is refused. On the list, the
        // same paste cancels the clipboard when a document is selected and does nothing when none
        // is.
        QTest::newRow("document onto its own folder, tree") << "A/B/H/F/d"
                                                            << "A/B/H/F" << true << false << refuse;
        QTest::newRow("document onto its own folder, list with a document") << "A/B/H/F/d"
                                                                            << "A/B/H/F" << false << true << cancel;
        QTest::newRow("document onto its own folder, list without one") << "A/B/H/F/d"
                                                                        << "A/B/H/F" << false << false << nothing;
        // A hanging folder may go only onto a cabinet, so onto another hanging folder it is
        // refused. Onto its own cabinet it is refused, while onto a different cabinet it is
        // allowed.
        QTest::newRow("wrong level") << "A/B/H"
                                     << "A/B/H" << true << false << refuse;
        QTest::newRow("own parent") << "A/B/H"
                                    << "A/B" << true << false << refuse;
        QTest::newRow("hanging folder onto another cabinet") << "A/B/H"
                                                             << "A/C" << true << false << paste;
        QTest::newRow("cabinet onto its owner") << "A/B"
                                                << "A" << true << false << refuse;
        // With nothing taken, the tree refuses the paste, while the list with a selected item
        // cancels the clipboard.
        QTest::newRow("nothing taken") << ""
                                       << "A" << true << false << refuse;
        QTest::newRow("nothing taken, list") << ""
                                             << "A/B/H/F" << false << true << cancel;
    }
    void pasteDecision()
    {
        QFETCH(QString, taken);
        QFETCH(QString, target);
        QFETCH(bool, treeActive);
        QFETCH(bool, listItemSelected);
        QFETCH(int, decision);
        EntryClipboard clipboard;
        // The second argument of take marks a copy. The ghosting test passes false for a cut.
        if (!taken.isEmpty()) {
            clipboard.take(entryAt(taken), true);
        }
        QCOMPARE(static_cast<int>(clipboard.pasteDecision(entryAt(target), treeActive, listItemSelected)), decision);
        // Once pasted, nothing waits: Paste is refused wherever it would have gone.
        clipboard.settle(entryAt(taken));
        QVERIFY(!clipboard.mayPasteOnto(entryAt(target)));
    }

    void whatCanBeTaken_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("taken");
        // The root and an owner cannot be taken. Neither can a document path that ends in a slash,
        // because its name is empty.
        QTest::newRow("root") << "" << false;
        QTest::newRow("owner") << "A" << false;
        QTest::newRow("cabinet") << "A/B" << true;
        QTest::newRow("hanging folder") << "A/B/H" << true;
        QTest::newRow("file folder") << "A/B/H/F" << true;
        QTest::newRow("document") << "A/B/H/F/d" << true;
        QTest::newRow("document without a name") << "A/B/H/F/" << false;
    }
    void whatCanBeTaken()
    {
        QFETCH(QString, path);
        QFETCH(bool, taken);
        QCOMPARE(EntryClipboard::canTake(entryAt(path)), taken);
    }

    void refreshAfterPaste_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("refresh");
        const int tree = static_cast<int>(PasteRefresh::RebuildTree);
        const int list = static_cast<int>(PasteRefresh::ShowDocuments);
        // Pasting at owner, cabinet or hanging-folder level rebuilds the tree. At file-folder or
        // document level, only the document list is shown again.
        QTest::newRow("owner") << static_cast<int>(Level::FolderOwner) << tree;
        QTest::newRow("cabinet") << static_cast<int>(Level::FileCabinet) << tree;
        QTest::newRow("hanging folder") << static_cast<int>(Level::HangingFolder) << tree;
        QTest::newRow("file folder") << static_cast<int>(Level::FileFolder) << list;
        QTest::newRow("document") << static_cast<int>(Level::Document) << list;
    }
    void refreshAfterPaste()
    {
        QFETCH(int, level);
        QFETCH(int, refresh);
        QCOMPARE(static_cast<int>(EntryClipboard::refreshAfterPaste(static_cast<Level>(level))), refresh);
    }

    void dropAction_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<int>("action");
        const int copy = static_cast<int>(DropAction::Copy);
        const int move = static_cast<int>(DropAction::Move);
        const int none = static_cast<int>(DropAction::None);
        // A plain drag, or Shift or Alt alone, moves; Ctrl alone copies. Any two of Ctrl, Shift
        // and Alt, or Meta, give no drop, and the keypad flag is ignored.
        QTest::newRow("no key") << Qt::KeyboardModifiers() << move;
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << move;
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << copy;
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier) << move;
        QTest::newRow("Ctrl+Shift") << (Qt::ControlModifier | Qt::ShiftModifier) << none;
        QTest::newRow("Ctrl+Alt") << (Qt::ControlModifier | Qt::AltModifier) << none;
        QTest::newRow("Shift+Alt") << (Qt::ShiftModifier | Qt::AltModifier) << none;
        QTest::newRow("Meta") << Qt::KeyboardModifiers(Qt::MetaModifier) << none;
        QTest::newRow("keypad flag alone") << Qt::KeyboardModifiers(Qt::KeypadModifier) << move;
        QTest::newRow("Ctrl with the keypad flag") << (Qt::ControlModifier | Qt::KeypadModifier) << copy;
    }
    void dropAction()
    {
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(int, action);
        QCOMPARE(static_cast<int>(EntryClipboard::dropAction(keys)), action);
    }

    void scrollDirection_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("direction");
        // A tree 300 high, zones 7 and 13 deep.
        QTest::newRow("above the tree") << -1 << 0;
        QTest::newRow("top edge") << 0 << -1;
        QTest::newRow("last of the top zone") << 6 << -1;
        QTest::newRow("first below the top zone") << 7 << 0;
        QTest::newRow("middle") << 150 << 0;
        QTest::newRow("last above the bottom zone") << 287 << 0;
        // The 13-deep bottom zone runs from 300 - 12 = 288 through 300 inclusive, as the 7-deep
        // top zone runs from 0 through 6. Positions outside 0..300 never scroll.
        QTest::newRow("first of the bottom zone") << 288 << 1;
        QTest::newRow("bottom edge") << 300 << 1;
        QTest::newRow("below the tree") << 301 << 0;
    }
    void scrollDirection()
    {
        QFETCH(int, y);
        QFETCH(int, direction);
        QCOMPARE(EntryClipboard::scrollDirection(y, 300, 7, 13), direction);
    }

    void theCutDocumentIsGhosted_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<bool>("ghosted");
        // A shown document is ghosted only when a cut, not a copy, took one with the same folder
        // path, the same letter case and the same comments.
        QTest::newRow("the cut document") << false << "A/B/H/F/d"
                                          << "c" << true;
        QTest::newRow("copied, not cut") << true << "A/B/H/F/d"
                                         << "c" << false;
        QTest::newRow("same name, other comments") << false << "A/B/H/F/d"
                                                   << "other" << false;
        QTest::newRow("same name, other folder") << false << "A/B/H/G/d"
                                                 << "c" << false;
        QTest::newRow("letter case counts") << false << "A/B/H/F/D"
                                            << "c" << false;
    }
    void theCutDocumentIsGhosted()
    {
        QFETCH(bool, copy);
        QFETCH(QString, shown);
        QFETCH(QString, comments);
        QFETCH(bool, ghosted);
        EntryClipboard clipboard;
        // Nothing is ghosted before anything is taken or after the clipboard is cleared.
        QVERIFY(!clipboard.isCutDocument(document(QStringLiteral("A/B/H/F/d"), QStringLiteral("c"))));
        clipboard.take(document(QStringLiteral("A/B/H/F/d"), QStringLiteral("c")), copy);
        QCOMPARE(clipboard.isCutDocument(document(shown, comments)), ghosted);
        clipboard.clear();
        QVERIFY(!clipboard.isCutDocument(document(shown, comments)));
    }

    void droppableKeepsTheEntriesThatMayGo()
    {
        // Of the four sources dropped on file folder G, only d remains: e and f already sit in G,
        // and H is a hanging folder rather than a document.
        const QList<RecordData> sources = {entryAt(QStringLiteral("A/B/H/F/d")), entryAt(QStringLiteral("A/B/H/G/e")),
                                           entryAt(QStringLiteral("A/B/H/G/f")), entryAt(QStringLiteral("A/B/H"))};
        QStringList names;
        for (const RecordData& source : EntryClipboard::droppable(sources, entryAt(QStringLiteral("A/B/H/G")))) {
            names << source.Document;
        }
        QCOMPARE(names, QStringList{QStringLiteral("d")});
    }

    void messages()
    {
        // Titles, texts with their CR-LF break, icons and buttons are compared exactly, so any
        // change of wording has to be made here as well.
        const Message refusal = EntryClipboard::refusal();
        QCOMPARE(refusal.title, QStringLiteral("User Error."));
        QCOMPARE(refusal.text, QStringLiteral("Cannot perform the paste operation on this node.\r\n"
                                              "You must selected a corresponding node in order to paste the data."));
        QCOMPARE(refusal.icon, MessageIcon::Critical);
        const Message question = EntryClipboard::replaceQuestion();
        QCOMPARE(question.title, QStringLiteral("Confirm Replace"));
        QCOMPARE(question.text,
                 QStringLiteral("If the files in the existing folder have the same name as files in the target "
                                "folder, they will be replaced. Do you still want to continue?"));
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(question.buttons, MessageButtons::YesNo);
    }
};

// Runs the test object with a QCoreApplication and no GUI application.
QTEST_GUILESS_MAIN(TestEntryClipboard)
#include "TestEntryClipboard.moc"
