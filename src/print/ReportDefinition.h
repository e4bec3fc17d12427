#pragma once

#include "print/LabelStock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A report definition file of the program folder (".rpt"): either a label sheet with the lines printed on
// each label, or an index report with its title, columns and grouping. Fields are the column names of the
// printed rows ("Folder_Owner", "Document_Date", ...).
namespace dossaro {

struct ReportColumn
{
    QString title;
    QString field;
    double width = 1; // share of the table's width
};

struct ReportDefinition
{
    enum class Type { Labels, Report };

    Type type = Type::Report;
    // Labels
    LabelStock stock;
    QStringList labelLines; // each line a text with {Field} placeholders
    // Reports
    QString title;
    QList<ReportColumn> columns;
    QString groupField; // empty: no grouping
};

struct ReportError
{
    int code = 0;
    QString text;
};

namespace report_error {
inline constexpr int Missing = 1;    // no file under the name
inline constexpr int Unreadable = 2; // the file cannot be opened or read
inline constexpr int Malformed = 3;  // the text names the first faulty line
} // namespace report_error

// What the print window shows: "Unexpected report error: " & code & " " & text.
QString reportErrorMessage(const ReportError& error);

// Reads and checks a definition; a missing, unreadable or malformed file is an error with a code and a text.
std::optional<ReportDefinition> readReportDefinition(const QString& path, ReportError* error);

} // namespace dossaro
