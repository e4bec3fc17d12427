/*
 * Reads and writes a record's name fields by level through a table of member pointers, indexed by
 * the level's depth minus one.
 */
#include "db/RecordData.h"

#include <array>

namespace dossaro {

namespace {

constexpr std::array<QString RecordData::*, 5> kNameFields = {&RecordData::Folder_Owner, &RecordData::File_Cabinet,
                                                              &RecordData::Hanging_Folder, &RecordData::File_Folder,
                                                              &RecordData::Document};

std::size_t fieldIndex(Level level)
{
    // Folder owner (depth 1) gives index 0 and document (depth 5) gives index 4, so kNameFields
    // must keep the levels' order. at() throws for an index past the table.
    return static_cast<std::size_t>(depthOf(level) - 1);
}

} // namespace

const QString& pathName(const RecordData& record, Level level)
{
    return record.*kNameFields.at(fieldIndex(level));
}

QString& pathName(RecordData& record, Level level)
{
    return record.*kNameFields.at(fieldIndex(level));
}

QString GetEntryName(const RecordData& record, bool* ok)
{
    // ok may be null. A non-entry level gives an empty name and sets *ok to false.
    const bool entry = isEntryLevel(record.Level);
    if (ok) {
        *ok = entry;
    }
    return entry ? pathName(record, record.Level) : QString();
}

} // namespace dossaro
