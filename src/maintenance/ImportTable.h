#pragma once

#include "db/EntryTransfer.h"
#include "maintenance/SheetTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the columns of an imported table mean, and its rows checked and turned into entries before anything is
// written. One row is one entry: its level is the deepest name given, so a row with only an owner and a cabinet is
// the cabinet. Rows that cannot be entries are listed with their line, column and reason.
namespace dossaro {

enum class ImportField {
    Ignore,
    FolderOwner,
    FileCabinet,
    HangingFolder,
    FileFolder,
    Document,
    Date,
    Active,
    Comments,
    Code,
    ElectronicVersion,
    Path
};

// The header of a field as the exports write it ("Hanging Folder"); "(ignore)" for Ignore.
QString importFieldHeader(ImportField field);
// Every field a column can be given, Ignore first.
const QList<ImportField>& importFieldChoices();
// The field a header names, letter case and blanks ignored; none for a header of no field.
std::optional<ImportField> fieldOfHeader(const QString& header);
// The headers of the round-trip exports, in their order.
QStringList exportedHeaders();

// The separator of the folder names in a Path column: " > ", "\" or "/", whichever most of its cells hold.
QString detectPathSeparator(const SheetTable& table, int column);

struct ImportSettings
{
    // One per column of the table.
    QList<ImportField> fields;
    QString pathSeparator = QStringLiteral(" > ");
    // Comma-separated values carry the apostrophe an export puts before a text a spreadsheet would run as a formula.
    bool removeFormulaGuard = false;
};

// Why the columns cannot be imported as they are given (no owner, a field twice, both a path and the names);
// empty when they can.
QString mappingProblem(const QList<ImportField>& fields);

struct ImportProblem
{
    qint64 line = 0;
    // The column's header and letter, "Date (F)"; empty when the row as a whole is wrong.
    QString column;
    QString reason;
};

struct ImportPlan
{
    QList<ImportEntry> entries;
    QList<ImportProblem> problems;
    // How the problems name the Code column; empty when no column is given as Code.
    QString codeColumn;
};

// The entries of the table's rows below its header row (the first); rows without any value are passed over.
ImportPlan planImport(const SheetTable& table, const ImportSettings& settings);

// Makes the entries whose code another entry has rows in error, naming that entry; they leave the plan, and their
// flags leave `present` (one per entry of the plan).
void refuseTakenCodes(ImportPlan* plan, QList<bool>* present, const QList<CodeClash>& clashes);

} // namespace dossaro
