#pragma once

#include "db/RecordData.h"
#include "db/Trash.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class frmTrash;
}

namespace dossaro {

class TrashListModel;

// The Trash window: the deleted entries, newest first, with their path, level, time deleted, who deleted them and
// how many entries they held. Restore puts the selected entries back (asking what to do where an entry of the same
// name is there now), Delete for Good and Empty Trash remove them after asking. Enter restores, Delete deletes for
// good, a double-click restores. It changes the database only through db's Trash operations.
class TrashWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TrashWindow(QWidget* parent = nullptr);
    ~TrashWindow() override;

    static constexpr int kHelpTopic = 80;

    // Reads the Trash anew; false, after the read error's message and with the list empty, when it cannot.
    bool reload();
    void cmdRestore_Click();
    void cmdDeleteForGood_Click();
    void cmdEmptyTrash_Click();

    const QList<TrashEntry>& entries() const;

Q_SIGNALS:
    // An entry was put back where `entry` (display names, its level) now is.
    void entryRestored(const dossaro::RecordData& entry);

private:
    void setCommandStates();
    // The ids of the selected rows, top to bottom.
    QList<qint64> selectedIds() const;
    // Restores one entry, asking about a name that is taken; false when the user cancelled.
    bool restoreOne(qint64 id);
    void showHelp();

    std::unique_ptr<Ui::frmTrash> m_ui;
    TrashListModel* m_model = nullptr;
};

// The question asked when the place of an entry to restore holds an entry of the same name.
QString restoreClashText(const RecordData& entry);

} // namespace dossaro
