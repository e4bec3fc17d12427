#pragma once

#include "db/EngineError.h"
#include "db/FilingLogin.h"
#include "db/NodeTree.h"

#include <QByteArray>
#include <QMutex>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace dossaro {

// The explorer's tree, read ahead on a thread of its own (while the splash window shows) over a connection of its own:
// a connection never crosses threads. The tree is taken once, on the main thread, and only while it still stands for
// the database: the same place and login, nothing written to it through this process since the read began, and the
// file neither replaced nor changed. Destroying it stops the read and waits for the thread.
class TreePrefetch
{
public:
    // What the thread does on the connection it opened: the explorer's tree read, unless a test gives another.
    using Read = std::function<bool(Database& db, NodeTree* tree, EngineError* error)>;

    // Notes the database's state now and starts reading the filing database that `login` names.
    explicit TreePrefetch(FilingLogin login, Read read = {});
    ~TreePrefetch();
    TreePrefetch(const TreePrefetch&) = delete;
    TreePrefetch& operator=(const TreePrefetch&) = delete;

    // Whether the thread is done: read, failed or stopped.
    bool isFinished() const;
    // Whether the thread still waits for its connection (a server slow to answer, a login being checked).
    bool isConnecting() const;
    void wait();
    // Stops the read as soon as the engine can and waits for the thread.
    void cancel();
    // Waits for the thread, then hands over the tree it read, provided it still stands for the filing database as
    // `now` names it. nullopt when it does not, when the read failed (error() says why) or was stopped, and once taken.
    std::optional<NodeTree> take(const FilingLogin& now);
    // The engine's error of a failed read; none for a read that succeeded or was stopped before it began.
    const EngineError& error() const { return m_error; }

private:
    // What tells the database's state apart from a later one: the file's identity, size, time and the change counter
    // its engine keeps in its header; on a server, the changes this process has made there.
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        QByteArray changeCounter;
        quint64 serverWrites = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const FilingLogin& login);

    void run();

    const FilingLogin m_login;
    const Read m_read;
    const Stamp m_stamp;
    std::unique_ptr<QThread> m_thread;

    mutable QMutex m_lock;
    bool m_connecting = true;      // guarded
    Database* m_reading = nullptr; // guarded: what cancel() interrupts
    bool m_cancelled = false;      // guarded

    // Written by the thread, read after it ended.
    std::optional<NodeTree> m_tree;
    EngineError m_error;
    bool m_taken = false;
};

} // namespace dossaro
