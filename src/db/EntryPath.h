#pragma once

#include "db/Level.h"
#include "db/RecordData.h"

#include <QDate>
#include <QString>

// The value types the rows of the Records table are made of: where an entry sits (its path) and which document
// a row is (its identity). Reads, the tree, the list and the printed rows compose these rather than each
// spelling the fields again. Names are in display form (decoded).
namespace dossaro {

// The five names from the folder owner down, and the level whose name is the entry's own; names below the
// level are empty. The root level is the explorer's root, with no names.
struct EntryPath
{
    QString Folder_Owner;
    QString File_Cabinet;
    QString Hanging_Folder;
    QString File_Folder;
    QString Document;
    dossaro::Level level = dossaro::Level::Root;

    // The name at `level`, one of the five entry levels.
    const QString& name(dossaro::Level at) const;
    QString& name(dossaro::Level at);

    // The path one level up, its own name cleared; the root's parent is the root.
    EntryPath parent() const;
    // The path one level down named `childName`; a document has no child, its child is itself.
    EntryPath child(const QString& childName) const;
    // The key of the tree node that shows the entry (see NodeKey.h): its own, or for a document its file folder's.
    QString nodeKey() const;

    static EntryPath of(const RecordData& record);
    // Sets the record's five names and level to the path's, leaving the rest of it as it is.
    void placeIn(RecordData& record) const;

    friend bool operator==(const EntryPath&, const EntryPath&) = default;
};

// One document as its row holds it: the name, the active text, the date and the comments. `storedDateText` is
// the date's text where the row holds more than a plain day (RecordData::storedDateText), or, for a row read
// from the previous version's table, the date exactly as that table stored it.
struct DocumentIdentity
{
    QString name;
    QString active;
    QDate date;
    QString comments;
    QString storedDateText = {};

    // The document's own fields set on `record`; its path and level are left as they are.
    void placeIn(RecordData& record) const;
};

// One row of the Records table, as printed or listed or brought over from the previous version: its path (the
// five names; a column a read does not select stays empty) and the document columns under their table names.
struct RecordRow : EntryPath
{
    QString Active_Document;
    QDate Document_Date;
    QString Comments;
    // See DocumentIdentity::storedDateText.
    QString storedDateText = {};
    qint64 Entry_Code = 0;
};

} // namespace dossaro
