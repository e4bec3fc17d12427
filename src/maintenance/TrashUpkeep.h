#pragma once

#include <QDateTime>
#include <QString>

// The Trash's part of every start: a server's filing database of an older layout gets the Trash tables, and entries
// that stayed in the Trash longer than the TrashDays setting are removed. Shows nothing.
namespace dossaro {

inline constexpr int kDefaultTrashDays = 30;

// The TrashDays setting; kDefaultTrashDays when it is unset or no whole number of days from 0 up.
int trashDays();

// Removes the Trash entries deleted more than trashDays() days before `now` (UTC); false on an engine error.
bool purgeOldTrash(const QDateTime& now = QDateTime::currentDateTimeUtc());

// Brings the filing database on the server to this version's layout. Answers what to tell the user when that
// failed (for a login that may not add tables: what is needed), else an empty text.
QString updateServerLayout();

} // namespace dossaro
