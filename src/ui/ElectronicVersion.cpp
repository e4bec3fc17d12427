/*
 * Opens a document's linked file from a window, or tells the user why it could not be opened.
 */
#include "ui/ElectronicVersion.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "links/DocumentLinks.h"

namespace dossaro {

void openElectronicVersion(const RecordData& document)
{
    if (!document.Link.HadDocumentLink) {
        showMessage(appTitle(),
                    QStringLiteral("The paper document ") + document.Document +
                        QStringLiteral(" does not have an electronic version associated with it."),
                    MessageIcon::Critical);
        return;
    }
    // The link is trimmed before opening, so stray spaces stored around the path do not stop the
    // file from being found.
    const QString path = document.Document_Link.trimmed();
    QString reason;
    if (!OpenLinkedFile(path, &reason)) {
        // The reason given by OpenLinkedFile follows the path in the same message.
        showMessage(appTitle(),
                    QStringLiteral("Unable to open the electronic version ") + path + QStringLiteral(". ") + reason,
                    MessageIcon::Critical);
    }
}

} // namespace dossaro
