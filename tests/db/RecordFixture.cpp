/*
 * Builds small filing systems for the record-operation tests by inserting stored rows through a
 * direct connection. It also turns the Records table into a map from Counter to path, so that two
 * snapshots can be compared as a sorted list of changes. RecordTestBase keeps one program folder
 * per test object, resets its database before each test function and gives it a fresh message
 * recorder; setUpFolder has to run before folder() or messages() are used.
 */
#include "db/RecordFixture.h"

#include "support/RowHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace dossaro::test {

namespace {

// Only documents get the details, and then even empty ones as given.
bool insertRow(Database& db, const QString& storedPath, const QDate& date, const QString& active,
               const QString& comments)
{
    // A stored path with four slashes has five names, owner down to document, so only such a row
    // gets the date, active flag and comments; every other row gets NULL in those columns.
    const bool isDocument = storedPath.count(QLatin1Char('/')) == 4;
    return insertStoredRow(db, storedPath, isDocument ? QVariant(date) : QVariant(),
                           isDocument ? QVariant(active) : QVariant(), isDocument ? QVariant(comments) : QVariant());
}

} // namespace

void addRow(const TestProgramFolder& folder, const QString& storedPath, const QDate& date, const QString& active,
            const QString& comments)
{
    // Each call opens a connection of its own, so rows can be added between steps of a test.
    auto db = folder.openDirect();
    QVERIFY(db && insertRow(*db, storedPath, date, active, comments));
}

void buildFixture(const TestProgramFolder& folder)
{
    // All rows go in one transaction, and their insert order sets the Counter values that table()
    // keys by.
    auto db = folder.openDirect();
    QVERIFY(db && db->begin());
    for (const char* path : {"A", "A/B", "A/B/H", "A/B/H/F"}) {
        QVERIFY(insertRow(*db, QString::fromLatin1(path), {}, {}, {}));
    }
    QVERIFY(
        insertRow(*db, QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c1")));
    for (const char* path : {"A/B/K", "A/C", "D", "D/B", "D/B/H"}) {
        QVERIFY(insertRow(*db, QString::fromLatin1(path), {}, {}, {}));
    }
    QVERIFY(db->commit());
}

QMap<qint64, QString> table(const TestProgramFolder& folder)
{
    QMap<qint64, QString> rows;
    auto db = folder.openDirect();
    RowSet set;
    if (!db || !db->snapshot(QStringLiteral("SELECT Counter, Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                            " Document, Record_Marked FROM Records ORDER BY Counter"),
                             {}, &set)) {
        // A failed query gives a single entry under key -1, so a comparison with a real table
        // fails instead of two empty maps comparing equal.
        return {{-1, QStringLiteral("<error>")}};
    }
    for (const QVariantList& row : set.rows()) {
        QStringList names;
        // The names run from Folder_Owner to Document and stop at the first NULL, so the hanging
        // folder's row reads A/B/H.
        for (int column = 1; column <= 5 && !row[column].isNull(); ++column) {
            names << row[column].toString();
        }
        rows.insert(row[0].toLongLong(),
                    names.join(QLatin1Char('/')) + (row[6].toLongLong() ? QStringLiteral("*") : QString()));
    }
    return rows;
}

QStringList changes(const QMap<qint64, QString>& before, const QMap<qint64, QString>& after)
{
    QStringList result;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // A deleted row has no entry in after, so value() gives an empty string and the change
        // reads "old>".
        const QString now = after.value(it.key());
        if (now != it.value()) {
            result << it.value() + QLatin1Char('>') + now;
        }
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key())) {
            result << QLatin1Char('>') + it.value();
        }
    }
    // Sorting makes the result independent of Counter order.
    result.sort();
    return result;
}

QStringList everything(const TestProgramFolder& folder)
{
    return folder.rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
}

void RecordTestBase::setUpFolder(bool withFixture)
{
    m_messages.reset();
    // The program folder is created only on the first call and then reused; only its database is
    // reset.
    if (!m_folder) {
        m_folder = std::make_unique<TestProgramFolder>();
    }
    QVERIFY(m_folder->isValid());
    QVERIFY(m_folder->resetDatabase());
    m_messages = std::make_unique<RecordingMessageService>();
    if (withFixture) {
        buildFixture(*m_folder);
    }
}

void RecordTestBase::tearDownFolder()
{
    m_messages.reset();
}

void RecordTestBase::failEvery(const QString& kind, const QString& when)
{
    QVERIFY(m_folder->failEvery(kind, when));
}

} // namespace dossaro::test
