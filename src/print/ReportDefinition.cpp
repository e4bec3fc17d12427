/*
 * Turns a report definition file into a ReportDefinition. readReportDefinition checks that the
 * file exists, is small enough and is UTF-8, then a Parser reads the text one "key = value" line
 * at a time. Each key is looked up in a static table of KeyRule entries, whose reader parses,
 * bounds and stores the value, while the parser records which line each key came from. After the
 * last line, check() enforces rules that span several keys: which keys each type needs or forbids,
 * how wide columns are on the page, and whether the label grid fits. The first fault stops
 * everything and becomes a Malformed error that names the file and the line. The same code also
 * lists the field names a definition may use and fills {Field} placeholders from a row.
 */
#include "print/ReportDefinition.h"

#include "core/EntryCode.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <initializer_list>

namespace dossaro {

namespace {

// Definitions give lengths in inches but store points, so every bound check divides the stored
// value back by this.
constexpr double kPointsPerInch = 72.0;
// A definition is a few dozen lines; anything far larger is not one.
constexpr qint64 kLargestFile = 64 * 1024;
// What a real sheet can hold. Every number and count of a definition stays within these, so that no definition
// makes a page slow to paint or a page the printer cannot take.
constexpr double kSmallestPage = 1;     // inches, either side
constexpr double kLargestPage = 48;     // inches, either side
constexpr double kSmallestLabel = 0.25; // inches, either side
constexpr int kLargestGrid = 40;        // columns or rows
constexpr int kMostLabels = 400;        // labels on one sheet
constexpr int kMostLabelLines = 12;
constexpr int kMostHeadingLines = 10;
constexpr double kNarrowestColumn = 0.25; // inches on the page
constexpr double kWidestShare = 1000;     // a column's width share
constexpr qsizetype kLongestText = 200;   // characters of a text value
// The report's margin on every side, as the report prints it.
constexpr double kReportMargin = 0.25;

// Matches a brace pair with no brace inside and captures the name. Validation and filling share
// it, so both agree on what a placeholder is. "{}" matches with an empty name.
const QRegularExpression& placeholderPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\{([^{}]*)\\}"));
    return pattern;
}

struct KeyRule;

// Holds the state for one file: the current line, the first error's text and the definition built
// so far. m_seen both catches repeated single-use keys and tells check() which keys were given.
class Parser
{
public:
    explicit Parser(const QString& fileName) : m_fileName(fileName) {}

    std::optional<ReportDefinition> parse(const QString& text, ReportError* error);

private:
    // Always returns false, so readers can end with return fail(...). The message carries the file
    // name and the line being read.
    bool fail(const QString& what)
    {
        m_error = QStringLiteral("%1, line %2: %3").arg(m_fileName).arg(m_line).arg(what);
        return false;
    }
    // Used for faults that belong to no single line, such as a key that is missing altogether.
    bool failAtEnd(const QString& what)
    {
        m_error = QStringLiteral("%1: %2").arg(m_fileName, what);
        return false;
    }
    // A fault found once the whole file is read names the last line that took part in it.
    bool failOn(std::initializer_list<const char*> keys, const QString& what)
    {
        int line = 0;
        for (const char* key : keys) {
            line = std::max(line, m_keyLines.value(QLatin1String(key)));
        }
        if (line == 0) {
            return failAtEnd(what);
        }
        m_line = line;
        return fail(what);
    }
    // A bound in inches and what it bounds, for the message.
    struct Bound
    {
        double low;
        double high;
        const char* what;
    };

    static const KeyRule* rule(const QString& key);
    bool inRange(double value, double low, double high, const QString& what);
    bool take(const QString& key, const QString& value);
    bool boundedPair(const QString& text, QChar separator, const Bound& first, const Bound& second, double* firstPoints,
                     double* secondPoints);
    bool boundedLine(const QString& text, QStringList* lines, qsizetype most, const QString& tooMany);
    bool grid(const QString& text);
    bool knownField(const QString& field);
    bool column(const QString& text);
    bool group(const QString& text);
    bool number(const QString& text, double* value);
    bool length(const QString& text, double* points);
    bool pair(const QString& text, QChar separator, double* first, double* second);
    bool wholePair(const QString& text, int* first, int* second);
    bool fields(const QString& text);
    bool check();

    QString m_fileName;
    int m_line = 0;
    QString m_error;
    ReportDefinition m_definition;
    QString m_type;
    QSet<QString> m_seen;
    QHash<QString, int> m_keyLines; // the line each key was last given on
    QList<int> m_columnLines;
};

// Both bounds are inclusive. A NaN value fails both comparisons and is rejected.
bool Parser::inRange(double value, double low, double high, const QString& what)
{
    if (value >= low && value <= high) {
        return true;
    }
    return fail(QStringLiteral("%1 lies outside %2 to %3").arg(what).arg(low).arg(high));
}

// Accepts only unsigned decimals such as "2", "2.5" or ".5", optionally followed by "/divisor".
// "-1", "1e3" and "2/" all fail. "2/3" gives about 0.6667.
bool Parser::number(const QString& text, double* value)
{
    // A decimal number or a fraction ("2/3"): some sheets have pitches no decimal writes exactly.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)(?:/([0-9]+(?:\\.[0-9]+)?))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return fail(QStringLiteral("\"%1\" is not a number").arg(text.trimmed()));
    }
    // captured(2) exists only when the "/divisor" part matched.
    double result = match.captured(1).toDouble();
    if (match.hasCaptured(2)) {
        const double divisor = match.captured(2).toDouble();
        if (divisor == 0) {
            return fail(QStringLiteral("\"%1\" divides by zero").arg(text.trimmed()));
        }
        result /= divisor;
    }
    *value = result;
    return true;
}

// Converts inches to points: "8.5" becomes 612.
bool Parser::length(const QString& text, double* points)
{
    double inches = 0;
    if (!number(text, &inches)) {
        return false;
    }
    *points = inches * kPointsPerInch;
    return true;
}

// There must be exactly one separator. "8.5x11" gives 612 and 792 points. "8.5x11x2" fails, and so
// does "8.5X11", because the split is case-sensitive.
bool Parser::pair(const QString& text, QChar separator, double* first, double* second)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 2) {
        return fail(QStringLiteral("\"%1\" is not two lengths separated by \"%2\"").arg(text, separator));
    }
    return length(parts[0], first) && length(parts[1], second);
}

// Allows a lower-case x with optional spaces and at most three digits per side. "3 x 10" gives 3
// and 10, and the small digit count keeps values small before grid() bounds them.
bool Parser::wholePair(const QString& text, int* first, int* second)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]{1,3})\\s*x\\s*([0-9]{1,3})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return fail(QStringLiteral("\"%1\" is not columns x rows").arg(text));
    }
    *first = match.captured(1).toInt();
    *second = match.captured(2).toInt();
    return true;
}

// First every placeholder name must be a known field. Then all placeholders are stripped and any
// brace that remains fails. For example, "{{Document}}" leaves "{}" behind and is rejected as
// unbalanced.
bool Parser::fields(const QString& text)
{
    QRegularExpressionMatchIterator it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString field = it.next().captured(1);
        if (!reportFields().contains(field)) {
            return fail(QStringLiteral("unknown field {%1}").arg(field));
        }
    }
    QString rest = text;
    rest.remove(placeholderPattern());
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}'))) {
        return fail(QStringLiteral("unbalanced braces in \"%1\"").arg(text));
    }
    return true;
}

// One key of a definition file: whether it may be given more than once, and how its value is read, bounded and
// stored. A reader fails naming the current line.
struct KeyRule
{
    QLatin1String key;
    bool repeatable;
    // Called with the value already trimmed. On failure it has called fail(), so the message is
    // already in the parser.
    bool (*read)(Parser& parser, const QString& value);
};

// A linear search over a function-local static table. parse() lower-cases keys before they arrive
// here, so "Page" and "page" find the same rule.
const KeyRule* Parser::rule(const QString& key)
{
    using P = Parser;
    // The lambdas capture nothing, so they convert to the plain function pointers KeyRule holds.
    // Because they are written inside a member function, they can reach the parser's private
    // members.
    static const KeyRule rules[] = {
        {QLatin1String("type"), false,
         [](P& p, const QString& value) {
             if (value != QLatin1String("labels") && value != QLatin1String("report")) {
                 return p.fail(QStringLiteral("the type is \"labels\" or \"report\""));
             }
             p.m_type = value;
             p.m_definition.type =
                 value == QLatin1String("labels") ? ReportDefinition::Type::Labels : ReportDefinition::Type::Report;
             return true;
         }},
        {QLatin1String("page"), false,
         [](P& p, const QString& value) {
             QSizeF& size = p.m_definition.stock.pageSize;
             // boundedPair writes into the size only when both halves are within their bounds.
             return p.boundedPair(value, QLatin1Char('x'), {kSmallestPage, kLargestPage, "the page width"},
                                  {kSmallestPage, kLargestPage, "the page height"}, &size.rwidth(), &size.rheight());
         }},
        {QLatin1String("font"), false,
         [](P& p, const QString& value) {
             double& size = p.m_definition.fontSize;
             // The size is stored before it is bounded. A size outside 4 to 72 still fails, and
             // parsing stops there.
             return p.number(value, &size) && p.inRange(size, 4, 72, QStringLiteral("the font size"));
         }},
        {QLatin1String("stock"), false,
         [](P& p, const QString& value) {
             // Any text is accepted. Only take() limits its length.
             p.m_definition.stock.name = value;
             return true;
         }},
        {QLatin1String("label"), false,
         [](P& p, const QString& value) {
             QSizeF& size = p.m_definition.stock.labelSize;
             return p.boundedPair(value, QLatin1Char('x'), {kSmallestLabel, kLargestPage, "the label width"},
                                  {kSmallestLabel, kLargestPage, "the label height"}, &size.rwidth(), &size.rheight());
         }},
        {QLatin1String("corner"), false,
         [](P& p, const QString& value) {
             double& radius = p.m_definition.stock.cornerRadius;
             // The radius is bounded here only against the largest page. check() later compares it
             // with the label's size.
             return p.length(value, &radius) &&
                    p.inRange(radius / kPointsPerInch, 0, kLargestPage / 2, QStringLiteral("the corner radius"));
         }},
        {QLatin1String("grid"), false,
         [](P& p, const QString& value) {
             return p.grid(value);
         }},
        {QLatin1String("origin"), false,
         [](P& p, const QString& value) {
             QPointF& origin = p.m_definition.stock.origin;
             return p.boundedPair(value, QLatin1Char(','), {0, kLargestPage, "the origin across"},
                                  {0, kLargestPage, "the origin down"}, &origin.rx(), &origin.ry());
         }},
        {QLatin1String("pitch"), false,
         [](P& p, const QString& value) {
             QSizeF& pitch = p.m_definition.stock.pitch;
             return p.boundedPair(value, QLatin1Char(','), {kSmallestLabel, kLargestPage, "the pitch across"},
                                  {kSmallestLabel, kLargestPage, "the pitch down"}, &pitch.rwidth(), &pitch.rheight());
         }},
        {QLatin1String("line"), true,
         [](P& p, const QString& value) {
             // Lines collect in file order. The cap is tested before appending, so a thirteenth
             // line fails.
             return p.boundedLine(value, &p.m_definition.labelLines, kMostLabelLines,
                                  QStringLiteral("a label has at most %1 lines"));
         }},
        {QLatin1String("boldlines"), false,
         [](P& p, const QString& value) {
             // One or two digits, so a sign, a space or a value above 99 fails before the cap is
             // tested.
             static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,2}$"));
             if (!pattern.match(value).hasMatch()) {
                 return p.fail(QStringLiteral("\"%1\" is not a count of lines").arg(value));
             }
             p.m_definition.boldLines = value.toInt();
             return p.m_definition.boldLines <= kMostLabelLines
                        ? true
                        : p.fail(QStringLiteral("a label has at most %1 lines").arg(kMostLabelLines));
         }},
        {QLatin1String("align"), false,
         [](P& p, const QString& value) {
             if (value != QLatin1String("left") && value != QLatin1String("center")) {
                 return p.fail(QStringLiteral("the alignment is \"left\" or \"center\""));
             }
             // Any other value was rejected above, so false here means flush left.
             p.m_definition.centred = value == QLatin1String("center");
             return true;
         }},
        {QLatin1String("title"), false,
         [](P& p, const QString& value) {
             p.m_definition.title = value;
             return true;
         }},
        {QLatin1String("heading"), true,
         [](P& p, const QString& value) {
             return p.boundedLine(value, &p.m_definition.headingLines, kMostHeadingLines,
                                  QStringLiteral("a report has at most %1 heading lines"));
         }},
        {QLatin1String("column"), true,
         [](P& p, const QString& value) {
             return p.column(value);
         }},
        {QLatin1String("group"), false,
         [](P& p, const QString& value) {
             return p.group(value);
         }},
    };
    const auto found = std::find_if(std::begin(rules), std::end(rules),
                                    [&key](const KeyRule& candidate) { return candidate.key == key; });
    return found == std::end(rules) ? nullptr : found;
}

// The order is fixed: duplicate test, then line record, then length, then unknown key. Repeatable
// keys skip the duplicate test and so never enter m_seen. Every other key, unknown ones included,
// is marked seen before its value is read. The length counts UTF-16 units of the trimmed value.
bool Parser::take(const QString& key, const QString& value)
{
    const KeyRule* found = rule(key);
    if (!found || !found->repeatable) {
        if (m_seen.contains(key)) {
            return fail(QStringLiteral("\"%1\" given twice").arg(key));
        }
        m_seen.insert(key);
    }
    m_keyLines.insert(key, m_line);
    if (value.size() > kLongestText) {
        return fail(QStringLiteral("the value is longer than %1 characters").arg(kLongestText));
    }
    if (!found) {
        return fail(QStringLiteral("unknown key \"%1\"").arg(key));
    }
    return found->read(*this, value);
}

// Values arrive in points and bounds in inches, so each value is divided back before testing. For
// example, a page of "100x11" reads 7200 points, which is 100 inches, above 48, and fails naming
// the page width.
bool Parser::boundedPair(const QString& text, QChar separator, const Bound& first, const Bound& second,
                         double* firstPoints, double* secondPoints)
{
    double a = 0;
    double b = 0;
    if (!pair(text, separator, &a, &b) ||
        !inRange(a / kPointsPerInch, first.low, first.high, QString::fromLatin1(first.what)) ||
        !inRange(b / kPointsPerInch, second.low, second.high, QString::fromLatin1(second.what))) {
        return false;
    }
    *firstPoints = a;
    *secondPoints = b;
    return true;
}

// The text is appended before its placeholders are checked. A failure stops parsing, so the extra
// entry is never used.
bool Parser::boundedLine(const QString& text, QStringList* lines, qsizetype most, const QString& tooMany)
{
    if (lines->size() >= most) {
        return fail(tooMany.arg(most));
    }
    *lines << text;
    return fields(text);
}

// wholePair writes straight into the stock. A side of 0 or 41 fails the range test, and 20 x 21 =
// 420 fails the 400-label cap even though each side is within 40.
bool Parser::grid(const QString& text)
{
    LabelStock& stock = m_definition.stock;
    if (!wholePair(text, &stock.columns, &stock.rows)) {
        return false;
    }
    if (stock.columns < 1 || stock.rows < 1 || stock.columns > kLargestGrid || stock.rows > kLargestGrid) {
        return fail(QStringLiteral("the grid needs 1 to %1 columns and rows").arg(kLargestGrid));
    }
    return stock.columns * stock.rows <= kMostLabels
               ? true
               : fail(QStringLiteral("the grid has more than %1 labels").arg(kMostLabels));
}

// Names must match the listed fields exactly, letter case included.
bool Parser::knownField(const QString& field)
{
    return reportFields().contains(field) ? true : fail(QStringLiteral("unknown field %1").arg(field));
}

// Expects "title | field | width", for example "Owner | Folder_Owner | 2". The width is a share of
// the table, not a length, so it is read with number() rather than length().
bool Parser::column(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 3) {
        return fail(QStringLiteral("a column is: title | field | width"));
    }
    ReportColumn column{parts[0].trimmed(), parts[1].trimmed(), 0};
    if (!knownField(column.field) || !number(parts[2], &column.width)) {
        return false;
    }
    // Written so that a fraction that is no number (infinity over infinity) fails too.
    if (!(column.width > 0)) {
        return fail(QStringLiteral("a column's width share must be above 0"));
    }
    if (!(column.width <= kWidestShare)) {
        return fail(QStringLiteral("a column's width share must be at most %1").arg(kWidestShare));
    }
    m_definition.columns << column;
    // Kept index-aligned with the definition's columns, so check() can point at the line of a
    // column that is too narrow.
    m_columnLines << m_line;
    return true;
}

// Only one group is allowed per report (the key is not repeatable). The title after the bar is
// free text.
bool Parser::group(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 2) {
        return fail(QStringLiteral("a group is: field | title"));
    }
    const QString field = parts[0].trimmed();
    if (!knownField(field)) {
        return false;
    }
    m_definition.groupField = field;
    m_definition.groupTitle = parts[1].trimmed();
    return true;
}

// Runs only after every line was read without fault. The report branch returns before any label
// rule is tested.
bool Parser::check()
{
    const ReportDefinition& d = m_definition;
    const LabelStock& stock = d.stock;
    if (m_type.isEmpty()) {
        return failAtEnd(QStringLiteral("no type"));
    }
    if (!m_seen.contains(QStringLiteral("page")) || stock.pageSize.width() <= 0 || stock.pageSize.height() <= 0) {
        return failAtEnd(QStringLiteral("no page size"));
    }
    // Repeatable keys never enter m_seen, so "line", "heading" and "column" are tested through the
    // definition's lists below instead of through these key lists.
    const QStringList labelKeys = {QStringLiteral("stock"),     QStringLiteral("label"),  QStringLiteral("corner"),
                                   QStringLiteral("grid"),      QStringLiteral("origin"), QStringLiteral("pitch"),
                                   QStringLiteral("boldlines"), QStringLiteral("align")};
    const QStringList reportKeys = {QStringLiteral("title"), QStringLiteral("group")};
    if (d.type == ReportDefinition::Type::Report) {
        for (const QString& key : labelKeys) {
            if (m_seen.contains(key)) {
                return failAtEnd(QStringLiteral("\"%1\" belongs to labels").arg(key));
            }
        }
        if (!d.labelLines.isEmpty()) {
            return failAtEnd(QStringLiteral("\"line\" belongs to labels"));
        }
        if (d.title.isEmpty()) {
            return failAtEnd(QStringLiteral("no title"));
        }
        if (d.columns.isEmpty()) {
            return failAtEnd(QStringLiteral("no column"));
        }
        // Each column holds a few characters at least: the shares also bound how many columns there are.
        double shares = 0;
        for (const ReportColumn& column : d.columns) {
            shares += column.width;
        }
        // The table is the page width minus both margins: an 8.5-inch page leaves 612 − 36 = 576
        // points. With shares 1 and 200, the first column gets 576 × 1 / 201 ≈ 2.9 points, below
        // 18, and fails.
        const double table = stock.pageSize.width() - 2 * kReportMargin * kPointsPerInch;
        for (int i = 0; i < d.columns.size(); ++i) {
            if (table * d.columns[i].width / shares < kNarrowestColumn * kPointsPerInch) {
                // The message names the line of that column rather than the last line of the file.
                m_line = m_columnLines[i];
                return fail(QStringLiteral("the column is narrower than %1 inch on the page").arg(kNarrowestColumn));
            }
        }
        return true;
    }
    for (const QString& key : reportKeys) {
        if (m_seen.contains(key)) {
            return failAtEnd(QStringLiteral("\"%1\" belongs to reports").arg(key));
        }
    }
    if (!d.columns.isEmpty() || !d.headingLines.isEmpty()) {
        return failAtEnd(QStringLiteral("columns and headings belong to reports"));
    }
    // These four keys fix where labels sit on the sheet. The other label keys may be left out and
    // keep their defaults.
    for (const QString& key :
         {QStringLiteral("label"), QStringLiteral("grid"), QStringLiteral("origin"), QStringLiteral("pitch")}) {
        if (!m_seen.contains(key)) {
            return failAtEnd(QStringLiteral("no \"%1\"").arg(key));
        }
    }
    if (d.labelLines.isEmpty()) {
        return failAtEnd(QStringLiteral("no label line"));
    }
    // Compared in points against the label's shorter side: a 1 × 0.5 inch label allows a radius of
    // at most 0.25 inch.
    if (stock.cornerRadius * 2 > std::min(stock.labelSize.width(), stock.labelSize.height())) {
        return failOn({"corner", "label"}, QStringLiteral("the corner radius is more than half the label"));
    }
    // Labels may touch but not overlap, and the whole grid lies on the page (a thousandth of an inch of slack
    // for decimals that round).
    constexpr double slack = kPointsPerInch / 1000;
    // The slack is 0.072 points. A label of "0.6667" (48.0024 points) with a pitch of "2/3" (48
    // points) therefore passes.
    if (stock.pitch.width() + slack < stock.labelSize.width() ||
        stock.pitch.height() + slack < stock.labelSize.height()) {
        return failOn({"pitch", "label"}, QStringLiteral("the pitch is smaller than the label"));
    }
    // The right edge of the last column is the origin, plus one pitch for each column after the
    // first, plus one label width. For example, 0.1875 + 2 × 2.75 + 2.625 = 8.3125 inches fits an
    // 8.5-inch page.
    const double right = stock.origin.x() + (stock.columns - 1) * stock.pitch.width() + stock.labelSize.width();
    const double bottom = stock.origin.y() + (stock.rows - 1) * stock.pitch.height() + stock.labelSize.height();
    if (stock.origin.x() < 0 || stock.origin.y() < 0 || right > stock.pageSize.width() + slack ||
        bottom > stock.pageSize.height() + slack) {
        return failOn({"page", "label", "grid", "origin", "pitch"},
                      QStringLiteral("the labels do not fit on the page"));
    }
    return true;
}

// Lines are split on '\n' only; trimming drops a trailing '\r', so CRLF files read the same way.
// The key is lower-cased but the value keeps its case. The value is everything after the first
// '=', so it may itself contain '='.
std::optional<ReportDefinition> Parser::parse(const QString& text, ReportError* error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool ok = true;
    for (const QString& raw : lines) {
        ++m_line;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // -1 means there is no '='; 0 means the key is empty.
        if (equals <= 0) {
            ok = fail(QStringLiteral("a line is: key = value"));
            break;
        }
        if (!take(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed())) {
            ok = false;
            break;
        }
    }
    // check() runs only after a clean read, so its messages never hide a fault on an earlier line.
    if (ok) {
        ok = check();
    }
    if (!ok) {
        // On success the caller's error is left untouched.
        if (error) {
            *error = ReportError{report_error::Malformed, m_error};
        }
        return std::nullopt;
    }
    return m_definition;
}

} // namespace

// Each name matches a RecordRow member exactly, letter case included, and fieldText maps each one.
const QStringList& reportFields()
{
    static const QStringList fields = {
        QStringLiteral("Folder_Owner"),  QStringLiteral("File_Cabinet"), QStringLiteral("Hanging_Folder"),
        QStringLiteral("File_Folder"),   QStringLiteral("Document"),     QStringLiteral("Active_Document"),
        QStringLiteral("Document_Date"), QStringLiteral("Comments"),     QStringLiteral("Entry_Code")};
    return fields;
}

// A chain of exact comparisons. An invalid date, or an Entry_Code of zero or less, gives empty
// text.
QString fieldText(const RecordRow& row, const QString& field)
{
    if (field == QLatin1String("Folder_Owner")) {
        return row.Folder_Owner;
    }
    if (field == QLatin1String("File_Cabinet")) {
        return row.File_Cabinet;
    }
    if (field == QLatin1String("Hanging_Folder")) {
        return row.Hanging_Folder;
    }
    if (field == QLatin1String("File_Folder")) {
        return row.File_Folder;
    }
    if (field == QLatin1String("Document")) {
        return row.Document;
    }
    if (field == QLatin1String("Active_Document")) {
        return row.Active_Document;
    }
    if (field == QLatin1String("Document_Date")) {
        return row.Document_Date.isValid() ? row.Document_Date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    }
    if (field == QLatin1String("Comments")) {
        return row.Comments;
    }
    if (field == QLatin1String("Entry_Code")) {
        return row.Entry_Code > 0 ? entry_code::format(row.Entry_Code) : QString();
    }
    return {};
}

// Copies the text between matches and puts each field's text in place of the match. For example,
// "Box {File_Cabinet}" with cabinet "4" gives "Box 4". An unknown name gives empty text. Text
// without '{' is returned unchanged without running the pattern.
QString fillPlaceholders(const QString& pattern, const RecordRow& row)
{
    if (!pattern.contains(QLatin1Char('{'))) {
        return pattern;
    }
    QString result;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = placeholderPattern().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(pattern).mid(from, match.capturedStart() - from);
        result += fieldText(row, match.captured(1));
        from = match.capturedEnd();
    }
    result += QStringView(pattern).mid(from);
    return result;
}

// File-system failures name the full path. Faults in the content name only the file name, as the
// parser's messages do.
std::optional<ReportDefinition> readReportDefinition(const QString& path, ReportError* error)
{
    const QString name = QFileInfo(path).fileName();
    auto failed = [error](int code, const QString& text) {
        if (error) {
            *error = ReportError{code, text};
        }
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists()) {
        return failed(report_error::Missing, QStringLiteral("The report file %1 is missing.").arg(path));
    }
    QFile file(path);
    // A directory exists but is not a file, so it is reported as unreadable.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return failed(report_error::Unreadable,
                      QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString()));
    }
    // Reads one byte past the limit, so a file of exactly 64 KiB passes while a larger one is
    // caught without reading all of it.
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (file.error() != QFileDevice::NoError) {
        return failed(report_error::Unreadable,
                      QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString()));
    }
    if (bytes.size() > kLargestFile) {
        return failed(report_error::Malformed, QStringLiteral("%1: the file is too large").arg(name));
    }
    // Invalid UTF-8 makes the whole file fail rather than being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        return failed(report_error::Malformed, QStringLiteral("%1: the text is not UTF-8").arg(name));
    }
    // Each file gets a fresh Parser, because its line count, seen keys and definition build up as
    // it reads.
    return Parser(name).parse(text, error);
}

QString reportErrorMessage(const ReportError& error)
{
    return QStringLiteral("Unexpected report error: ") + QString::number(error.code) + QLatin1Char(' ') + error.text;
}

} // namespace dossaro
