// What is done from the results list: delete, rename or modify through the entry windows, open a document's
// electronic version, the context menu and the keys.

#include "find/FindWindow.h"
#include "ui_FindWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/ChangeJournal.h"
#include "db/RecordOperations.h"
#include "entry/EntryForms.h"
#include "find/FindResultsModel.h"
#include "find/FindRules.h"
#include "links/DocumentLinks.h"
#include "ui/ElectronicVersion.h"
#include "ui/StepProgress.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace dossaro {

namespace {

bool isMenuFocusReason(const QFocusEvent* event)
{
    return event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason;
}

} // namespace

QList<int> FindWindow::takenRows() const
{
    QList<int> rows;
    const QModelIndexList selected = m_ui->ListView1->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected) {
        if (!m_results->isGreyed(index.row())) {
            rows << index.row();
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FindWindow::mnuPopupDelete_Click()
{
    WaitCursor busy;
    const QList<int> rows = takenRows();
    if (rows.isEmpty()) {
        busy.release();
        showMessage(kSelectionErrorTitle, QStringLiteral("Please select record(s)."), MessageIcon::Information);
        return;
    }
    busy.release();
    const QList<RecordData> entries = m_results->entries(rows);
    // One question, for the first row (No deletes none of them); then every row in one transaction.
    StepProgress progress(this, QStringLiteral("Deleting the selected entries. Please wait..."), entries.size());
    bool deleted = false;
    {
        RecordedChange change(deleteChange(entries));
        deleted = deleteEntriesConfirmed(entries, true, progress.callback());
    }
    if (deleted) {
        for (qsizetype at = 0; at < rows.size(); ++at) {
            m_results->setGreyed(rows[at], entries[at]);
        }
    }
    progress.finish();
    if (!find_rules::isDocumentKind(m_results->kind())) {
        PopulateTree();
    }
    cmdRun_Click();
}

void FindWindow::mnuPopupRename_Click()
{
    const QList<int> rows = takenRows();
    if (rows.isEmpty()) {
        showMessage(kSelectionErrorTitle, QStringLiteral("Please select an entry."), MessageIcon::Information);
        return;
    }
    const int row = rows.first();
    const RecordData before = m_results->entry(row);
    const EntryResult result = EntryForms::open(this, EntryRequest::rename(before));
    if (result.saved) {
        RecordData after = result.entry;
        after.Level = before.Level;
        // The saved row holds the date as this program writes it.
        after.storedDateText.clear();
        m_results->setEntry(row, after);
    }
    PopulateTree();
}

void FindWindow::mnuPopupOpen_Click()
{
    const QList<int> rows = takenRows();
    if (rows.isEmpty() || !find_rules::isDocumentKind(m_results->kind())) {
        showMessage(kSelectionErrorTitle, QStringLiteral("Please select an entry."), MessageIcon::Information);
        return;
    }
    RecordData document = m_results->entry(rows.first());
    {
        WaitCursor busy;
        ReadDocumentLink(document);
    }
    openElectronicVersion(document);
}

void FindWindow::ListView1_GotFocus()
{
    // Every document search lists documents, which are modified and can be opened.
    const bool documents = find_rules::isDocumentKind(currentKind());
    m_mnuPopupRename->setText(documents ? QStringLiteral("Modify") : QStringLiteral("Rename"));
    m_mnuPopupOpen->setVisible(documents);
    m_mnuPopupOpen->setEnabled(documents);
}

void FindWindow::ListView1_MouseDown(const QPoint& viewportPos)
{
    // The menu acts on the row under the pointer: it becomes the selection, unless it is already one of the
    // selected rows, which then stay selected together.
    QItemSelectionModel* selection = m_ui->ListView1->selectionModel();
    const QModelIndex under = m_ui->ListView1->indexAt(viewportPos);
    if (under.isValid() && !selection->isRowSelected(under.row())) {
        selection->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_ui->ListView1->setFocus(Qt::MouseFocusReason);
    if (selection->selectedRows().isEmpty()) {
        if (m_results->rowCount() > 0) {
            showMessage(kSelectionErrorTitle, QStringLiteral("Please select a record."), MessageIcon::Critical);
        }
        return;
    }
    ListView1_GotFocus();
    const QPoint global = m_ui->ListView1->viewport()->mapToGlobal(viewportPos);
    m_popup->popup(global - QPoint(m_popup->sizeHint().width() / 2, 0));
}

bool FindWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool list = watched == m_ui->ListView1;
    if (event->type() == QEvent::KeyPress && (list || watched == m_ui->tv1) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        mnuPopupDelete_Click();
        return true;
    }
    if (list && event->type() == QEvent::FocusIn) {
        ListView1_GotFocus();
    } else if (list && event->type() == QEvent::FocusOut && !isMenuFocusReason(static_cast<QFocusEvent*>(event))) {
        // The results menu taking the focus leaves its caption as the list set it.
        m_mnuPopupRename->setText(QStringLiteral("Rename"));
    } else if (watched == m_ui->ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ListView1_MouseDown(mouse->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace dossaro
