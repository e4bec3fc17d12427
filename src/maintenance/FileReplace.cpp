/*
 * Gives each platform one way to flush a file or a folder and to rename one file over another. On
 * Windows, MoveFileExW with MOVEFILE_WRITE_THROUGH does both the replacement and its flushing, so
 * syncFolder has nothing to do. On POSIX systems syncPath opens the path and fsyncs it, and rename
 * replaces the target.
 */
#include "maintenance/FileReplace.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dossaro::file_ops {

namespace {

void setError(QString* error, int code)
{
    if (error) {
        *error = qt_error_string(code);
    }
}

} // namespace

#ifdef Q_OS_WIN

namespace {

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool syncFile(const QString& path, QString* error)
{
    // FlushFileBuffers needs a handle opened with write access, hence GENERIC_WRITE even though
    // nothing is written.
    HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        setError(error, static_cast<int>(GetLastError()));
        return false;
    }
    const bool ok = FlushFileBuffers(file);
    if (!ok) {
        setError(error, static_cast<int>(GetLastError()));
    }
    CloseHandle(file);
    return ok;
}

bool syncFolder(const QString&, QString*)
{
    // MOVEFILE_WRITE_THROUGH already makes the rename durable.
    return true;
}

bool replaceFile(const QString& source, const QString& target, QString* error)
{
    if (!MoveFileExW(nativePath(source).c_str(), nativePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        setError(error, static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

#else

namespace {

bool syncPath(const QString& path, int flags, QString* error)
{
    int fd = -1;
    do {
        // open, and the sync below, are retried while a signal interrupts them with EINTR.
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(error, errno);
        return false;
    }
    int rc = 0;
    do {
#ifdef F_FULLFSYNC
        // fsync does not reach the disk's platters on this system.
        rc = ::fcntl(fd, F_FULLFSYNC);
        // When F_FULLFSYNC fails for a reason other than an interruption, a plain fsync is tried
        // instead.
        if (rc != 0 && errno != EINTR) {
            rc = ::fsync(fd);
        }
#else
        rc = ::fsync(fd);
#endif
    } while (rc != 0 && errno == EINTR);
    // close may change errno, so the sync's error is kept first.
    const int savedErrno = errno;
    ::close(fd);
    if (rc != 0) {
        setError(error, savedErrno);
        return false;
    }
    return true;
}

} // namespace

bool syncFile(const QString& path, QString* error)
{
    return syncPath(path, O_RDONLY, error);
}

bool syncFolder(const QString& folder, QString* error)
{
    // Syncing the folder's own descriptor writes its entries, so a rename inside it survives a
    // crash.
    return syncPath(folder, O_RDONLY | O_DIRECTORY, error);
}

bool replaceFile(const QString& source, const QString& target, QString* error)
{
    // rename replaces an existing target in one step within one file system; across file systems
    // it fails with the system's error.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

#endif

} // namespace dossaro::file_ops
