#include "explorer/ExplorerMaintenance.h"

#include <QTest>

using namespace dossaro;

// The closing message of the repair offered at start, without a window or a damaged file.
class TestExplorerMaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repairOfferReport_data()
    {
        QTest::addColumn<QString>("repairMessage");
        QTest::addColumn<bool>("repaired");
        // Paragraphs joined by one blank line ("|" in the table), after the offer's question "Q".
        QTest::addColumn<QString>("report");
        QTest::newRow("repaired, what was saved")
            << "3 rows saved." << true << "Q|3 rows saved.|You need to restart the application.|Program exiting....";
        QTest::newRow("repaired, nothing said")
            << "" << true << "Q|You need to restart the application.|Program exiting....";
        QTest::newRow("failed") << "Not successful." << false << "Q|Not successful.|Program exiting....";
        QTest::newRow("failed, nothing said") << "" << false << "Q|Program exiting....";
        // The repair's own closing line breaks never make a second blank line.
        QTest::newRow("closing CR LF") << "Kept.\r\n"
                                       << true << "Q|Kept.|You need to restart the application.|Program exiting....";
        QTest::newRow("closing LF twice") << "Kept.\n\n" << false << "Q|Kept.|Program exiting....";
        QTest::newRow("only line breaks") << "\r\n\r\n" << false << "Q|Program exiting....";
        QTest::newRow("inner lines kept") << "One.\r\nTwo.\r\n" << false << "Q|One.\r\nTwo.|Program exiting....";
    }
    void repairOfferReport()
    {
        QFETCH(QString, repairMessage);
        QFETCH(bool, repaired);
        QFETCH(QString, report);
        QCOMPARE(dossaro::repairOfferReport(QStringLiteral("Q"), repairMessage, repaired),
                 report.replace(QLatin1Char('|'), QStringLiteral("\r\n\r\n")));
    }
};

QTEST_GUILESS_MAIN(TestExplorerMaintenance)
#include "TestExplorerMaintenance.moc"
