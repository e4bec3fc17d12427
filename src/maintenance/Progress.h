#pragma once

#include <functional>

namespace dossaro {

// Told how far a long maintenance routine has come, from 0 to 100; never goes back.
using ProgressCallback = std::function<void(int percent)>;

namespace maintenance {

inline void reportProgress(const ProgressCallback& progress, int percent)
{
    if (progress) {
        progress(percent);
    }
}

// A callback for one stage of a routine that maps the stage's 0..100 onto `from`..`to` of the whole.
inline ProgressCallback stageProgress(const ProgressCallback& progress, int from, int to)
{
    if (!progress) {
        return {};
    }
    return [progress, from, to](int percent) {
        progress(from + (to - from) * percent / 100);
    };
}

} // namespace maintenance
} // namespace dossaro
