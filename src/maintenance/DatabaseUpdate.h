#pragma once

#include "db/StoredTextUpdate.h"

#include <QString>

// The one-time update of the filing database to the current encoding and length rules, as the start-up runs it.
// Shows nothing: the result carries the message to show, if any.
namespace dossaro {

inline const QString kNoDataStatus = QStringLiteral("No Data");

struct UpdateDataResult
{
    bool ok = false;
    // "No Data" when the table has no rows.
    QString status;
    // Empty after a successful update.
    QString message;
};

// The title of the update's own messages: the program title and " - Updating".
QString updateDataTitle();

UpdateDataResult UpdateData(const ReplacementNumbers& numbers = defaultReplacementNumbers());

} // namespace dossaro
