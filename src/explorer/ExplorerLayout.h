#pragma once

class QSplitter;
class QTreeView;
class QWidget;

namespace dossaro {

// The explorer window's layout: the tree pane's width in the splitter, the list's column widths, and the window's
// place on the screen. Widths are stored in twips and restored only while the user keeps the look and feel; the
// list's columns otherwise share its width in quarters. It owns the state of when the window was first shown
// and first sized, which decides when the stored widths are applied.
class ExplorerLayout
{
public:
    ExplorerLayout(QWidget* window, QSplitter* splitter, QWidget* treePane, QWidget* listPane, QTreeView* list);

    // The list's columns: a quarter of its width each, or the stored widths when the look and feel is kept.
    void setupListColumns();
    // The tree pane's stored width, when the look and feel is kept.
    void restoreTreeWidth();
    // The window shown: the first time, the list's real width is known and the widths are set again.
    void windowShown();
    // The window resized: centred, the panes' limits set, and (after the first sizing) the columns set again.
    void windowResized();
    // Stores the list's column widths and the tree pane's width, in twips.
    void save() const;

private:
    void applySplitterLimits();

    QWidget* m_window;
    QSplitter* m_splitter;
    QWidget* m_treePane;
    QWidget* m_listPane;
    QTreeView* m_list;
    bool m_shown = false;
    bool m_sized = false;
};

} // namespace dossaro
