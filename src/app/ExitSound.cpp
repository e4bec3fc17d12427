#include "app/ExitSound.h"

#include <QAudioDevice>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>

namespace dossaro {

namespace {

// Time for the output to start and drain around the sound itself.
constexpr int kSoundMarginMs = 500;

// The playing time of a RIFF wave file from its header: the data chunk's size over the format's bytes per
// second. -1 when the header cannot be read.
qint64 waveLengthMs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        return -1;
    }
    quint32 bytesPerSecond = 0;
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() != 8) {
            return -1;
        }
        const QByteArray id = header.left(4);
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        // Chunks are padded to an even length.
        const qint64 padded = static_cast<qint64>(size) + size % 2;
        if (id == "fmt ") {
            const QByteArray format = file.read(16);
            if (size < 16 || format.size() < 16 || file.skip(padded - 16) != padded - 16) {
                return -1;
            }
            bytesPerSecond = qFromLittleEndian<quint32>(format.constData() + 8);
        } else if (id == "data") {
            if (bytesPerSecond == 0) {
                return -1;
            }
            return static_cast<qint64>(size) * 1000 / bytesPerSecond;
        } else if (file.skip(padded) != padded) {
            return -1;
        }
    }
}

} // namespace

int exitSoundWaitMs(const QString& path, int maxWaitMs)
{
    const qint64 lengthMs = waveLengthMs(path);
    if (lengthMs < 0 || maxWaitMs <= 0) {
        return 0;
    }
    return static_cast<int>(std::min<qint64>(maxWaitMs, lengthMs + kSoundMarginMs));
}

void playSoundAndWait(const QString& path, int maxWaitMs)
{
    const int waitMs = exitSoundWaitMs(path, maxWaitMs);
    // Without an output the effect still reports itself playing, and would be waited for in vain.
    if (waitMs <= 0 || QMediaDevices::audioOutputs().isEmpty()) {
        return;
    }
    QSoundEffect effect;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Ready) {
            effect.play();
        } else if (effect.status() == QSoundEffect::Error) {
            loop.quit();
        }
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (!effect.isPlaying()) {
            loop.quit();
        }
    });
    deadline.start(waitMs);
    effect.setSource(QUrl::fromLocalFile(path));
    if (effect.status() == QSoundEffect::Ready) {
        effect.play();
    }
    if (effect.status() != QSoundEffect::Error) {
        loop.exec();
    }
    effect.stop();
}

} // namespace dossaro
