#include "db/FilingTables.h"

namespace dossaro::filing_tables {

const QList<FilingTable>& filingTables()
{
    static const QList<FilingTable> tables = {
        {QStringLiteral("Records"), QStringLiteral("Counter"), true},
    };
    return tables;
}

} // namespace dossaro::filing_tables
