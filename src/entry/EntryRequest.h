#pragma once

#include "db/RecordData.h"

#include <QString>

// What an entry window is opened with and what it gives back, in place of program-wide shared state: the
// opener (the explorer's New and Rename commands, Find's rename) fills a request, the window answers with a
// result, and neither outlives the exchange.
namespace dossaro {

struct EntryRequest
{
    enum class Mode { Add, Rename };

    Mode mode = Mode::Add;
    // Add: the new entry, its level that of the window and its parent path filled in, its own name and
    // everything below empty. Rename: the entry as it is now (a document with its fields and link).
    RecordData entry;

    // A request to add an entry at `level` (one of the five) under the path of `selected`, which may be the
    // parent or any entry deeper than it: the names from `level` down are cleared.
    static EntryRequest add(const RecordData& selected, Level level);
    // A request to rename a folder-level entry, or modify a document.
    static EntryRequest rename(const RecordData& entry);

    bool isRename() const { return mode == Mode::Rename; }
    Level level() const { return entry.Level; }
};

struct EntryResult
{
    // Whether anything was stored: one or more adds, or the rename or modification.
    bool saved = false;
    // The node key of the folder-level entry saved last (or tried last, when a lower window's save was refused
    // after the key was set), for the opener to select; empty when there is none.
    QString newNodeKey;
    // The entry newNodeKey names, by its level and path: two paths can give the same key, so the opener finds the
    // node by this. Set together with newNodeKey.
    RecordData newNode;
    // After a rename or modification: the entry with its new names and fields. After adds: the entry added last.
    RecordData entry;
};

} // namespace dossaro
