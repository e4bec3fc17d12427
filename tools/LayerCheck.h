#pragma once

#include <QList>
#include <QString>

// The layer rule of src/, checked from the sources: a file may include a header of its own layer or of one
// below it, never of one above. From the bottom: core, db, links, ui, the windows (entry, find, print,
// maintenance, explorer, which may use one another), app; the files directly in src/ (the program's entry)
// sit on top. An engine's C header (SQLite's, the PostgreSQL client's) is included only by that engine's
// adapter files in src/db.
namespace dossaro::layers {

struct Violation
{
    QString file; // relative to the checked folder
    int line = 0;
    QString reason;
};

// Reads every `#include "folder/..."` (and every include of an engine's C header) of the .h and .cpp files under
// `sourceRoot`. A folder that is not in the order, as a file's home or as an include's target, is a violation
// too: a new folder needs its place first.
QList<Violation> checkLayers(const QString& sourceRoot);

// "file:line: reason"
QString describe(const Violation& violation);

} // namespace dossaro::layers
