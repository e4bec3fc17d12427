#pragma once

#include "print/PrintedReport.h"
#include "print/PrinterDialogs.h"
#include "support/PdfWords.h"
#include "support/TestProgramFolder.h"

#include <QList>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace dossaro::test {

// The 5160 sheet: 3 x 10 labels of 2.625" x 1".
LabelStock addressSheet();
// Document labels for `count` rows "Doc1" ... in file folder "Folder A".
std::shared_ptr<const PrintedReport> labelReport(int count);
// A document index report of `count` rows.
std::shared_ptr<const PrintedReport> indexReport(int count);

// A fresh program folder without data files and an empty output folder: open() in a test's init(), close() in its
// cleanup(), so that every test function starts from nothing.
class PrintScratchFolders
{
public:
    void open();
    void close();

    const TestProgramFolder& program() const { return *m_program; }
    QString outFolder() const { return m_out->path(); }
    QString outPath(const QString& name) const { return m_out->filePath(name); }

private:
    std::unique_ptr<TestProgramFolder> m_program;
    std::unique_ptr<QTemporaryDir> m_out;
};

// Installs itself as the printer dialogs for its lifetime: a print answer points the printer at a PDF file
// and names the printer it stands for; with nothing told it answers as if cancelled.
class ScriptedPrinterDialogs final : public PrinterDialogs
{
public:
    ScriptedPrinterDialogs() { PrinterDialogs::install(this); }
    ~ScriptedPrinterDialogs() override { PrinterDialogs::install(nullptr); }

    void pushPdf(const QString& pdfPath, const QString& printerName) { m_answers << Answer{pdfPath, printerName}; }

    PrinterChoice choosePrinter(QPrinter& printer, int pageCount, QWidget*) override
    {
        ++m_printRequests;
        m_lastPageCount = pageCount;
        if (m_answers.isEmpty()) {
            return {};
        }
        const Answer answer = m_answers.takeFirst();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.pdfPath);
        return {true, answer.printerName};
    }
    bool setUpPage(QPrinter&, QWidget*) override
    {
        ++m_pageSetups;
        return false;
    }

    int printRequests() const { return m_printRequests; }
    int lastPageCount() const { return m_lastPageCount; }
    int pageSetups() const { return m_pageSetups; }

private:
    struct Answer
    {
        QString pdfPath;
        QString printerName;
    };
    QList<Answer> m_answers;
    int m_printRequests = 0;
    int m_lastPageCount = 0;
    int m_pageSetups = 0;
};

} // namespace dossaro::test
