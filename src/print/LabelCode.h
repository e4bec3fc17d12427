#pragma once

#include "db/EntryPath.h"

#include <QString>

// The code a label prints for its entry, as people read it; empty for an entry without one.
namespace dossaro {

QString labelCodeText(const RecordRow& row);

} // namespace dossaro
