#include "db/NameEncoding.h"

#include "db/RecordData.h"

#include <array>
#include <vector>

namespace dossaro {

namespace {

struct Token
{
    QChar character;
    const char16_t* token;
};

// Encoding order; the asterisk is replaced at its first occurrence only.
constexpr std::array<Token, 7> kEncoding = {{{u'\'', u"ch39"},
                                             {u'[', u"ch91"},
                                             {u']', u"ch93"},
                                             {u'#', u"ch35"},
                                             {u'*', u"ch42"},
                                             {u'%', u"ch37"},
                                             {u'|', u"ch124"}}};

// Decoding order. 78 was written for an apostrophe by an earlier version, not for the letter N.
constexpr std::array<Token, 8> kDecoding = {{{u'\'', u"39"},
                                             {u'\'', u"78"},
                                             {u'|', u"124"},
                                             {u'[', u"91"},
                                             {u']', u"93"},
                                             {u'#', u"35"},
                                             {u'*', u"42"},
                                             {u'%', u"37"}}};

constexpr QChar kAsterisk = u'*';

QString replaceSpecialCharacters(const QString& text, bool removeThem)
{
    QString result = text;
    for (const Token& entry : kEncoding) {
        const QString replacement = removeThem ? QString() : QString::fromUtf16(entry.token);
        if (entry.character == kAsterisk) {
            const qsizetype at = result.indexOf(kAsterisk);
            if (at >= 0) {
                result.replace(at, 1, replacement);
            }
        } else {
            result.replace(entry.character, replacement);
        }
    }
    return result;
}

} // namespace

QString EncodeName(const QString& text)
{
    return replaceSpecialCharacters(text, false);
}

QString StripSpecialCharacters(const QString& text)
{
    return replaceSpecialCharacters(text, true);
}

namespace {

// The old decoding, one replace pass per form in kDecoding's order. Only a chain of character-code forms that
// share an "&" needs it: there the order of the passes, not the position in the text, decides which form wins.
QString decodeByReplacing(const QString& text)
{
    struct Needle
    {
        QString text;
        QChar character;
    };
    static const std::vector<Needle> needles = [] {
        std::vector<Needle> list;
        for (const Token& entry : kDecoding) {
            list.push_back(
                {QStringLiteral("& Chr(") + QString::fromUtf16(entry.token) + QStringLiteral(") &"), entry.character});
        }
        for (const Token& entry : kDecoding) {
            list.push_back({QStringLiteral("ch") + QString::fromUtf16(entry.token), entry.character});
        }
        return list;
    }();
    QString result = text;
    for (const Needle& needle : needles) {
        result.replace(needle.text, QString(needle.character), Qt::CaseInsensitive);
    }
    return result;
}

char16_t unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

char16_t unitOf(QChar c)
{
    return c.unicode();
}

// Whether `text` continues at `at` with the lower-case ASCII `word`, ASCII letter case ignored; its length or 0.
template <typename Unit> qsizetype asciiWordAt(const Unit* text, qsizetype length, qsizetype at, const char16_t* word)
{
    qsizetype n = 0;
    for (; word[n] != 0; ++n) {
        if (at + n >= length) {
            return 0;
        }
        char16_t u = unitOf(text[at + n]);
        if (u >= u'A' && u <= u'Z') {
            u += 32;
        }
        if (u != word[n]) {
            return 0;
        }
    }
    return n;
}

// No code is the beginning of another, so at most one matches.
template <typename Unit> const Token* codeAt(const Unit* text, qsizetype length, qsizetype at, qsizetype* used)
{
    for (const Token& entry : kDecoding) {
        if ((*used = asciiWordAt(text, length, at, entry.token)) != 0) {
            return &entry;
        }
    }
    return nullptr;
}

template <typename Unit> qsizetype tokenAt(const Unit* text, qsizetype length, qsizetype at, char16_t* shown)
{
    const char16_t first = unitOf(text[at]);
    qsizetype used = 0;
    if (first == u'c' || first == u'C') {
        const Token* code = asciiWordAt(text, length, at, u"ch") ? codeAt(text, length, at + 2, &used) : nullptr;
        if (!code) {
            return 0;
        }
        *shown = code->character.unicode();
        return 2 + used;
    }
    if (first != u'&' || !asciiWordAt(text, length, at, u"& chr(")) {
        return 0;
    }
    const Token* code = codeAt(text, length, at + 6, &used);
    if (!code || !asciiWordAt(text, length, at + 6 + used, u") &")) {
        return 0;
    }
    const qsizetype end = at + 6 + used + 3;
    if (asciiWordAt(text, length, end, u" chr(")) {
        return -1;
    }
    *shown = code->character.unicode();
    return end - at;
}

} // namespace

qsizetype storedTokenAt(const char* text, qsizetype length, qsizetype at, char16_t* shown)
{
    return tokenAt(text, length, at, shown);
}

void appendDecodedUtf8(QByteArrayView stored, QByteArray* out)
{
    // Text that is not valid UTF-8 takes the way through QString, which replaces what it cannot read.
    if (!stored.isValidUtf8()) {
        *out += DecodeName(QString::fromUtf8(stored)).toUtf8();
        return;
    }
    // Tokens are ASCII, and no byte of a longer UTF-8 sequence is: the bytes are scanned as DecodeName scans units.
    const char* const text = stored.data();
    const qsizetype length = stored.size();
    const qsizetype start = out->size();
    qsizetype copied = 0;
    for (qsizetype at = 0; at < length;) {
        const char unit = text[at];
        if (unit != '&' && (unit | 0x20) != 'c') {
            ++at;
            continue;
        }
        char16_t shown = 0;
        const qsizetype used = tokenAt(text, length, at, &shown);
        if (used < 0) {
            out->truncate(start);
            out->append(DecodeName(QString::fromUtf8(stored)).toUtf8());
            return;
        }
        if (used == 0) {
            ++at;
            continue;
        }
        out->append(text + copied, at - copied).append(char(shown));
        at += used;
        copied = at;
    }
    out->append(text + copied, length - copied);
}

QString DecodeName(const QString& text)
{
    // Tokens and forms never overlap and what replaces them starts none, so one pass from the left replaces
    // what the passes in kDecoding's order would.
    const QChar* units = text.constData();
    const qsizetype length = text.size();
    QString result;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < length;) {
        const char16_t unit = units[at].unicode();
        if (unit != u'&' && (unit | 0x20) != u'c') {
            ++at;
            continue;
        }
        char16_t shown = 0;
        const qsizetype used = tokenAt(units, length, at, &shown);
        if (used < 0) {
            return decodeByReplacing(text);
        }
        if (used == 0) {
            ++at;
            continue;
        }
        if (copied == 0) {
            result.reserve(length);
        }
        result.append(units + copied, at - copied).append(QChar(shown));
        at += used;
        copied = at;
    }
    if (copied == 0) {
        return text;
    }
    return result.append(units + copied, length - copied);
}

bool IsWithinNameLength(Level level, const QString& text, int* maximum)
{
    if (isEntryLevel(level)) {
        *maximum = kMaxNameLength;
    }
    // Characters, not UTF-16 units: a letter outside the basic plane counts once.
    return text.toUcs4().size() <= *maximum;
}

bool HasNoSpecialCharacters(const QString& text)
{
    static const QString refused = QStringLiteral(".,/><~`';:}{|\\&^$#@\"()");
    for (const QChar c : text) {
        if (refused.contains(c)) {
            return false;
        }
    }
    return true;
}

} // namespace dossaro
