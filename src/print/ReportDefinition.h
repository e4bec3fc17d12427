#pragma once

#include "db/PrintReads.h"
#include "print/LabelStock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A report definition file of the program folder (".rpt"): either a label sheet with the lines printed on
// each label, or an index report with its title, columns and grouping. Fields are the column names of the
// printed rows ("Folder_Owner", "Document_Date", ...). The file format is described in data/reports/README.md.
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
    // Labels (the stock's page size is the page size of reports too)
    LabelStock stock;
    QStringList labelLines; // each line a text with {Field} placeholders
    int boldLines = 0;      // how many of the first label lines are bold
    bool centred = false;   // label lines centred across the label rather than flush left
    // Reports
    QString title;
    QStringList headingLines; // under the title, placeholders filled from the first row
    QList<ReportColumn> columns;
    QString groupField; // empty: no grouping
    QString groupTitle; // the group field's column title in exports
    // The largest text size in points; label text shrinks below it to fit its label.
    double fontSize = 10;
};

// The fields a definition may name, as the printed rows' columns.
const QStringList& reportFields();
// The text of `field` in `row` (a date as mm/dd/yyyy); empty for an unknown field.
QString fieldText(const RecordRow& row, const QString& field);
// `pattern` with every {Field} replaced by the row's text.
QString fillPlaceholders(const QString& pattern, const RecordRow& row);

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
