/*
 * Shows the Trash in a dialog. A read-only table model holds the entries that readTrashEntries
 * returns, and the buttons, the list's keys and a double-click act on the selected rows through
 * the Trash operations. Restore, Delete for Good and Empty Trash each end in reload, which refills
 * the model, selects the first row and sets which buttons are enabled. Restoring first refuses a
 * taken name and only then asks, with restoreClashText, whether to merge or keep both. Each entry
 * put back is announced through entryRestored.
 */
#include "maintenance/TrashWindow.h"
#include "ui_TrashWindow.h"

#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "maintenance/TrashUpkeep.h"
#include "ui/HelpViewer.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QLocale>
#include <QShortcut>

namespace dossaro {

namespace {

const QString kTrashTitle = QStringLiteral("Trash");

QString shownLevel(Level level)
{
    // Any underscore in the level's name is shown as a space.
    return QString(levelName(level)).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

// The Trash's entries as the window lists them: one row each, read-only.
class TrashListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A full reset, so the view drops its selection and rereads every row and column.
    void setEntries(QList<TrashEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    const QList<TrashEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against an index that outlives a reset to a shorter list.
        if (!index.isValid() || index.row() >= m_entries.size()) {
            return {};
        }
        const TrashEntry& entry = m_entries.at(index.row());
        // The Contents column is right-aligned; this is answered before the role filter below.
        if (role == Qt::TextAlignmentRole && index.column() == 4) {
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        // The tooltip carries the same text as the cell, so a clipped path can still be read in
        // full.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
            return {};
        }
        switch (index.column()) {
        case 0:
            return entry.path;
        case 1:
            return shownLevel(entry.level);
        case 2:
            // deletedAt is converted to local time and written in the default locale's short
            // format.
            return QLocale().toString(entry.deletedAt.toLocalTime(), QLocale::ShortFormat);
        case 3:
            return entry.deletedBy;
        default:
            return entry.contents;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList headers{QStringLiteral("Entry"), QStringLiteral("Level"), QStringLiteral("Deleted"),
                                         QStringLiteral("Deleted By"), QStringLiteral("Contents")};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headers.size()) {
            return {};
        }
        return headers.at(section);
    }

private:
    QList<TrashEntry> m_entries;
};

QString restoreClashText(const RecordData& entry)
{
    QStringList above;
    // Collects the names of the levels above the entry, from depth 1 down to the one above it. An
    // entry at depth 3 gives two names, joined as "first\second". A folder owner at depth 1 gives
    // none, hence "among the folder owners".
    for (int depth = 1; depth < depthOf(entry.Level); ++depth) {
        above << pathName(entry, levelAt(depth));
    }
    const QString place = above.isEmpty() ? QStringLiteral("among the folder owners")
                                          : QStringLiteral("in ") + above.join(QLatin1Char('\\'));
    const QString name = GetEntryName(entry);
    return QStringLiteral("An entry named ") + name + QStringLiteral(" is already ") + place + QStringLiteral(".") +
           kCrLf + kCrLf +
           QStringLiteral("Yes: merge the restored entry into it (where both hold an entry of the "
                          "same name, the restored one is kept).") +
           kCrLf + QStringLiteral("No: keep both; the restored entry gets a new name, such as ") + name +
           QStringLiteral(" (2).") + kCrLf + QStringLiteral("Cancel: restore nothing.");
}

TrashWindow::TrashWindow(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::frmTrash>())
{
    m_ui->setupUi(this);
    setWindowTitle(kTrashTitle);
    // trashDays() is read once here; a change to the setting shows the next time the window opens.
    m_ui->lblTrash->setText(QStringLiteral("Deleted entries stay here for ") + QString::number(trashDays()) +
                            QStringLiteral(" days; then Dossaro removes them for good when it starts. Restore puts an "
                                           "entry back where it was, with everything it held."));
    m_model = new TrashListModel(this);
    m_ui->lvTrash->setModel(m_model);
    m_ui->lvTrash->verticalHeader()->hide();
    // One line of text a row, as in the explorer's list.
    m_ui->lvTrash->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The Entry column takes whatever width the other columns leave.
    m_ui->lvTrash->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_ui->lvTrash->horizontalHeader()->setHighlightSections(false);

    connect(m_ui->cmdRestore, &QPushButton::clicked, this, &TrashWindow::cmdRestore_Click);
    connect(m_ui->cmdDeleteForGood, &QPushButton::clicked, this, &TrashWindow::cmdDeleteForGood_Click);
    connect(m_ui->cmdEmptyTrash, &QPushButton::clicked, this, &TrashWindow::cmdEmptyTrash_Click);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    // A double-click restores the whole selection, just as the button does.
    connect(m_ui->lvTrash, &QAbstractItemView::doubleClicked, this, &TrashWindow::cmdRestore_Click);
    // Keeps Restore and Delete for Good in step with the selection.
    connect(m_ui->lvTrash->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TrashWindow::setCommandStates);

    // The list's own keys: Enter restores, Delete deletes for good. On the buttons, Enter presses the button.
    auto listKey = [this](const char* name, const QList<QKeySequence>& keys, void (TrashWindow::*handler)()) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // Qt::WidgetShortcut limits these keys to the list when it has focus; that is what leaves
        // Enter to a focused button.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, handler);
        m_ui->lvTrash->addAction(action);
    };
    listKey("restoreKey", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, &TrashWindow::cmdRestore_Click);
    listKey("deleteForGoodKey", {QKeySequence(Qt::Key_Delete)}, &TrashWindow::cmdDeleteForGood_Click);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TrashWindow::showHelp);

    // The list is filled and its columns sized before the size hint is taken, so the hint accounts
    // for them.
    reload();
    // At least 760 by 420, even when the hint is smaller.
    resize(sizeHint().expandedTo(QSize(760, 420)));
}

TrashWindow::~TrashWindow() = default;

const QList<TrashEntry>& TrashWindow::entries() const
{
    return m_model->entries();
}

bool TrashWindow::reload()
{
    QList<TrashEntry> entries;
    EngineError error;
    const bool read = readTrashEntries(&entries, &error);
    if (!read) {
        // Even after a failed read, the model takes what entries holds, and the buttons are
        // updated.
        showReadError(kTrashTitle, error);
    }
    m_model->setEntries(entries);
    m_ui->lvTrash->resizeColumnsToContents();
    // The stretch mode is set again after the columns are sized to their contents, so the first
    // column still takes the remaining width.
    m_ui->lvTrash->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (m_model->rowCount() > 0) {
        // The first row is selected after every reload, so Restore and Delete for Good are enabled
        // at once when the list is not empty.
        m_ui->lvTrash->selectRow(0);
    }
    setCommandStates();
    return read;
}

void TrashWindow::setCommandStates()
{
    // Restore and Delete for Good need a selection. Empty Trash needs only a non-empty list.
    const bool selected = !selectedIds().isEmpty();
    const bool any = m_model->rowCount() > 0;
    m_ui->cmdRestore->setEnabled(selected);
    m_ui->cmdDeleteForGood->setEnabled(selected);
    m_ui->cmdEmptyTrash->setEnabled(any);
}

QList<qint64> TrashWindow::selectedIds() const
{
    QList<qint64> ids;
    QModelIndexList rows = m_ui->lvTrash->selectionModel()->selectedRows();
    // The selection model lists rows in the order they were selected. Sorting makes restores and
    // deletes run top to bottom.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) {
        ids << m_model->entries().at(row.row()).id;
    }
    return ids;
}

bool TrashWindow::restoreOne(qint64 id)
{
    // The first attempt refuses a taken name. Only a NameTaken outcome leads to the question and a
    // second attempt with the user's choice. Cancel, or closing the question, returns false, which
    // stops the rest of a multiple restore.
    RestoreResult result = restoreTrashEntry(id, RestoreChoice::Refuse);
    if (result.outcome == RestoreOutcome::NameTaken) {
        switch (showMessage(kTrashTitle, restoreClashText(result.entry), MessageIcon::Question,
                            MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes:
            result = restoreTrashEntry(id, RestoreChoice::Merge);
            break;
        case MessageAnswer::No:
            result = restoreTrashEntry(id, RestoreChoice::KeepBoth);
            break;
        default:
            return false;
        }
    }
    switch (result.outcome) {
    case RestoreOutcome::Restored:
        // The entry reported is the one from the final attempt, which reflects a merge or a new
        // name.
        Q_EMIT entryRestored(result.entry);
        return true;
    case RestoreOutcome::Gone:
        showMessage(kTrashTitle,
                    QStringLiteral("The entry is no longer in the Trash: it was restored or deleted meanwhile."),
                    MessageIcon::Information);
        // An entry that is already gone still counts as handled, so the loop goes on to the next
        // one.
        return true;
    default:
        // The operation has shown its message.
        return false;
    }
}

void TrashWindow::cmdRestore_Click()
{
    const QList<qint64> ids = selectedIds();
    for (qint64 id : ids) {
        // The first cancel or failure stops the loop. Entries restored before it stay restored.
        if (!restoreOne(id)) {
            break;
        }
    }
    if (!ids.isEmpty()) {
        // The list is reloaded even after a cancel, because earlier entries may already have been
        // restored.
        reload();
    }
}

void TrashWindow::cmdDeleteForGood_Click()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty()) {
        return;
    }
    QString what;
    if (ids.size() == 1) {
        // With one id, the message names the entry by its path. If the id is not found in the
        // list, the name is left empty.
        for (const TrashEntry& entry : m_model->entries()) {
            if (entry.id == ids.first()) {
                what = entry.path;
            }
        }
    } else {
        what = QStringLiteral("the ") + QString::number(ids.size()) + QStringLiteral(" selected entries");
    }
    if (showMessage(QStringLiteral("Confirm Delete for Good"),
                    QStringLiteral("Are you sure you want to delete ") + what +
                        QStringLiteral(" for good? It cannot be restored afterwards."),
                    MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    for (qint64 id : ids) {
        // Each deletion's result is not checked; the reload that follows shows what is left.
        deleteTrashEntryForGood(id);
    }
    reload();
}

void TrashWindow::cmdEmptyTrash_Click()
{
    // The check is short-circuited: an empty list returns without asking.
    if (m_model->rowCount() == 0 ||
        showMessage(QStringLiteral("Confirm Empty Trash"),
                    QStringLiteral("Are you sure you want to delete every entry in the Trash for good? They cannot be "
                                   "restored afterwards."),
                    MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    emptyTrash();
    reload();
}

void TrashWindow::showHelp()
{
    HelpViewer::showTopic(HelpViewer::programHelpFilePath(), kHelpTopic);
}

} // namespace dossaro
