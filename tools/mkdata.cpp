// Writes the empty data files and the exit sound into the folder given as the only argument.

#include "core/Settings.h"
#include "db/DataFileBuilder.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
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
    dossaro::EngineError error;
    if (!dossaro::data_files::createFilingDatabase(folder.filePath(QStringLiteral("Dossaros.mdb")),
                                                   dossaro::databasePassword(), &error) ||
        !dossaro::data_files::createAccountStore(folder.filePath(QStringLiteral("Dossaros.mdw")),
                                                 dossaro::engineUserName(), dossaro::engineUserPassword(), &error)) {
        std::fprintf(stderr, "cannot create the data files: %s\n", qPrintable(error.description));
        return 1;
    }
    if (!writeChime(folder.filePath(QStringLiteral("kavra.wav")))) {
        std::fprintf(stderr, "cannot write the exit sound\n");
        return 1;
    }
    return 0;
}
