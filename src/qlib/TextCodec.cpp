// Text encodings of the files the player reads and writes.
#include "qlib/TextCodec.h"

#include <array>

namespace {

// Code points of the Windows-1250 bytes 0x80..0xFF; the five unassigned bytes map to the
// control character of the same number so that they survive a round trip.
constexpr std::array<char16_t, 128> Windows1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9
};

int SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t DecodeSequence(std::string_view bytes, size_t position, int& length)
{
    auto lead = static_cast<unsigned char>(bytes[position]);
    length = SequenceLength(lead);
    if (length == 0 || position + length > bytes.size()) {
        length = 0;
        return 0;
    }
    if (length == 1)
        return lead;
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(bytes[position + i]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t Minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        length = 0;
        return 0;
    }
    return code;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](size_t i) -> char16_t {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
    }
    return out;
}

std::string EncodeUtf16(std::string_view utf8, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto putUnit = [&](char16_t unit) {
        char high = char(unit >> 8), low = char(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t code = NextCodePoint(utf8, i);
        if (code >= 0x10000) {
            code -= 0x10000;
            putUnit(char16_t(0xD800 + (code >> 10)));
            putUnit(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            putUnit(char16_t(code));
        }
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        int length;
        DecodeSequence(bytes, i, length);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

char32_t NextCodePoint(std::string_view utf8, size_t& position)
{
    int length;
    char32_t code = DecodeSequence(utf8, position, length);
    if (length == 0) {
        ++position;
        return 0xFFFD;
    }
    position += length;
    return code;
}

size_t Utf8Length(std::string_view utf8)
{
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); ++count)
        NextCodePoint(utf8, i);
    return count;
}

std::string Windows1250ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, Windows1250High[byte - 0x80]);
    }
    return out;
}

std::string Utf8ToWindows1250(std::string_view utf8, bool* fits)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t code = NextCodePoint(utf8, i);
        if (code < 0x80) {
            out += char(code);
            continue;
        }
        char byte = '?';
        bool found = false;
        for (size_t k = 0; k < Windows1250High.size(); ++k) {
            if (Windows1250High[k] == code) {
                byte = char(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found && fits)
            *fits = false;
        out += byte;
    }
    return out;
}

size_t DetectByteOrderMark(std::string_view bytes, TTextEncoding& encoding)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        encoding = TTextEncoding::teUtf8Bom;
        return 3;
    }
    if (bytes.starts_with("\xFF\xFE")) {
        encoding = TTextEncoding::teUtf16LE;
        return 2;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        encoding = TTextEncoding::teUtf16BE;
        return 2;
    }
    return 0;
}

std::string DecodeText(std::string_view bytes, TTextEncoding* encoding)
{
    TTextEncoding found = TTextEncoding::teUtf8;
    size_t markLength = DetectByteOrderMark(bytes, found);
    std::string_view body = bytes.substr(markLength);
    std::string text;
    if (markLength == 0) {
        if (IsValidUtf8(body)) {
            text.assign(body);
        } else {
            found = TTextEncoding::teWindows1250;
            text = Windows1250ToUtf8(body);
        }
    } else if (found == TTextEncoding::teUtf8Bom) {
        text = IsValidUtf8(body) ? std::string(body) : Windows1250ToUtf8(body);
    } else {
        text = DecodeUtf16(body, found == TTextEncoding::teUtf16BE);
    }
    if (encoding)
        *encoding = found;
    return text;
}

std::string EncodeText(std::string_view utf8, TTextEncoding encoding, bool* fits)
{
    switch (encoding) {
    case TTextEncoding::teUtf8:
        return std::string(utf8);
    case TTextEncoding::teUtf8Bom:
        return "\xEF\xBB\xBF" + std::string(utf8);
    case TTextEncoding::teUtf16LE:
        return EncodeUtf16(utf8, false);
    case TTextEncoding::teUtf16BE:
        return EncodeUtf16(utf8, true);
    case TTextEncoding::teWindows1250:
        return Utf8ToWindows1250(utf8, fits);
    }
    return std::string(utf8);
}
