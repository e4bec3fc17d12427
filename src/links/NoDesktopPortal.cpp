#include "links/DocumentLinks.h"

namespace dossaro {

// Builds without D-Bus know no chooser to hand a file to.
bool showProgramChooser(const QString&)
{
    return false;
}

} // namespace dossaro
