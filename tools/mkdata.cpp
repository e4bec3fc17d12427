// Writes the empty data files and the exit sound into the folder given as the only argument. A data file that
// already exists there is kept as it is: the generator never replaces a filing database.

#include "core/Settings.h"
#include "db/DataFileBuilder.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

// A short two-note chime that fades out: 16-bit mono PCM at 22.05 kHz.
bool writeChime(const QString& path)
{
    constexpr int rate = 22050;
    constexpr double seconds = 0.9;
    const int samples = static_cast<int>(rate * seconds);
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double first = std::sin(2 * std::numbers::pi * 880.0 * t) * std::exp(-4.0 * t);
        const double second =
            t > 0.18 ? std::sin(2 * std::numbers::pi * 660.0 * (t - 0.18)) * std::exp(-4.0 * (t - 0.18)) : 0.0;
        const double attack = std::min(1.0, t * 200.0);
        out << static_cast<qint16>(std::lround(9000.0 * attack * (first + second)));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QDataStream header(&file);
    header.setByteOrder(QDataStream::LittleEndian);
    header.writeRawData("RIFF", 4);
    header << static_cast<quint32>(36 + pcm.size());
    header.writeRawData("WAVEfmt ", 8);
    header << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
           << quint16(16);
    header.writeRawData("data", 4);
    header << static_cast<quint32>(pcm.size());
    return header.writeRawData(pcm.constData(), static_cast<int>(pcm.size())) == pcm.size() && file.flush();
}

using DataFileMaker = std::function<bool(const QString&, dossaro::EngineError*)>;

// Builds the file under a temporary name and gives it the final name, owner-only, only if nothing has that
// name by then. Returns false with `error` set on failure; `created` tells whether it wrote.
bool createDataFile(const QDir& folder, const QString& name, const DataFileMaker& make, bool* created, QString* error)
{
    *created = false;
    const QString target = folder.filePath(name);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        return true;
    }
    const QString part = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
    dossaro::EngineError engineError;
    if (!make(part, &engineError)) {
        QFile::remove(part);
        *error = engineError.description;
        return false;
    }
    if (!QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(part);
        *error = QStringLiteral("cannot make it private");
        return false;
    }
    // Renaming never replaces an existing file; one that appeared meanwhile wins.
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return true;
    }
    *created = true;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: dossaro_mkdata <program-folder>\n");
        return 2;
    }
    const QDir folder(args[1]);
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create the folder\n");
        return 1;
    }
    const auto database = [](const QString& path, dossaro::EngineError* error) {
        return dossaro::data_files::createFilingDatabase(path, dossaro::databasePassword(), error);
    };
    const auto accounts = [](const QString& path, dossaro::EngineError* error) {
        return dossaro::data_files::createAccountStore(path, dossaro::engineUserName(), dossaro::engineUserPassword(),
                                                       error);
    };
    const std::pair<QString, DataFileMaker> files[] = {{QStringLiteral("Dossaros.mdb"), database},
                                                       {QStringLiteral("Dossaros.mdw"), accounts}};
    for (const auto& [name, create] : files) {
        bool created = false;
        QString error;
        if (!createDataFile(folder, name, create, &created, &error)) {
            std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(folder.filePath(name)), qPrintable(error));
            return 1;
        }
        if (!created) {
            std::fprintf(stderr, "kept the existing %s\n", qPrintable(folder.filePath(name)));
        }
    }
    if (!writeChime(folder.filePath(QStringLiteral("kavra.wav")))) {
        std::fprintf(stderr, "cannot write the exit sound\n");
        return 1;
    }
    return 0;
}
