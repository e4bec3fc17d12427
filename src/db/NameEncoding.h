#pragma once

#include "db/Level.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The stored form of names. Names, comments and link texts are kept with a few characters replaced by
// tokens ("ch39" for an apostrophe and so on); the stored form is what the length rule measures and what
// exports contain, so it is kept even though every value now enters a statement as a bound parameter.
namespace dossaro {

inline constexpr int kMaxNameLength = 40;

// Replaces ' [ ] # % | by their tokens everywhere and `*` at its first occurrence only.
QString EncodeName(const QString& text);

// Turns stored text back into display text: first the character-code forms of earlier versions
// ("& Chr(39) &"), then the tokens, letter case ignored. Code 78 stands for an apostrophe.
QString DecodeName(const QString& text);

// The token or character-code form that starts at byte `at` of stored UTF-8 text, as DecodeName reads it: its
// length in bytes with its character in *shown; 0 when none starts there; -1 for a character-code form whose
// closing "&" opens another, which only DecodeName as a whole decodes.
qsizetype storedTokenAt(const char* text, qsizetype length, qsizetype at, char16_t* shown);

// Appends the display text of stored UTF-8 text to `out` in UTF-8: the bytes DecodeName's result would encode to,
// the stored ones copied where no token stands.
void appendDecodedUtf8(QByteArrayView stored, QByteArray* out);

// Removes the characters EncodeName replaces (the asterisk only at its first occurrence).
QString StripSpecialCharacters(const QString& text);

// True when `text` (the encoded name) has at most the level's maximum length, counted in characters. For
// the five levels *maximum becomes kMaxNameLength; for the root the caller's *maximum is used.
bool IsWithinNameLength(Level level, const QString& text, int* maximum);

// False when `text` contains one of the characters a search refuses: . , / > < ~ ` ' ; : } { | \ & ^ $ # @ " ( )
bool HasNoSpecialCharacters(const QString& text);

} // namespace dossaro
