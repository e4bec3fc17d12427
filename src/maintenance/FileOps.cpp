#include "maintenance/FileOps.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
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

#ifdef Q_OS_WIN

namespace {

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool syncFile(const QString& path, QString* error)
{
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

namespace {

bool identityOfHandle(HANDLE file, FileIdentity* identity, QString* error)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        setError(error, static_cast<int>(GetLastError()));
        return false;
    }
    identity->device = info.dwVolumeSerialNumber;
    identity->node = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->size = static_cast<qint64>((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity->modified =
        static_cast<qint64>((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return true;
}

} // namespace

bool identityOf(const QString& path, FileIdentity* identity, QString* error)
{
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
    identity->modified = static_cast<qint64>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
}

} // namespace

bool syncFile(const QString& path, QString* error)
{
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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
        if (rc != 0 && errno != EINTR) {
            rc = ::fsync(fd);
        }
#else
        rc = ::fsync(fd);
#endif
    } while (rc != 0 && errno == EINTR);
    const int savedErrno = errno;
    ::close(fd);
    if (rc != 0) {
        setError(error, savedErrno);
        return false;
    }
    return true;
}

bool identityOf(const QString& path, FileIdentity* identity, QString* error)
{
    struct stat status = {};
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
    if (::fstat(open.handle(), &status) != 0) {
        setError(error, errno);
        return false;
    }
    setIdentity(status, identity);
    return true;
}

#endif

} // namespace dossaro::file_ops
