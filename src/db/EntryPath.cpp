/*
 * Maps each entry level to its name field through a table of member pointers, so that name lookup,
 * stepping up or down a level and copying a path to or from a RecordData all rest on that one
 * table.
 */
#include "db/EntryPath.h"

#include "db/NodeKey.h"

#include <array>

namespace dossaro {

namespace {

// The slots run from the owner down, so the index of a level is its depth minus one.
constexpr std::array<QString EntryPath::*, 5> kNameFields = {&EntryPath::Folder_Owner, &EntryPath::File_Cabinet,
                                                             &EntryPath::Hanging_Folder, &EntryPath::File_Folder,
                                                             &EntryPath::Document};

std::size_t fieldIndex(Level level)
{
    // A depth below 1 wraps to a huge index, and at() then throws std::out_of_range.
    return static_cast<std::size_t>(depthOf(level) - 1);
}

} // namespace

const QString& EntryPath::name(Level at) const
{
    return this->*kNameFields.at(fieldIndex(at));
}

QString& EntryPath::name(Level at)
{
    return this->*kNameFields.at(fieldIndex(at));
}

EntryPath EntryPath::parent() const
{
    EntryPath up = *this;
    if (isEntryLevel(level)) {
        // The name is cleared while level is still the entry's own, so name() reaches its slot
        // rather than the parent's.
        up.name(level).clear();
        up.level = parentLevel(level);
    }
    return up;
}

EntryPath EntryPath::child(const QString& childName) const
{
    EntryPath down = *this;
    if (level != Level::Document) {
        // The level is set first, so name() writes the child's slot.
        down.level = childLevel(level);
        down.name(down.level) = childName;
    }
    return down;
}

QString EntryPath::nodeKey() const
{
    return nodeKeyOfPath(*this);
}

EntryPath EntryPath::of(const RecordData& record)
{
    // Only the five names and the level are taken; a row's document columns and code are left out.
    return EntryPath{record.Folder_Owner, record.File_Cabinet, record.Hanging_Folder,
                     record.File_Folder,  record.Document,     record.Level};
}

void EntryPath::placeIn(RecordData& record) const
{
    record.Folder_Owner = Folder_Owner;
    record.File_Cabinet = File_Cabinet;
    record.Hanging_Folder = Hanging_Folder;
    record.File_Folder = File_Folder;
    record.Document = Document;
    record.Level = level;
}

void DocumentIdentity::placeIn(RecordData& record) const
{
    record.Document = name;
    record.Active_Document = active;
    record.Document_Date = date;
    record.storedDateText = storedDateText;
    record.Comments = comments;
    record.Entry_Code = code;
}

} // namespace dossaro
