/*
 * Dialog for choosing where the filing database lives, a local file or a server, and saving that
 * choice. The constructor fills the widgets from the place now in use. fields() and showFields()
 * move a ConnectionFields between that place and the widgets, and serverChosen enables the server
 * part. Test and OK both turn the fields into a ConnectionChoice, and testChoice runs the server
 * check and shows its text. OK then hands the choice to useConnection and closes only when that
 * succeeds.
 */
#include "maintenance/DatabaseConnectionWindow.h"
#include "ui_DatabaseConnectionWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "ui/WindowPlacement.h"

namespace dossaro {

DatabaseConnectionWindow::DatabaseConnectionWindow(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmDatabaseConnection>())
{
    m_ui->setupUi(this);
    setWindowTitle(serverStartTitle());
    const std::optional<ServerAddress> place = filingServer();
    // showFields runs before the toggled signal is connected, which is why it calls serverChosen
    // itself.
    showFields(connectionFieldsFor(place));
    // The password of the run goes with the server it was typed for.
    m_ui->txtPassword->setText(place ? serverPassword() : QString());
    connect(m_ui->optServer, &QRadioButton::toggled, this, &DatabaseConnectionWindow::serverChosen);
    connect(m_ui->cmdTest, &QPushButton::clicked, this, &DatabaseConnectionWindow::cmdTest_Click);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &DatabaseConnectionWindow::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    centreOnScreen(this);
}

DatabaseConnectionWindow::~DatabaseConnectionWindow() = default;

QString DatabaseConnectionWindow::okQuestion()
{
    return QStringLiteral("Save this connection all the same?");
}

ConnectionFields DatabaseConnectionWindow::fields() const
{
    ConnectionFields fields;
    fields.server = m_ui->optServer->isChecked();
    fields.host = m_ui->txtHost->text();
    fields.port = m_ui->txtPort->value();
    fields.database = m_ui->txtDatabase->text();
    fields.user = m_ui->txtUser->text();
    return fields;
}

void DatabaseConnectionWindow::showFields(const ConnectionFields& fields)
{
    (fields.server ? m_ui->optServer : m_ui->optLocalFile)->setChecked(true);
    m_ui->txtHost->setText(fields.host);
    m_ui->txtPort->setValue(fields.port);
    m_ui->txtDatabase->setText(fields.database);
    m_ui->txtUser->setText(fields.user);
    // Called directly because setChecked emits no toggled signal when the button was already
    // checked, and in the constructor no slot is connected yet.
    serverChosen(fields.server);
}

void DatabaseConnectionWindow::serverChosen(bool server)
{
    m_ui->picServer->setEnabled(server);
    m_ui->cmdTest->setEnabled(server);
    m_ui->lblResult->clear();
}

std::optional<ServerCheckResult> DatabaseConnectionWindow::testChoice(const ConnectionChoice& choice)
{
    if (!choice.problem.isEmpty()) {
        m_ui->lblResult->setText(choice.problem);
        return std::nullopt;
    }
    m_ui->lblResult->setText(QStringLiteral("Connecting to ") + choice.server->display() + QStringLiteral("..."));
    // Repaints at once so the text shows before the check blocks the event loop; WaitCursor
    // restores the cursor when the function returns.
    m_ui->lblResult->repaint();
    WaitCursor busy;
    ServerCheckResult result = checkServerConnection(*choice.server, m_ui->txtPassword->text());
    m_ui->lblResult->setText(result.text);
    return result;
}

void DatabaseConnectionWindow::cmdTest_Click()
{
    testChoice(connectionChoiceFrom(fields()));
}

void DatabaseConnectionWindow::cmdOK_Click()
{
    const ConnectionChoice choice = connectionChoiceFrom(fields());
    // Only a server choice is checked; a local file goes straight to useConnection. Incomplete
    // fields stop here with their problem shown, and a failed check goes on only when the user
    // answers Yes.
    if (choice.server) {
        const std::optional<ServerCheckResult> result = testChoice(choice);
        if (!result) {
            return;
        }
        if (!result->isOk() && showMessage(serverStartTitle(), result->text + kCrLf + kCrLf + okQuestion(),
                                           MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
            return;
        }
    }
    // On failure the dialog stays open with the fields as typed.
    if (!useConnection(choice.server, m_ui->txtPassword->text())) {
        showMessage(serverStartTitle(), QStringLiteral("The connection could not be saved in the settings."),
                    MessageIcon::Critical);
        return;
    }
    accept();
}

} // namespace dossaro
