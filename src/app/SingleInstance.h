#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace dossaro {

// One running instance per program folder: a lock file in the user's private runtime folder, and a local
// server through which a second start asks the running one to come to the front. A lock left by a killed
// instance is taken over; a server name is removed only after connecting to it failed. Without a private
// runtime folder there is no guard and every start is accepted.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString& id = idForProgramFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance.
    bool acquire();
    bool isPrimary() const { return m_primary; }
    // Asks the running instance to bring its window to the front.
    bool activateRunning(int timeoutMs = 2000) const;

    static QString idForProgramFolder();

Q_SIGNALS:
    void activationRequested();

private:
    void listen();

    QString m_id;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
};

} // namespace dossaro
