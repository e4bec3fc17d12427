/*
 * Checks that startMargins turns a print kind plus row and column texts into starting top and left
 * margins in twips, 1440 per inch, or into no value. Each data slot fills a table that its paired
 * test slot reads one row at a time. One table gives label and report kinds with expected margins.
 * The other lists texts that are not whole numbers, and each of them must fail for kinds 0 through
 * 7.
 */
#include "print/StartMargins.h"

#include <QTest>

using namespace dossaro;

// Registers PrintKind with the meta-type system so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(dossaro::PrintKind)

class TestStartMargins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void margins_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("left");

        // Top is 3600 twips, 2.5 inches, and left is 4234, rounded from 4233.6, 2.94 inches;
        // against the first-label case that means one inch per row and 2.75 inches per column.
        QTest::newRow("5160 row 2 column 1")
            << PrintKind::DocumentLabel << QStringLiteral("2") << QStringLiteral("1") << 3600.0 << 4234;
        // Column 1 sits at 6840 twips, 4.75 inches, which is four inches right of column 0 at
        // 1080; the top of 0.71 inches stays fractional because top is a double.
        QTest::newRow("5266 row 0 column 1")
            << PrintKind::FileFolderLabel << QStringLiteral("0") << QStringLiteral("1") << 1022.4 << 6840;
        QTest::newRow("5160 first label") << PrintKind::DocumentLabel << QStringLiteral("0") << QStringLiteral("0")
                                          << 720.0 << 274; // 0.19 x 1440 = 273.6
        // 0.67 x 14 + 0.71 = 10.09 inches.
        QTest::newRow("5266 last row") << PrintKind::FileFolderLabel << QStringLiteral("14") << QStringLiteral("0")
                                       << 14529.6 << 1080;
        QTest::newRow("11137 row 9 column 1")
            << PrintKind::HangingFolderLabel << QStringLiteral("9") << QStringLiteral("1") << 8280.0 << 6120;
        QTest::newRow("5371 row 4 column 1")
            << PrintKind::FileCabinetLabel << QStringLiteral("4") << QStringLiteral("1") << 12240.0 << 6120;
        // Surrounding spaces and a leading plus sign are accepted, so the texts read as 2 and 1.
        QTest::newRow("blanks around the number")
            << PrintKind::DocumentLabel << QStringLiteral(" 2 ") << QStringLiteral("+1") << 3600.0 << 4234;
        // Reports keep a quarter inch whatever the boxes hold.
        for (int kind = 4; kind <= 7; ++kind) {
            // Kinds 4 through 7 are reached by casting their enum values, and each one expects 360
            // twips on both sides.
            QTest::addRow("report %d", kind)
                << static_cast<PrintKind>(kind) << QStringLiteral("3") << QStringLiteral("1") << 360.0 << 360;
        }
    }

    void margins()
    {
        QFETCH(PrintKind, kind);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(double, top);
        QFETCH(int, left);
        const std::optional<StartMargins> margins = startMargins(kind, row, column);
        QVERIFY(margins);
        // Top is compared within 1e-6 because fractions such as 0.71 inches are not exact in
        // binary; on failure the message prints the actual value to nine places.
        QVERIFY2(qAbs(margins->top - top) < 1e-6, qPrintable(QString::number(margins->top, 'f', 9)));
        QCOMPARE(margins->left, static_cast<qint16>(left));
    }

    // The left margin is a 16-bit number: a column that takes it past 32767 twips fails like a text that is no
    // number, rather than wrapping round to a margin somewhere else on the page.
    void leftMarginBeyondSixteenBits()
    {
        // Column 8 gives 0.19 + 8 x 2.75 = 22.19 inches, 31953.6 twips, rounded to 31954, which is
        // still under 32767.
        QCOMPARE(startMargins(PrintKind::DocumentLabel, QStringLiteral("0"), QStringLiteral("8"))->left, 31954);
        // Column 9 reaches 24.94 inches, 35913.6 twips, which is past the limit, so no value comes
        // back.
        QVERIFY(!startMargins(PrintKind::DocumentLabel, QStringLiteral("0"), QStringLiteral("9")));
    }

    void notWholeNumbers_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::newRow("empty row") << QString() << QStringLiteral("0");
        QTest::newRow("empty column") << QStringLiteral("0") << QString();
        QTest::newRow("letters") << QStringLiteral("a") << QStringLiteral("0");
        QTest::newRow("decimal") << QStringLiteral("1.5") << QStringLiteral("0");
        QTest::newRow("decimal comma") << QStringLiteral("0") << QStringLiteral("1,0");
        QTest::newRow("trailing text") << QStringLiteral("2x") << QStringLiteral("0");
        QTest::newRow("two numbers") << QStringLiteral("1 2") << QStringLiteral("0");
        QTest::newRow("sign alone") << QStringLiteral("-") << QStringLiteral("0");
        // A digit from outside ASCII is rejected even though it is a numeral.
        QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663") << QStringLiteral("0");
        // Eleven digits overflow the integer parse, so the whole call fails.
        QTest::newRow("too large for an integer") << QStringLiteral("99999999999") << QStringLiteral("0");
    }

    void notWholeNumbers()
    {
        QFETCH(QString, row);
        QFETCH(QString, column);
        // Every kind must reject bad text, reports included, even though reports do not use the
        // row and column values.
        for (int kind = 0; kind <= 7; ++kind) {
            QVERIFY(!startMargins(static_cast<PrintKind>(kind), row, column));
        }
    }
};

// The moc include supplies meta-object code for this class, which is declared in the .cpp.
QTEST_GUILESS_MAIN(TestStartMargins)
#include "TestStartMargins.moc"
