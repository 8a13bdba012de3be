// Small text helpers shared by every program.
#include "qlib/TextTools.h"

#include "qlib/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <locale>

// Non-finite or negative input shows as "0:00:00". Example: 3725.4 rounds to 3725, which gives
// "1:02:05", and 59.6 rounds to 60, which gives "0:01:00".
std::string FormatPlayTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    long long total = std::llround(seconds);
    if (total < 0)
        total = 0;
    // Hours wrap at 24, so 90000 seconds (25 hours) shows as "1:00:00".
    int hours = int((total / 3600) % 24), minutes = int(total / 60 % 60), secs = int(total % 60);
    char buffer[32];
    if (hours != 0)
        std::snprintf(buffer, sizeof buffer, "%.1d:%.2d:%.2d", hours, minutes, secs);
    else
        std::snprintf(buffer, sizeof buffer, "0:%.2d:%.2d", minutes, secs);
    return buffer;
}

std::optional<double> ParseDecimal(std::string_view text)
{
    // Every comma becomes a point, so "1,5" parses as 1.5. "1,000.5" becomes "1.000.5", which
    // fails because from_chars must consume the whole string.
    std::string cleaned = Trim(text);
    for (char& c : cleaned)
        if (c == ',')
            c = '.';
    if (cleaned.empty())
        return std::nullopt;
    const char* begin = cleaned.data();
    // from_chars does not accept a leading '+', so it is skipped here.
    if (*begin == '+')
        ++begin;
    double value = 0;
    auto [end, error] = std::from_chars(begin, cleaned.data() + cleaned.size(), value);
    if (error != std::errc() || end != cleaned.data() + cleaned.size())
        return std::nullopt;
    return value;
}

std::optional<long long> ParseInteger(std::string_view text)
{
    std::string cleaned = Trim(text);
    std::string_view digits = cleaned;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // "0x"/"0X" or "$" switches to base 16 after the sign is removed, so "-$10" gives -16.
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.starts_with("$")) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    // Hex values up to 32 bits are read as signed 32-bit, so "$FFFFFFFF" gives -1. Other values
    // must fit in long long, or the parse fails.
    if (base == 16 && value <= 0xFFFFFFFFull)
        value = static_cast<unsigned long long>(static_cast<long long>(static_cast<int32_t>(value)));
    else if (value > static_cast<unsigned long long>(INT64_MAX))
        return std::nullopt;
    long long result = static_cast<long long>(value);
    return negative ? -result : result;
}

namespace {

const std::ctype<wchar_t>* Utf8Ctype()
{
    // Built once. If the "C.UTF-8" locale is unavailable, its constructor throws and the result is
    // null, which leaves non-ASCII characters unchanged in UpperCase and LowerCase. The locale is
    // static, so the facet pointer stays valid.
    static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
        try {
            static const std::locale utf8("C.UTF-8");
            return &std::use_facet<std::ctype<wchar_t>>(utf8);
        } catch (...) {
            return nullptr;
        }
    }();
    return facet;
}

template <typename Map>
std::string MapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // ASCII bytes are mapped directly. Other sequences are decoded, mapped and re-encoded, so
        // each invalid byte turns into U+FFFD.
        if (byte < 0x80) {
            out += char(map(wchar_t(byte)));
            ++i;
            continue;
        }
        AppendUtf8(out, char32_t(map(wchar_t(NextCodePoint(text, i)))));
    }
    return out;
}

} // namespace

std::string UpperCase(std::string_view text)
{
    const auto* facet = Utf8Ctype();
    return MapCase(text, [facet](wchar_t c) {
        // ASCII letters are handled without the locale, so they change case even when the facet is
        // null.
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') ? wchar_t(c - 32) : c;
        return facet ? facet->toupper(c) : c;
    });
}

std::string LowerCase(std::string_view text)
{
    const auto* facet = Utf8Ctype();
    return MapCase(text, [facet](wchar_t c) {
        if (c < 0x80)
            return (c >= 'A' && c <= 'Z') ? wchar_t(c + 32) : c;
        return facet ? facet->tolower(c) : c;
    });
}

bool SameText(std::string_view a, std::string_view b)
{
    return UpperCase(a) == UpperCase(b);
}

std::string Trim(std::string_view text)
{
    size_t begin = 0, end = text.size();
    // Every byte up to 0x20 counts as blank, control characters included. Bytes 0x80 and above are
    // kept, so UTF-8 characters are never cut.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as one line end. "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps an
        // empty line between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> SplitList(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The <= lets a trailing empty piece be examined. With "a;" and ';', the second round finds
    // npos, clamps end to 2 and drops the empty piece.
    while (start <= text.size()) {
        size_t end = std::min(text.find(separator, start), text.size());
        std::string piece = Trim(text.substr(start, end - start));
        if (!piece.empty())
            pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    // std::toupper works per byte in the current C locale, so multibyte UTF-8 letters are compared
    // byte for byte.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}
