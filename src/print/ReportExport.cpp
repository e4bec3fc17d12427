#include "print/ReportExport.h"

namespace dossaro {

bool exportRecords(ExportFormat format, const QString& path, const QStringList& header, const QList<QStringList>& rows,
                   QString* error)
{
    Q_UNUSED(format);
    Q_UNUSED(path);
    Q_UNUSED(header);
    Q_UNUSED(rows);
    if (error) {
        *error = QStringLiteral("not yet");
    }
    return false;
}

} // namespace dossaro
