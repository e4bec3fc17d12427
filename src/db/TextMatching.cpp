#include "db/TextMatching.h"

#include "db/NameEncoding.h"

#include <QList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace dossaro {

namespace {

// Letters that carry their mark in their own shape, so decomposition leaves them apart from their base.
QString withoutFusedMarks(QString text)
{
    static const std::pair<char16_t, const char16_t*> fused[] = {
        {u'\u00DF', u"ss"}, {u'\u00E6', u"ae"}, {u'\u0153', u"oe"}, {u'\u00F8', u"o"},
        {u'\u0142', u"l"},  {u'\u0111', u"d"},  {u'\u0131', u"i"},  {u'\u00F0', u"d"}};
    for (const auto& [letter, base] : fused) {
        if (text.contains(QChar(letter))) {
            text.replace(QChar(letter), QString::fromUtf16(base));
        }
    }
    return text;
}

// The first level of the order: letter case folded and diacritics removed, so that É sorts with E.
QString baseLetters(const QString& folded)
{
    const QString decomposed = folded.normalized(QString::NormalizationForm_D);
    QString base;
    base.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            base.append(c);
        }
    }
    return withoutFusedMarks(base);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Canonical composition changes nothing in a text whose characters all come before the combining marks.
bool mayNeedComposition(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x300; });
}

} // namespace

bool sameNames(const QString& a, const QString& b)
{
    const QString foldedA = a.toCaseFolded();
    const QString foldedB = b.toCaseFolded();
    if (foldedA == foldedB) {
        return true;
    }
    if (!mayNeedComposition(foldedA) && !mayNeedComposition(foldedB)) {
        return false;
    }
    return foldedA.normalized(QString::NormalizationForm_C) == foldedB.normalized(QString::NormalizationForm_C);
}

int compareNames(const QString& a, const QString& b)
{
    const QString foldedA = a.toCaseFolded();
    const QString foldedB = b.toCaseFolded();
    if (const int byBase = sign(baseLetters(foldedA).compare(baseLetters(foldedB))); byBase != 0) {
        return byBase;
    }
    // Same letters: the diacritics decide, so that only a difference of letter case compares equal.
    return sign(
        foldedA.normalized(QString::NormalizationForm_C).compare(foldedB.normalized(QString::NormalizationForm_C)));
}

namespace {

// The order of two UTF-8 texts as far as ASCII decides it alone: the difference of their first differing ASCII
// letters (case ignored) or of their lengths; nothing when a non-ASCII byte takes part, because a combining mark or
// a composed letter may belong to what came before and only the whole texts tell.
std::optional<int> asciiOrder(const char* a, int aLength, const char* b, int bLength)
{
    const int common = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb) {
            continue;
        }
        if (ca >= 0x80 || cb >= 0x80) {
            return std::nullopt;
        }
        const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb) {
            return la - lb;
        }
    }
    if (aLength != bLength && static_cast<unsigned char>((aLength > bLength ? a : b)[common]) >= 0x80) {
        return std::nullopt;
    }
    return aLength - bLength;
}

} // namespace

int compareUtf8NoCase(const char* a, int aLength, const char* b, int bLength)
{
    if (const std::optional<int> order = asciiOrder(a, aLength, b, bLength)) {
        return *order;
    }
    return compareNames(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength));
}

bool sameNamesUtf8(const char* a, int aLength, const char* b, int bLength)
{
    if (const std::optional<int> order = asciiOrder(a, aLength, b, bLength)) {
        return *order == 0;
    }
    return sameNames(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength));
}

namespace {

using PatternToken = NamePattern::Token;

std::vector<PatternToken> parsePattern(const QList<uint>& p)
{
    std::vector<PatternToken> tokens;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        PatternToken token;
        if (c == U'*') {
            token.kind = PatternToken::AnyRun;
        } else if (c == U'?') {
            token.kind = PatternToken::AnyOne;
        } else if (c == U'#') {
            token.kind = PatternToken::Digit;
        } else if (c == U'[') {
            qsizetype close = i + 1;
            if (close < p.size() && p[close] == U'!') {
                ++close;
            }
            // A ']' right after the opening (or the '!') belongs to the list.
            if (close < p.size() && p[close] == U']') {
                ++close;
            }
            while (close < p.size() && p[close] != U']') {
                ++close;
            }
            if (close >= p.size()) {
                token.kind = PatternToken::Literal;
                token.ch = c;
            } else {
                token.kind = PatternToken::Set;
                qsizetype j = i + 1;
                if (p[j] == U'!') {
                    token.negated = true;
                    ++j;
                }
                for (; j < close; ++j) {
                    if (j + 2 < close && p[j + 1] == U'-') {
                        token.ranges.emplace_back(p[j], p[j + 2]);
                        j += 2;
                    } else {
                        token.ranges.emplace_back(p[j], p[j]);
                    }
                }
                i = close;
            }
        } else {
            token.kind = PatternToken::Literal;
            token.ch = c;
        }
        // Runs of asterisks match what one does.
        if (token.kind == PatternToken::AnyRun && !tokens.empty() && tokens.back().kind == PatternToken::AnyRun) {
            continue;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Every token but the asterisk takes exactly one character, so going back to the last asterisk and letting it
// take one character more is enough: no earlier asterisk needs to take more than it did. The text is read
// through `hasChar(i)` and `charAt(i)`, which is only asked for positions that hasChar confirmed, so that a
// caller can decode it lazily.
template <typename HasChar, typename CharAt>
bool matchTokens(const std::vector<PatternToken>& tokens, HasChar hasChar, CharAt charAt)
{
    const size_t none = tokens.size();
    size_t p = 0;
    size_t star = none;
    qsizetype t = 0;
    qsizetype starText = 0;
    while (hasChar(t)) {
        if (p < tokens.size() && tokens[p].kind == PatternToken::AnyRun) {
            // A last asterisk takes the rest, whatever it holds: no need to read it.
            if (p + 1 == tokens.size()) {
                return true;
            }
            star = p++;
            starText = t;
        } else if (p < tokens.size() && (tokens[p].kind == PatternToken::Literal ? tokens[p].ch == charAt(t)
                                                                                 : tokens[p].matches(charAt(t)))) {
            ++p;
            ++t;
        } else if (star != none) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].kind == PatternToken::AnyRun) {
        ++p;
    }
    return p == tokens.size();
}

} // namespace

bool NamePattern::Token::matches(char32_t c) const
{
    switch (kind) {
    case Literal:
        return c == ch;
    case AnyOne:
    case AnyRun:
        return true;
    case Digit:
        return c >= U'0' && c <= U'9';
    case Set:
        for (const auto& [low, high] : ranges) {
            if (c >= low && c <= high) {
                return !negated;
            }
        }
        return negated;
    }
    return false;
}

NamePattern::NamePattern(const QString& pattern) : m_tokens(parsePattern(pattern.toCaseFolded().toUcs4())) {}

bool NamePattern::matches(const QString& text) const
{
    const QList<uint> t = text.toCaseFolded().toUcs4();
    return matchTokens(
        m_tokens, [&t](qsizetype i) { return i < t.size(); },
        [&t](qsizetype i) { return static_cast<char32_t>(t[i]); });
}

QList<QString> NamePattern::literalRuns() const
{
    QList<QString> runs;
    QString run;
    for (const Token& token : m_tokens) {
        if (token.kind == Token::Literal) {
            const char32_t c[] = {token.ch};
            run += QString::fromUcs4(c, 1);
        } else if (!run.isEmpty()) {
            runs << std::exchange(run, QString());
        }
    }
    if (!run.isEmpty()) {
        runs << run;
    }
    return runs;
}

char32_t NamePattern::leadingLiteral() const
{
    return !m_tokens.empty() && m_tokens.front().kind == Token::Literal ? m_tokens.front().ch : 0;
}

QString foldedForMatching(const QString& text)
{
    QList<uint> folded = text.toUcs4();
    for (uint& c : folded) {
        c = QChar::toCaseFolded(static_cast<char32_t>(c));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(folded.constData()), folded.size());
}

bool NamePattern::matchesUtf8(const char* text, qsizetype length) const
{
    return matchesUtf8(text, length, false);
}

bool NamePattern::matchesStoredUtf8(const char* text, qsizetype length) const
{
    return matchesUtf8(text, length, true);
}

bool NamePattern::matchesUtf8(const char* text, qsizetype length, bool stored) const
{
    // Most rows fail at their first characters: while the pattern begins with ASCII letters taken literally and the
    // text with ASCII characters that start no token, each is its own fold, and a difference ends the match.
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        for (qsizetype at = 0; at < length && at < static_cast<qsizetype>(m_tokens.size()); ++at) {
            const Token& token = m_tokens[static_cast<size_t>(at)];
            const unsigned char c = bytes[at];
            if (token.kind != Token::Literal || token.ch >= 0x80 || c >= 0x80 || (stored && c == '&')) {
                break;
            }
            if (stored && (c | 0x20) == 'c' && at + 1 < length && (bytes[at + 1] | 0x20) == 'h') {
                // A "ch" that starts no token (as in "March") is two plain letters.
                char16_t shown = 0;
                if (storedTokenAt(text, length, at, &shown) != 0) {
                    break;
                }
            }
            if (token.ch != (c >= 'A' && c <= 'Z' ? char32_t(c + 32) : char32_t(c))) {
                return false;
            }
        }
    }
    // Decoded and folded only as far as the match reads, into a buffer kept between calls: a search calls this
    // once per row, and most rows fail at their first characters.
    thread_local std::vector<char32_t> buffer;
    std::vector<char32_t>& folded = buffer;
    folded.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    qsizetype next = 0;
    // Invalid UTF-8, or stored text only DecodeName as a whole decodes: the whole text is converted instead.
    bool invalid = false;
    auto decodeOne = [&]() {
        const unsigned char lead = bytes[next];
        // Every token begins with "ch" and every character-code form with "&", in any letter case.
        if (stored && (lead == '&' || ((lead | 0x20) == 'c' && next + 1 < length && (bytes[next + 1] | 0x20) == 'h'))) {
            char16_t shown = 0;
            const qsizetype used = storedTokenAt(text, length, next, &shown);
            if (used < 0) {
                invalid = true;
                return;
            }
            if (used > 0) {
                // Every character a token stands for is its own case fold.
                folded.push_back(shown);
                next += used;
                return;
            }
        }
        if (lead < 0x80) {
            // Folding an ASCII letter is lowering it.
            folded.push_back(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
            ++next;
            return;
        }
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || next + extra >= length) {
            invalid = true;
            return;
        }
        char32_t c = lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if ((bytes[next + k] & 0xC0) != 0x80) {
                invalid = true;
                return;
            }
            c = (c << 6) | (bytes[next + k] & 0x3F);
        }
        folded.push_back(QChar::toCaseFolded(c));
        next += extra + 1;
    };
    const bool matched = matchTokens(
        m_tokens,
        [&](qsizetype i) {
            while (!invalid && static_cast<qsizetype>(folded.size()) <= i && next < length) {
                decodeOne();
            }
            return !invalid && i < static_cast<qsizetype>(folded.size());
        },
        [&folded](qsizetype i) { return folded[static_cast<size_t>(i)]; });
    if (!invalid) {
        return matched;
    }
    const QString whole = QString::fromUtf8(text, length);
    return matches(stored ? DecodeName(whole) : whole);
}

namespace {

// Every token holds "ch" and a digit, every character-code form of earlier versions "chr", in some letter case;
// a stored text with neither is its own display form.
bool mayNeedDecoding(const char* text, qsizetype length)
{
    for (qsizetype i = 0; i + 2 < length; ++i) {
        if ((text[i] == 'c' || text[i] == 'C') && (text[i + 1] == 'h' || text[i + 1] == 'H') &&
            ((text[i + 2] >= '0' && text[i + 2] <= '9') || text[i + 2] == 'r' || text[i + 2] == 'R')) {
            return true;
        }
    }
    return false;
}

} // namespace

FindMatch::FindMatch(const QString& text, bool wholeWord)
    : m_text(text), m_textUtf8(text.toUtf8()), m_wholeWord(wholeWord)
{
    if (!wholeWord) {
        m_pattern.emplace(text);
        const char32_t lead = m_pattern->leadingLiteral();
        if ((lead >= U'a' && lead <= U'z') || (lead >= U'0' && lead <= U'9')) {
            m_lead = static_cast<unsigned char>(lead);
        }
    }
}

bool FindMatch::matchesStoredUtf8(const char* stored, qsizetype length) const
{
    if (!m_wholeWord) {
        return m_pattern->matchesStoredUtf8(stored, length);
    }
    return mayNeedDecoding(stored, length) ? sameNames(DecodeName(QString::fromUtf8(stored, length)), m_text)
                                           : sameNamesUtf8(stored, static_cast<int>(length), m_textUtf8.constData(),
                                                           static_cast<int>(m_textUtf8.size()));
}

bool matchesPattern(const QString& text, const QString& pattern)
{
    return NamePattern(pattern).matches(text);
}

} // namespace dossaro
