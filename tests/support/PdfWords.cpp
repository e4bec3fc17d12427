/*
 * Runs pdftotext with -bbox on a PDF and scans its HTML output into page sizes and word boxes.
 * readPdfWords reduces that to the word list and a formatted first-page size, and
 * pdfWordsWrittenBy writes a PDF through a callback into a temporary folder and reads it back. A
 * missing tool, a run over a minute, a crash or a nonzero exit all leave `read` false.
 */
#include "support/PdfWords.h"

#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace dossaro::test {

namespace {

// The &amp; entity is replaced last so that text such as "&amp;lt;" ends as "&lt;" and is not
// unescaped a second time into "<".
QString unescapeHtml(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

} // namespace

PdfWord PdfText::word(const QString& text) const
{
    for (const PdfWord& w : words) {
        if (w.text == text) {
            return w;
        }
    }
    return {};
}

PdfText readPdfText(const QString& pdfPath)
{
    PdfText result;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        return result;
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return result;
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression pagePattern(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordPattern(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // Starts at -1 so that the first page tag makes it 0; a word before any page tag would keep
    // -1.
    int page = -1;
    qsizetype at = 0;
    // Each round matches both patterns from `at` and takes whichever starts first, so pages and
    // words are read in document order; the loop ends when neither matches further on.
    while (true) {
        const QRegularExpressionMatch nextPage = pagePattern.match(html, at);
        const QRegularExpressionMatch nextWord = wordPattern.match(html, at);
        if (!nextPage.hasMatch() && !nextWord.hasMatch()) {
            break;
        }
        if (nextPage.hasMatch() && (!nextWord.hasMatch() || nextPage.capturedStart() < nextWord.capturedStart())) {
            ++page;
            result.pageSizes << QSizeF(nextPage.captured(1).toDouble(), nextPage.captured(2).toDouble());
            at = nextPage.capturedEnd();
            continue;
        }
        const QPointF topLeft(nextWord.captured(1).toDouble(), nextWord.captured(2).toDouble());
        const QPointF bottomRight(nextWord.captured(3).toDouble(), nextWord.captured(4).toDouble());
        // The captured word text is still HTML-escaped, hence the unescaping.
        result.words.append(PdfWord{page, unescapeHtml(nextWord.captured(5)), QRectF(topLeft, bottomRight)});
        at = nextWord.capturedEnd();
    }
    result.read = true;
    return result;
}

bool readPdfWords(const QString& pdfPath, QList<PdfWord>* words, QString* pageSize)
{
    const PdfText text = readPdfText(pdfPath);
    *words = text.words;
    if (pageSize && !text.pageSizes.isEmpty()) {
        // The extractor writes six decimals; the double read from them prints back the same.
        *pageSize = QString::number(text.pageSizes.first().width(), 'f', 6) + QLatin1Char('x') +
                    QString::number(text.pageSizes.first().height(), 'f', 6);
    }
    return text.read;
}

bool pdfWordsWrittenBy(const std::function<bool(const QString&, QString*)>& write, QList<PdfWord>* words,
                       QString* error, QString* pageSize)
{
    // The folder and the PDF in it are removed when `dir` goes out of scope, after the words have
    // been read.
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    if (!write(path, error)) {
        return false;
    }
    if (!readPdfWords(path, words, pageSize)) {
        *error = QStringLiteral("pdftotext -bbox failed");
        return false;
    }
    return true;
}

} // namespace dossaro::test
