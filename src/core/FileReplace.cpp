/*
 * Replaces a file's contents as a whole. replace() first checks what stands at the target name. It
 * then has createBeside make a scratch file beside it, lets a filler write that file, copies a
 * replaced regular file's permissions, flushes it with syncFile and renames it over the target
 * with moveOver. The three public entry points differ only in their filler: replaceWith hands over
 * the open QFile, replaceWithFile closes it and hands over its path, and replaceWithBytes writes a
 * byte array through writeBytes. On a failure after the scratch file exists, that file is removed
 * and the target keeps what it had. writeFailureText gives a full disk or an exceeded size limit
 * one sentence, which writeBytes and the POSIX syncFile report.
 */
#include "core/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dossaro::file_replace {

namespace {

// Paths appear in error texts with the platform's own separators.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Goes through UTF-16, so names with non-ASCII characters reach std::filesystem without a local
// 8-bit conversion.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// What stands at the name itself, links not followed.
struct NameState
{
    bool exists = false;
    bool link = false;
    bool regular = false;
    bool folder = false;
    // Stays true where ownership is not read, as on Windows, so there a link is never refused for
    // its owner.
    bool ownedByUs = true;
};

// When lstat fails, whether because the name is absent or for another reason, every flag keeps its
// default, so the target counts as absent and ownedByUs stays true.
NameState stateOf(const QString& path)
{
    NameState state;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    state.link = info.isSymLink();
    // A dangling link does not exist for QFileInfo, which follows links, but it still occupies the
    // name, so it counts as existing.
    state.exists = state.link || info.exists();
    state.regular = !state.link && info.isFile();
    state.folder = !state.link && info.isDir();
#else
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return state;
    }
    state.exists = true;
    state.link = S_ISLNK(status.st_mode);
    state.regular = S_ISREG(status.st_mode);
    state.folder = S_ISDIR(status.st_mode);
    // Compared with the effective user id, the one whose rights the process acts with.
    state.ownedByUs = status.st_uid == ::geteuid();
#endif
    return state;
}

// A new file beside the target under a free name, created exclusively and opened unbuffered for writing.
bool createBeside(const QString& target, QFile* file, QString* error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random number written in base 36 and left-padded with zeros to six characters, giving
        // names such as "notes.ini.part-0a1b2c".
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 2176782336U, 36);
        file->setFileName(target + QStringLiteral(".part-") + suffix.rightJustified(6, QLatin1Char('0')));
        // NewOnly makes the open fail when anything, a link included, already stands at the name,
        // so the content never goes through a planted link. Unbuffered keeps nothing waiting in
        // Qt's buffer beside the direct writes writeBytes makes to the handle.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            return true;
        }
        // Only a collision with a file or link makes another name worth trying. When nothing
        // stands at the name, the failure has another cause and a new name would not help.
        if (!QFileInfo::exists(file->fileName()) && !QFileInfo(file->fileName()).isSymLink()) {
            break;
        }
    }
    *error = QStringLiteral("The file cannot be written in ") + shown(QFileInfo(target).absolutePath()) +
             QStringLiteral(" (") + file->errorString() + QStringLiteral(").");
    // The reason quoted is the error of the last attempt's open.
    return false;
}

bool moveOver(const QString& from, const QString& to, QString* error)
{
    std::error_code code;
    // The rename replaces an existing target name in one step; a link at the target is itself
    // replaced, not followed.
    std::filesystem::rename(fsPath(from), fsPath(to), code);
    if (code) {
        *error = QString::fromLocal8Bit(code.message());
        return false;
    }
    return true;
}

bool replace(const QString& target, const std::function<bool(QFile& file, QString* error)>& fill, QString* error)
{
    QString reason;
    const NameState before = stateOf(target);
    // A folder is refused before anything is created, since a file cannot be renamed over it.
    if (before.folder) {
        reason = shown(target) + QStringLiteral(" is a folder.");
    } else if (before.link && !before.ownedByUs) {
        reason = shown(target) +
                 QStringLiteral(" is a link that belongs to another user: it was neither followed nor replaced.");
    }
    if (!reason.isEmpty()) {
        *error = reason;
        return false;
    }
    QFile file;
    if (!createBeside(target, &file, error)) {
        return false;
    }
    const QString scratch = file.fileName();
    bool ok = fill(file, &reason);
    // Only a regular file's permissions are carried over; a new name, or one held by a link, keeps
    // what the exclusive create gave the scratch file.
    if (ok && before.regular) {
        ok = file.setPermissions(QFile::permissions(target));
        if (!ok) {
            reason = file.errorString();
        }
    }
    file.close();
    // Short-circuiting keeps the order: a failed fill skips the sync, and the rename runs only
    // once the content has been flushed.
    ok = ok && syncFile(scratch, &reason) && moveOver(scratch, target, &reason);
    if (!ok) {
        // Every failure after the scratch file was created comes here, a failed rename included,
        // so the scratch file is removed.
        QFile::remove(scratch);
        *error = reason;
        return false;
    }
#ifndef Q_OS_WIN
    // The new name reaches the disk with the folder.
    QString ignored;
    // A failure is ignored here, because the rename has already happened and the target holds the
    // new content.
    syncFile(QFileInfo(target).absolutePath(), &ignored);
#endif
    return true;
}

} // namespace

bool replaceWith(const QString& target, const DeviceWriter& write, QString* error)
{
    return replace(
        target,
        [&write](QFile& file, QString* reason) {
            // A writer that reports success while the QFile holds an error still fails. When the
            // writer gave no reason, the file's error text is used, with a full disk named as
            // such.
            if (write(file, reason) && file.error() == QFileDevice::NoError) {
                return true;
            }
            if (reason->isEmpty()) {
                *reason = writeFailureText(file.errorString());
            }
            return false;
        },
        error);
}

bool replaceWithFile(const QString& target, const PathWriter& write, QString* error)
{
    return replace(
        target,
        [&write](QFile& file, QString* reason) {
            // Closed first so the path writer can open the file by name on its own.
            file.close();
            return write(file.fileName(), reason);
        },
        error);
}

bool writeBytes(QFile& file, const QByteArray& bytes, QString* error)
{
#ifdef Q_OS_WIN
    if (file.write(bytes) == bytes.size()) {
        return true;
    }
    *error = writeFailureText(file.errorString());
    return false;
#else
    // Qt reports a write that stopped part-way as an unknown error; the system's reason is read here.
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    // Loops because write(2) may take fewer bytes than asked; each pass advances by what was
    // written.
    while (left > 0) {
        const ssize_t written = ::write(file.handle(), next, static_cast<size_t>(left));
        // A call interrupted by a signal before it wrote anything is retried.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes written sets no errno, so it is read as a full disk. For example, 4096 bytes
        // asked and 0 written gives ENOSPC's text, which writeFailureText turns into "The disk is
        // full."
        if (written <= 0) {
            *error = writeFailureText(qt_error_string(written < 0 ? errno : ENOSPC));
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
#endif
}

bool replaceWithBytes(const QString& target, const QByteArray& bytes, QString* error)
{
    return replaceWith(
        target, [&bytes](QFile& file, QString* reason) { return writeBytes(file, bytes, reason); }, error);
}

// Matches only the exact texts qt_error_string gives for the disk-full codes on this system; any
// other text passes through unchanged.
QString writeFailureText(const QString& systemText)
{
#ifndef Q_OS_WIN
    // Besides a full disk, a file over the size limit (EFBIG) and an exhausted quota (EDQUOT) read
    // the same.
    for (const int code : {ENOSPC, EFBIG, EDQUOT}) {
        if (systemText == qt_error_string(code)) {
            return QStringLiteral("The disk is full.");
        }
    }
#else
    if (systemText == qt_error_string(ERROR_DISK_FULL) || systemText == qt_error_string(ERROR_HANDLE_DISK_FULL)) {
        return QStringLiteral("The disk is full.");
    }
#endif
    return systemText;
}

#ifdef Q_OS_WIN

// Opens the path anew for writing and flushes its buffers with FlushFileBuffers; the error is the
// system's text, not passed through writeFailureText.
bool syncFile(const QString& path, QString* error)
{
    HANDLE file =
        CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = qt_error_string(static_cast<int>(GetLastError()));
        return false;
    }
    const bool ok = FlushFileBuffers(file);
    if (!ok) {
        *error = qt_error_string(static_cast<int>(GetLastError()));
    }
    CloseHandle(file);
    return ok;
}

#else

// Opens read-only, which also works for a folder, whose flush then covers its entries. The open
// and the flush are retried while a signal interrupts them.
bool syncFile(const QString& path, QString* error)
{
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    int rc = 0;
    do {
#ifdef F_FULLFSYNC
        // fsync does not reach the disk's platters on this system.
        rc = ::fcntl(fd, F_FULLFSYNC);
        // When F_FULLFSYNC fails for a reason other than a signal, plain fsync is tried instead.
        if (rc != 0 && errno != EINTR) {
            rc = ::fsync(fd);
        }
#else
        rc = ::fsync(fd);
#endif
    } while (rc != 0 && errno == EINTR);
    // errno is saved before close(), which may overwrite it.
    const int savedErrno = errno;
    ::close(fd);
    if (rc != 0) {
        *error = writeFailureText(qt_error_string(savedErrno));
        return false;
    }
    return true;
}

#endif

} // namespace dossaro::file_replace
