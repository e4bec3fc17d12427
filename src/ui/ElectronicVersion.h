#pragma once

#include "db/RecordData.h"

// Opening a document's electronic version from a window: the explorer's Open and Find's.
namespace dossaro {

// Opens the file linked to `document` (its link already read) with the desktop's program, or says why not under
// the program's title: the document has no electronic version, or the file could not be opened.
void openElectronicVersion(const RecordData& document);

} // namespace dossaro
