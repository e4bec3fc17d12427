#pragma once

#include "maintenance/AutoBackup.h"
#include "maintenance/Restore.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace dossaro {

// Restore from Backup: lists the automatic backups and the start-up update's copies (date, kind, entries, size), lets
// the user pick any other backup file, checks the one selected, and restores it after the user agreed. Accepted when
// the database was restored: the caller then rebuilds what it shows.
class RestoreWindow : public QDialog
{
    Q_OBJECT

public:
    // `options`: where the before-restore copy goes and the clock its name carries.
    explicit RestoreWindow(QWidget* parent = nullptr, AutoBackupOptions options = {});

    static QString windowCaption();
    // The question asked before a restore.
    static QString confirmText(const BackupFile& file, const BackupCheck& check);

private:
    void fillList();
    void addFile(const BackupFile& file, bool select);
    void lvBackups_SelectionChanged();
    void cmdOtherFile_Click();
    void cmdRestore_Click();
    const BackupFile* selectedFile() const;

    AutoBackupOptions m_options;
    QList<BackupFile> m_files;
    BackupCheck m_check;
    QTreeWidget* m_list;
    QLabel* m_verdict;
    QPushButton* m_restore;
};

} // namespace dossaro
