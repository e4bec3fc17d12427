// The explorer's Print Preview (menu, context menu, toolbar, Ctrl+P): the print window on the selected entry.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/MessageService.h"
#include "db/NodeKey.h"
#include "explorer/ExplorerSelection.h"
#include "print/PrintWindow.h"

namespace dossaro {

void DatabaseExplorer::connectPrint()
{
    connect(m_ui->mnuPrint, &QAction::triggered, this, &DatabaseExplorer::mnuPrint_Click);
}

void DatabaseExplorer::mnuPrint_Click()
{
    const QString title = QStringLiteral("Printing...");
    if (!m_treeLoaded || m_nodes.count() == 0) {
        showMessage(title, QStringLiteral("No records to print."), MessageIcon::Information);
        return;
    }
    const TreeNode* node = m_selection->node();
    if (!node || node->key.compare(kRootKey, Qt::CaseInsensitive) == 0) {
        showMessage(title, QStringLiteral("You must select an item, other then Database to print."),
                    MessageIcon::Information);
        return;
    }
    const RecordData entry = ExplorerSelection::pathOf(node);
    // Nothing was searched for here: the reports say no more about how their records were chosen.
    PrintWindow::showModal(entry, QString(), this);
}

} // namespace dossaro
