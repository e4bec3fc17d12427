#include "links/DocumentLinks.h"

namespace dossaro {

// Builds without D-Bus know no chooser to hand a file to.
bool ShowProgramChooser(const QString&)
{
    return false;
}

} // namespace dossaro
