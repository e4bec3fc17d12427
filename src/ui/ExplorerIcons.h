#pragma once

#include "db/Level.h"

#include <QIcon>
#include <QString>

namespace dossaro {

// The shipped icon of an image key ("Database", "FolderOwner", "FileCabinet", "HangingFolder", "FileFolder",
// "Document", "Cut", "Copy", "Paste", "Delete", "Find", "Print", "Help", ...); the explorer and Find show the same.
QIcon explorerIcon(const QString& imageKey);
// The image key of a level's nodes: "Database" for the root, else the level's own.
QString levelImageKey(Level level);

} // namespace dossaro
