/*
 * Checks that a zip archive read back from a freshly written workbook is whole. It finds the end
 * record at the archive's tail, then walks each directory entry to its local header and takes the
 * part's data out, either stored or inflated. Each part must match the size and CRC-32 its entry
 * gives, and each .xml or .rels part must close its root element. The first failure returns false,
 * with a reason naming the part when one can be named.
 */
#include "print/ZipCheck.h"

#include <QtEndian>

#include <zlib.h>

namespace dossaro {

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
// The end record without a comment; the archive must end exactly there.
constexpr qsizetype kEndRecordSize = 22;
// Parts of a workbook this program writes stay far below this.
constexpr quint32 kLargestPart = 512u * 1024 * 1024;

// Reads a little-endian field at a byte offset; the callers bound the offset first.
quint16 u16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// Negative window bits mean raw deflate, with no zlib header. The result is true only when the
// stream ends and fills exactly `size` bytes, so cut or overlong data fails.
bool inflateRaw(const QByteArray& compressed, quint32 size, QByteArray* out)
{
    out->resize(size);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = size;
    const int result = inflate(&stream, Z_FINISH);
    const bool complete = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return complete;
}

// The text closes the element it opens first (or that element closes itself and nothing follows).
bool xmlClosesRoot(const QByteArray& xml)
{
    qsizetype at = 0;
    // Steps past "<?" and "<!" tags, so that in `<?xml ...?><Types ...>` the root found is Types.
    while ((at = xml.indexOf('<', at)) >= 0 && at + 1 < xml.size() && (xml[at + 1] == '?' || xml[at + 1] == '!')) {
        ++at;
    }
    if (at < 0 || at + 1 >= xml.size()) {
        return false;
    }
    qsizetype end = at + 1;
    while (end < xml.size() && xml[end] != ' ' && xml[end] != '>' && xml[end] != '/' && xml[end] != '\r' &&
           xml[end] != '\n' && xml[end] != '\t') {
        ++end;
    }
    const QByteArray root = xml.mid(at + 1, end - at - 1);
    const QByteArray tail = xml.trimmed();
    // Root Types needs the trimmed text to end in "</Types>".
    if (tail.endsWith(QByteArray("</" + root + ">"))) {
        return true;
    }
    const qsizetype rootEnd = xml.indexOf('>', at);
    // Otherwise the root must close itself, as in "<a/>", with only blanks after it.
    return rootEnd > 0 && xml[rootEnd - 1] == '/' && xml.mid(rootEnd + 1).trimmed().isEmpty();
}

} // namespace

bool zipPartsComplete(const QByteArray& archive, QString* reason)
{
    // Sets the reason only when one is asked for, and always yields false, so each check can
    // return it directly.
    auto broken = [reason](const QString& why) {
        if (reason) {
            *reason = QStringLiteral("The workbook was not written completely (%1).").arg(why);
        }
        return false;
    };
    if (archive.size() < kEndRecordSize) {
        return broken(QStringLiteral("no archive"));
    }
    // The end record sits at the end; the library writes no archive comment.
    const qsizetype endRecord = archive.size() - kEndRecordSize;
    if (u32(archive, endRecord) != kEndOfDirectory) {
        return broken(QStringLiteral("no archive directory"));
    }
    const int entries = u16(archive, endRecord + 10);
    qsizetype entry = u32(archive, endRecord + 16);
    if (entries == 0) {
        return broken(QStringLiteral("an empty archive"));
    }
    for (int i = 0; i < entries; ++i) {
        // An entry's fixed 46 bytes must lie wholly before the end record.
        if (entry + 46 > endRecord || u32(archive, entry) != kDirectoryEntry) {
            return broken(QStringLiteral("a damaged archive directory"));
        }
        const quint16 method = u16(archive, entry + 10);
        const quint32 crc = u32(archive, entry + 16);
        const quint32 compressedSize = u32(archive, entry + 20);
        const quint32 size = u32(archive, entry + 24);
        const quint16 nameLength = u16(archive, entry + 28);
        const qsizetype extraLength = u16(archive, entry + 30) + u16(archive, entry + 32);
        const qsizetype local = u32(archive, entry + 42);
        const QByteArray name = archive.mid(entry + 46, nameLength);
        entry += 46 + nameLength + extraLength;

        // The size cap bounds the buffer that inflateRaw resizes to.
        if (local + 30 > archive.size() || u32(archive, local) != kLocalHeader || size > kLargestPart) {
            return broken(QString::fromUtf8(name));
        }
        // The local header carries its own name and extra lengths, which can differ from the
        // directory's, so the data offset is taken from it.
        const qsizetype data = local + 30 + u16(archive, local + 26) + u16(archive, local + 28);
        if (data + compressedSize > endRecord) {
            return broken(QString::fromUtf8(name));
        }
        const QByteArray compressed = archive.mid(data, compressedSize);
        QByteArray content;
        // Method 0 is stored as it is and 8 is deflated; any other method fails.
        if (method == 0) {
            content = compressed;
        } else if (method != 8 || !inflateRaw(compressed, size, &content)) {
            return broken(QString::fromUtf8(name));
        }
        const uLong sum =
            crc32(0, reinterpret_cast<const Bytef*>(content.constData()), static_cast<uInt>(content.size()));
        // Stored parts skip inflateRaw, so their size is checked here too.
        if (static_cast<quint32>(content.size()) != size || sum != crc) {
            return broken(QString::fromUtf8(name));
        }
        if ((name.endsWith(".xml") || name.endsWith(".rels")) && !xmlClosesRoot(content)) {
            return broken(QString::fromUtf8(name));
        }
    }
    return true;
}

} // namespace dossaro
