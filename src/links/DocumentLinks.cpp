#include "links/DocumentLinks.h"

#include "db/DatabaseAccess.h"
#include "db/RecordReads.h"
#include "links/DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dossaro {

namespace {

constexpr qint64 kIntervalsPerMillisecond = 10000;
// Milliseconds from 1 January 1601 to 1 January 1970.
constexpr qint64 kMillisecondsBefore1970 = 11644473600000;

QDateTime fileTimeBase()
{
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
}

FileTime fileTimeFrom(const QDateTime& time)
{
    const auto intervals =
        static_cast<quint64>(time.toMSecsSinceEpoch() + kMillisecondsBefore1970) * kIntervalsPerMillisecond;
    return FileTime{static_cast<quint32>(intervals & 0xffffffffu), static_cast<quint32>(intervals >> 32)};
}

} // namespace

void ReadDocumentLink(RecordData& record)
{
    EngineError error;
    if (!readLinkColumns(record, &error)) {
        showReadError(kErrorTitle, error);
    }
}

bool linkFileTo(RecordData& record, const QString& path)
{
    const QFileInfo file(path);
    DocumentLinkDetails link;
    if (!GetFileTimes(path, &link.CreationDate, &link.LastAccessDate, &link.LastModified, true)) {
        return false;
    }
    link.HadDocumentLink = true;
    link.Type = QMimeDatabase().mimeTypeForFile(file).comment();
    link.Size = static_cast<qint32>(std::min<qint64>(file.size(), std::numeric_limits<qint32>::max()));
    link.Directory = QDir::toNativeSeparators(file.absolutePath());
    link.IsReadOnly = !file.isWritable();
    link.IsHidden = file.isHidden();
    link.IsDirectory = file.isDir();
    // The desktop knows no archive, compressed, temporary or system marks; a file with none of the others set
    // is a normal one.
    link.IsNormal = !link.IsReadOnly && !link.IsHidden && !link.IsDirectory;
    record.Link = link;
    record.Document_Link = QDir::toNativeSeparators(file.absoluteFilePath());
    return true;
}

void clearLink(RecordData& record)
{
    record.Link = DocumentLinkDetails{};
    record.Document_Link.clear();
}

bool OpenLinkedFile(const QString& path, QString* errorText, const ProgramChooser& chooseProgram)
{
    // The desktop's opener reports no reason when it fails, so the reasons a user can act on are checked
    // first.
    const QFileInfo file(path);
    QString reason;
    if (!file.absoluteDir().exists()) {
        reason = QStringLiteral("Path not found");
    } else if (!file.exists()) {
        reason = QStringLiteral("File not found.");
    } else if (!file.isReadable()) {
        reason = QStringLiteral("Access denied.");
    } else {
        const OpenerAnswer answer = openWithDesktop(file.absoluteFilePath());
        if (answer.outcome == OpenerAnswer::Outcome::Failed) {
            reason = answer.reason;
        } else if (answer.outcome == OpenerAnswer::Outcome::NoProgram &&
                   // No program for the file: the user may pick one in the desktop's chooser, where the desktop
                   // has one; only where it has none is the file reported as without association.
                   !(chooseProgram && chooseProgram(file.absoluteFilePath()))) {
            reason = QStringLiteral("No association for file extension.");
        }
    }
    if (errorText) {
        *errorText = reason;
    }
    return reason.isEmpty();
}

bool GetFileTimes(const QString& path, QDateTime* creation, QDateTime* lastAccess, QDateTime* lastWrite,
                  bool toLocalTime)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.close();
    const QDateTime written = info.lastModified().toUTC();
    QDateTime born = info.birthTime().toUTC();
    if (!born.isValid()) {
        // Where the file system keeps no creation time, the last write is the oldest time it does keep.
        born = written;
    }
    const QDateTime accessed = info.lastRead().toUTC();
    auto convert = [toLocalTime](const QDateTime& time) {
        const QDateTime date = FileTimeToDate(fileTimeFrom(time));
        return toLocalTime ? date.toLocalTime() : date;
    };
    *creation = convert(born);
    *lastAccess = convert(accessed);
    *lastWrite = convert(written);
    return true;
}

QDateTime FileTimeToDate(FileTime time)
{
    const double seconds = (4294967296.0 * time.high + time.low) / 10000000.0;
    // Whole hours first, then the rest (which may be negative), each rounded half to even.
    const double hours = std::nearbyint(seconds / 3600.0);
    const double rest = std::nearbyint(seconds - hours * 3600.0);
    return fileTimeBase().addSecs(static_cast<qint64>(hours) * 3600).addSecs(static_cast<qint64>(rest));
}

} // namespace dossaro
