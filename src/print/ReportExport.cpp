#include "print/ReportExport.h"

#include "core/FileReplace.h"
#include "print/ZipCheck.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace dossaro {

namespace {

// A spreadsheet cell holds at most this many characters.
constexpr qsizetype kLargestCell = 32767;
constexpr double kWidestColumn = 60;

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Every column as wide as its widest text, two blanks between columns, a rule under the header.
QByteArray fixedWidthText(const QStringList& header, const QList<QStringList>& rows)
{
    const qsizetype columns = header.size();
    QList<qsizetype> widths(columns, 0);
    auto measure = [&widths, columns](const QStringList& texts) {
        for (qsizetype c = 0; c < columns; ++c) {
            widths[c] = std::max(widths[c], oneLine(texts.value(c)).size());
        }
    };
    measure(header);
    for (const QStringList& row : rows) {
        measure(row);
    }
    QString text;
    auto line = [&text, &widths, columns](const QStringList& texts) {
        QString out;
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0) {
                out += QStringLiteral("  ");
            }
            out += oneLine(texts.value(c)).leftJustified(widths[c]);
        }
        // Trailing blanks of the last column carry nothing.
        while (out.endsWith(QLatin1Char(' '))) {
            out.chop(1);
        }
        text += out + QLatin1Char('\n');
    };
    line(header);
    QStringList rules;
    for (qsizetype c = 0; c < columns; ++c) {
        rules << QString(std::max<qsizetype>(1, widths[c]), QLatin1Char('-'));
    }
    line(rules);
    for (const QStringList& row : rows) {
        line(row);
    }
    return text.toUtf8();
}

// Standard comma-separated values: every field between double quotes with a double quote inside doubled (line
// breaks stay inside their field), lines ended by CR LF, UTF-8 with a byte-order mark so that spreadsheets read
// the encoding right.
QByteArray commaSeparated(const QStringList& header, const QList<QStringList>& rows)
{
    QString text;
    auto line = [&text, &header](const QStringList& texts) {
        QStringList fields;
        for (qsizetype c = 0; c < header.size(); ++c) {
            QString field = withFormulaGuard(texts.value(c));
            field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            fields << QLatin1Char('"') + field + QLatin1Char('"');
        }
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(header);
    for (const QStringList& row : rows) {
        line(row);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString xlsxError(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

// One sheet: the header row bold, every value a text (dates as mm/dd/yyyy), columns as wide as their texts.
bool writeWorkbook(const QString& path, const QStringList& header, const QList<QStringList>& rows, QString* error)
{
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(fileName.constData());
    if (!workbook) {
        *error = QStringLiteral("The workbook could not be started.");
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Records");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    QList<double> widths(header.size(), 8);
    lxw_error failed = LXW_NO_ERROR;
    auto put = [&](lxw_row_t row, const QStringList& texts, lxw_format* format) {
        for (qsizetype c = 0; c < header.size() && failed == LXW_NO_ERROR; ++c) {
            const QString text = texts.value(c).left(kLargestCell);
            widths[c] = std::min(kWidestColumn, std::max(widths[c], text.size() * 1.1 + 1));
            if (text.isEmpty()) {
                continue;
            }
            failed = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), text.toUtf8().constData(), format);
        }
    };
    put(0, header, bold);
    for (qsizetype r = 0; r < rows.size() && failed == LXW_NO_ERROR; ++r) {
        put(static_cast<lxw_row_t>(r + 1), rows[r], nullptr);
    }
    for (qsizetype c = 0; c < header.size() && failed == LXW_NO_ERROR; ++c) {
        failed = worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    }
    const lxw_error closed = workbook_close(workbook);
    if (failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error = xlsxError(failed != LXW_NO_ERROR ? failed : closed);
        return false;
    }
    return true;
}

} // namespace

bool needsFormulaGuard(const QString& text)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    if (text.isEmpty()) {
        return false;
    }
    // A text that already starts with the guard keeps its own apostrophe once the guard is taken off again.
    if (text.front() == QLatin1Char('\'')) {
        return needsFormulaGuard(text.mid(1));
    }
    return starters.contains(text.front());
}

QString withFormulaGuard(const QString& text)
{
    return needsFormulaGuard(text) ? QLatin1Char('\'') + text : text;
}

QString withoutFormulaGuard(const QString& text)
{
    return text.startsWith(QLatin1Char('\'')) && needsFormulaGuard(text.mid(1)) ? text.mid(1) : text;
}

bool exportRecords(ExportFormat format, const QString& path, const QStringList& header, const QList<QStringList>& rows,
                   QString* error)
{
    QString reason;
    bool written = false;
    switch (format) {
    case ExportFormat::Text:
        written = file_replace::replaceWithBytes(path, fixedWidthText(header, rows), &reason);
        break;
    case ExportFormat::CommaSeparated:
        written = file_replace::replaceWithBytes(path, commaSeparated(header, rows), &reason);
        break;
    case ExportFormat::Excel:
        // The workbook library writes the file itself, into the new file that then takes the target's name.
        written = file_replace::replaceWithFile(
            path,
            [&](const QString& workbookPath, QString* failure) {
                if (!writeWorkbook(workbookPath, header, rows, failure)) {
                    return false;
                }
                QFile workbook(workbookPath);
                if (!workbook.open(QIODevice::ReadOnly)) {
                    *failure = workbook.errorString();
                    return false;
                }
                const QByteArray bytes = workbook.readAll();
                if (workbook.error() != QFileDevice::NoError) {
                    *failure = workbook.errorString();
                    return false;
                }
                return zipPartsComplete(bytes, failure);
            },
            &reason);
        break;
    case ExportFormat::Pdf:
        reason = QStringLiteral("The pages are exported as PDF by the report itself.");
        break;
    }
    if (!written && error) {
        *error = reason;
    }
    return written;
}

} // namespace dossaro
