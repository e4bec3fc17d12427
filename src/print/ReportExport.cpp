#include "print/ReportExport.h"

#include "print/ZipCheck.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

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

// Comma between fields, every text between apostrophes with an apostrophe inside doubled, lines ended by
// CR LF as comma-separated files usually are.
QByteArray commaSeparated(const QStringList& header, const QList<QStringList>& rows)
{
    QString text;
    auto line = [&text, &header](const QStringList& texts) {
        QStringList fields;
        for (qsizetype c = 0; c < header.size(); ++c) {
            QString field = texts.value(c);
            field.replace(QLatin1Char('\''), QStringLiteral("''"));
            fields << QLatin1Char('\'') + field + QLatin1Char('\'');
        }
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(header);
    for (const QStringList& row : rows) {
        line(row);
    }
    return text.toUtf8();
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

bool saveBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    // The text appears under the target name only once completely written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

bool exportRecords(ExportFormat format, const QString& path, const QStringList& header, const QList<QStringList>& rows,
                   QString* error)
{
    QString reason;
    bool written = false;
    switch (format) {
    case ExportFormat::Text:
        written = saveBytes(path, fixedWidthText(header, rows), &reason);
        break;
    case ExportFormat::CommaSeparated:
        written = saveBytes(path, commaSeparated(header, rows), &reason);
        break;
    case ExportFormat::Excel: {
        // The workbook library writes to a file name; it writes into a private folder first, and the finished
        // workbook then reaches the target like a text does.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            reason = scratch.errorString();
            break;
        }
        const QString workbookPath = scratch.filePath(QStringLiteral("export.xlsx"));
        if (!writeWorkbook(workbookPath, header, rows, &reason)) {
            break;
        }
        QFile workbook(workbookPath);
        if (!workbook.open(QIODevice::ReadOnly)) {
            reason = workbook.errorString();
            break;
        }
        const QByteArray bytes = workbook.readAll();
        if (workbook.error() != QFileDevice::NoError) {
            reason = workbook.errorString();
            break;
        }
        if (!zipPartsComplete(bytes, &reason)) {
            break;
        }
        written = saveBytes(path, bytes, &reason);
        break;
    }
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
