#pragma once

#include <QString>

// Text comparison as the filing database does it: letter case ignored for all of Unicode.
namespace dossaro {

// Orders two UTF-8 texts ignoring letter case; <0, 0, >0. ASCII takes a fast path with the same order.
int compareUtf8NoCase(const char* a, int aLength, const char* b, int bLength);

// The pattern match of searches: `*` any run of characters, `?` one character, `#` one digit,
// `[list]` one character of the list (ranges `a-z` allowed), `[!list]` one character not in it;
// letter case ignored. A `[` without its closing `]` is an ordinary character.
bool matchesPattern(const QString& text, const QString& pattern);

} // namespace dossaro
