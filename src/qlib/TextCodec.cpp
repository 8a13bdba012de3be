// Text encodings of the files the player reads and writes.
#include "qlib/TextCodec.h"

#include "qlib/CodePages.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Gives the byte length of the UTF-8 sequence a lead byte starts, or 0 when the byte cannot start
// one. Continuation bytes 0x80–0xBF give 0. So do 0xC0 and 0xC1, which could only start overlong
// two-byte forms, and 0xF5 and above, which would pass U+10FFFF.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes one sequence at position, which must be inside bytes. length is set to the bytes used,
// or to 0 when the sequence is truncated or malformed, and the result is then 0. Callers test
// length, not the result, because U+0000 is a valid answer.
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
    // 0x7F >> length keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. Example: "\xC3\xA9" gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(bytes[position + i]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // The table is indexed by length and holds the smallest code point that needs that many bytes,
    // so overlong forms fail. For example "\xE0\x80\x80" decodes to 0, which is below 0x800.
    static constexpr char32_t Minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        length = 0;
        return 0;
    }
    return code;
}

// Reads 16-bit units in the given byte order and writes UTF-8. A trailing odd byte is ignored,
// because the loop needs two bytes per unit.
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
        // A high surrogate is combined only when a low one follows. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Unpaired surrogates become U+FFFD, so the output stays well-formed UTF-8.
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
    }
    return out;
}

// The output always starts with the byte-order mark of the chosen order. Invalid UTF-8 bytes reach
// this code as U+FFFD through NextCodePoint.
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
        // Splits into a surrogate pair. 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives
        // D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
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

struct TEncodingName {
    TTextEncoding Encoding;
    std::string_view Name;  // as shown, and as iconv knows it
};

// Searched linearly by TextEncodingName. Each name is both shown to the user and passed to
// iconv_open, so a name iconv does not accept makes IconvConvert return false.
constexpr TEncodingName EncodingNames[] = {
    {TTextEncoding::teUtf8, "UTF-8"},               {TTextEncoding::teUtf8Bom, "UTF-8 BOM"},
    {TTextEncoding::teUtf16LE, "UTF-16LE"},         {TTextEncoding::teUtf16BE, "UTF-16BE"},
    {TTextEncoding::teWindows1250, "Windows-1250"}, {TTextEncoding::teWindows1251, "Windows-1251"},
    {TTextEncoding::teWindows1252, "Windows-1252"}, {TTextEncoding::teWindows1253, "Windows-1253"},
    {TTextEncoding::teWindows1254, "Windows-1254"}, {TTextEncoding::teWindows1255, "Windows-1255"},
    {TTextEncoding::teWindows1256, "Windows-1256"}, {TTextEncoding::teWindows1257, "Windows-1257"},
    {TTextEncoding::teKoi8R, "KOI8-R"},             {TTextEncoding::teWindows1258, "Windows-1258"},
    {TTextEncoding::teIso88593, "ISO-8859-3"},      {TTextEncoding::teIso88594, "ISO-8859-4"},
    {TTextEncoding::teIso88595, "ISO-8859-5"},      {TTextEncoding::teIso88596, "ISO-8859-6"},
    {TTextEncoding::teIso88597, "ISO-8859-7"},      {TTextEncoding::teIso88598, "ISO-8859-8"},
    {TTextEncoding::teIso885910, "ISO-8859-10"},    {TTextEncoding::teIso885915, "ISO-8859-15"},
    {TTextEncoding::teIbm855, "IBM855"},            {TTextEncoding::teIbm866, "IBM866"},
    {TTextEncoding::teMacCyrillic, "MAC-CYRILLIC"}, {TTextEncoding::teTis620, "TIS-620"},
    {TTextEncoding::teViscii, "VISCII"},            {TTextEncoding::teShiftJis, "Shift_JIS"},
    {TTextEncoding::teEucJp, "EUC-JP"},             {TTextEncoding::teIso2022Jp, "ISO-2022-JP"},
    {TTextEncoding::teGb18030, "GB18030"},          {TTextEncoding::teIso2022Cn, "ISO-2022-CN"},
    {TTextEncoding::teBig5, "Big5"},                {TTextEncoding::teEucTw, "EUC-TW"},
    {TTextEncoding::teUhc, "CP949"},              {TTextEncoding::teIso2022Kr, "ISO-2022-KR"},
};

// Converts with iconv, replacing what does not convert (one input byte at a time) by
// replacement; false when iconv does not know one of the encodings.
bool IconvConvert(std::string_view in, const char* from, const char* to, std::string_view replacement,
                  std::string& out, bool* fits)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return false;
    out.clear();
    // Output goes into a fixed stack buffer and is appended to out after each iconv call.
    out.reserve(in.size() * 2);
    char buffer[4096];
    char* input = const_cast<char*>(in.data());
    size_t inputLeft = in.size();
    bool flushed = false;
    // After all input is consumed, further calls pass null input, which makes iconv write any
    // closing shift sequence. The loop ends only when such a call writes nothing.
    while (!flushed) {
        char* output = buffer;
        size_t outputLeft = sizeof buffer;
        size_t result = inputLeft ? iconv(converter, &input, &inputLeft, &output, &outputLeft)
                                  : iconv(converter, nullptr, nullptr, &output, &outputLeft);
        // Appended before the error check, because iconv has already stored what it converted
        // before it stopped.
        out.append(buffer, size_t(output - buffer));
        if (result != size_t(-1)) {
            flushed = inputLeft == 0 && output == buffer;
            continue;
        }
        // E2BIG only means the buffer is full. The next round starts with an empty buffer and the
        // remaining input.
        if (errno == E2BIG)
            continue;
        // EILSEQ or an incomplete sequence at the end: skip one byte (a whole character when
        // encoding from UTF-8) and start the shift state afresh
        size_t skip = 1;
        // For UTF-8 input, NextCodePoint measures the whole character, so an unconvertible
        // character costs one replacement, not one per byte.
        if (std::string_view(from) == "UTF-8") {
            skip = 0;
            NextCodePoint(std::string_view(input, inputLeft), skip);
        }
        out += replacement;
        if (fits)
            *fits = false;
        input += skip;
        inputLeft -= skip;
        // Resets the conversion state so that the bytes after the skipped ones start from the
        // initial shift state.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return true;
}

// Valid UTF-8 kept, every byte that does not start a valid sequence made U+FFFD.
std::string LenientUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 16);
    for (size_t i = 0; i < bytes.size();) {
        size_t start = i;
        char32_t code = NextCodePoint(bytes, i);
        // NextCodePoint returns U+FFFD both for a bad byte, advancing one byte, and for a genuine
        // EF BF BD. The substring test separates the two cases. Either way, exactly those three
        // bytes are written.
        if (code == 0xFFFD && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD"))
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(start, i - start));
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
            // memcpy reads eight bytes without alignment concerns, and the mask tests the high bit
            // of all eight at once. A word with any byte of 0x80 or above ends the fast path.
            while (i + sizeof word <= bytes.size() &&
                   (std::memcpy(&word, bytes.data() + i, sizeof word), (word & 0x8080808080808080ull) == 0))
                i += sizeof word;
            while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
                ++i;
            continue;
        }
        int length;
        // A non-ASCII lead is checked fully: truncation, continuation bytes, overlong forms,
        // surrogates and the U+10FFFF limit.
        DecodeSequence(bytes, i, length);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The byte count is chosen only by magnitude. Values are not checked, so a surrogate or a value
// above 0x10FFFF is written in the same pattern.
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

// position must be below utf8.size(). A failed decode still advances by one byte, so loops over
// arbitrary bytes always make progress.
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
    // Each invalid byte counts as one character, matching the single U+FFFD that NextCodePoint
    // yields for it.
    for (size_t i = 0; i < utf8.size(); ++count)
        NextCodePoint(utf8, i);
    return count;
}

std::string SingleByteToUtf8(std::string_view bytes, TTextEncoding encoding)
{
    // The table is indexed by byte - 0x80, so byte 0x80 reads entry 0 and 0xFF reads entry 127.
    // Bytes below 0x80 are copied as ASCII.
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
        // Linear search. The index of the match is the byte: a match at index 5 writes 0x85. *fits
        // is only ever cleared, so the caller must set it to true first.
        auto found = std::find(table->begin(), table->end(), code);
        if (found == table->end() && fits)
            *fits = false;
        out += found == table->end() ? '?' : char(0x80 + (found - table->begin()));
    }
    return out;
}

std::string LegacyToUtf8(std::string_view bytes, TTextEncoding encoding)
{
    if (CodePageTable(encoding))
        return SingleByteToUtf8(bytes, encoding);
    std::string out;
    std::string_view name = TextEncodingName(encoding);
    // Only encodings from teWindows1258 on go to iconv. An earlier encoding without a table, or an
    // iconv that does not know the name, falls back to Windows-1250.
    if (encoding >= TTextEncoding::teWindows1258 && IconvConvert(bytes, name.data(), "UTF-8", "\xEF\xBF\xBD", out, nullptr))
        return out;
    return Windows1250ToUtf8(bytes);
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
    for (const auto& row : EncodingNames)
        if (row.Encoding == encoding)
            return row.Name;
    // An encoding missing from the table is named "UTF-8".
    return "UTF-8";
}

// encoding is left untouched when no mark is found and 0 is returned.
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

bool DetectUtf16WithoutMark(std::string_view bytes, TTextEncoding& encoding)
{
    // a UTF-16 file of Latin text has a NUL in nearly every unit; Cyrillic or CJK text still has
    // its digits, blanks and line ends
    bytes = bytes.substr(0, std::min<size_t>(bytes.size(), 1 << 16) & ~size_t(1));
    size_t units = bytes.size() / 2, evenNuls = 0, oddNuls = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        evenNuls += bytes[i] == 0;
        oddNuls += bytes[i + 1] == 0;
    }
    // Fewer than two units are never taken as UTF-16.
    if (units < 2)
        return false;
    // At least a quarter of the units must have a NUL on one side, and the other side may have at
    // most one sixteenth as many. With 100 little-endian ASCII units, oddNuls is 100 and evenNuls
    // is 0, so 400 >= 100 and 0 <= 100 gives teUtf16LE.
    if (oddNuls * 4 >= units && evenNuls * 16 <= oddNuls) {
        encoding = TTextEncoding::teUtf16LE;
        return true;
    }
    if (evenNuls * 4 >= units && oddNuls * 16 <= evenNuls) {
        encoding = TTextEncoding::teUtf16BE;
        return true;
    }
    return false;
}

namespace {

// legacyCodePage empty: the files the program writes itself, Windows-1250 when not Unicode.
std::string DecodeAnyText(std::string_view bytes, TTextEncoding* encoding,
                          const std::function<TTextEncoding(std::string_view legacyBytes)>& legacyCodePage)
{
    // found starts as teUtf8, so text with no mark that is valid UTF-8 reports teUtf8.
    TTextEncoding found = TTextEncoding::teUtf8;
    size_t markLength = DetectByteOrderMark(bytes, found);
    std::string_view body = bytes.substr(markLength);
    std::string text;
    // UTF-16 without a mark is sniffed only when a legacyCodePage callback is given.
    if (markLength == 0 && legacyCodePage && DetectUtf16WithoutMark(body, found)) {
        text = DecodeUtf16(body, found == TTextEncoding::teUtf16BE);
    } else if (markLength == 0) {
        if (IsValidUtf8(body)) {
            text.assign(body);
        } else {
            found = legacyCodePage ? legacyCodePage(body) : TTextEncoding::teWindows1250;
            // A UTF-8 answer for invalid bytes is reported as teUtf8, because no mark was present.
            if (found == TTextEncoding::teUtf8 || found == TTextEncoding::teUtf8Bom) {
                found = TTextEncoding::teUtf8;
                text = LenientUtf8(body);
            } else {
                // An answer before teWindows1258 that has no table is replaced by Windows-1250, so
                // the reported encoding is the one actually used to decode.
                if (!CodePageTable(found) && found < TTextEncoding::teWindows1258)
                    found = TTextEncoding::teWindows1250;
                text = LegacyToUtf8(body, found);
            }
        }
    } else if (found == TTextEncoding::teUtf8Bom) {
        // A UTF-8 mark followed by invalid UTF-8 is decoded as Windows-1250, but is still reported
        // as teUtf8Bom.
        text = IsValidUtf8(body) ? std::string(body) : Windows1250ToUtf8(body);
    } else {
        text = DecodeUtf16(body, found == TTextEncoding::teUtf16BE);
    }
    if (encoding)
        *encoding = found;
    return text;
}

} // namespace

std::string DecodeText(std::string_view bytes, TTextEncoding* encoding)
{
    // An empty function turns off UTF-16 sniffing and makes Windows-1250 the fallback.
    return DecodeAnyText(bytes, encoding, {});
}

std::string DecodeText(std::string_view bytes, TTextEncoding* encoding,
                       const std::function<TTextEncoding(std::string_view legacyBytes)>& legacyCodePage)
{
    return DecodeAnyText(bytes, encoding, legacyCodePage);
}

std::string EncodeText(std::string_view utf8, TTextEncoding encoding, bool* fits)
{
    switch (encoding) {
    case TTextEncoding::teUtf8:
        // The text is passed through unchanged and is not validated.
        return std::string(utf8);
    case TTextEncoding::teUtf8Bom:
        return "\xEF\xBB\xBF" + std::string(utf8);
    case TTextEncoding::teUtf16LE:
        return EncodeUtf16(utf8, false);
    case TTextEncoding::teUtf16BE:
        return EncodeUtf16(utf8, true);
    default:
        // Encodings without a table try iconv with '?' as the replacement. When iconv does not
        // know the name, Utf8ToSingleByte is used, which falls back to the Windows-1250 table.
        if (!CodePageTable(encoding)) {
            std::string out;
            if (IconvConvert(utf8, "UTF-8", TextEncodingName(encoding).data(), "?", out, fits))
                return out;
        }
        return Utf8ToSingleByte(utf8, encoding, fits);
    }
}
