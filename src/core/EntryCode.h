#pragma once

#include <QString>

// The permanent code of an entry as people see, print and scan it: a prefix and the entry's number, zero-padded to
// seven digits ("D0001234"; more digits past 9,999,999). The prefix is the setting CodePrefix; it must be one a
// barcode can carry and that cannot run into the number: printable ASCII without blanks, 1 to 8 characters, not
// ending in a digit.
namespace dossaro::entry_code {

inline constexpr int kDigits = 7;
// The widest range a search by code accepts, both ends counted.
inline constexpr qint64 kWidestRange = 100000;

QString defaultPrefix();

// Whether `prefix` can be used; `reason`, when not, says why in a sentence.
bool prefixFits(const QString& prefix, QString* reason = nullptr);

// The prefix set in the settings, or the default when it is unset or unusable; `refusal`, when given, hears why a
// set prefix was refused (empty when it was not).
QString configuredPrefix(QString* refusal = nullptr);

QString format(qint64 number, const QString& prefix);
QString format(qint64 number);

// The number of one code ("D0001234", surrounding blanks ignored, the prefix in any letter case, the digits
// without their leading zeros too, or the digits alone). `reason`, on failure, says what is wrong with the text.
bool parse(const QString& text, const QString& prefix, qint64* number, QString* reason);

// A code or a range of codes "D0001200-D0001299", both ends included. A reversed range and one wider than
// kWidestRange are refused.
bool parseRange(const QString& text, const QString& prefix, qint64* first, qint64* last, QString* reason);

} // namespace dossaro::entry_code
