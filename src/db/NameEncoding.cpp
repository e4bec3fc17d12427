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

QString DecodeName(const QString& text)
{
    // Every token and character-code form contains "ch"; most names have none and need no work.
    if (!text.contains(QLatin1String("ch"), Qt::CaseInsensitive)) {
        return text;
    }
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
