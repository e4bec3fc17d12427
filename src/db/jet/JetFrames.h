#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The reader process hands a table over its standard output as frames: one tag byte, the payload's length (4 bytes,
// most significant first), the payload. Columns and rows carry their fields each as a length (4 bytes) and UTF-8
// bytes. Plain C++, shared by the reader process and the program.
namespace dossaro::jet::frames {

enum Tag : char {
    Columns = 'C',
    // The number of rows the file states for the table, 8 bytes.
    StatedRows = 'N',
    Row = 'R',
    // An error text; the reader ends after it.
    Error = 'E',
    Done = 'D',
};

// Far above a real row (255 columns of one bound value each), small enough to refuse a damaged length at once.
inline constexpr std::uint32_t kMaxPayload = 8u * 1024u * 1024u;

inline void appendNumber(std::string& out, std::uint64_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
    }
}

inline std::uint64_t readNumber(const char* data, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    }
    return value;
}

inline void appendField(std::string& payload, std::string_view field)
{
    appendNumber(payload, field.size(), 4);
    payload.append(field);
}

inline std::string frame(Tag tag, std::string_view payload)
{
    std::string out;
    out.reserve(payload.size() + 5);
    out.push_back(tag);
    appendNumber(out, payload.size(), 4);
    out.append(payload);
    return out;
}

} // namespace dossaro::jet::frames
