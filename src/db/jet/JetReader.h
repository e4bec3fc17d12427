#pragma once

#include "db/EngineError.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads tables of the old engine's (Jet) data files, read-only, through the mdbtools library. Every value comes as
// text; dates as "mm/dd/yyyy"; an empty value and a NULL both read as the empty text.
namespace dossaro::jet {

struct JetTable
{
    QStringList columns;
    QList<QStringList> rows;
};

// False with the reason when the file is no old-engine data file or has no table of that name.
bool readTable(const QString& path, const QString& tableName, JetTable* table, EngineError* error);

} // namespace dossaro::jet
