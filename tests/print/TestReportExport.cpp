#include "print/ReportExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace dossaro;

Q_DECLARE_METATYPE(dossaro::ExportFormat)

namespace {

const QStringList kHeader = {QStringLiteral("Document"), QStringLiteral("Doc. Date"), QStringLiteral("Comments")};
const QList<QStringList> kRows = {
    {QStringLiteral("O'Brien's file"), QStringLiteral("04/01/2020"), QStringLiteral("a, b")},
    {QStringLiteral("Straße"), QString(), QStringLiteral("two\nlines")},
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Python with the spreadsheet reader, or nothing.
QString spreadsheetReader()
{
    QStringList candidates = {QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty()) {
        candidates << onPath;
    }
    for (const QString& python : std::as_const(candidates)) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            return python;
        }
    }
    return {};
}

// Limits the size of files this process writes, for the duration of one export.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QString error;
        QVERIFY2(exportRecords(ExportFormat::Text, path, kHeader, kRows, &error), qPrintable(error));
        // Columns as wide as their widest text (characters, not bytes), line breaks inside a text flattened.
        QCOMPARE(QString::fromUtf8(contents(path)), QStringLiteral("Document        Doc. Date   Comments\n"
                                                                   "--------------  ----------  ---------\n"
                                                                   "O'Brien's file  04/01/2020  a, b\n"
                                                                   "Straße                      two lines\n"));
    }

    void commaSeparated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY2(exportRecords(ExportFormat::CommaSeparated, path, kHeader, kRows, &error), qPrintable(error));
        QCOMPARE(contents(path), QStringLiteral("'Document','Doc. Date','Comments'\r\n"
                                                "'O''Brien''s file','04/01/2020','a, b'\r\n"
                                                "'Straße','','two\nlines'\r\n")
                                     .toUtf8());
    }

    // The workbook opened by a spreadsheet reader: the header bold, every text as written.
    void workbook()
    {
        const QString python = spreadsheetReader();
        if (python.isEmpty()) {
            QSKIP("python3 with openpyxl is not installed");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        QString error;
        QVERIFY2(exportRecords(ExportFormat::Excel, path, kHeader, kRows, &error), qPrintable(error));
        QProcess reader;
        reader.start(python,
                     {QStringLiteral("-c"),
                      QStringLiteral("import json, sys, openpyxl\n"
                                     "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "rows = [[c.value if c.value is not None else '' for c in r]"
                                     " for r in sheet.iter_rows()]\n"
                                     "bold = [bool(c.font.b) for c in sheet[1]] + [bool(c.font.b) for c in sheet[2]]\n"
                                     "print(json.dumps({'rows': rows, 'bold': bold}))\n"),
                      path});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.exitCode(), 0);
        const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QList<QStringList> rows;
        for (const QJsonValue& row : read.value(QStringLiteral("rows")).toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray()) {
                cells << cell.toString();
            }
            rows << cells;
        }
        QCOMPARE(rows, QList<QStringList>{kHeader} + kRows);
        QCOMPARE(read.value(QStringLiteral("bold")).toArray(), QJsonArray({true, true, true, false, false, false}));
    }

    void pdfIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        QString error;
        QVERIFY(!exportRecords(ExportFormat::Pdf, path, kHeader, kRows, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void unwritable_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("text") << ExportFormat::Text;
        QTest::newRow("excel") << ExportFormat::Excel;
        QTest::newRow("comma separated") << ExportFormat::CommaSeparated;
    }

    // A folder that does not exist, or a folder under the target's name: false with the system's reason, and
    // nothing written.
    void unwritable()
    {
        QFETCH(ExportFormat, format);
        QTemporaryDir dir;
        QString error;
        QVERIFY(!exportRecords(format, dir.filePath(QStringLiteral("missing/out")), kHeader, kRows, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        error.clear();
        QVERIFY(!exportRecords(format, dir.filePath(QStringLiteral("taken")), kHeader, kRows, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("taken")});
    }

    // A write that fails midway (the file-size limit is reached) leaves the earlier file as it was and no
    // partial file beside it.
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(ExportFormat, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier export");
        }
        QList<QStringList> many;
        for (int i = 0; i < 5000; ++i) {
            many << QStringList{QStringLiteral("Document %1").arg(i), QStringLiteral("01/02/2020"),
                                QStringLiteral("comment %1 with some length to it").arg(i)};
        }
        QString error;
        bool written = true;
        {
            const FileSizeLimit limit(16 * 1024);
            written = exportRecords(format, path, kHeader, many, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray("earlier export"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("out")});
    }
    void failedWriteKeepsTheOldFile_data() { unwritable_data(); }
};

QTEST_GUILESS_MAIN(TestReportExport)
#include "TestReportExport.moc"
