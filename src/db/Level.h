#pragma once

#include <QString>

// The five levels of the filing hierarchy, from the folder owner down to the document, and the explorer's
// root above them. In code a level is always a Level; its name appears only at the boundaries: the name of
// an entry level is the name of its column in the Records table ("Folder_Owner" ... "Document"), and the
// root's is "My Folders". A level's depth is its place from the top: the root 0, a document 5.
namespace dossaro {

enum class Level { Root, FolderOwner, FileCabinet, HangingFolder, FileFolder, Document };

inline const QString kRootLevel = QStringLiteral("My Folders");
inline const QString kFolderOwnerLevel = QStringLiteral("Folder_Owner");
inline const QString kFileCabinetLevel = QStringLiteral("File_Cabinet");
inline const QString kHangingFolderLevel = QStringLiteral("Hanging_Folder");
inline const QString kFileFolderLevel = QStringLiteral("File_Folder");
inline const QString kDocumentLevel = QStringLiteral("Document");

constexpr int depthOf(Level level)
{
    return static_cast<int>(level);
}

// The level at `depth`; the root for a depth outside 1 to 5.
constexpr Level levelAt(int depth)
{
    return depth >= 1 && depth <= 5 ? static_cast<Level>(depth) : Level::Root;
}

// One of the five levels an entry can have; the root is none.
constexpr bool isEntryLevel(Level level)
{
    return level != Level::Root;
}

// The level above; the root for a folder owner and for the root itself.
constexpr Level parentLevel(Level level)
{
    return levelAt(depthOf(level) - 1);
}

// The level below; the root for a document, which has none.
constexpr Level childLevel(Level level)
{
    return levelAt(depthOf(level) + 1);
}

const QString& levelName(Level level);
// The level a name stands for, letter case counting; the root for any text that names none of the five.
Level levelFromName(const QString& name);

} // namespace dossaro
