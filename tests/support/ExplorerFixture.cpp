/*
 * Drives a DatabaseExplorer on a TestProgramFolder for widget tests: makeFolder() must run before
 * open(), which builds, loads and shows the window, and closeWindow() destroys it. Controls are
 * found by object name, and the node helpers map a node key through the window's node tree to the
 * tree view's model index, expand its ancestors, scroll it into view and click its center.
 */
#include "support/ExplorerFixture.h"

#include "core/Settings.h"
#include "support/ChildFinder.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace dossaro::test {

void ExplorerFixture::makeFolder()
{
    m_folder = std::make_unique<TestProgramFolder>();
    writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
}

void ExplorerFixture::closeWindow()
{
    if (m_window) {
        m_window->allowClose();
    }
    m_window.reset();
}

bool ExplorerFixture::open()
{
    m_window = std::make_unique<DatabaseExplorer>();
    m_window->load();
    m_window->show();
    // The wait ends when the population timer stops, or fails after five seconds; activation below
    // happens either way, and a false return tells the caller that the first fill or the exposure
    // did not finish.
    const bool filled = QTest::qWaitFor([this] { return !m_window->populateTimer()->isActive(); }, 5000) &&
                        QTest::qWaitForWindowExposed(m_window.get());
    if (m_onOpen == OnOpen::Activate) {
        QApplication::setActiveWindow(m_window.get());
    }
    return filled;
}

QTreeView* ExplorerFixture::tree() const
{
    return child<QTreeView>(m_window.get(), "tv1");
}

QTreeView* ExplorerFixture::list() const
{
    return child<QTreeView>(m_window.get(), "ListView1");
}

QMenu* ExplorerFixture::popup() const
{
    return child<QMenu>(m_window.get(), "mnuPopup");
}

QAction* ExplorerFixture::action(const char* name) const
{
    return child<QAction>(m_window.get(), name);
}

QModelIndex ExplorerFixture::indexOf(const QString& key) const
{
    // The cast relies on the tree's model being a TreeModelAdapter.
    return static_cast<TreeModelAdapter*>(tree()->model())->indexOf(m_window->nodeTree().find(key));
}

QRect ExplorerFixture::visibleRect(const QString& key) const
{
    const QModelIndex index = indexOf(key);
    // Every ancestor is expanded, nearest first, because visualRect gives an empty rectangle for a
    // row hidden under a collapsed parent.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        tree()->expand(parent);
    }
    tree()->scrollTo(index);
    return tree()->visualRect(index);
}

void ExplorerFixture::clickNode(const QString& key)
{
    // The point is in viewport coordinates, which is what visualRect returns.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, visibleRect(key).center());
    tree()->setFocus();
}

void ExplorerFixture::clickDocument(int row, Qt::KeyboardModifiers keys)
{
    const QRect rect = list()->visualRect(list()->model()->index(row, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, keys, rect.center());
    // As a QCOMPARE, a failure marks the test failed and returns from this helper only.
    QCOMPARE(QApplication::focusWidget(), list());
}

QStringList ExplorerFixture::childTexts(const QString& key) const
{
    QStringList texts;
    if (const TreeNode* node = m_window->nodeTree().find(key)) {
        for (const auto& each : node->children) {
            texts << each->text;
        }
    }
    return texts;
}

} // namespace dossaro::test
