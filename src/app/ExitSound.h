#pragma once

#include <QString>

namespace dossaro {

// Plays a wave file and returns when it has finished, or after `maxWaitMs` at most. A missing file or a
// machine without an audio device plays nothing; neither is an error.
void playSoundAndWait(const QString& path, int maxWaitMs);

} // namespace dossaro
