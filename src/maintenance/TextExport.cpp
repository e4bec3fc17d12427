#include "maintenance/TextExport.h"

#include "core/EntryCode.h"
#include "core/FileReplace.h"
#include "db/DatabaseAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>

namespace dossaro {

namespace {

const QString kSeparator = QStringLiteral("^");

QString createdText(const QString& fileName)
{
    return QStringLiteral("The following export file is created: ") + kCrLf + kCrLf + QStringLiteral("File name: ") +
           QDir::toNativeSeparators(fileName);
}

QString failedText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("The Export operation was not successful: ") + reason + kCrLf + kCrLf +
           QStringLiteral("The file ") + QDir::toNativeSeparators(fileName) + QStringLiteral(" was not written.");
}

} // namespace

QString FlattenLineBreaks(const QString& text)
{
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\t"));
    flat.replace(QLatin1Char('\r'), QLatin1Char('\t'));
    flat.replace(QLatin1Char('\n'), QLatin1Char('\t'));
    return flat;
}

QString exportFileName(const QString& chosen)
{
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return chosen + QStringLiteral(".txt");
    }
    if (!name.mid(dot + 1).trimmed().isEmpty()) {
        return chosen;
    }
    // A name ending in a dot (and blanks) takes the extension in the dot's place.
    return chosen.left(chosen.size() - (name.size() - dot)) + QStringLiteral(".txt");
}

QString exportLine(const TableRow& row, const QLocale& locale, const QString& codePrefix)
{
    if (!row.names[0]) {
        return {};
    }
    QString line = *row.names[0] + kSeparator;
    for (int level = 1; level < 4; ++level) {
        if (row.names[level]) {
            line += *row.names[level] + kSeparator;
        }
    }
    if (row.names[4]) {
        line += *row.names[4] + kSeparator + row.active.value_or(QString()) + kSeparator +
                (row.date ? locale.toString(*row.date, QLocale::ShortFormat) : QString()) + kSeparator;
    }
    if (row.comments) {
        line += FlattenLineBreaks(*row.comments);
    }
    // Last, so that a line read by its fields from the left keeps them where they were.
    if (row.code) {
        line += kSeparator + entry_code::format(*row.code, codePrefix);
    }
    return line;
}

QString exportStartFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
    }
    return folder;
}

ExportResult exportRecordsToText(const QString& fileName, const QLocale& locale)
{
    ExportResult result;
    QString reason;
    const bool written = file_replace::replaceWith(
        fileName,
        [&](QFile& file, QString* failure) {
            QStringEncoder encode(QStringEncoder::System);
            const QString codePrefix = entry_code::configuredPrefix();
            const QString lineEnd = kCrLf;
            EngineError error;
            QString writeError;
            const bool read = readAllRows(
                [&](const TableRow& row) {
                    if (!row.names[0]) {
                        return true;
                    }
                    if (!file_replace::writeBytes(file, encode(exportLine(row, locale, codePrefix) + lineEnd),
                                                  &writeError)) {
                        return false;
                    }
                    ++result.lines;
                    return true;
                },
                &error);
            if (!writeError.isEmpty()) {
                *failure = writeError;
                return false;
            }
            if (!read) {
                *failure = error.description;
            }
            return read;
        },
        &reason);
    if (!written) {
        result.message = failedText(fileName, reason);
        return result;
    }
    result.ok = true;
    result.message = createdText(fileName);
    if (result.lines == 0) {
        result.message += kCrLf + kCrLf + QStringLiteral("The database holds no folders: the file is empty.");
    }
    return result;
}

} // namespace dossaro
