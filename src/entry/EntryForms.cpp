/*
 * Opens the modal entry window for a request at an entry level; any other level returns an empty
 * result.
 */
#include "entry/EntryForms.h"

#include "entry/EntryWindow.h"

namespace dossaro::EntryForms {

EntryResult open(QWidget* parent, const EntryRequest& request)
{
    if (!isEntryLevel(request.level())) {
        return {};
    }
    EntryWindow window(request, parent);
    window.exec();
    return window.entryResult();
}

} // namespace dossaro::EntryForms
