#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// The File menu's copies between the program folder's data file and a database server: they ask for the server (and
// the target file), show a progress dialog with Cancel while the copy runs, and end with a message saying how many
// rows were copied, or why nothing was.
namespace dossaro {

// Copies the program folder's data file into an empty database on a server the user names.
void CopyToServer(QWidget* owner);
// Copies a server's filing database into a new data file the user names.
void CopyFromServer(QWidget* owner);
// In server mode, Backup Database: a copy of the server's filing database into a time-stamped file in a folder the
// user picks, named as the backups of the data file are.
void BackupServerDatabase(QWidget* owner);

// "Dossaros <stamp>.mdb", the name a copy from a server is offered under.
QString serverCopyFileName(const QDateTime& time);

} // namespace dossaro
