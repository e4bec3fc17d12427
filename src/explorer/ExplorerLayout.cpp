#include "explorer/ExplorerLayout.h"

#include "core/Settings.h"
#include "explorer/DocumentList.h"
#include "explorer/Twips.h"
#include "ui/ListColumns.h"
#include "ui/WindowPlacement.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

namespace dossaro {

namespace {

// The tree pane and the list pane each keep at least this much of the window.
constexpr int kSplitterMarginTwips = 500;

} // namespace

ExplorerLayout::ExplorerLayout(QWidget* window, QSplitter* splitter, QWidget* treePane, QWidget* listPane,
                               QTreeView* list)
    : m_window(window), m_splitter(splitter), m_treePane(treePane), m_listPane(listPane), m_list(list)
{
    // The list takes what the window gains or loses.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
}

void ExplorerLayout::setupListColumns()
{
    QHeaderView* header = m_list->header();
    // The code column keeps the width a code needs; the four others share the rest in quarters.
    const int codeWidth = codeColumnWidth(m_list);
    setKeptWidth(m_list, codeWidth);
    const int quarter = qMax(48, columnsWidth(m_list) / 4);
    const bool preserve = isTrueText(readSetting(setting::PreserveLookAndFeel));
    for (int column = 0; column < m_list->model()->columnCount(); ++column) {
        int width = column == DocumentListModel::kCodeColumn ? codeWidth : quarter;
        if (preserve) {
            bool ok = false;
            const int twips = readSetting(setting::ListColumnPrefix + QString::number(column + 1)).toInt(&ok);
            if (ok && twips > 0) {
                width = twipsToPixels(m_window, twips);
            }
        }
        header->resizeSection(column, width);
    }
}

void ExplorerLayout::applySplitterLimits()
{
    const int margin = twipsToPixels(m_window, kSplitterMarginTwips);
    m_treePane->setMinimumWidth(margin);
    m_listPane->setMinimumWidth(margin);
}

void ExplorerLayout::restoreTreeWidth()
{
    if (isFalseText(readSetting(setting::PreserveLookAndFeel))) {
        return;
    }
    bool ok = false;
    const int twips = readSetting(setting::TreeWidth).toInt(&ok);
    if (!ok || twips <= 0) {
        return;
    }
    const int total = m_splitter->width();
    const int margin = twipsToPixels(m_window, kSplitterMarginTwips);
    const int left = qBound(margin, twipsToPixels(m_window, twips), qMax(margin, total - margin));
    m_splitter->setSizes({left, qMax(margin, total - left)});
}

void ExplorerLayout::windowShown()
{
    if (!m_shown) {
        // The list's quarter widths need the list's real width, known once the window is shown.
        m_shown = true;
        setupListColumns();
        restoreTreeWidth();
    }
}

void ExplorerLayout::windowResized()
{
    centreOnScreen(m_window);
    applySplitterLimits();
    if (!m_sized) {
        m_sized = true;
        return;
    }
    setupListColumns();
}

void ExplorerLayout::save() const
{
    const QHeaderView* header = m_list->header();
    for (int column = 0; column < header->count(); ++column) {
        writeSetting(setting::ListColumnPrefix + QString::number(column + 1),
                     QString::number(pixelsToTwips(m_window, header->sectionSize(column))));
    }
    writeSetting(setting::TreeWidth, QString::number(pixelsToTwips(m_window, m_splitter->sizes().value(0))));
}

} // namespace dossaro
