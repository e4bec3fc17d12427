#pragma once

namespace dossaro {

// Installs the window layer's services for the whole run: message boxes and the busy pointer.
void installUiServices();

} // namespace dossaro
