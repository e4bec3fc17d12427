/*
 * Tests how the explorer window uses a tree read ahead at start: a TreePrefetch built on the
 * current filing login reads the node tree and is handed to the window with setStartTree before
 * load. readWithMark adds an owner node only the read ahead produces, so its presence in the shown
 * tree tells which read filled it, and FirstPaint records the owner count at the tree viewport's
 * first paint. The tests cover a finished and an unfinished read, a change between the read and
 * the fill, a failed read falling back to the window's own read, and a failing start that must
 * show the same messages with or without a read ahead.
 */
#include "db/DatabaseAccess.h"
#include "db/FilingLogin.h"
#include "db/TreeBuilder.h"
#include "db/TreePrefetch.h"
#include "explorer/DatabaseExplorer.h"
#include "support/ExplorerFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

const QString kReadAheadKey = QStringLiteral("Folder Owner: Read ahead");

// The program's tree read, with one more owner that only the read ahead knows: its node tells where the tree came from.
bool readWithMark(Database& db, NodeTree* tree, EngineError* error)
{
    if (!buildNodeTree(db, tree, error)) {
        return false;
    }
    // The mark goes under the root and is expected to sort last among the owners.
    tree->add(tree->root(), kReadAheadKey, QStringLiteral("Read ahead"));
    return true;
}

// How many owners the tree showed at its first paint.
class FirstPaint : public QObject
{
public:
    FirstPaint(QTreeView* view, const DatabaseExplorer* window) : m_view(view), m_window(window)
    {
        // The filter is installed before load and show so the first paint is not missed.
        view->viewport()->installEventFilter(this);
    }
    int owners() const { return m_owners; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_owners < 0 keeps only the first paint's count; later paints are ignored.
        if (m_owners < 0 && watched == m_view->viewport() && event->type() == QEvent::Paint) {
            m_owners = static_cast<int>(m_window->nodeTree().root()->children.size());
        }
        // Returning false lets every event reach the viewport.
        return false;
    }

private:
    QTreeView* m_view;
    const DatabaseExplorer* m_window;
    int m_owners = -1;
};

} // namespace

class TestStartTree : public QObject, public ExplorerFixture
{
    Q_OBJECT

private:
    void addSample()
    {
        // Three owners; Lonely is the one the change tests delete.
        for (const char* path : {"Och39Brien/Taxes/2024/Receipts/r1", "Lonely", "Adams/Bills"}) {
            QVERIFY(addStoredRow(*m_folder, QString::fromUtf8(path)));
        }
    }

    // Opens the window as the start does: the read ahead handed over before the window loads.
    bool openWith(std::unique_ptr<TreePrefetch> read, int* ownersAtFirstPaint = nullptr)
    {
        m_window = std::make_unique<DatabaseExplorer>();
        // The read ahead must be handed over before load, which is where the window fills its
        // tree.
        m_window->setStartTree(std::move(read));
        // paint lives on the stack, so it only watches paints made during this call.
        FirstPaint paint(tree(), m_window.get());
        m_window->load();
        m_window->show();
        // Filled means the populate timer stopped within 5 seconds and the window was exposed.
        const bool filled = QTest::qWaitFor([this] { return !m_window->populateTimer()->isActive(); }, 5000) &&
                            QTest::qWaitForWindowExposed(m_window.get());
        // qWait(0) lets pending paint events run before the count is read.
        QTest::qWait(0);
        if (ownersAtFirstPaint) {
            *ownersAtFirstPaint = paint.owners();
        }
        return filled;
    }

    QStringList ownerTexts() const { return childTexts(kRootKey); }

private Q_SLOTS:
    void init() { makeFolder(); }
    void cleanup()
    {
        closeWindow();
        m_folder.reset();
    }

    void fillsFromTheReadAheadBeforeItsFirstPaint()
    {
        addSample();
        auto read = std::make_unique<TreePrefetch>(currentFilingLogin(), &readWithMark);
        // Waiting here means the read has finished before the window is made.
        read->wait();
        int owners = -1;
        QVERIFY(openWith(std::move(read), &owners));
        QCOMPARE(ownerTexts(), (QStringList{QStringLiteral("Adams"), QStringLiteral("Lonely"),
                                            QStringLiteral("O'Brien"), QStringLiteral("Read ahead")}));
        // The first paint already shows all four owners, mark included.
        QCOMPARE(owners, 4);
        // What the explorer does after its first fill stays: the root open, the current node selected.
        QVERIFY(tree()->isExpanded(indexOf(kRootKey)));
        QVERIFY(m_window->nodeTree().selectedNode());
        // Later fills read the database.
        QVERIFY(m_window->refreshTree(kRootKey));
        QCOMPARE(ownerTexts(),
                 (QStringList{QStringLiteral("Adams"), QStringLiteral("Lonely"), QStringLiteral("O'Brien")}));
    }

    void anUnfinishedReadIsWaitedFor()
    {
        addSample();
        QVERIFY(openWith(
            std::make_unique<TreePrefetch>(currentFilingLogin(), [](Database& db, NodeTree* tree, EngineError* error) {
                // The sleep keeps the read running while the window loads, so the load has to wait
                // for it.
                QThread::msleep(300);
                return readWithMark(db, tree, error);
            })));
        QVERIFY(ownerTexts().contains(QStringLiteral("Read ahead")));
    }

    void aChangeBeforeTheFillIsShown_data()
    {
        QTest::addColumn<bool>("throughTheProgram");
        QTest::newRow("a change the start makes") << true;
        QTest::newRow("a change made elsewhere") << false;
    }

    void aChangeBeforeTheFillIsShown()
    {
        QFETCH(bool, throughTheProgram);
        addSample();
        auto read = std::make_unique<TreePrefetch>(currentFilingLogin(), &readWithMark);
        read->wait();
        // What the start's upkeep may do between the read and the window's fill.
        if (throughTheProgram) {
            // One branch deletes through the program and the other writes the file directly;
            // either way the deleted owner must not show.
            QVERIFY(ExecuteStatement(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = 'Lonely'")));
        } else {
            QVERIFY(m_folder->exec(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = 'Lonely'")));
        }
        QVERIFY(openWith(std::move(read)));
        // No Read ahead mark: the read ahead was set aside and the window read the database.
        QCOMPARE(ownerTexts(), (QStringList{QStringLiteral("Adams"), QStringLiteral("O'Brien")}));
    }

    void aFailedReadFallsBackToTheWindowsOwnRead()
    {
        addSample();
        QVERIFY(
            openWith(std::make_unique<TreePrefetch>(currentFilingLogin(), [](Database&, NodeTree*, EngineError* error) {
                *error = EngineError{engine_error::ServerRefused, QStringLiteral("refused by test"), QString()};
                return false;
            })));
        // No mark: the window's own read filled the tree after the read ahead failed.
        QCOMPARE(ownerTexts(),
                 (QStringList{QStringLiteral("Adams"), QStringLiteral("Lonely"), QStringLiteral("O'Brien")}));
    }

    void aFailedReadEndsWithTheWindowsOwnMessages()
    {
        addSample();
        // Renaming File_Folder in both tables makes every tree read fail.
        QVERIFY(m_folder->exec(QStringLiteral("ALTER TABLE Records RENAME COLUMN File_Folder TO Gone")));
        // The tree is read from its table of folder paths.
        QVERIFY(m_folder->exec(QStringLiteral("ALTER TABLE Tree_Paths RENAME COLUMN File_Folder TO Gone")));
        const auto startMessages = [this](std::unique_ptr<TreePrefetch> read) {
            RecordingMessageService messages;
            m_window = std::make_unique<DatabaseExplorer>();
            m_window->setStartTree(std::move(read));
            // The spy exists before load, so an exit requested during load is counted.
            QSignalSpy exit(m_window.get(), &DatabaseExplorer::exitRequested);
            m_window->load();
            // A timeout returns a marker list, which fails the comparisons below.
            if (!QTest::qWaitFor([&exit] { return exit.count() == 1; }, 5000)) {
                return QStringList{QStringLiteral("<no exit>")};
            }
            QStringList shown;
            for (const auto& message : messages.shown()) {
                shown << message.title + QStringLiteral(": ") + message.text;
            }
            closeWindow();
            return shown;
        };
        // Without a read ahead the window reads alone, giving the reference messages.
        const QStringList withoutReadAhead = startMessages(nullptr);

        QVERIFY2(withoutReadAhead.last().contains(QStringLiteral("Program exiting....")),
                 qPrintable(withoutReadAhead.join(QStringLiteral("\n"))));
        // A TreePrefetch given no read function fails on the broken tables and keeps its error.
        auto read = std::make_unique<TreePrefetch>(currentFilingLogin());
        read->wait();
        QVERIFY(read->error().isError());
        // The same titles and texts in the same order, so the failed read ahead adds and hides no
        // message.
        QCOMPARE(startMessages(std::move(read)), withoutReadAhead);
    }
};

QTEST_MAIN(TestStartTree)
#include "TestStartTree.moc"
