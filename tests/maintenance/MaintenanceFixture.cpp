/*
 * Helpers for maintenance tests that build large Records tables, read and write raw files, and
 * compare the rows of a data file before and after damage. pagesOf finds the page numbers of a
 * table or index through SQLite's dbstat, and overwritePages fills those pages with a filler byte,
 * so the two together corrupt a chosen structure. Rows are printed as '|'-joined text keyed by
 * Counter, so two files can be compared as maps.
 */
#include "maintenance/MaintenanceFixture.h"

#include "db/DataFileUpkeep.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace dossaro::test {

namespace {

// overwritePages assumes that every data file uses this page size.
constexpr int kPageSize = 4096;

// NOT INDEXED keeps the reads off indexes that a test may have damaged.
const QString kAllColumns = QStringLiteral("SELECT * FROM Records NOT INDEXED");

QString joinRow(const Query& row)
{
    QStringList values;
    for (int i = 0; i < row.columnCount(); ++i) {
        // Null is printed as <null>, so it differs from an empty string.
        values << (row.isNull(i) ? QStringLiteral("<null>") : row.text(i));
    }
    return values.join(QLatin1Char('|'));
}

} // namespace

bool fillRecords(const TestProgramFolder& folder, int count, int commentLength)
{
    // Each comment is i as eight zero-padded digits followed by characters 9 onward of the
    // pattern, so its length is commentLength: with 12, row 5 gets 00000005cccc.
    return folder.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                       " INSERT INTO Records (Folder_Owner, File_Cabinet, Document, Document_Date, Comments)"
                       " SELECT 'Owner ' || (i % 7), 'Cabinet ' || i, 'Doc ' || i, '2021-03-04',"
                       " printf('%08d', i) || substr(?, 9) FROM n"),
        {count, QString(commentLength, QLatin1Char('c'))});
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as <missing>.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QMap<qint64, QString> recordsOf(const QString& path)
{
    QMap<qint64, QString> records;
    auto db = Database::openFile(path, false, true, nullptr);
    if (!db) {
        return records;
    }
    Query rows = db->query(kAllColumns);
    while (rows.next()) {
        records.insert(rows.integer(0), joinRow(rows));
    }
    return records;
}

QMap<qint64, QString> readableRecords(const QString& path, qint64 last)
{
    QMap<qint64, QString> records;
    auto db = Database::openFile(path, false, true, nullptr);
    // Each counter from 1 to `last` is queried on its own, so a counter whose query gives no row
    // is only left out of the map.
    for (qint64 counter = 1; db && counter <= last; ++counter) {
        Query row = db->query(kAllColumns + QStringLiteral(" WHERE Counter = ?"), {counter});
        if (row.next()) {
            records.insert(counter, joinRow(row));
        }
    }
    return records;
}

QList<int> pagesOf(const QString& path, const QString& name, const QString& pageType)
{
    QList<int> pages;
    auto db = Database::openFile(path, false, true, nullptr);
    // Another process may be committing one transaction after another: its locks are waited out, however busy the
    // machine, as long as the upkeep waits for them.
    if (!db || !db->execute(QStringLiteral("PRAGMA busy_timeout = ") + QString::number(upkeep::kUpkeepLockWaitMs))) {
        return pages;
    }
    Query rows = db->query(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = ? ORDER BY path"),
                           {name, pageType});
    while (rows.next()) {
        // Page numbers count from 1.
        pages << static_cast<int>(rows.integer(0));
    }
    return pages;
}

bool overwritePages(const QString& path, const QList<int>& pages)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    for (int page : pages) {
        // Page n starts at (n − 1) × 4096: page 3 is at offset 8192.
        if (!file.seek(static_cast<qint64>(page - 1) * kPageSize) ||
            file.write(QByteArray(kPageSize, '\xa5')) != kPageSize) {
            return false;
        }
    }
    return true;
}

QStringList folderFiles(const TestProgramFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool readableByAnotherUser(const QString& path)
{
    if (::geteuid() != 0) {
        // Without root, the group and other read bits decide.
        return (QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther)) != QFile::Permissions();
    }
    QProcess reader;
    // Root ignores permission bits, so reading one byte as nobody, within 10 seconds, tests real
    // access.
    reader.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                  QStringLiteral("head"), QStringLiteral("-c"), QStringLiteral("1"), path});
    return reader.waitForFinished(10000) && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0;
}

bool forgetHeaderPageCount(const QString& path)
{
    QFile file(path);
    // Bytes 28 to 31 of an SQLite header hold the database size in pages; zeroing them makes that
    // count invalid.
    return file.open(QIODevice::ReadWrite) && file.seek(28) && file.write(QByteArray(4, '\0')) == 4;
}

} // namespace dossaro::test
