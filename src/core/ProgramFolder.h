#pragma once

#include <QString>

// The program folder holds the data files, help pages, report definitions and the exit sound. It is the
// executable's folder unless the environment variable DOSSARO_HOME names another one.
namespace dossaro {

QString programFolder();
QString programFilePath(const QString& fileName);
// The folder as users see it in messages (native separators).
QString programFolderForDisplay();

} // namespace dossaro
