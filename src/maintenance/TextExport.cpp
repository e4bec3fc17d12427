#include "maintenance/TextExport.h"

#include "db/DatabaseAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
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

QString exportLine(const TableRow& row, const QLocale& locale)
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
    return line;
}

ExportResult exportRecordsToText(const QString& fileName, const QLocale& locale)
{
    ExportResult result;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.message = failedText(fileName, file.errorString());
        return result;
    }
    QStringEncoder encode(QStringEncoder::System);
    const QString lineEnd = kCrLf;
    EngineError error;
    const bool read = readAllRows(
        [&](const TableRow& row) {
            if (!row.names[0]) {
                return true;
            }
            const QByteArray bytes = encode(exportLine(row, locale) + lineEnd);
            if (file.write(bytes) != bytes.size()) {
                return false;
            }
            ++result.lines;
            return true;
        },
        &error);
    if (!read) {
        file.cancelWriting();
        result.message = failedText(fileName, error.description);
        return result;
    }
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        result.message = failedText(fileName, file.errorString());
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
