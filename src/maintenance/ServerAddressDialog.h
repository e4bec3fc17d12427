#pragma once

#include "db/FilingServer.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class ServerAddressDialog;
}

namespace dossaro {

// Asks which database server a copy goes to or comes from: host, port, database and user, filled from the server in
// use, and a password for this copy only (never stored; empty leaves it to the server client's own means).
class ServerAddressDialog : public QDialog
{
    Q_OBJECT

public:
    ServerAddressDialog(const QString& title, const QString& prompt, QWidget* parent = nullptr);
    ~ServerAddressDialog() override;

    ServerAddress address() const;
    QString password() const;

    // The address and password, or nullopt when the user cancelled.
    struct Answer
    {
        ServerAddress address;
        QString password;
    };
    static std::optional<Answer> ask(QWidget* parent, const QString& title, const QString& prompt);

private:
    void updateOk();

    std::unique_ptr<Ui::ServerAddressDialog> m_ui;
};

} // namespace dossaro
