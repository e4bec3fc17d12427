#pragma once

#include <functional>

namespace dossaro {

// Told how far a long maintenance routine has come, from 0 to 100; never goes back.
using ProgressCallback = std::function<void(int percent)>;

// Told how far a whole-table job has come, 0 to 100, between its chunks; answering false cancels it, and the job
// then removes what it made.
using JobStep = std::function<bool(int percent)>;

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
