// One registry hive in memory (a tree of keys holding typed values) and its text form, the
// ".reg" export format headed "Windows Registry Editor Version 5.00".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Value types as the format numbers them ("hex(2):" is an expandable string).
enum : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

// Keys nest at most this deep below the root (deeper trees are refused, not built).
constexpr size_t MaxKeyDepth = 512;

struct TRegValue {
    std::string Name;  // "" for the key's default value
    uint32_t Type = REG_NONE;
    // REG_SZ, REG_EXPAND_SZ: the UTF-8 text; REG_MULTI_SZ: each UTF-8 string followed by a
    // NUL; REG_DWORD: 4 bytes, least significant first; any other type: the bytes as stored.
    std::string Data;
};

struct TRegKey {
    std::string Name;                                       // as first written
    std::vector<TRegValue> Values;                          // in the order of creation
    std::map<std::string, std::unique_ptr<TRegKey>> SubKeys;  // by upper-cased name

    // The key at path below this one (names matched without regard to case); null when missing.
    const TRegKey* FindKey(const std::vector<std::string>& path) const;
    TRegKey* FindKey(const std::vector<std::string>& path);
    TRegKey& CreateKey(const std::vector<std::string>& path);  // with every missing level
    bool DeleteKey(const std::vector<std::string>& path);       // false when missing or path empty

    const TRegValue* FindValue(std::string_view name) const;
    void SetValue(TRegValue value);  // replaces a value of that name (keeping its place and spelling)
    bool DeleteValue(std::string_view name);
};

// The names of a key path "a\\b\\c"; empty names (doubled, leading or trailing "\\") are dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

// The stored form of a DWORD (4 bytes, least significant first) and back.
std::string DwordData(uint32_t number);
uint32_t DwordValue(std::string_view data);

// Parses a hive file of the root named rootName ("HKEY_CURRENT_USER"): UTF-8, UTF-16 with a
// byte-order mark, or Windows-1250. Blank lines and ";" comments are skipped, "[-key]" and
// "name"=- delete. A file without the header is no hive: nullopt. Any other line that does
// not parse is left out and its number added to *skippedLines when that is given (a value
// line under a key line that did not parse too); without it, the whole file is unusable:
// nullopt, with the line number of the first fault in *errorLine.
std::optional<TRegKey> ParseHive(std::string_view bytes, std::string_view rootName, int* errorLine = nullptr,
                                 std::vector<int>* skippedLines = nullptr);

// The hive as text: the header, then every key (parents before children, subkeys sorted
// without regard to case) as a "[ROOT\path]" section with its values, LF line ends.
// Strings holding a line break are written in the hex(1) form, long hex data wrapped.
std::string FormatHive(const TRegKey& root, std::string_view rootName);
