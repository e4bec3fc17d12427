#pragma once

#include <QString>

class QWidget;

// The maintenance commands as the menus run them: they ask what they need (a folder, a file name), show the busy
// pointer and a progress dialog while they work, and show the routine's message at the end.
namespace dossaro {

// Backs up the data file <databaseBaseName>.mdb and the workgroup file <workgroupBaseName>.mdw of the program folder
// into a folder the user picks, behind a progress dialog whose Cancel removes the copies made; in server mode, a copy
// of the server's filing database (BackupServerDatabase).
void BackupDatabase(QWidget* owner, const QString& databaseBaseName, const QString& workgroupBaseName);

// Writes the whole table into a file the user names in a save dialog that starts in the documents folder: the text
// file, or a table of one row per entry (comma-separated values or a workbook) that Import reads back. A progress
// dialog with Cancel shows while it works; a cancelled export writes nothing.
void ExportToText(QWidget* owner);

// Asks for a comma-separated or workbook file, shows the import's preview and, when the user goes on, imports the
// rows behind a progress dialog with Cancel. True when the database was changed.
bool ImportFolders(QWidget* owner);

} // namespace dossaro
