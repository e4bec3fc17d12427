/*
 * Checks DocumentListModel under QAbstractItemModelTester and against what it shows: dates as
 * MM/dd/yyyy, a missing date as an empty cell, a CR-LF in comments shown as a space in the cell
 * but kept in the tooltip, and persistent indexes that follow their row through every sort.
 */
#include "explorer/DocumentList.h"
#include "support/RowHelpers.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace dossaro;
using dossaro::test::modelRows;

namespace {

QList<DocumentRow> sampleRows()
{
    return documentRows({
        {QStringLiteral("Hardware # 12"), QStringLiteral("YES"), QDate(2024, 3, 5), QStringLiteral("paid in cash")},
        {QStringLiteral("bakery"), QStringLiteral("NO"), QDate(2023, 12, 31), QStringLiteral("two\r\nlines")},
        {QStringLiteral("Undated"), QStringLiteral("YES"), QDate(), QString()},
    });
}

} // namespace

class TestDocumentList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listModelIsASoundItemModel()
    {
        DocumentListModel model;
        // The tester watches every signal the model emits from here on and fails through QtTest on
        // any inconsistency, so it has to exist before setRows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(sampleRows());
        QCOMPARE(modelRows(model),
                 (QStringList{QStringLiteral("Hardware # 12|YES|03/05/2024|paid in cash"),
                              QStringLiteral("bakery|NO|12/31/2023|two lines"), QStringLiteral("Undated|YES||")}));
        QCOMPARE(model.index(1, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("two\r\nlines"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Doc. Date"));

        // Sorting keeps a persistent index on its document, in every column and both orders.
        const QPersistentModelIndex bakery = model.index(1, 0);
        for (int column = 0; column < model.columnCount(); ++column) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                model.sort(column, order);
                QCOMPARE(bakery.data().toString(), QStringLiteral("bakery"));
                QCOMPARE(model.rowAt(bakery.row()).document.name, QStringLiteral("bakery"));
            }
        }
        // Ascending by name puts "bakery" first, ahead of "Hardware # 12" and "Undated", so
        // capitals do not sort before lowercase letters.
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(modelRows(model).first(), QStringLiteral("bakery|NO|12/31/2023|two lines"));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        // Clearing removes the rows, which leaves the persistent index invalid.
        QVERIFY(!bakery.isValid());
    }
};

QTEST_GUILESS_MAIN(TestDocumentList)
#include "TestDocumentList.moc"
