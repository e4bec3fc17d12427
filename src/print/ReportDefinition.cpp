#include "print/ReportDefinition.h"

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

const QRegularExpression& placeholderPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\{([^{}]*)\\}"));
    return pattern;
}

class Parser
{
public:
    explicit Parser(const QString& fileName) : m_fileName(fileName) {}

    std::optional<ReportDefinition> parse(const QString& text, ReportError* error);

private:
    bool fail(const QString& what)
    {
        m_error = QStringLiteral("%1, line %2: %3").arg(m_fileName).arg(m_line).arg(what);
        return false;
    }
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
    bool inRange(double value, double low, double high, const QString& what);
    bool take(const QString& key, const QString& value);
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

bool Parser::inRange(double value, double low, double high, const QString& what)
{
    if (value >= low && value <= high) {
        return true;
    }
    return fail(QStringLiteral("%1 lies outside %2 to %3").arg(what).arg(low).arg(high));
}

bool Parser::number(const QString& text, double* value)
{
    // A decimal number or a fraction ("2/3"): some sheets have pitches no decimal writes exactly.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)(?:/([0-9]+(?:\\.[0-9]+)?))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return fail(QStringLiteral("\"%1\" is not a number").arg(text.trimmed()));
    }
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

bool Parser::length(const QString& text, double* points)
{
    double inches = 0;
    if (!number(text, &inches)) {
        return false;
    }
    *points = inches * kPointsPerInch;
    return true;
}

bool Parser::pair(const QString& text, QChar separator, double* first, double* second)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 2) {
        return fail(QStringLiteral("\"%1\" is not two lengths separated by \"%2\"").arg(text, separator));
    }
    return length(parts[0], first) && length(parts[1], second);
}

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

bool Parser::take(const QString& key, const QString& value)
{
    static const QStringList repeatable = {QStringLiteral("line"), QStringLiteral("heading"), QStringLiteral("column")};
    if (!repeatable.contains(key)) {
        if (m_seen.contains(key)) {
            return fail(QStringLiteral("\"%1\" given twice").arg(key));
        }
        m_seen.insert(key);
    }
    m_keyLines.insert(key, m_line);
    if (value.size() > kLongestText) {
        return fail(QStringLiteral("the value is longer than %1 characters").arg(kLongestText));
    }
    ReportDefinition& d = m_definition;
    LabelStock& stock = d.stock;
    if (key == QLatin1String("type")) {
        if (value != QLatin1String("labels") && value != QLatin1String("report")) {
            return fail(QStringLiteral("the type is \"labels\" or \"report\""));
        }
        m_type = value;
        d.type = value == QLatin1String("labels") ? ReportDefinition::Type::Labels : ReportDefinition::Type::Report;
        return true;
    }
    if (key == QLatin1String("page")) {
        double width = 0;
        double height = 0;
        if (!pair(value, QLatin1Char('x'), &width, &height) ||
            !inRange(width / kPointsPerInch, kSmallestPage, kLargestPage, QStringLiteral("the page width")) ||
            !inRange(height / kPointsPerInch, kSmallestPage, kLargestPage, QStringLiteral("the page height"))) {
            return false;
        }
        stock.pageSize = QSizeF(width, height);
        return true;
    }
    if (key == QLatin1String("font")) {
        if (!number(value, &d.fontSize)) {
            return false;
        }
        return d.fontSize >= 4 && d.fontSize <= 72 ? true : fail(QStringLiteral("the font size lies outside 4 to 72"));
    }
    if (key == QLatin1String("stock")) {
        stock.name = value;
        return true;
    }
    if (key == QLatin1String("label")) {
        double width = 0;
        double height = 0;
        if (!pair(value, QLatin1Char('x'), &width, &height) ||
            !inRange(width / kPointsPerInch, kSmallestLabel, kLargestPage, QStringLiteral("the label width")) ||
            !inRange(height / kPointsPerInch, kSmallestLabel, kLargestPage, QStringLiteral("the label height"))) {
            return false;
        }
        stock.labelSize = QSizeF(width, height);
        return true;
    }
    if (key == QLatin1String("corner")) {
        return length(value, &stock.cornerRadius) &&
               inRange(stock.cornerRadius / kPointsPerInch, 0, kLargestPage / 2, QStringLiteral("the corner radius"));
    }
    if (key == QLatin1String("grid")) {
        if (!wholePair(value, &stock.columns, &stock.rows)) {
            return false;
        }
        if (stock.columns < 1 || stock.rows < 1 || stock.columns > kLargestGrid || stock.rows > kLargestGrid) {
            return fail(QStringLiteral("the grid needs 1 to %1 columns and rows").arg(kLargestGrid));
        }
        return stock.columns * stock.rows <= kMostLabels
                   ? true
                   : fail(QStringLiteral("the grid has more than %1 labels").arg(kMostLabels));
    }
    if (key == QLatin1String("origin")) {
        double x = 0;
        double y = 0;
        if (!pair(value, QLatin1Char(','), &x, &y) ||
            !inRange(x / kPointsPerInch, 0, kLargestPage, QStringLiteral("the origin across")) ||
            !inRange(y / kPointsPerInch, 0, kLargestPage, QStringLiteral("the origin down"))) {
            return false;
        }
        stock.origin = QPointF(x, y);
        return true;
    }
    if (key == QLatin1String("pitch")) {
        double across = 0;
        double down = 0;
        if (!pair(value, QLatin1Char(','), &across, &down) ||
            !inRange(across / kPointsPerInch, kSmallestLabel, kLargestPage, QStringLiteral("the pitch across")) ||
            !inRange(down / kPointsPerInch, kSmallestLabel, kLargestPage, QStringLiteral("the pitch down"))) {
            return false;
        }
        stock.pitch = QSizeF(across, down);
        return true;
    }
    if (key == QLatin1String("line")) {
        if (d.labelLines.size() >= kMostLabelLines) {
            return fail(QStringLiteral("a label has at most %1 lines").arg(kMostLabelLines));
        }
        d.labelLines << value;
        return fields(value);
    }
    if (key == QLatin1String("boldlines")) {
        static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,2}$"));
        if (!pattern.match(value).hasMatch()) {
            return fail(QStringLiteral("\"%1\" is not a count of lines").arg(value));
        }
        d.boldLines = value.toInt();
        return d.boldLines <= kMostLabelLines
                   ? true
                   : fail(QStringLiteral("a label has at most %1 lines").arg(kMostLabelLines));
    }
    if (key == QLatin1String("align")) {
        if (value != QLatin1String("left") && value != QLatin1String("center")) {
            return fail(QStringLiteral("the alignment is \"left\" or \"center\""));
        }
        d.centred = value == QLatin1String("center");
        return true;
    }
    if (key == QLatin1String("title")) {
        d.title = value;
        return true;
    }
    if (key == QLatin1String("heading")) {
        if (d.headingLines.size() >= kMostHeadingLines) {
            return fail(QStringLiteral("a report has at most %1 heading lines").arg(kMostHeadingLines));
        }
        d.headingLines << value;
        return fields(value);
    }
    if (key == QLatin1String("column") || key == QLatin1String("group")) {
        const QStringList parts = value.split(QLatin1Char('|'));
        const qsizetype wanted = key == QLatin1String("column") ? 3 : 2;
        if (parts.size() != wanted) {
            return fail(key == QLatin1String("column") ? QStringLiteral("a column is: title | field | width")
                                                       : QStringLiteral("a group is: field | title"));
        }
        const QString field = parts[key == QLatin1String("column") ? 1 : 0].trimmed();
        if (!reportFields().contains(field)) {
            return fail(QStringLiteral("unknown field %1").arg(field));
        }
        if (key == QLatin1String("group")) {
            d.groupField = field;
            d.groupTitle = parts[1].trimmed();
            return true;
        }
        ReportColumn column{parts[0].trimmed(), field, 0};
        if (!number(parts[2], &column.width)) {
            return false;
        }
        // Written so that a fraction that is no number (infinity over infinity) fails too.
        if (!(column.width > 0)) {
            return fail(QStringLiteral("a column's width share must be above 0"));
        }
        if (!(column.width <= kWidestShare)) {
            return fail(QStringLiteral("a column's width share must be at most %1").arg(kWidestShare));
        }
        d.columns << column;
        m_columnLines << m_line;
        return true;
    }
    return fail(QStringLiteral("unknown key \"%1\"").arg(key));
}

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
        const double table = stock.pageSize.width() - 2 * kReportMargin * kPointsPerInch;
        for (int i = 0; i < d.columns.size(); ++i) {
            if (table * d.columns[i].width / shares < kNarrowestColumn * kPointsPerInch) {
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
    for (const QString& key :
         {QStringLiteral("label"), QStringLiteral("grid"), QStringLiteral("origin"), QStringLiteral("pitch")}) {
        if (!m_seen.contains(key)) {
            return failAtEnd(QStringLiteral("no \"%1\"").arg(key));
        }
    }
    if (d.labelLines.isEmpty()) {
        return failAtEnd(QStringLiteral("no label line"));
    }
    if (stock.cornerRadius * 2 > std::min(stock.labelSize.width(), stock.labelSize.height())) {
        return failOn({"corner", "label"}, QStringLiteral("the corner radius is more than half the label"));
    }
    // Labels may touch but not overlap, and the whole grid lies on the page (a thousandth of an inch of slack
    // for decimals that round).
    constexpr double slack = kPointsPerInch / 1000;
    if (stock.pitch.width() + slack < stock.labelSize.width() ||
        stock.pitch.height() + slack < stock.labelSize.height()) {
        return failOn({"pitch", "label"}, QStringLiteral("the pitch is smaller than the label"));
    }
    const double right = stock.origin.x() + (stock.columns - 1) * stock.pitch.width() + stock.labelSize.width();
    const double bottom = stock.origin.y() + (stock.rows - 1) * stock.pitch.height() + stock.labelSize.height();
    if (stock.origin.x() < 0 || stock.origin.y() < 0 || right > stock.pageSize.width() + slack ||
        bottom > stock.pageSize.height() + slack) {
        return failOn({"page", "label", "grid", "origin", "pitch"},
                      QStringLiteral("the labels do not fit on the page"));
    }
    return true;
}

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
        if (equals <= 0) {
            ok = fail(QStringLiteral("a line is: key = value"));
            break;
        }
        if (!take(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed())) {
            ok = false;
            break;
        }
    }
    if (ok) {
        ok = check();
    }
    if (!ok) {
        if (error) {
            *error = ReportError{report_error::Malformed, m_error};
        }
        return std::nullopt;
    }
    return m_definition;
}

} // namespace

const QStringList& reportFields()
{
    static const QStringList fields = {QStringLiteral("Folder_Owner"),   QStringLiteral("File_Cabinet"),
                                       QStringLiteral("Hanging_Folder"), QStringLiteral("File_Folder"),
                                       QStringLiteral("Document"),       QStringLiteral("Active_Document"),
                                       QStringLiteral("Document_Date"),  QStringLiteral("Comments")};
    return fields;
}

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
    return {};
}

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
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return failed(report_error::Unreadable,
                      QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (file.error() != QFileDevice::NoError) {
        return failed(report_error::Unreadable,
                      QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString()));
    }
    if (bytes.size() > kLargestFile) {
        return failed(report_error::Malformed, QStringLiteral("%1: the file is too large").arg(name));
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        return failed(report_error::Malformed, QStringLiteral("%1: the text is not UTF-8").arg(name));
    }
    return Parser(name).parse(text, error);
}

QString reportErrorMessage(const ReportError& error)
{
    return QStringLiteral("Unexpected report error: ") + QString::number(error.code) + QLatin1Char(' ') + error.text;
}

} // namespace dossaro
