#pragma once

#include "db/Level.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// One entry of the filing hierarchy as every record operation receives it. Names are always in display form
// (decoded); the operations encode them while building their statements. The level says which of the five
// names is the entry's own; a record of the root level is the explorer's root, which no operation accepts.
namespace dossaro {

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
    dossaro::Level Level = dossaro::Level::Root;
    // The document's date as its row held it when read, where that is not just Document_Date's day: another
    // program may have written a day that does not exist or a time of day. Empty otherwise.
    QString storedDateText;
    qint64 Entry_Code = 0;
};

// The path name of `record` at `level`, one of the five entry levels.
const QString& pathName(const RecordData& record, Level level);
QString& pathName(RecordData& record, Level level);

// The record's own name, the path field its level selects. For the root level: an empty name and
// *ok false.
QString GetEntryName(const RecordData& record, bool* ok = nullptr);

} // namespace dossaro
