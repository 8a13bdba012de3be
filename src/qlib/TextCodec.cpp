// Text encodings of the files the player reads and writes.
#include "qlib/TextCodec.h"

#include "qlib/CodePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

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
            // ASCII runs are checked eight bytes at a time
            uint64_t word;
            while (i + sizeof word <= bytes.size() &&
                   (std::memcpy(&word, bytes.data() + i, sizeof word), (word & 0x8080808080808080ull) == 0))
                i += sizeof word;
            while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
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

std::string SingleByteToUtf8(std::string_view bytes, TTextEncoding encoding)
{
    const auto* table = CodePageTable(encoding);
    if (!table)
        table = CodePageTable(TTextEncoding::teWindows1250);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, (*table)[byte - 0x80]);
    }
    return out;
}

std::string Utf8ToSingleByte(std::string_view utf8, TTextEncoding encoding, bool* fits)
{
    const auto* table = CodePageTable(encoding);
    if (!table)
        table = CodePageTable(TTextEncoding::teWindows1250);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t code = NextCodePoint(utf8, i);
        if (code < 0x80) {
            out += char(code);
            continue;
        }
        auto found = std::find(table->begin(), table->end(), code);
        if (found == table->end() && fits)
            *fits = false;
        out += found == table->end() ? '?' : char(0x80 + (found - table->begin()));
    }
    return out;
}

std::string Windows1250ToUtf8(std::string_view bytes)
{
    return SingleByteToUtf8(bytes, TTextEncoding::teWindows1250);
}

std::string Utf8ToWindows1250(std::string_view utf8, bool* fits)
{
    return Utf8ToSingleByte(utf8, TTextEncoding::teWindows1250, fits);
}

std::string_view TextEncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::teUtf8: return "UTF-8";
    case TTextEncoding::teUtf8Bom: return "UTF-8 BOM";
    case TTextEncoding::teUtf16LE: return "UTF-16LE";
    case TTextEncoding::teUtf16BE: return "UTF-16BE";
    case TTextEncoding::teWindows1250: return "Windows-1250";
    case TTextEncoding::teWindows1251: return "Windows-1251";
    case TTextEncoding::teWindows1252: return "Windows-1252";
    case TTextEncoding::teWindows1253: return "Windows-1253";
    case TTextEncoding::teWindows1254: return "Windows-1254";
    case TTextEncoding::teWindows1255: return "Windows-1255";
    case TTextEncoding::teWindows1256: return "Windows-1256";
    case TTextEncoding::teWindows1257: return "Windows-1257";
    case TTextEncoding::teKoi8R: return "KOI8-R";
    }
    return "UTF-8";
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
    return DecodeText(bytes, encoding, [](std::string_view) { return TTextEncoding::teWindows1250; });
}

std::string DecodeText(std::string_view bytes, TTextEncoding* encoding,
                       const std::function<TTextEncoding(std::string_view legacyBytes)>& legacyCodePage)
{
    TTextEncoding found = TTextEncoding::teUtf8;
    size_t markLength = DetectByteOrderMark(bytes, found);
    std::string_view body = bytes.substr(markLength);
    std::string text;
    if (markLength == 0) {
        if (IsValidUtf8(body)) {
            text.assign(body);
        } else {
            found = legacyCodePage(body);
            if (!CodePageTable(found))
                found = TTextEncoding::teWindows1250;
            text = SingleByteToUtf8(body, found);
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
    default:
        return Utf8ToSingleByte(utf8, encoding, fits);
    }
}
