#pragma once

#include <QString>

// Text comparison as the filing database does it: as a reader orders names.
namespace dossaro {

// Orders names by their letters first, letter case and diacritics ignored (É beside E, Ø beside O), then by
// their diacritics; only texts that differ in letter case alone compare equal. Returns -1, 0 or 1.
int compareNames(const QString& a, const QString& b);

// compareNames(a, b) == 0, without finding the order: case folded and canonically composed texts are equal.
bool sameNames(const QString& a, const QString& b);
bool sameNamesUtf8(const char* a, int aLength, const char* b, int bLength);

// compareNames on UTF-8 texts (<0, 0, >0), with a fast path for ASCII that gives the same order.
int compareUtf8NoCase(const char* a, int aLength, const char* b, int bLength);

// The pattern match of searches: `*` any run of characters, `?` one character, `#` one digit,
// `[list]` one character of the list (ranges `a-z` allowed), `[!list]` one character not in it;
// letter case ignored. A `[` without its closing `]` is an ordinary character.
bool matchesPattern(const QString& text, const QString& pattern);

} // namespace dossaro
