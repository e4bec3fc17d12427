#include "db/PrintReads.h"

namespace dossaro {

bool readPrintRecordList(const RecordData& entry, int kind, QList<PrintRow>* rows, EngineError* error)
{
    Q_UNUSED(entry);
    Q_UNUSED(kind);
    Q_UNUSED(error);
    rows->clear();
    return true;
}

bool readPrintRows(int kind, PrintRange range, const RecordData& entry, QList<PrintRow>* rows, EngineError* error)
{
    Q_UNUSED(kind);
    Q_UNUSED(range);
    Q_UNUSED(entry);
    Q_UNUSED(error);
    rows->clear();
    return true;
}

bool readPrintRecordList(Database& db, const RecordData& entry, int kind, QList<PrintRow>* rows, EngineError* error)
{
    Q_UNUSED(db);
    return readPrintRecordList(entry, kind, rows, error);
}

bool readPrintRows(Database& db, int kind, PrintRange range, const RecordData& entry, QList<PrintRow>* rows,
                   EngineError* error)
{
    Q_UNUSED(db);
    return readPrintRows(kind, range, entry, rows, error);
}

} // namespace dossaro
