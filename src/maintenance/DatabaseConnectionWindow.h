#pragma once

#include "maintenance/ServerConnection.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmDatabaseConnection;
}

namespace dossaro {

// Where the filing database lives: this computer's file or a server (host, port, database, user). Test Connection
// shows what the check finds; OK saves the choice (asking first when the server cannot be used as it stands) and
// makes it this run's; Cancel changes nothing. A password typed here is kept for this run only.
class DatabaseConnectionWindow : public QDialog
{
    Q_OBJECT

public:
    // Shows the place in use.
    explicit DatabaseConnectionWindow(QWidget* parent = nullptr);
    ~DatabaseConnectionWindow() override;

    static QString okQuestion();

private:
    ConnectionFields fields() const;
    void showFields(const ConnectionFields& fields);
    void serverChosen(bool server);
    void cmdTest_Click();
    void cmdOK_Click();
    // The check's text under the buttons; the choice's problem instead when the fields are not complete.
    std::optional<ServerCheckResult> testChoice(const ConnectionChoice& choice);

    std::unique_ptr<Ui::frmDatabaseConnection> m_ui;
};

} // namespace dossaro
