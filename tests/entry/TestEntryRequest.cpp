/*
 * Checks which parts of a selected record's path carry over when a new entry is requested at a
 * given level. For each case, a selected path plus a level yields the expected parent path. The
 * local helper joins the five path fields with slashes, so empty fields still appear as
 * separators.
 */
#include "entry/EntryRequest.h"

#include "support/RowHelpers.h"

#include <QTest>

using namespace dossaro;

Q_DECLARE_METATYPE(dossaro::Level)

namespace {

QString pathOf(const RecordData& record)
{
    // Empty fields keep their slashes, so the root selection comes out as "////" and a full
    // document path as "O/C/H/F/d".
    return QStringList{record.Folder_Owner, record.File_Cabinet, record.Hanging_Folder, record.File_Folder,
                       record.Document}
        .join(QLatin1Char('/'));
}

} // namespace

class TestEntryRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addKeepsOnlyTheParentPath_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("path");
        // A new owner keeps no path at all, whatever is selected.
        QTest::newRow("owner from the root") << QString() << Level::FolderOwner << QStringLiteral("////");
        QTest::newRow("owner from a file folder")
            << QStringLiteral("O/C/H/F") << Level::FolderOwner << QStringLiteral("////");
        QTest::newRow("cabinet under its owner")
            << QStringLiteral("O") << Level::FileCabinet << QStringLiteral("O////");
        // Fields below the requested level are dropped even when the selection goes deeper, so
        // only the owner survives.
        QTest::newRow("cabinet from a hanging folder")
            << QStringLiteral("O/C/H") << Level::FileCabinet << QStringLiteral("O////");
        QTest::newRow("file folder under its hanging folder")
            << QStringLiteral("O/C/H") << Level::FileFolder << QStringLiteral("O/C/H//");
        QTest::newRow("document in its file folder")
            << QStringLiteral("O/C/H/F") << Level::Document << QStringLiteral("O/C/H/F/");
        // When a document is selected, a new document goes into the same file folder, and its own
        // name is cleared.
        QTest::newRow("document beside a document")
            << QStringLiteral("O/C/H/F/d") << Level::Document << QStringLiteral("O/C/H/F/");
    }
    void addKeepsOnlyTheParentPath()
    {
        QFETCH(QString, selected);
        QFETCH(Level, level);
        QFETCH(QString, path);
        // The selection carries a document's details, which an add leaves behind.
        const RecordData selection =
            test::document(selected, QDate(2024, 3, 5), QStringLiteral("YES"), QStringLiteral("comment"));
        const EntryRequest request = EntryRequest::add(selection, level);
        // Both add and rename build an EntryRequest, so the request must say it is not a rename.
        QVERIFY(!request.isRename());
        QCOMPARE(request.level(), level);
        QCOMPARE(pathOf(request.entry), path);
        // Nothing of the selected entry's own fields reaches the new one.
        QVERIFY(request.entry.Active_Document.isEmpty() && request.entry.Comments.isEmpty());
        // A default QDate is invalid, so this shows the date was never set rather than set to some
        // value.
        QVERIFY(!request.entry.Document_Date.isValid());
    }
};

QTEST_GUILESS_MAIN(TestEntryRequest)
#include "TestEntryRequest.moc"
