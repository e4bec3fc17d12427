/*
 * A dialog for choosing a backup and restoring the database from it. m_files holds the listed
 * BackupFile values, and each tree row stores its index into m_files so that a selection can be
 * mapped back to its file. Changing the selection runs checkBackupFile into m_check, and only a
 * passed check enables Restore. Restore asks for confirmation, runs restoreFromBackup behind a
 * progress dialog, and either accepts the dialog or refills the list so that a newly made
 * before-restore copy appears.
 */
#include "maintenance/RestoreWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "ui/FileDialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dossaro {

namespace {

// ColumnCount is last, so it equals the number of columns (5) and sizes the header.
enum Column { DateColumn, KindColumn, EntriesColumn, SizeColumn, FileColumn, ColumnCount };

// Month/day/year followed by two spaces and 24-hour time, for example "03/07/2024  14:05:09".
QString dateText(const QDateTime& time)
{
    return time.toString(QStringLiteral("MM/dd/yyyy  HH:mm:ss"));
}

} // namespace

RestoreWindow::RestoreWindow(QWidget* parent, AutoBackupOptions options)
    : QDialog(parent), m_options(std::move(options)), m_list(new QTreeWidget(this)), m_verdict(new QLabel(this)),
      m_restore(new QPushButton(QStringLiteral("&Restore"), this))
{
    setObjectName(QStringLiteral("frmRestoreFromBackup"));
    setWindowTitle(windowCaption());
    auto* intro = new QLabel(QStringLiteral("Choose the backup whose content takes the place of the database's. The "
                                            "database as it is now is kept in the Backups folder first."),
                             this);
    intro->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("lvBackups"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Kind"), QStringLiteral("Entries"),
                             QStringLiteral("Size"), QStringLiteral("File")});
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);
    m_list->headerItem()->setTextAlignment(EntriesColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_verdict->setObjectName(QStringLiteral("lblCheck"));
    m_verdict->setWordWrap(true);
    m_verdict->setTextFormat(Qt::PlainText);
    m_verdict->setMinimumHeight(40);
    auto* other = new QPushButton(QStringLiteral("&Other File..."), this);
    other->setObjectName(QStringLiteral("cmdOtherFile"));
    m_restore->setObjectName(QStringLiteral("cmdRestore"));
    // Restore stays disabled until a selected backup passes its check.
    m_restore->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(other);
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_verdict);
    layout->addLayout(buttons);
    resize(760, 400);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &RestoreWindow::lvBackups_SelectionChanged);
    connect(other, &QPushButton::clicked, this, &RestoreWindow::cmdOtherFile_Click);
    connect(m_restore, &QPushButton::clicked, this, &RestoreWindow::cmdRestore_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    fillList();
}

QString RestoreWindow::windowCaption()
{
    return appTitle() + QStringLiteral(" - Restore from Backup");
}

QString RestoreWindow::confirmText(const BackupFile& file, const BackupCheck& check)
{
    return QStringLiteral("Restore the database from the backup of ") + dateText(file.time) + QStringLiteral(" (") +
           QString::number(check.summary.entries) + QStringLiteral(" entries)?") + kCrLf + kCrLf +
           QDir::toNativeSeparators(file.path) + kCrLf + kCrLf +
           QStringLiteral("Everything entered since that backup is replaced by the backup's content. The database as "
                          "it is now is kept in the Backups folder first.");
}

// The tree and m_files are cleared together because row indexes point into m_files; a file added
// through Other File is dropped by a refill.
void RestoreWindow::fillList()
{
    WaitCursor busy;
    m_list->clear();
    m_files.clear();
    for (const BackupFile& file : listBackupFiles(m_options.folder)) {
        addFile(file, false);
    }
    m_list->resizeColumnToContents(DateColumn);
    m_list->resizeColumnToContents(KindColumn);
}

void RestoreWindow::addFile(const BackupFile& file, bool select)
{
    m_files.append(file);
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(DateColumn, dateText(file.time));
    item->setText(KindColumn, file.kind);
    qint64 entries = 0;
    // Counting opens each backup as it is listed; a file that cannot be counted shows "?" instead
    // of blocking the list.
    item->setText(EntriesColumn, backup_content::countEntries(file.path, &entries) ? QLocale().toString(entries)
                                                                                   : QStringLiteral("?"));
    item->setTextAlignment(EntriesColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(SizeColumn, QLocale().formattedDataSize(file.size));
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(FileColumn, QDir::toNativeSeparators(file.path));
    item->setToolTip(FileColumn, QDir::toNativeSeparators(file.path));
    // The index is stored after appending, so the third file added stores 2. It is the row's only
    // link back to its BackupFile.
    item->setData(DateColumn, Qt::UserRole, static_cast<int>(m_files.size() - 1));
    // Making the row current selects it in single-selection mode, which runs the selection handler
    // and so the check.
    if (select) {
        m_list->setCurrentItem(item);
    }
}

const BackupFile* RestoreWindow::selectedFile() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    // The current row can be unselected, which counts as no choice. The returned pointer points
    // into m_files and holds only until that list changes.
    if (!item || !item->isSelected()) {
        return nullptr;
    }
    return &m_files.at(item->data(DateColumn, Qt::UserRole).toInt());
}

void RestoreWindow::lvBackups_SelectionChanged()
{
    const BackupFile* file = selectedFile();
    // The earlier check is reset and Restore disabled first, so an empty or failing selection
    // never inherits an earlier pass.
    m_check = BackupCheck{};
    m_restore->setEnabled(false);
    if (!file) {
        m_verdict->clear();
        return;
    }
    m_verdict->setText(QStringLiteral("Checking the backup..."));
    // Painted at once because the check below blocks the event loop, and the label would otherwise
    // not show until it ends.
    m_verdict->repaint();
    WaitCursor busy;
    m_check = checkBackupFile(file->path);
    if (m_check.ok) {
        m_verdict->setText(QStringLiteral("The backup is sound: ") + QLocale().toString(m_check.summary.entries) +
                           QStringLiteral(" entries, ") + QLocale().toString(m_check.summary.documents) +
                           QStringLiteral(" of them documents."));
    } else {
        m_verdict->setText(QStringLiteral("This backup cannot be restored: ") + m_check.problem);
    }
    m_restore->setEnabled(m_check.ok);
}

void RestoreWindow::cmdOtherFile_Click()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.owner = this;
    request.title = QStringLiteral("Restore from Backup File");
    request.directory = m_options.folder.isEmpty() ? backupsFolder() : m_options.folder;
    request.nameFilters = {QStringLiteral("Filing Database (*.mdb)"), QStringLiteral("All Files (*)")};
    request.fileMustExist = true;
    const FileDialogAnswer answer = FileDialogService::instance().show(request);
    if (!answer.accepted || answer.files.isEmpty()) {
        return;
    }
    BackupFile file = describeBackupFile(answer.files.first());
    // Only a file with no recognised backup name is relabelled; named automatic backups keep their
    // kind.
    if (file.kind == QLatin1String("Backup copy")) {
        file.kind = QStringLiteral("Chosen file");
    }
    addFile(file, true);
}

void RestoreWindow::cmdRestore_Click()
{
    const BackupFile* file = selectedFile();
    // The button is guarded again because m_check may belong to no current selection.
    if (!file || !m_check.ok) {
        return;
    }
    if (showMessage(windowCaption(), confirmText(*file, m_check), MessageIcon::Question, MessageButtons::YesNo) !=
        MessageAnswer::Yes) {
        return;
    }
    WaitCursor busy;
    // The empty cancel text leaves no Cancel button. With autoClose off, reaching 100 does not
    // hide the dialog before reset().
    QProgressDialog progress(QStringLiteral("Restoring the database..."), QString(), 0, 100, this);
    progress.setWindowTitle(appTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setValue(0);
    const BackupRestoreResult result =
        restoreFromBackup(file->path, m_options, [&progress](int percent) { progress.setValue(percent); });
    progress.reset();
    // The busy cursor is dropped before the result message so that the user sees the normal cursor
    // while answering it.
    busy.release();
    showMessage(windowCaption(), result.message, result.ok ? MessageIcon::Information : MessageIcon::Critical);
    if (result.ok) {
        accept();
    } else {
        // After a failure the list is rebuilt, so a before-restore copy made along the way can be
        // chosen.
        fillList();
    }
}

} // namespace dossaro
