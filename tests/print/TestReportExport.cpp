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
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Writes a whole text into a file of the system, for the namespace set-up.
bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Runs `work` in a child process in which `folder` is a small disk of its own (a tmpfs of `bytes` mounted over it
// in private namespaces): writes there fail as on a full disk, writes anywhere else do not. Answers what `work`
// answered (empty when all went as it expected), or nothing where namespaces are not allowed.
std::optional<QString> onASmallDisk(const QString& folder, qint64 bytes, const std::function<QString()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return QStringLiteral("no pipe");
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::unshare(CLONE_NEWNS | (uid != 0 ? CLONE_NEWUSER : 0)) != 0) {
            ::_exit(77);
        }
        if (uid != 0 && (!writeProcFile("/proc/self/setgroups", "deny") ||
                         !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                         !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))) {
            ::_exit(77);
        }
        const QByteArray size = "size=" + QByteArray::number(bytes);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, size.constData()) != 0) {
            ::_exit(77);
        }
        const QByteArray answer = work().toUtf8();
        const bool told = ::write(channel[1], answer.constData(), static_cast<size_t>(answer.size())) == answer.size();
        ::_exit(told ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QStringLiteral("the child ended with status %1").arg(status);
    }
    return QString::fromUtf8(answer);
}

// Reads a comma-separated file back with Python's csv module: one line per record, fields joined by " | ",
// line breaks inside a field shown as "\\n".
QString readWithPythonCsv(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    for row in csv.reader(f, strict=True):\n"
                                 "        print(' | '.join(v.replace('\\n', '\\\\n') for v in row))\n"),
                  path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        return QStringLiteral("python3 failed: ") + QString::fromUtf8(reader.readAllStandardError());
    }
    return QString::fromUtf8(reader.readAllStandardOutput());
}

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
        // Standard form: a byte-order mark, every field in double quotes, CR LF between records, a line break
        // inside its field.
        QCOMPARE(contents(path),
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"Document\",\"Doc. Date\",\"Comments\"\r\n"
                                                             "\"O'Brien's file\",\"04/01/2020\",\"a, b\"\r\n"
                                                             "\"Straße\",\"\",\"two\nlines\"\r\n")
                                                  .toUtf8());
    }

    // What a spreadsheet would run or split is read back by a standard reader as the one text it was; a text
    // that starts like a formula gets an apostrophe in front.
    void commaSeparatedReadsBackAsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        const QList<QStringList> rows = {
            {QStringLiteral("=2+2"), QStringLiteral("+1"), QStringLiteral("-1")},
            {QStringLiteral("@SUM(A1)"), QStringLiteral("\tTab"), QStringLiteral("\rReturn")},
            {QStringLiteral("say \"hi\", then"), QStringLiteral("line one\r\nline two"), QStringLiteral("a=b")},
            {QStringLiteral("O'Brien"), QString(), QStringLiteral("Straße ✓")},
        };
        QString error;
        QVERIFY2(exportRecords(ExportFormat::CommaSeparated, path, kHeader, rows, &error), qPrintable(error));
        QCOMPARE(readWithPythonCsv(path), QStringLiteral("Document | Doc. Date | Comments\n"
                                                         "'=2+2 | '+1 | '-1\n"
                                                         "'@SUM(A1) | '\tTab | '\rReturn\n"
                                                         "say \"hi\", then | line one\r\\nline two | a=b\n"
                                                         "O'Brien |  | Straße ✓\n"));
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

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<bool>("smallDisk");
        QTest::newRow("text, file-size limit") << ExportFormat::Text << false;
        QTest::newRow("comma separated, file-size limit") << ExportFormat::CommaSeparated << false;
        QTest::newRow("text, small disk") << ExportFormat::Text << true;
        QTest::newRow("excel, small disk") << ExportFormat::Excel << true;
        QTest::newRow("comma separated, small disk") << ExportFormat::CommaSeparated << true;
    }

    // A write that fails midway at the target (the file-size limit is reached, or the target's own disk is full
    // while the workbook's scratch files elsewhere are not) leaves the earlier file as it was, no partial file
    // beside it, and says why.
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(ExportFormat, format);
        QFETCH(bool, smallDisk);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        QList<QStringList> many;
        for (int i = 0; i < 5000; ++i) {
            many << QStringList{QStringLiteral("Document %1").arg(i), QStringLiteral("01/02/2020"),
                                QStringLiteral("comment %1 with some length to it").arg(i)};
        }
        // Empty when everything is as it should be.
        auto exportAndCheck = [&]() {
            QStringList wrong;
            {
                QFile old(path);
                if (!old.open(QIODevice::WriteOnly) || old.write("earlier export") != 14) {
                    return QStringLiteral("the earlier file was not written");
                }
            }
            QString error;
            bool written = true;
            if (smallDisk) {
                written = exportRecords(format, path, kHeader, many, &error);
            } else {
                const FileSizeLimit limit(16 * 1024);
                written = exportRecords(format, path, kHeader, many, &error);
            }
            if (written) {
                wrong << QStringLiteral("written");
            }
            if (error.isEmpty()) {
                wrong << QStringLiteral("no reason");
            }
            if (format != ExportFormat::Excel && error != QStringLiteral("The disk is full.")) {
                wrong << QStringLiteral("reason: ") + error;
            }
            if (contents(path) != QByteArray("earlier export")) {
                wrong << QStringLiteral("earlier file changed");
            }
            const QStringList files =
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            if (files != QStringList{QStringLiteral("out")}) {
                wrong << QStringLiteral("files: ") + files.join(QLatin1Char(','));
            }
            return wrong.join(QStringLiteral("; "));
        };
        if (!smallDisk) {
            const QString wrong = exportAndCheck();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            return;
        }
        const std::optional<QString> wrong = onASmallDisk(dir.path(), 16 * 1024, exportAndCheck);
        if (!wrong) {
            QSKIP("no private mount namespace here");
        }
        QVERIFY2(wrong->isEmpty(), qPrintable(*wrong));
    }
};

QTEST_GUILESS_MAIN(TestReportExport)
#include "TestReportExport.moc"
