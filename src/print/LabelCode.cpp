#include "print/LabelCode.h"

namespace dossaro {

QString labelCodeText(const RecordRow& row)
{
    if (row.Entry_Code <= 0) {
        return {};
    }
    return QStringLiteral("D") + QStringLiteral("%1").arg(row.Entry_Code, 7, 10, QLatin1Char('0'));
}

} // namespace dossaro
