#include "print/ReportDefinition.h"

namespace dossaro {

std::optional<ReportDefinition> readReportDefinition(const QString& path, ReportError* error)
{
    Q_UNUSED(path);
    if (error) {
        *error = ReportError{1, QStringLiteral("not yet")};
    }
    return std::nullopt;
}

QString reportErrorMessage(const ReportError& error)
{
    return QStringLiteral("Unexpected report error: ") + QString::number(error.code) + QLatin1Char(' ') + error.text;
}

} // namespace dossaro
