#include "app/ExitSound.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace dossaro {

void playSoundAndWait(const QString& path, int maxWaitMs)
{
    if (!QFileInfo::exists(path) || maxWaitMs <= 0) {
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
    deadline.start(maxWaitMs);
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
