#include "entry/EntryForms.h"

namespace dossaro::EntryForms {

EntryResult open(QWidget* parent, const EntryRequest& request)
{
    Q_UNUSED(parent);
    Q_UNUSED(request);
    return {};
}

} // namespace dossaro::EntryForms
