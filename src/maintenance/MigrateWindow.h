#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class frmMigrate;
}

namespace dossaro {

// The offer to migrate the previous version's data: Now asks for that version's program folder and migrates,
// Later postpones. Both record the decision in "MigrateApp" and make the menu's migration entries visible through
// `showMenuEntries`.
class MigrateWindow : public QDialog
{
    Q_OBJECT

public:
    explicit MigrateWindow(std::function<void()> showMenuEntries, QWidget* parent = nullptr);
    ~MigrateWindow() override;

    static QString helpFilePath();

private:
    void cmdNow_Click();
    void cmdLater_Click();
    void cmdHelp_Click();
    // Migrates from `folder` behind a progress dialog that can cancel; true on success.
    bool migrateFrom(const QString& folder);

    std::unique_ptr<Ui::frmMigrate> m_ui;
    std::function<void()> m_showMenuEntries;
};

} // namespace dossaro
