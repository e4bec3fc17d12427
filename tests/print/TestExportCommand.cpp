/*
 * Tests the export command: how the chosen save-dialog filter and the typed name map to a file
 * name, a format and a type label, and how exportWithDialog writes a twelve-entry index report and
 * reports the outcome. exportWithDialog is not handed the dialogs or the message boxes, so each
 * test creates local ScriptedFileDialogs and RecordingMessageService objects before calling it, to
 * script the answers and record what was shown. Written files are read back by each format's own
 * reader: plain text, openpyxl through Python for workbooks, and pdftotext for PDF. Scratch output
 * folders are opened in init and closed in cleanup, so the folder listings checked below hold only
 * what the test wrote.
 */
#include "print/ExportCommand.h"

#include "PrintFixtures.h"
#include "core/AppInfo.h"
#include "core/ProgramFolder.h"
#include "print/ReportExport.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace dossaro;
using namespace dossaro::test;

// Registered so ExportFormat can serve as a QTest data column.
Q_DECLARE_METATYPE(dossaro::ExportFormat)

namespace {

// Message texts break their lines with CR LF.
const QString kCrLf = QStringLiteral("\r\n");

// Builds the exact success message, e.g. the intro line, a blank line, File name:
// /out/records.txt, a blank line, then File Type: Text File.
QString successText(const QString& fileName, const QString& typeName)
{
    return QStringLiteral("The following export file is created: ") + kCrLf + kCrLf + QStringLiteral("File name: ") +
           fileName + kCrLf + kCrLf + QStringLiteral("File Type: ") + typeName;
}

// An unreadable file gives an empty string, so it shows up as a content mismatch in the
// comparison.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A Python with a spreadsheet reader, or empty.
QString pythonWithOpenpyxl()
{
    // The absolute interpreter is tried first, then the python3 found on PATH; the first one that
    // imports openpyxl and exits with code 0 within 30 seconds is returned.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            return python;
        }
    }
    return {};
}

// The workbook's first sheet, one line per row, cells joined by "|", as a spreadsheet reader sees it.
QString readWorkbook(const QString& python, const QString& path)
{
    // Cells that openpyxl reads as None print as empty, so a row with blank cells keeps its
    // separators.
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, openpyxl\n"
                                          "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                          "for row in sheet.iter_rows(values_only=True):\n"
                                          "    print('|'.join('' if v is None else str(v) for v in row))\n"),
                           path});
    // The output is taken whatever the exit status; a failed read yields text that the caller's
    // contains checks reject.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& path)
{
    QProcess process;
    // -layout keeps the page's columns on one line, and the trailing - sends the text to standard
    // output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestExportCommand : public QObject
{
    Q_OBJECT

private:
    PrintScratchFolders m_folders;
    // Built once in initTestCase and shared by all tests; the Doc1 to Doc12 checks rely on its
    // twelve entries.
    std::shared_ptr<const PrintedReport> m_report;

private Q_SLOTS:
    void initTestCase() { m_report = indexReport(12); }

    void init() { m_folders.open(); }
    void cleanup() { m_folders.close(); }

    void targetForTheChosenFilter_data()
    {
        // Here the filter index is 1-based: 1 text, 2 Excel, 3 CSV, 4 PDF.
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("typeName");

        const QString text = QStringLiteral("Text File");
        const QString excel = QStringLiteral("Excel File");
        const QString csv = QStringLiteral("Comma Separated Values");
        const QString pdf = QStringLiteral("PDF File");
        // The format's extension is added unless the name already ends in it, in any letter case.
        // Another extension, such as .csv under the text filter or .xls under Excel, stays and
        // gets the format's own extension after it.
        QTest::newRow("text, none") << 1 << "/d/list"
                                    << "/d/list.txt" << ExportFormat::Text << text;
        QTest::newRow("text, own") << 1 << "/d/list.txt"
                                   << "/d/list.txt" << ExportFormat::Text << text;
        QTest::newRow("text, upper") << 1 << "/d/LIST.TXT"
                                     << "/d/LIST.TXT" << ExportFormat::Text << text;
        QTest::newRow("text, other") << 1 << "/d/list.csv"
                                     << "/d/list.csv.txt" << ExportFormat::Text << text;
        QTest::newRow("excel, none") << 2 << "/d/book"
                                     << "/d/book.xlsx" << ExportFormat::Excel << excel;
        QTest::newRow("excel, mixed") << 2 << "/d/Book.XlSx"
                                      << "/d/Book.XlSx" << ExportFormat::Excel << excel;
        QTest::newRow("excel, old") << 2 << "/d/book.xls"
                                    << "/d/book.xls.xlsx" << ExportFormat::Excel << excel;
        QTest::newRow("csv, none") << 3 << "/d/data"
                                   << "/d/data.csv" << ExportFormat::CommaSeparated << csv;
        QTest::newRow("csv, upper") << 3 << "/d/DATA.CSV"
                                    << "/d/DATA.CSV" << ExportFormat::CommaSeparated << csv;
        QTest::newRow("pdf, none") << 4 << "/d/pages"
                                   << "/d/pages.pdf" << ExportFormat::Pdf << pdf;
        QTest::newRow("pdf, upper") << 4 << "/d/Pages.PDF"
                                    << "/d/Pages.PDF" << ExportFormat::Pdf << pdf;
        // Only the last path component counts, so a dot in a folder name does not supply an
        // extension.
        QTest::newRow("dot in folder") << 1 << "/d/my.txt/list"
                                       << "/d/my.txt/list.txt" << ExportFormat::Text << text;
        // A trailing dot is not an extension, so data. becomes data..csv.
        QTest::newRow("trailing dot") << 3 << "/d/data."
                                      << "/d/data..csv" << ExportFormat::CommaSeparated << csv;
    }

    void targetForTheChosenFilter()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, chosen);
        QFETCH(QString, fileName);
        QFETCH(ExportFormat, format);
        QFETCH(QString, typeName);
        const ExportTarget target = exportTargetFor(filterIndex, chosen);
        QCOMPARE(target.fileName, fileName);
        QCOMPARE(target.format, format);
        QCOMPARE(target.typeName, typeName);
    }

    void exportWritesTheChosenFile_data()
    {
        QTest::addColumn<int>("filter"); // 0-based, as the dialog answers
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("typeName");
        const QStringList extensions{QStringLiteral("txt"), QStringLiteral("xlsx"), QStringLiteral("csv"),
                                     QStringLiteral("pdf")};
        const QStringList types{QStringLiteral("Text File"), QStringLiteral("Excel File"),
                                QStringLiteral("Comma Separated Values"), QStringLiteral("PDF File")};
        // Each of the four filters gets three rows: a bare name, the format's own extension, and
        // that extension in upper case. Only the bare name gains an extension.
        for (int filter = 0; filter < 4; ++filter) {
            const QString extension = extensions[filter];
            const QByteArray tag = extension.toLatin1();
            QTest::newRow(QByteArray(tag + ", no extension").constData())
                << filter << QStringLiteral("records") << QStringLiteral("records.") + extension << types[filter];
            QTest::newRow(QByteArray(tag + ", extension").constData())
                << filter << QStringLiteral("records.") + extension << QStringLiteral("records.") + extension
                << types[filter];
            QTest::newRow(QByteArray(tag + ", upper-case extension").constData())
                << filter << QStringLiteral("Records.") + extension.toUpper()
                << QStringLiteral("Records.") + extension.toUpper() << types[filter];
        }
    }

    void exportWritesTheChosenFile()
    {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, typeName);
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        // One scripted answer: the typed path in the output folder, with the 0-based filter index
        // the dialog reports.
        dialogs.pushFiles({m_folders.outPath(typed)}, filter);
        exportWithDialog(*m_report, nullptr);

        QCOMPARE(dialogs.requests().size(), 1);
        const FileDialogRequest& request = dialogs.requests().first();
        QCOMPARE(request.mode, FileDialogRequest::Mode::Save);
        QCOMPARE(request.title, QStringLiteral("Save Exported File As"));
        // The four filters are offered in this order, with text preselected and the program folder
        // as the start. Overwrite confirmation is left to the dialog for the name as typed.
        QCOMPARE(
            request.nameFilters,
            QStringList({QStringLiteral("Text File (*.txt)"), QStringLiteral("Excel File (*.xlsx)"),
                         QStringLiteral("Comma Separated Values File (*.csv)"), QStringLiteral("PDF File (*.pdf)")}));
        QCOMPARE(request.filterIndex, 0);
        QCOMPARE(request.directory, programFolder());
        QVERIFY(request.confirmOverwrite);

        const QString path = m_folders.outPath(written);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle());
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        QCOMPARE(messages.last().text, successText(path, typeName));
        // Exactly one file appears in the output folder, under the written name, so nothing is
        // left under the typed name or anywhere else.
        QCOMPARE(QDir(m_folders.outFolder()).entryList(QDir::Files), QStringList{written});

        // Read back as the format's own reader would.
        QString content;
        switch (filter) {
        case 0:
            content = readText(path);
            break;
        // Without a Python that has openpyxl, the workbook rows are skipped rather than failed.
        case 1: {
            const QString python = pythonWithOpenpyxl();
            if (python.isEmpty()) {
                QSKIP("no Python with openpyxl to read the workbook");
            }
            content = readWorkbook(python, path);
            // Doc7's note holds a comma and double quotes and still reads back as one cell.
            QVERIFY2(content.contains(QStringLiteral("Folder A|Doc7|note 7, \"quoted\"")), qPrintable(content));
            break;
        }
        case 2:
            content = readText(path);
            // The CSV writes these fields in double quotes.
            QVERIFY2(content.contains(QStringLiteral("\"Folder A\",\"Doc7\"")), qPrintable(content));
            break;
        case 3:
            content = pdfText(path);
            // The PDF text carries the report's title.
            QVERIFY2(content.contains(QStringLiteral("Document Index")), qPrintable(content));
            break;
        }
        // All twelve entries must appear, whatever the format.
        for (int i = 1; i <= 12; ++i) {
            QVERIFY2(content.contains(QStringLiteral("Doc%1").arg(i)), qPrintable(content));
        }
    }

    void cancelShowsTheMessage()
    {
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        // A cancelled dialog gives one critical message and writes nothing.
        dialogs.pushCancel();
        exportWithDialog(*m_report, nullptr);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle());
        QCOMPARE(messages.last().text, QStringLiteral("The Export operation is canceled."));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        QVERIFY(QDir(m_folders.outFolder()).entryList(QDir::Files).isEmpty());
    }

    void unwritableTargetIsReported_data()
    {
        QTest::addColumn<int>("filter");
        QTest::newRow("text") << 0;
        QTest::newRow("excel") << 1;
        QTest::newRow("csv") << 2;
        QTest::newRow("pdf") << 3;
    }

    // A folder that does not exist refuses every user, root included.
    void unwritableTargetIsReported()
    {
        QFETCH(int, filter);
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        // The folder gone is never created, so the target's parent folder is missing.
        const QString typed = m_folders.outPath(QStringLiteral("gone/records"));
        dialogs.pushFiles({typed}, filter);
        exportWithDialog(*m_report, nullptr);
        // filter + 1 turns the dialog's 0-based index into the 1-based one exportTargetFor takes,
        // giving the name the command tried to write.
        const QString target = exportTargetFor(filter + 1, typed).fileName;
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle());
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        const QString prefix = QStringLiteral("The export file could not be created.") + kCrLf + kCrLf +
                               QStringLiteral("File name: ") + target + kCrLf + kCrLf;
        QVERIFY2(messages.last().text.startsWith(prefix), qPrintable(messages.last().text));
        QVERIFY2(messages.last().text.size() > prefix.size(), "the system's reason follows");
        // No file is left behind at the name that failed.
        QVERIFY(!QFile::exists(target));
    }

    void linkAtTheTargetIsNotFollowed_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("othersLink");
        const QStringList tags{QStringLiteral("text"), QStringLiteral("excel"), QStringLiteral("csv"),
                               QStringLiteral("pdf")};
        for (int filter = 0; filter < 4; ++filter) {
            QTest::newRow(qPrintable(tags[filter] + QStringLiteral(", own link"))) << filter << false;
            QTest::newRow(qPrintable(tags[filter] + QStringLiteral(", another user's link"))) << filter << true;
        }
    }

    // A symbolic link planted at the chosen name (in a shared folder) never leads the export to another file: the
    // user's own link is replaced by the export, another user's link is refused with the reason, and the file it
    // leads to stays as it was.
    void linkAtTheTargetIsNotFollowed()
    {
        QFETCH(int, filter);
        QFETCH(bool, othersLink);
        // Only root can give a link an owner other than itself, so the other-user rows are skipped
        // for anyone else.
        if (othersLink && ::geteuid() != 0) {
            QSKIP("a link of another user can only be planted as root");
        }
        // The linked-to file lives outside the output folder, so any write through the link would
        // show up in its content.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim's own file"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the victim's own content");
        }
        // The link is planted at the exact name the export will use, extension included, so the
        // dialog's typed name is that same path.
        const QString target = exportTargetFor(filter + 1, m_folders.outPath(QStringLiteral("records"))).fileName;
        QVERIFY(QFile::link(victim, target));
        if (othersLink) {
            // lchown changes the owner of the link itself, not of the file it points to. 65534
            // differs from root, the test's user, so the link belongs to someone else.
            QVERIFY(::lchown(QFile::encodeName(target).constData(), 65534, 65534) == 0);
        }
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({target}, filter);
        exportWithDialog(*m_report, nullptr);

        // Whatever the outcome, the linked-to file keeps its content.
        QCOMPARE(readText(victim), QStringLiteral("the victim's own content"));
        // The output folder holds exactly one entry, hidden ones included, under the target's
        // name: either the untouched link or the new file.
        QCOMPARE(QDir(m_folders.outFolder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(target).fileName()});
        QCOMPARE(messages.count(), 1);
        if (othersLink) {
            QCOMPARE(messages.last().icon, MessageIcon::Critical);
            QVERIFY2(
                messages.last().text.endsWith(
                    QDir::toNativeSeparators(target) +
                    QStringLiteral(" is a link that belongs to another user: it was neither followed nor replaced.")),
                qPrintable(messages.last().text));
            // The refused link still points where it did.
            QCOMPARE(QFileInfo(target).symLinkTarget(), victim);
            return;
        }
        // The user's own link gives way to a regular, non-empty file, and the success message
        // names it.
        QCOMPARE(messages.last().text, successText(target, exportTargetFor(filter + 1, target).typeName));
        QVERIFY(!QFileInfo(target).isSymLink());
        QVERIFY(QFileInfo(target).isFile());
        QVERIFY(QFileInfo(target).size() > 0);
    }

    // The dialog asked about "records"; replacing "records.csv" is asked separately.
    void existingFileUnderTheAddedExtensionIsAskedAbout_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("no") << MessageAnswer::No << false;
        QTest::newRow("yes") << MessageAnswer::Yes << true;
    }

    void existingFileUnderTheAddedExtensionIsAskedAbout()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, replaced);
        // A file already sits at records.csv while the dialog is given the bare name records with
        // the CSV filter (index 2).
        const QString existing = m_folders.outPath(QStringLiteral("records.csv"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();

        RecordingMessageService messages;
        // The scripted answer goes to the Yes/No question about the existing file.
        messages.pushAnswer(answer);
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({m_folders.outPath(QStringLiteral("records"))}, 2);
        exportWithDialog(*m_report, nullptr);
        // Two messages: the question, then either success or cancellation.
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.shown().first().buttons, MessageButtons::YesNo);
        QVERIFY(messages.shown().first().text.startsWith(existing + QStringLiteral(" already exists.")));
        // The old content survives exactly when the answer was No.
        QCOMPARE(readText(existing) == QStringLiteral("keep me"), !replaced);
        QCOMPARE(messages.last().text, replaced ? successText(existing, QStringLiteral("Comma Separated Values"))
                                                : QStringLiteral("The Export operation is canceled."));
    }
};

QTEST_MAIN(TestExportCommand)
#include "TestExportCommand.moc"
