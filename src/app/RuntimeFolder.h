#pragma once

#include <QString>

namespace dossaro {

// The folder for the single-instance lock and socket. It must be one that no other user can reach: whoever
// can write there can lock the user out for good, or remove the lock and let a second instance run. On Unix
// it is the session's runtime folder when that is the user's own (the folder itself, not a link, owned by the
// user, mode 0700), otherwise a private folder under the user's cache folder, named by user id. Empty when no
// such folder can be had.
QString privateRuntimeFolder();

} // namespace dossaro
