/*
 * Reads the explorer's node tree on a thread of its own, over a connection that thread opens, and
 * lets the main thread take it only if the database still matches what was noted at construction.
 * The constructor records a Stamp of the database's state and then starts run(). run() opens the
 * database and publishes the connection in m_reading under m_lock for as long as the read lasts.
 * cancel(), which the destructor calls, interrupts that connection until the thread ends. m_tree
 * and m_error are written only by the thread and read only after wait().
 */
#include "db/TreePrefetch.h"

#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "db/TreeBuilder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace dossaro {

namespace {

// stat follows symbolic links, so a link to a regular file passes; any stat failure reads as
// false.
bool isRegularFile(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The connection is cast by the kind the database reports; this runs on the cancelling thread
// while the reading thread holds the statement.
void interruptStatement(Database& db)
{
    if (db.kind() == EngineKind::Sqlite) {
        static_cast<SqliteConnection&>(db.connection()).interrupt();
    } else {
        static_cast<PgConnection&>(db.connection()).interrupt();
    }
}

} // namespace

// An empty Read falls back to buildNodeTree. The members initialise in declaration order, so
// m_stamp is taken from m_login before the thread starts, and any change made after this point
// shows up in a later stamp.
TreePrefetch::TreePrefetch(FilingLogin login, Read read)
    : m_login(std::move(login)),
      m_read(read ? std::move(read)
                  : [](Database& db, NodeTree* tree, EngineError* error) { return buildNodeTree(db, tree, error); }),
      m_stamp(stampOf(m_login))
{
    // The thread starts only once every member is set, because run() reads m_login and m_read
    // through this.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
}

TreePrefetch::~TreePrefetch()
{
    cancel();
}

// A missing or non-regular file yields the default stamp (size -1, empty counter), which compares
// equal to any later default stamp.
TreePrefetch::Stamp TreePrefetch::stampOf(const FilingLogin& login)
{
    Stamp stamp;
    if (login.server) {
        stamp.serverWrites = serverWritesMade();
        return stamp;
    }
    struct stat status = {};
    if (::stat(QFile::encodeName(login.file).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return stamp;
    }
    stamp.device = static_cast<quint64>(status.st_dev);
    stamp.inode = static_cast<quint64>(status.st_ino);
    stamp.size = static_cast<qint64>(status.st_size);
    // For example, 5 seconds and 7 nanoseconds give 5000000007.
    stamp.modifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    // Every commit that changes the file counts up the four bytes at offset 24 of its header.
    QFile file(login.file);
    // When the open or the seek fails, changeCounter stays empty; a file shorter than 28 bytes
    // gives fewer than four bytes.
    if (file.open(QIODevice::ReadOnly) && file.seek(24)) {
        stamp.changeCounter = file.read(4);
    }
    return stamp;
}

void TreePrefetch::run()
{
    EngineError error;
    // Opening a FIFO or a device waits for its other end, and that wait could not be stopped: only regular files are
    // opened here. The start's own checks say what is wrong with anything else.
    std::unique_ptr<Database> db;
    // A file login needs both the data file and the account store to be regular files before
    // anything is opened.
    if (m_login.server || (isRegularFile(m_login.file) && isRegularFile(m_login.engine.accountStore))) {
        db = openFilingDatabase(m_login, &error);
    } else {
        error = EngineError{engine_error::AccountStoreUnreadable, QStringLiteral("A data file is no regular file."),
                            QString()};
    }
    if (!db) {
        // m_error is written outside the lock because it is read only after the thread has ended.
        m_error = error;
        const QMutexLocker lock(&m_lock);
        m_connecting = false;
        return;
    }
    {
        const QMutexLocker lock(&m_lock);
        m_connecting = false;
        // Cancelled while connecting: db is closed on return without reading, and m_error stays
        // empty.
        if (m_cancelled) {
            return;
        }
        m_reading = db.get();
    }
    NodeTree tree;
    const bool ok = m_read(*db, &tree, &error);
    {
        const QMutexLocker lock(&m_lock);
        // The pointer is cleared under the lock before db is destroyed on return, so cancel()
        // never interrupts a closed database.
        m_reading = nullptr;
        if (m_cancelled) {
            return;
        }
    }
    if (ok) {
        m_tree = std::move(tree);
    } else {
        m_error = error;
    }
}

bool TreePrefetch::isFinished() const
{
    return m_thread->isFinished();
}

bool TreePrefetch::isConnecting() const
{
    const QMutexLocker lock(&m_lock);
    return m_connecting;
}

void TreePrefetch::wait()
{
    m_thread->wait();
}

void TreePrefetch::cancel()
{
    {
        const QMutexLocker lock(&m_lock);
        // A thread that has already ended is not marked cancelled, so its tree or error stays
        // available.
        m_cancelled = !m_thread->isFinished();
    }
    // An interrupt that comes before the statement began is lost: it is repeated until the thread has ended.
    for (;;) {
        {
            const QMutexLocker lock(&m_lock);
            if (m_reading) {
                interruptStatement(*m_reading);
            }
        }
        // Waits up to 20 ms per round, then interrupts again if the thread is still running.
        if (m_thread->wait(QDeadlineTimer(20))) {
            return;
        }
    }
}

std::optional<NodeTree> TreePrefetch::take(const FilingLogin& now)
{
    wait();
    // m_taken makes the tree one-shot; a failed or cancelled read left m_tree empty.
    if (m_taken || !m_tree) {
        return std::nullopt;
    }
    m_taken = true;
    std::optional<NodeTree> tree = std::exchange(m_tree, std::nullopt);
    // m_tree is already emptied here, so a tree refused for a changed login or stamp is discarded
    // and cannot be taken later.
    if (!(now == m_login) || !(stampOf(m_login) == m_stamp)) {
        return std::nullopt;
    }
    return tree;
}

} // namespace dossaro
