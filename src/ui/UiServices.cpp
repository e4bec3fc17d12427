/*
 * Installs a function-static MessageBoxService as the message service, and hooks WaitCursor to
 * push and pop Qt's wait cursor.
 */
#include "ui/UiServices.h"

#include "core/WaitCursor.h"
#include "ui/MessageBoxService.h"

#include <QApplication>

namespace dossaro {

void installUiServices()
{
    static MessageBoxService messageBoxes;
    MessageService::install(&messageBoxes);
    WaitCursor::installHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                             [] { QApplication::restoreOverrideCursor(); });
}

} // namespace dossaro
