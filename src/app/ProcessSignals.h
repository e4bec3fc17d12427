#pragma once

namespace dossaro {

// A write past the file-size limit (ulimit -f) then fails like a write to a full disk, which the program reports
// and rolls back, instead of ending the process without a word. Nothing to do where the system has no such limit.
void ignoreFileSizeLimitSignal();

} // namespace dossaro
