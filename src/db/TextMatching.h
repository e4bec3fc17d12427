#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <utility>
#include <vector>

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

// The text as the pattern match compares it: each character case folded on its own.
QString foldedForMatching(const QString& text);

// matchesPattern with the pattern read once, for matching it against many texts.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern);

    bool matches(const QString& text) const;
    // The same on UTF-8 text; a text of ASCII characters alone is matched without converting it.
    bool matchesUtf8(const char* text, qsizetype length) const;
    // matches(DecodeName(text)) on stored UTF-8 text, its tokens decoded as they are read.
    bool matchesStoredUtf8(const char* text, qsizetype length) const;
    // The runs of characters the pattern takes literally, case folded as it compares them, in their order: every
    // text it matches holds each of them, folded by foldedForMatching.
    QList<QString> literalRuns() const;
    // The character the pattern's first token takes literally, folded; 0 when it begins with another token.
    char32_t leadingLiteral() const;

    struct Token
    {
        enum Kind { Literal, AnyRun, AnyOne, Digit, Set } kind = Literal;
        char32_t ch = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;

        bool matches(char32_t c) const;
    };

private:
    bool matchesUtf8(const char* text, qsizetype length, bool stored) const;

    std::vector<Token> m_tokens;
};

// The test of a search on one stored name or comment (SQLite's FIND_MATCH, and the program's own filter on a
// server): whether its display form equals `text` (whole word, letter case ignored) or matches `text` as a pattern.
class FindMatch
{
public:
    FindMatch(const QString& text, bool wholeWord);
    bool matchesStoredUtf8(const char* stored, qsizetype length) const;
    // False only for stored text matchesStoredUtf8 turns down: its first byte an ASCII character other than the
    // pattern's first letter or digit, in either case. Cheap enough to ask of every row first.
    bool mayMatchStoredUtf8(const char* stored, qsizetype length) const
    {
        if (m_lead == 0 || length == 0) {
            return true;
        }
        const auto first = static_cast<unsigned char>(stored[0]);
        return first >= 0x80 || (first | 0x20) == m_lead;
    }

private:
    QString m_text;
    QByteArray m_textUtf8;
    bool m_wholeWord;
    std::optional<NamePattern> m_pattern;
    // The folded ASCII letter or digit a pattern begins with, taken literally; 0 for none. Every token of the stored
    // form stands for a character neither letter nor digit, and only a character beyond ASCII folds to an ASCII one.
    unsigned char m_lead = 0;
};

} // namespace dossaro
