/*
 * Builds the print tests' program folder with the report definitions and sample rows, installs a
 * recording message service, and opens a PrintWindow on an entry built by entryAt. The print date
 * is fixed, so printed output does not depend on the day the test runs.
 */
#include "support/PrintWindowFixture.h"

#include "support/PrintTestFolder.h"
#include "support/RowHelpers.h"

#include <QAbstractButton>
#include <QDate>
#include <QTest>
#include <QTreeView>

namespace dossaro::test {

void PrintWindowFixture::setUp()
{
    m_folder = std::make_unique<TestProgramFolder>();
    QVERIFY(copyProgramFiles(*m_folder, {QStringLiteral("*.rpt")}));
    addPrintSample(*m_folder);
    m_messages = std::make_unique<RecordingMessageService>();
}

void PrintWindowFixture::tearDown()
{
    // The window goes first, while the message service it may report through and the folder it
    // reads are still in place.
    m_window.reset();
    m_messages.reset();
    m_folder.reset();
}

void PrintWindowFixture::open(const QString& path, const QString& description)
{
    m_window = std::make_unique<PrintWindow>(entryAt(path), description);
    m_window->setPrintDate(QDate(2026, 12, 12));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QTreeView* PrintWindowFixture::list() const
{
    return get<QTreeView>("ListView1");
}

void PrintWindowFixture::click(const char* name)
{
    QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton);
}

} // namespace dossaro::test
