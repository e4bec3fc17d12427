#include "print/StartMargins.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace dossaro {

namespace {

constexpr double kTwipsPerInch = 1440.0;

// A whole number as the row and column boxes hold it: digits with an optional sign, blanks around allowed.
std::optional<int> wholeNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!pattern.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<StartMargins> startMargins(PrintKind kind, const QString& rowText, const QString& columnText)
{
    const std::optional<int> row = wholeNumber(rowText);
    const std::optional<int> column = wholeNumber(columnText);
    if (!row || !column) {
        return std::nullopt;
    }
    const double r = *row;
    const double c = *column;
    double top = 0.25;
    double left = 0.25;
    switch (kind) {
    case PrintKind::DocumentLabel:
        top = (1.0 + 0.0) * r + 0.5;
        left = (2.63 + 0.12) * c + 0.19;
        break;
    case PrintKind::FileFolderLabel:
        top = (0.5 + 0.17) * r + 0.71;
        left = 0.75 + 4 * c;
        break;
    case PrintKind::HangingFolderLabel:
        top = (0.5 + 0.0) * r + 1.25;
        left = (3.5 + 0.0) * c + 0.75;
        break;
    case PrintKind::FileCabinetLabel:
        top = (2.0 + 0.0) * r + 0.5;
        left = (3.5 + 0.0) * c + 0.75;
        break;
    case PrintKind::FileCabinetReport:
    case PrintKind::HangingFolderReport:
    case PrintKind::FileFolderReport:
    case PrintKind::DocumentIndexReport:
        break;
    }
    const double leftTwips = std::nearbyint(left * kTwipsPerInch); // the default rounding mode: half to even
    if (leftTwips < std::numeric_limits<qint16>::min() || leftTwips > std::numeric_limits<qint16>::max()) {
        // The 16-bit margin overflows: the computation fails like a text that is no number.
        return std::nullopt;
    }
    return StartMargins{top * kTwipsPerInch, static_cast<qint16>(leftTwips)};
}

} // namespace dossaro
