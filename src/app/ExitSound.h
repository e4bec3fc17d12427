#pragma once

#include <QString>

namespace dossaro {

// How long the exit sound is waited for: the wave file's own length plus a short margin, and never more
// than `maxWaitMs`. 0 when the file is missing or is not a wave file whose length can be read.
int exitSoundWaitMs(const QString& path, int maxWaitMs);

// Plays a wave file and returns when it has finished, or after exitSoundWaitMs() at most. A missing file or
// a machine without an audio output plays nothing and returns at once; neither is an error.
void playSoundAndWait(const QString& path, int maxWaitMs);

} // namespace dossaro
