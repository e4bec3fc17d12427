#pragma once

#include "explorer/DatabaseExplorer.h"
#include "support/TestProgramFolder.h"

#include <QModelIndex>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QTreeView;

namespace dossaro::test {

// The explorer window on a throw-away program folder, and its parts found by their form names. A test class
// derives from QObject first, then from this; its init() calls makeFolder() and its cleanup() closeWindow()
// and then drops the folder.
class ExplorerFixture
{
protected:
    // Some tests leave activation to the test function, to see what the window does on its own.
    enum class OnOpen { Activate, LeaveInactive };
    explicit ExplorerFixture(OnOpen onOpen = OnOpen::Activate) : m_onOpen(onOpen) {}

    // A fresh program folder, the exit sound off so that closing the window waits for nothing.
    void makeFolder();
    // Closes the window without its closing questions.
    void closeWindow();

    // Shows the window and waits for its first fill.
    bool open();
    QTreeView* tree() const;
    QTreeView* list() const;
    QMenu* popup() const;
    QAction* action(const char* name) const;
    QModelIndex indexOf(const QString& key) const;
    // The node's row in the tree, its parents expanded and the row scrolled into view.
    QRect visibleRect(const QString& key) const;
    void clickNode(const QString& key);
    // Clicks a row of the document list, which takes the focus.
    void clickDocument(int row, Qt::KeyboardModifiers keys = {});
    // The texts of the node's children in the tree, in order; none for a node that is gone.
    QStringList childTexts(const QString& key) const;

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<DatabaseExplorer> m_window;

private:
    OnOpen m_onOpen;
};

} // namespace dossaro::test
