/*
 * Builds entry requests: an add copies the parent path from the selection, and a rename takes the
 * entry whole.
 */
#include "entry/EntryRequest.h"

namespace dossaro {

EntryRequest EntryRequest::add(const RecordData& selected, Level level)
{
    EntryRequest request;
    request.mode = Mode::Add;
    request.entry.Level = level;
    // Walks up from the parent level while the level is an entry level, copying each name from
    // selected; names at level and below stay empty.
    for (Level above = parentLevel(level); isEntryLevel(above); above = parentLevel(above)) {
        pathName(request.entry, above) = pathName(selected, above);
    }
    return request;
}

EntryRequest EntryRequest::rename(const RecordData& entry)
{
    EntryRequest request;
    request.mode = Mode::Rename;
    request.entry = entry;
    return request;
}

} // namespace dossaro
