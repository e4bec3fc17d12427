#pragma once
#include "entry/EntryRequest.h"
class QWidget;
namespace dossaro::EntryForms {
// Opens the entry window for the request's level (add or rename/modify) modally over `parent` and returns
// when it has closed, by Save, Cancel or any other means.
EntryResult open(QWidget* parent, const EntryRequest& request);
} // namespace dossaro::EntryForms
