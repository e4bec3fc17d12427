/*
 * Entry codes are a prefix followed by a zero-padded number. prefixFits() sets the rules for a
 * prefix, and configuredPrefix() reads it from the settings, falling back to the default when it
 * is missing or unfit. format() builds a code, while parse() and parseRange() read typed or
 * scanned codes back into numbers. Every refusal goes through refuse(), which fills the optional
 * reason and returns false.
 */
#include "core/EntryCode.h"

#include "core/Settings.h"

namespace dossaro::entry_code {

namespace {

constexpr int kLongestPrefix = 8;
// More digits than this no longer fit a 64-bit number for certain.
constexpr int kMostDigits = 18;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Lets each check end with return refuse(...); a null reason only drops the text.
bool refuse(QString* reason, const QString& text)
{
    if (reason) {
        *reason = text;
    }
    return false;
}

} // namespace

QString defaultPrefix()
{
    return QStringLiteral("D");
}

bool prefixFits(const QString& prefix, QString* reason)
{
    if (prefix.isEmpty()) {
        return refuse(reason, QStringLiteral("The code prefix is empty."));
    }
    if (prefix.size() > kLongestPrefix) {
        return refuse(reason, QStringLiteral("The code prefix ") + quoted(prefix) + QStringLiteral(" is longer than ") +
                                  QString::number(kLongestPrefix) + QStringLiteral(" characters."));
    }
    for (const QChar c : prefix) {
        // A barcode carries printable ASCII; a blank would end a scanned code early in many fields.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) {
            return refuse(reason, QStringLiteral("The code prefix ") + quoted(prefix) +
                                      QStringLiteral(" may hold only printable ASCII characters without blanks."));
        }
    }
    // For example "A1" is refused and "AB-" accepted; only the last character is checked for a
    // digit.
    if (isDigit(prefix.back())) {
        return refuse(reason, QStringLiteral("The code prefix ") + quoted(prefix) +
                                  QStringLiteral(" ends in a digit, which would run into the number."));
    }
    return true;
}

QString configuredPrefix(QString* refusal)
{
    if (refusal) {
        refusal->clear();
    }
    const QString prefix = readSetting(setting::CodePrefix);
    // An unset prefix is no error: the default is used and no refusal text is set.
    if (prefix.isEmpty()) {
        return defaultPrefix();
    }
    QString reason;
    if (!prefixFits(prefix, &reason)) {
        if (refusal) {
            *refusal = reason + QStringLiteral(" Codes are shown with the prefix \"") + defaultPrefix() +
                       QStringLiteral("\" instead.");
        }
        return defaultPrefix();
    }
    return prefix;
}

QString format(qint64 number, const QString& prefix)
{
    // Zeros fill on the left up to kDigits; QString::arg never cuts a longer number.
    return prefix + QStringLiteral("%1").arg(number, kDigits, 10, QLatin1Char('0'));
}

QString format(qint64 number)
{
    return format(number, configuredPrefix());
}

bool parse(const QString& text, const QString& prefix, qint64* number, QString* reason)
{
    const QString code = text.trimmed();
    if (code.isEmpty()) {
        return refuse(reason, QStringLiteral("No code was given."));
    }
    qsizetype digitsStart = 0;
    // The prefix is matched without regard to case, so "d0042" with prefix "D" gives 42.
    if (code.startsWith(prefix, Qt::CaseInsensitive)) {
        digitsStart = prefix.size();
    } else if (!isDigit(code.front())) {
        // Counts the leading non-digits, so the message for "X12" names "X" as the wrong prefix.
        qsizetype letters = 0;
        while (letters < code.size() && !isDigit(code.at(letters))) {
            ++letters;
        }
        return refuse(reason, QStringLiteral("The code ") + quoted(code) + QStringLiteral(" begins with ") +
                                  quoted(code.left(letters)) + QStringLiteral(", not with this filing system's ") +
                                  quoted(prefix) + QLatin1Char('.'));
    }
    const QString digits = code.mid(digitsStart);
    if (digits.isEmpty()) {
        return refuse(reason, QStringLiteral("The code ") + quoted(code) + QStringLiteral(" has no number."));
    }
    for (const QChar c : digits) {
        if (!isDigit(c)) {
            return refuse(reason, QStringLiteral("The code ") + quoted(code) +
                                      QStringLiteral(" holds a character that is no digit: ") + quoted(QString(c)) +
                                      QLatin1Char('.'));
        }
    }
    bool ok = false;
    // Nineteen digits or more skip the conversion and are refused. A run of zeros parses as 0 and
    // is refused too, since only values above 0 pass.
    const qint64 value = digits.size() <= kMostDigits ? digits.toLongLong(&ok) : 0;
    if (!ok || value <= 0) {
        return refuse(reason, QStringLiteral("The code ") + quoted(code) + QStringLiteral(" is no entry's number."));
    }
    *number = value;
    return true;
}

bool parseRange(const QString& text, const QString& prefix, qint64* first, qint64* last, QString* reason)
{
    const QString range = text.trimmed();
    // The separator is the first dash after a digit: a prefix may hold a dash of its own.
    qsizetype dash = -1;
    // Starts at 1, since a dash at the front has no digit before it. With prefix "A-", the text
    // "A-5-A-9" passes over the dash at index 1, which has only "A" before it, and splits at index
    // 3 into "A-5" and "A-9".
    for (qsizetype i = 1; i < range.size() && dash < 0; ++i) {
        // Blanks before the dash are dropped first, so "D10 - D20" also splits; parse() trims each
        // half.
        if (range.at(i) == QLatin1Char('-') && isDigit(range.left(i).trimmed().back())) {
            dash = i;
        }
    }
    if (dash < 0) {
        // With no dash after a digit, a single code becomes a range of one.
        if (!parse(range, prefix, first, reason)) {
            return false;
        }
        *last = *first;
        return true;
    }
    qint64 from = 0;
    qint64 to = 0;
    if (!parse(range.left(dash), prefix, &from, reason) || !parse(range.mid(dash + 1), prefix, &to, reason)) {
        return false;
    }
    if (to < from) {
        return refuse(reason, QStringLiteral("The range ") + quoted(range) +
                                  QStringLiteral(" runs backwards: give the lower code first."));
    }
    // Counted inclusively: 10 to 20 is 11 codes.
    if (to - from + 1 > kWidestRange) {
        return refuse(reason, QStringLiteral("The range ") + quoted(range) + QStringLiteral(" spans more than ") +
                                  QString::number(kWidestRange) + QStringLiteral(" codes."));
    }
    *first = from;
    *last = to;
    return true;
}

} // namespace dossaro::entry_code
