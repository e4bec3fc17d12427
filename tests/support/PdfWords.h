#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

// The text of a PDF as pdftotext -bbox reads it: every page's size and every word with its box, in points from
// the page's top-left.
namespace dossaro::test {

struct PdfWord
{
    int page = 0; // 0-based
    QString text;
    QRectF box;
};

struct PdfText
{
    bool read = false; // false when the extractor is missing or fails
    QList<QSizeF> pageSizes;
    QList<PdfWord> words;
    // The first word with this text, or an empty box.
    PdfWord word(const QString& text) const;
};

PdfText readPdfText(const QString& pdfPath);

// The words alone, and the first page's size as the extractor writes it ("612.000000x792.000000"); false when
// the extractor is missing or fails.
bool readPdfWords(const QString& pdfPath, QList<PdfWord>* words, QString* pageSize = nullptr);

// Writes a PDF into a temporary folder with `write` (path, error) and reads its words back as readPdfWords does;
// false with the reason in `error` when the PDF cannot be written or read.
bool pdfWordsWrittenBy(const std::function<bool(const QString&, QString*)>& write, QList<PdfWord>* words,
                       QString* error, QString* pageSize = nullptr);

// The same for anything with writePdf(path, error), such as a printed report.
template <typename Pages>
bool writtenPdfWords(const Pages& pages, QList<PdfWord>* words, QString* error, QString* pageSize = nullptr)
{
    return pdfWordsWrittenBy([&pages](const QString& path, QString* why) { return pages.writePdf(path, why); }, words,
                             error, pageSize);
}

} // namespace dossaro::test
