/*
 * Wraps the platform calls for flushing a file, renaming without replacing, and identifying a
 * file, with one Windows and one POSIX branch chosen at compile time. Every failing call writes
 * the system's error text through setError, which does nothing when error is null. A FileIdentity
 * holds device, file number, size and modification time, so comparing one taken before with one
 * taken after tells whether a name now leads to another file or the file was written.
 */
#include "maintenance/FileOps.h"

#include "core/FileReplace.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

bool syncFile(const QString& path, QString* error)
{
    QString reason;
    // Delegates to file_replace::syncFile; error is written only on failure.
    const bool ok = file_replace::syncFile(path, &reason);
    if (!ok && error) {
        *error = reason;
    }
    return ok;
}

#ifdef Q_OS_WIN

namespace {

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool placeUnderFreeName(const QString& from, const QString& to, bool* taken, QString* error)
{
    *taken = false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // MOVEFILE_WRITE_THROUGH makes a successful move return only once it is flushed. taken is set
    // only for the two already-exists codes; any other failure, such as a missing source, leaves
    // it false.
    const DWORD code = GetLastError();
    *taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    setError(error, static_cast<int>(code));
    return false;
}

namespace {

bool identityOfHandle(HANDLE file, FileIdentity* identity, QString* error)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        setError(error, static_cast<int>(GetLastError()));
        return false;
    }
    identity->device = info.dwVolumeSerialNumber;
    // The volume serial and the 64-bit file index, joined from its two halves, identify the file.
    // The size is joined the same way, and modified is the last write time as one 64-bit FILETIME
    // count.
    identity->node = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->size = static_cast<qint64>((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity->modified =
        static_cast<qint64>((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return true;
}

} // namespace

bool identityOf(const QString& path, FileIdentity* identity, QString* error)
{
    // Access 0 opens for metadata only, the share flags leave others' opens unaffected, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too. The handle is closed after the query
    // whatever its result.
    HANDLE file = CreateFileW(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        setError(error, static_cast<int>(GetLastError()));
        return false;
    }
    const bool ok = identityOfHandle(file, identity, error);
    CloseHandle(file);
    return ok;
}

bool identityOf(const QFile& open, FileIdentity* identity, QString* error)
{
    // _get_osfhandle turns the QFile's C runtime descriptor into its Windows handle; the handle
    // stays the QFile's and is not closed here.
    return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(open.handle())), identity, error);
}

#else

namespace {

void setIdentity(const struct stat& status, FileIdentity* identity)
{
#ifdef Q_OS_DARWIN
    const timespec& modified = status.st_mtimespec;
#else
    const timespec& modified = status.st_mtim;
#endif
    identity->device = static_cast<quint64>(status.st_dev);
    identity->node = static_cast<quint64>(status.st_ino);
    identity->size = static_cast<qint64>(status.st_size);
    // Nanoseconds since the epoch: seconds times 10^9 plus the nanosecond part.
    identity->modified = static_cast<qint64>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
}

} // namespace

bool placeUnderFreeName(const QString& from, const QString& to, bool* taken, QString* error)
{
    *taken = false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // A second name for the file fails on any existing entry, a link included; the first name then goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    // errno is saved at once, before any further call can change it.
    int code = errno;
#ifdef RENAME_NOREPLACE
    // File systems without hard links.
    if (code == EPERM || code == EOPNOTSUPP || code == ENOTSUP || code == EMLINK) {
        // RENAME_NOREPLACE fails with EEXIST on an existing target, so the no-replace rule holds
        // in this fallback too.
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        code = errno;
    }
#endif
    *taken = code == EEXIST;
    // taken was just set from EEXIST alone, which link and renameat2 both report for an existing
    // target; every other error leaves it false.
    setError(error, code);
    return false;
}

bool identityOf(const QString& path, FileIdentity* identity, QString* error)
{
    struct stat status = {};
    // stat follows symbolic links, so the identity is that of the file the link leads to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        setError(error, errno);
        return false;
    }
    setIdentity(status, identity);
    return true;
}

bool identityOf(const QFile& open, FileIdentity* identity, QString* error)
{
    struct stat status = {};
    // fstat reads the open descriptor, so the identity is that of the open file even if its name
    // now leads elsewhere.
    if (::fstat(open.handle(), &status) != 0) {
        setError(error, errno);
        return false;
    }
    setIdentity(status, identity);
    return true;
}

#endif

} // namespace dossaro::file_ops
