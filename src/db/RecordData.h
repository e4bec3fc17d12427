#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

// One entry of the filing hierarchy as every record operation receives it. Names are always in display form
// (decoded); the operations encode them while building their statements. The level is carried as the
// column name of the entry's own level.
namespace dossaro {

inline const QString kFolderOwnerLevel = QStringLiteral("Folder_Owner");
inline const QString kFileCabinetLevel = QStringLiteral("File_Cabinet");
inline const QString kHangingFolderLevel = QStringLiteral("Hanging_Folder");
inline const QString kFileFolderLevel = QStringLiteral("File_Folder");
inline const QString kDocumentLevel = QStringLiteral("Document");

inline constexpr int kDocumentLinkCapacity = 255;

// What is recorded about a document's linked file.
struct DocumentLinkDetails
{
    qint32 Size = 0;
    QString Directory;
    bool HadDocumentLink = false;
    QString Type;
    QDateTime CreationDate;
    QDateTime LastModified;
    QDateTime LastAccessDate;
    bool IsReadOnly = false;
    bool IsNormal = false;
    bool IsHidden = false;
    bool IsArchived = false;
    bool IsTemporary = false;
    bool IsCompressed = false;
    bool IsSystem = false;
    bool IsDirectory = false;
};

struct RecordData
{
    QString Folder_Owner;
    QString File_Cabinet;
    QString Hanging_Folder;
    QString File_Folder;
    QString Document;
    // At most kDocumentLinkCapacity characters.
    QString Document_Link;
    DocumentLinkDetails Link;
    QString Active_Document;
    QDate Document_Date;
    QString Comments;
    QString Level;
};

// The five levels from the top: index 0 is the folder owner, 4 the document. Each is also the name of the
// level's column in the Records table.
const std::array<QString, 5>& levelNames();

// The level (and column) name at `depth`, 1 to 5.
const QString& levelName(int depth);

// 1 for a folder owner down to 5 for a document; 0 for any other text (such as the explorer's root).
int levelDepth(const QString& level);

// The path name of `record` at `depth` (1 to 5).
const QString& pathName(const RecordData& record, int depth);
QString& pathName(RecordData& record, int depth);

// The record's own name, the path field its level selects. For an unknown level: an empty name and
// *ok false.
QString GetEntryName(const RecordData& record, bool* ok = nullptr);

} // namespace dossaro
