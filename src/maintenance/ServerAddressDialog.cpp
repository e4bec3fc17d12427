/*
 * A dialog asking for a database server's address and a password. It is prefilled from the server
 * in use, or else the saved one, and OK is enabled only while the trimmed address is complete.
 * ask() runs it modally and, when no password was typed, reuses this run's server password for
 * that same server.
 */
#include "maintenance/ServerAddressDialog.h"
#include "ui_ServerAddressDialog.h"

#include <QPushButton>

namespace dossaro {

ServerAddressDialog::ServerAddressDialog(const QString& title, const QString& prompt, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ServerAddressDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(title);
    m_ui->lblPrompt->setText(prompt);
    // The server in use this run takes precedence over the saved one.
    const std::optional<ServerAddress> known = filingServer() ? filingServer() : savedFilingServer();
    if (known) {
        m_ui->txtHost->setText(known->host);
        m_ui->txtPort->setValue(known->port);
        m_ui->txtDatabase->setText(known->database);
        m_ui->txtUser->setText(known->user);
    }
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only host and database edits re-run the OK check.
    for (QLineEdit* field : {m_ui->txtHost, m_ui->txtDatabase}) {
        connect(field, &QLineEdit::textChanged, this, &ServerAddressDialog::updateOk);
    }
    updateOk();
}

ServerAddressDialog::~ServerAddressDialog() = default;

ServerAddress ServerAddressDialog::address() const
{
    return ServerAddress{m_ui->txtHost->text().trimmed(), m_ui->txtPort->value(), m_ui->txtDatabase->text().trimmed(),
                         m_ui->txtUser->text().trimmed()};
}

QString ServerAddressDialog::password() const
{
    // The password is not trimmed, so it is returned exactly as typed.
    return m_ui->txtPassword->text();
}

void ServerAddressDialog::updateOk()
{
    m_ui->buttons->button(QDialogButtonBox::Ok)->setEnabled(address().isComplete());
}

std::optional<ServerAddressDialog::Answer> ServerAddressDialog::ask(QWidget* parent, const QString& title,
                                                                    const QString& prompt)
{
    ServerAddressDialog dialog(title, prompt, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    Answer answer{dialog.address(), dialog.password()};
    // The password typed for the server in use this run serves when none is typed here.
    if (answer.password.isEmpty() && filingServer() == answer.address) {
        answer.password = serverPassword();
    }
    return answer;
}

} // namespace dossaro
