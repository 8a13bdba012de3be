// One registry hive in memory and its ".reg" text form.
#include "Platform/RegistryHive.h"

#include "qlib/TextCodec.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The first line that is neither blank nor a ';' comment must equal this text or OldHeader
// exactly, or parsing fails. FormatHive always writes this header, so a hive read in the old form
// is written back in the current one.
const std::string_view Header = "Windows Registry Editor Version 5.00";
const std::string_view OldHeader = "REGEDIT4";
// AppendHexValue breaks a hex line before the next piece would make it, plus the trailing
// backslash, longer than this.
constexpr size_t HexLineWidth = 80;

// Strings inside the format are UTF-16LE; ours are UTF-8.
std::string ToUtf16(std::string_view utf8)
{
    // The first two bytes of EncodeText's result are cut off before the text is written as hex.
    return EncodeText(utf8, TTextEncoding::teUtf16LE).substr(2);
}

// The text of string data: UTF-16LE in the current format, ANSI in the old "REGEDIT4" one.
std::string StringOfData(std::string_view bytes, bool unicode)
{
    // Only current-format data gets the two-byte prefix before DecodeText; old REGEDIT4 bytes are
    // passed on unchanged.
    return DecodeText(unicode ? std::string("\xFF\xFE") + std::string(bytes) : std::string(bytes));
}

std::string UntilNul(std::string text)
{
    // find gives npos when there is no NUL, so min keeps the whole text; "ab\0c" becomes "ab".
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

// The strings of a multi-string, each followed by a NUL; the list ends at the first empty one.
std::string MultiStringData(std::string_view nulSeparated)
{
    std::string data;
    size_t start = 0;
    while (start < nulSeparated.size()) {
        // Data without a final NUL still yields its last string: "a\0b" gives "a\0b\0". With
        // "a\0b\0\0", the empty piece at the double NUL ends the loop, giving "a\0b\0".
        size_t end = std::min(nulSeparated.size(), nulSeparated.find('\0', start));
        if (end == start)
            break;
        data.append(nulSeparated.substr(start, end - start)).push_back('\0');
        start = end + 1;
    }
    return data;
}

// Only backslash and double quote are escaped, the two that ParseQuoted unescapes. AppendValue
// keeps strings with line breaks out of this form.
std::string Quote(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view text, size_t& pos, std::string& out)
{
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // A backslash before any other character is kept as it is, so "a\b" reads back as a\b.
        if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '\\' || text[pos + 1] == '"'))
            c = text[++pos];
        out += c;
    }
    // No closing quote before the end: the caller gets false and whatever was collected in out.
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns ASCII 'A'..'F' into 'a'..'f'. Any other character ends up outside
    // a..f and gives -1.
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::optional<uint32_t> ParseHexNumber(std::string_view text, size_t maxDigits)
{
    // maxDigits keeps value in range: 8 digits fill a uint32_t exactly, 2 fill a byte. Empty text
    // fails.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // "1f": 0x1, then 0x1 << 4 | 0xf = 31.
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

// "01,ff,0a" (blanks allowed around the bytes) to bytes.
std::optional<std::string> ParseHexBytes(std::string_view text)
{
    std::string bytes;
    // Blank data, as in "hex:" with nothing after it, is a valid empty value.
    if (Trim(text).empty())
        return bytes;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string piece = Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        bool last = comma == std::string_view::npos;
        // "01,ff," reads as two bytes. A lone "," fails, because the empty piece then reaches
        // ParseHexNumber, and so does an empty piece in the middle such as "01,,02".
        if (piece.empty() && last && !bytes.empty())
            return bytes;  // a trailing comma
        auto byte = ParseHexNumber(piece, 2);
        if (!byte)
            return std::nullopt;
        bytes += char(*byte);
        if (last)
            return bytes;
        start = comma + 1;
    }
}

// The data part of a value line (after "="); nullopt when it does not parse.
std::optional<TRegValue> ParseData(std::string_view data, bool unicode)
{
    TRegValue value;
    if (data.starts_with('"')) {
        size_t pos = 0;
        // Only blanks may follow the closing quote; "\"a\" x" fails.
        if (!ParseQuoted(data, pos, value.Data) || !Trim(data.substr(pos)).empty())
            return std::nullopt;
        value.Type = REG_SZ;
        return value;
    }
    if (data.starts_with("dword:")) {
        // Up to 8 hex digits; "dword:" with nothing after it fails.
        auto number = ParseHexNumber(Trim(data.substr(6)), 8);
        if (!number)
            return std::nullopt;
        value.Type = REG_DWORD;
        value.Data = DwordData(*number);
        return value;
    }
    // REG_BINARY stays the type for "hex:". "hex(N):" replaces it with N read as hex, so "hex(7):"
    // gives type 7.
    value.Type = REG_BINARY;
    if (data.starts_with("hex(")) {
        size_t close = data.find("):");
        // The type digits lie between "hex(" and "):"; without "):" the line fails.
        auto type = close == std::string_view::npos ? std::nullopt : ParseHexNumber(data.substr(4, close - 4), 8);
        if (!type)
            return std::nullopt;
        value.Type = *type;
        data.remove_prefix(close + 2);
    } else if (data.starts_with("hex:")) {
        data.remove_prefix(4);
    } else {
        return std::nullopt;
    }
    auto bytes = ParseHexBytes(data);
    if (!bytes)
        return std::nullopt;
    // Strings and expandable strings keep their text up to the first NUL, and multi-strings are
    // rebuilt as a NUL-terminated list. Every other type keeps the raw bytes.
    if (value.Type == REG_SZ || value.Type == REG_EXPAND_SZ)
        value.Data = UntilNul(StringOfData(*bytes, unicode));
    else if (value.Type == REG_MULTI_SZ)
        value.Data = MultiStringData(StringOfData(*bytes, unicode));
    else
        value.Data = std::move(*bytes);
    return value;
}

void AppendHexValue(std::string& out, std::string line, std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        char piece[4];
        std::snprintf(piece, sizeof piece, "%02x", unsigned(static_cast<unsigned char>(bytes[i])));
        std::string next = piece;
        if (i + 1 < bytes.size())
            next += ',';
        // The +1 leaves room for the backslash. Each full piece "xx," is 3 characters, and
        // continuation lines start with two spaces.
        if (line.size() + next.size() + 1 > HexLineWidth) {
            out += line + "\\\n";
            line = "  ";
        }
        line += next;
    }
    out += line + '\n';
}

void AppendValue(std::string& out, const TRegValue& value)
{
    // The default value (empty name) is written as @=, which ApplyValueLine reads back as an empty
    // name.
    std::string line = value.Name.empty() ? "@=" : Quote(value.Name) + "=";
    switch (value.Type) {
    case REG_SZ:
        // A quoted string cannot hold CR or LF, since the text is split into lines. Such strings
        // fall through to hex(type) form, and ParseData turns them back into text.
        if (value.Data.find_first_of("\r\n") == std::string::npos) {
            out += line + Quote(value.Data) + '\n';
            return;
        }
        [[fallthrough]];
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
        // For a multi-string, Data already ends each string with a NUL. The two zero bytes
        // appended end the whole text, so MultiStringData stops there when it is read back.
        AppendHexValue(out, line + FormatText("hex(%x):", value.Type), ToUtf16(value.Data) + std::string(2, '\0'));
        return;
    case REG_DWORD:
        // A DWORD whose data is not 4 bytes falls through to the generic hex(type) form, so its
        // bytes are kept as they are.
        if (value.Data.size() == 4) {
            out += line + FormatText("dword:%08x\n", DwordValue(value.Data));
            return;
        }
        break;
    case REG_BINARY:
        AppendHexValue(out, line + "hex:", value.Data);
        return;
    }
    // Unknown types are written with their raw bytes, e.g. type 0xb as "hex(b):..."; ParseData
    // keeps raw bytes for them.
    AppendHexValue(out, line + FormatText("hex(%x):", value.Type), value.Data);
}

void AppendKey(std::string& out, const TRegKey& key, const std::string& fullName, bool isRoot)
{
    // The root's own section appears only when it has values. Every other key gets a section even
    // when empty, so empty keys survive a rewrite.
    if (!isRoot || !key.Values.empty()) {
        out += "[" + fullName + "]\n";
        for (const auto& value : key.Values)
            AppendValue(out, value);
        out += '\n';
    }
    // Children follow their parent and carry the full path in their stored spelling, which is what
    // ParseHive expects.
    for (const auto& [upper, subKey] : key.SubKeys)
        AppendKey(out, *subKey, fullName + "\\" + subKey->Name, false);
}

} // namespace

std::vector<std::string> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The <= pass picks up the last name. Empty pieces are dropped: "\A\\B\" gives {A, B}.
    while (start <= path.size()) {
        size_t end = std::min(path.size(), path.find('\\', start));
        if (end > start)
            names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string DwordData(uint32_t number)
{
    std::string data;
    // Little-endian: 0x12345678 becomes the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        data += char(number >> (8 * i) & 0xFF);
    return data;
}

uint32_t DwordValue(std::string_view data)
{
    uint32_t number = 0;
    // At most 4 bytes are read, last byte first; "\x78\x56" gives 0x5678.
    for (size_t i = std::min<size_t>(data.size(), 4); i-- > 0;)
        number = number << 8 | static_cast<unsigned char>(data[i]);
    return number;
}

const TRegKey* TRegKey::FindKey(const std::vector<std::string>& path) const
{
    const TRegKey* key = this;
    for (const auto& name : path) {
        // Keys are matched by their upper-cased name. An empty path returns this key itself.
        auto it = key->SubKeys.find(UpperCase(name));
        if (it == key->SubKeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

TRegKey* TRegKey::FindKey(const std::vector<std::string>& path)
{
    return const_cast<TRegKey*>(std::as_const(*this).FindKey(path));
}

TRegKey& TRegKey::CreateKey(const std::vector<std::string>& path)
{
    TRegKey* key = this;
    for (const auto& name : path) {
        // operator[] inserts an empty slot for a missing name. An existing key keeps its first
        // spelling, so creating "foo" under "FOO" returns "FOO".
        auto& slot = key->SubKeys[UpperCase(name)];
        if (!slot) {
            slot = std::make_unique<TRegKey>();
            slot->Name = name;
        }
        key = slot.get();
    }
    return *key;
}

bool TRegKey::DeleteKey(const std::vector<std::string>& path)
{
    if (path.empty())
        return false;
    // The last name is erased from its parent's map. An empty path is refused, so the root itself
    // is never deleted here.
    TRegKey* parent = FindKey(std::vector<std::string>(path.begin(), path.end() - 1));
    return parent && parent->SubKeys.erase(UpperCase(path.back())) > 0;
}

const TRegValue* TRegKey::FindValue(std::string_view name) const
{
    // A linear, case-insensitive scan over Values, which keep their insertion order.
    std::string upper = UpperCase(name);
    for (const auto& value : Values)
        if (UpperCase(value.Name) == upper)
            return &value;
    return nullptr;
}

void TRegKey::SetValue(TRegValue value)
{
    // An existing value keeps its place and its first spelling; only Type and Data are replaced.
    if (auto* existing = const_cast<TRegValue*>(FindValue(value.Name))) {
        existing->Type = value.Type;
        existing->Data = std::move(value.Data);
    } else {
        Values.push_back(std::move(value));
    }
}

bool TRegKey::DeleteValue(std::string_view name)
{
    const TRegValue* value = FindValue(name);
    if (!value)
        return false;
    // The pointer difference gives the index; the remaining values keep their order.
    Values.erase(Values.begin() + (value - Values.data()));
    return true;
}

namespace {

// Applies one value line ("name"=data, @=data, "name"=-) to section; false when it does not
// parse or belongs to no section.
bool ApplyValueLine(const std::string& line, TRegKey* section, bool unicode)
{
    // Value lines before any section, or after a bad or "[-...]" section line, have no section and
    // fail.
    if (!section)
        return false;
    TRegValue value;
    size_t pos = 0;
    if (line.starts_with('@'))
        pos = 1;
    else if (!line.starts_with('"') || !ParseQuoted(line, pos, value.Name))
        return false;
    // Only spaces are allowed between the closing quote (or @) and '='.
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string data = Trim(std::string_view(line).substr(pos + 1));
    // Deleting a value that is missing still counts as a parsed line.
    if (data == "-") {
        section->DeleteValue(value.Name);
        return true;
    }
    auto parsed = ParseData(data, unicode);
    if (!parsed)
        return false;
    parsed->Name = std::move(value.Name);
    section->SetValue(std::move(*parsed));
    return true;
}

} // namespace

std::optional<TRegKey> ParseHive(std::string_view bytes, std::string_view rootName, int* errorLine,
                                 std::vector<int>* skippedLines)
{
    // Line numbers count from 1 and are used for errorLine and skippedLines.
    std::vector<std::string> lines = SplitLines(DecodeText(bytes));
    TRegKey root;
    root.Name = std::string(rootName);
    TRegKey* section = nullptr;
    bool headerSeen = false, unicode = true;
    int lineNumber = 0;
    auto fail = [&]() -> std::optional<TRegKey> {
        if (errorLine)
            *errorLine = lineNumber;
        return std::nullopt;
    };
    // After the header, a line that does not parse is left out when the caller keeps what is
    // readable.
    auto skip = [&] {
        // Without skippedLines, any bad line after the header fails the whole parse.
        if (!skippedLines)
            return false;
        skippedLines->push_back(lineNumber);
        return true;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        lineNumber = int(i) + 1;
        std::string line = Trim(lines[i]);
        if (line.empty() || line.starts_with(';'))
            continue;
        if (!headerSeen) {
            if (line != Header && line != OldHeader)
                return fail();
            headerSeen = true;
            unicode = line == Header;
            continue;
        }
        if (line.starts_with('[')) {
            if (!line.ends_with(']')) {
                // The section is cleared so that the value lines under a bad section fail too,
                // rather than landing in the previous key.
                section = nullptr;
                if (skip())
                    continue;
                return fail();
            }
            std::string_view name = std::string_view(line).substr(1, line.size() - 2);
            bool remove = name.starts_with('-');
            if (remove)
                name.remove_prefix(1);
            std::vector<std::string> path = SplitKeyPath(name);
            // For root "HKEY_CURRENT_USER", "[hkey_current_user\Software\A]" gives the path
            // {Software, A}. The MaxKeyDepth limit counts levels below the root.
            if (path.empty() || !SameText(path.front(), rootName) || name.starts_with('\\') ||
                path.size() > MaxKeyDepth + 1) {
                section = nullptr;
                if (skip())
                    continue;
                return fail();
            }
            path.erase(path.begin());
            if (remove) {
                // "[-ROOT]" clears everything read so far, and later sections may fill the tree
                // again.
                if (path.empty()) {
                    root.Values.clear();
                    root.SubKeys.clear();
                } else {
                    root.DeleteKey(path);
                }
                section = nullptr;
            } else {
                // A section creates its key even when no values follow.
                section = &root.CreateKey(path);
            }
            continue;
        }
        // A value line; hex data may go on over lines ending in a backslash.
        while (line.ends_with('\\') && i + 1 < lines.size()) {
            line.pop_back();
            line += Trim(lines[++i]);
        }
        // A joined value that fails is reported at its first line, since lineNumber does not
        // advance while lines are joined.
        if (!ApplyValueLine(line, section, unicode)) {
            if (skip())
                continue;
            return fail();
        }
    }
    // Lines apply in order, so a later line for the same value or key overrides or extends an
    // earlier one.
    return root;
}

std::string FormatHive(const TRegKey& root, std::string_view rootName)
{
    std::string out = std::string(Header) + "\n\n";
    AppendKey(out, root, std::string(rootName), true);
    return out;
}
