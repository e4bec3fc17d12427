/*
 * Runs the stored-text update and turns its outcome into an UpdateDataResult for the caller to
 * show.
 */
#include "maintenance/DatabaseUpdate.h"

#include "core/AppInfo.h"
#include "db/DatabaseAccess.h"

namespace dossaro {

QString updateDataTitle()
{
    return appTitle() + QStringLiteral(" - Updating");
}

UpdateDataResult UpdateData(const ReplacementNumbers& numbers)
{
    UpdateDataResult result;
    EngineError error;
    // Only Updated sets ok. An empty table is told apart by the No Data status, and a failure
    // carries the engine's error number and description in its message.
    switch (updateStoredTexts(numbers, &error)) {
    case StoredTextUpdate::Updated:
        result.ok = true;
        break;
    case StoredTextUpdate::EmptyTable:
        result.status = kNoDataStatus;
        result.message = QStringLiteral("The data file is empty.");
        break;
    case StoredTextUpdate::Failed:
        result.message = QStringLiteral("Unable to migration the information due to the following:") + kCrLf +
                         QString::number(error.number) + QStringLiteral(" - ") + error.description;
        break;
    }
    return result;
}

} // namespace dossaro
