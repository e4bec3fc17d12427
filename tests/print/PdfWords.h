/*
 * Runs pdftotext with -bbox on a PDF and parses its HTML output into PdfWord entries, each with
 * its text, page and box. readPdfWords walks the output once, counting pages as <page> tags appear
 * and giving each word the page it follows. unescapeHtml turns the tool's entities back into
 * characters.
 */
#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

// The words of a PDF with their boxes in points from the page's top-left, as a PDF text extractor finds them.
namespace dossaro::test {

struct PdfWord
{
    // Words found before any <page> tag would get -1.
    int page = 0; // 0-based
    QString text;
    // Spans from (xMin, yMin) to (xMax, yMax) as the tool reports them.
    QRectF box;
};

inline QString unescapeHtml(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // &amp; is replaced last so that "&amp;lt;" becomes "&lt;" and not "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// False when the extractor is missing or fails.
inline bool readPdfWords(const QString& pdfPath, QList<PdfWord>* words, QString* pageSize = nullptr)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    // Waits at most 60 seconds; a timeout, a crash or a non-zero exit all return false and leave
    // `words` untouched.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return false;
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression pagePattern(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordPattern(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    words->clear();
    int page = -1;
    qsizetype at = 0;
    // Each round searches for both the next page tag and the next word from `at`, takes whichever
    // starts first, and moves `at` past it; the loop ends when neither is found.
    while (true) {
        const QRegularExpressionMatch nextPage = pagePattern.match(html, at);
        const QRegularExpressionMatch nextWord = wordPattern.match(html, at);
        if (!nextPage.hasMatch() && !nextWord.hasMatch()) {
            break;
        }
        if (nextPage.hasMatch() && (!nextWord.hasMatch() || nextPage.capturedStart() < nextWord.capturedStart())) {
            ++page;
            // Only the first page's size is kept, as "WIDTHxHEIGHT" in the tool's own text, for
            // example "612x792".
            if (pageSize && page == 0) {
                *pageSize = nextPage.captured(1) + QLatin1Char('x') + nextPage.captured(2);
            }
            at = nextPage.capturedEnd();
            continue;
        }
        const QPointF topLeft(nextWord.captured(1).toDouble(), nextWord.captured(2).toDouble());
        const QPointF bottomRight(nextWord.captured(3).toDouble(), nextWord.captured(4).toDouble());
        // [^<]* also accepts an empty word, which is kept with empty text.
        words->append(PdfWord{page, unescapeHtml(nextWord.captured(5)), QRectF(topLeft, bottomRight)});
        at = nextWord.capturedEnd();
    }
    return true;
}

} // namespace dossaro::test
