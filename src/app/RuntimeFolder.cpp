#include "app/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dossaro {

#ifdef Q_OS_UNIX

namespace {

bool isPrivateFolder(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// Makes the folder, or takes one of the user's own that a wider umask left open and closes it. A folder of
// someone else's, or a link, is never taken.
bool makePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info = {};
    const bool own = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                     ((info.st_mode & 0777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return own && isPrivateFolder(path);
}

} // namespace

QString privateRuntimeFolder()
{
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(session) && isPrivateFolder(session)) {
        return QDir::cleanPath(session);
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        return {};
    }
    const QString folder = QDir(cache).filePath(QStringLiteral("dossaro-runtime-") + QString::number(::geteuid()));
    return makePrivateFolder(folder) ? folder : QString();
}

#else

QString privateRuntimeFolder()
{
    // Elsewhere the runtime location is in the user's own profile.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    }
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

#endif

} // namespace dossaro
