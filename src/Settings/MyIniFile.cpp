// The player's own INI-style configuration files.
#include "Settings/MyIniFile.h"

#include "qlib/FileLock.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TLine {
    std::string_view Text;
    size_t Offset;
};

// The line starting at position (which moves past its line end). Lines end at CR LF, LF or
// a lone CR; a line end after the last line adds no empty line.
TLine NextLine(std::string_view text, size_t& position)
{
    size_t start = position;
    size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    position = end + 1;
    if (end < text.size() && text[end] == '\r' && position < text.size() && text[position] == '\n')
        ++position;
    return {text.substr(start, end - start), start};
}

std::vector<TLine> SplitIniLines(std::string_view text)
{
    std::vector<TLine> lines;
    for (size_t position = 0; position < text.size();)
        lines.push_back(NextLine(text, position));
    return lines;
}

bool IsComment(std::string_view line)
{
    return line.starts_with(';');
}

bool IsHeader(std::string_view line)
{
    return !IsComment(line) && line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The key of an entry line (the text before the first "="); false for a comment or a line
// without "=".
bool EntryKey(std::string_view line, std::string_view& key)
{
    size_t equals = line.find('=');
    if (IsComment(line) || equals == std::string_view::npos)
        return false;
    key = line.substr(0, equals);
    return true;
}

// A value holding a line break or a NUL could not stay on its line: it is written quoted,
// with C escapes, and read back as it was. A value that merely looks quoted is quoted too, so
// that every value written reads back unchanged.
bool LooksQuoted(std::string_view value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

std::string EncodeValue(std::string_view value)
{
    if (value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos && !LooksQuoted(value))
        return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        switch (c) {
        case '\r': quoted += "\\r"; break;
        case '\n': quoted += "\\n"; break;
        case '\0': quoted += "\\0"; break;
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        default: quoted += c;
        }
    }
    return quoted + "\"";
}

// The value as it was written: a quoted value whose escapes are all ones EncodeValue makes is
// decoded, any other text is taken as it stands.
std::string DecodeValue(std::string_view value)
{
    if (!LooksQuoted(value))
        return std::string(value);
    std::string_view inner = value.substr(1, value.size() - 2);
    std::string decoded;
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '"')
            return std::string(value);
        if (c != '\\') {
            decoded += c;
            continue;
        }
        if (++i == inner.size())
            return std::string(value);
        switch (inner[i]) {
        case 'r': decoded += '\r'; break;
        case 'n': decoded += '\n'; break;
        case '0': decoded += '\0'; break;
        case '\\': decoded += '\\'; break;
        case '"': decoded += '"'; break;
        default: return std::string(value);
        }
    }
    return decoded;
}

// Section names and keys have no quoting: one that would break its line, or a key that would
// turn its line into a comment or a header or end early at its own "=", is refused.
void CheckName(const std::string& fileName, const char* what, std::string_view name)
{
    const char* cause = nullptr;
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        cause = "holds a line break or a NUL character";
    else if (what == std::string_view("key") && name.find('=') != std::string_view::npos)
        cause = "holds \"=\"";
    else if (what == std::string_view("key") && (name.starts_with(';') || name.starts_with('[')))
        cause = "starts with \";\" or \"[\"";
    if (!cause)
        return;
    std::string shown = EncodeValue(name);
    if (shown == name)
        shown = "\"" + shown + "\"";
    throw EIniFileError(FormatText("Cannot write file \"%s\": the %s %s %s", fileName.c_str(), what,
                                   shown.c_str(), cause));
}

// Index of the first line "[section]" (case ignored), or lines.size().
size_t FindHeaderLine(const std::vector<std::string>& lines, const std::string& section)
{
    std::string header = "[" + section + "]";
    size_t line = 0;
    while (line < lines.size() && !SameText(lines[line], header))
        ++line;
    return line;
}

bool IsMissing(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Text of the file, or nothing when it cannot be used: not a regular readable file, too
// large, or not text at all (a NUL character in more than a quarter of its lines). A line
// holding a NUL (a damaged byte) is left out, as a text editor would, and its number added to
// damagedLines.
std::optional<std::string> ReadIniText(const std::string& path, TTextEncoding& encoding,
                                       std::vector<int>* damagedLines = nullptr)
{
    auto bytes = ReadFileBytes(path, MaxIniFileBytes);
    if (!bytes)
        return std::nullopt;
    std::string text = DecodeText(*bytes, &encoding);
    if (text.find('\0') == std::string::npos)
        return text;
    std::vector<TLine> lines = SplitIniLines(text);
    std::vector<int> damaged;
    std::string readable;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Text.find('\0') != std::string_view::npos)
            damaged.push_back(int(i + 1));
        else
            readable.append(lines[i].Text).append("\r\n");
    }
    if (damaged.size() * 4 > lines.size())
        return std::nullopt;
    if (damagedLines)
        *damagedLines = std::move(damaged);
    return readable;
}

// With the file's lock held, before a rewrite drops its damaged lines: a copy of the file as
// it was, "<file>.damaged-<time>", so that nothing of it is lost.
std::string KeepDamagedCopy(const std::string& path)
{
    auto bytes = ReadFileBytes(path, MaxIniFileBytes);
    std::string copy = UnusedStampedName(path, ".damaged");
    if (!bytes || !WriteFileAtomic(copy, *bytes))
        throw EIniFileError(FormatText("Cannot write file \"%s\": its damaged lines cannot be kept in \"%s\"",
                                       path.c_str(), copy.c_str()));
    TraceFormat("[TQorvaIniFile] \"%s\" is damaged; kept as it was in \"%s\"", path.c_str(), copy.c_str());
    return copy;
}

// "1.5", "0.1", "1E20", "-2.5E-7": the shortest general form with up to 15 significant
// digits; the exponent without "+" and leading zeros.
std::string FormatFloat(double value)
{
    std::string text = FormatText("%.15G", value);
    size_t e = text.find('E');
    if (e == std::string::npos)
        return text;
    size_t digits = e + 1;
    if (text[digits] == '+')
        text.erase(digits, 1);
    else if (text[digits] == '-')
        ++digits;
    while (digits + 1 < text.size() && text[digits] == '0')
        text.erase(digits, 1);
    return text;
}

using namespace std::chrono;
constexpr sys_days DateEpoch = sys_days{year{1899} / December / 30};
constexpr double MinDateTime = -693593;   // 0001-01-01
constexpr double MaxDateTime = 2958466;   // 10000-01-01

// Splits a date-time into whole days since the epoch and seconds of the day (rounded).
void SplitDateTime(TDateTime value, long long& dayNumber, int& seconds)
{
    if (!std::isfinite(value))
        value = 0;
    value = std::clamp(value, MinDateTime, MaxDateTime - 1.0 / 86400);
    long long total = std::llround(value * 86400);
    dayNumber = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    seconds = int(total - dayNumber * 86400);
}

std::string FormatDate(long long dayNumber)
{
    year_month_day date{DateEpoch + days{dayNumber}};
    return FormatText("%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
}

std::string FormatTime(int seconds)
{
    return FormatText("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::optional<double> ParseDate(std::string_view text)
{
    int y = 0, consumed = 0;
    unsigned m = 0, d = 0;
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%d-%u-%u%n", &y, &m, &d, &consumed) != 3 || size_t(consumed) != copy.size())
        return std::nullopt;
    year_month_day date{year{y}, month{m}, day{d}};
    if (!date.ok() || y < 1 || y > 9999)
        return std::nullopt;
    return double((sys_days{date} - DateEpoch).count());
}

std::optional<double> ParseTime(std::string_view text)
{
    int h = 0, n = 0, s = 0, consumed = 0;
    std::string copy(text);
    int fields = std::sscanf(copy.c_str(), "%2d:%2d%n:%2d%n", &h, &n, &consumed, &s, &consumed);
    if (fields < 2 || size_t(consumed) != copy.size() || h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59)
        return std::nullopt;
    return (h * 3600 + n * 60 + s) / 86400.0;
}

std::optional<double> ParseDateTime(std::string_view text)
{
    size_t blank = text.find(' ');
    auto date = ParseDate(text.substr(0, blank));
    if (!date || blank == std::string_view::npos)
        return date;
    auto time = ParseTime(text.substr(blank + 1));
    if (!time)
        return std::nullopt;
    return *date < 0 ? *date - *time : *date + *time;
}

} // namespace

// ---- TQorvaCustomIniFile: typed values over strings ----

int TQorvaCustomIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue)
{
    std::string text = ReadString(section, key, "");
    if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X")))
        text.replace(0, 2, "$");
    auto value = ParseInteger(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return defaultValue;
    return int(*value);
}

void TQorvaCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool TQorvaCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TQorvaCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TQorvaCustomIniFile::ReadFloat(const std::string& section, const std::string& key, double defaultValue)
{
    std::string text = ReadString(section, key, "");
    if (text.empty())
        return defaultValue;
    auto value = ParseDecimal(text);  // "," and "." both taken as the separator
    return value && std::isfinite(*value) ? *value : defaultValue;
}

void TQorvaCustomIniFile::WriteFloat(const std::string& section, const std::string& key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

TDateTime TQorvaCustomIniFile::ReadDate(const std::string& section, const std::string& key, TDateTime defaultValue)
{
    return ParseDate(Trim(ReadString(section, key, ""))).value_or(defaultValue);
}

TDateTime TQorvaCustomIniFile::ReadDateTime(const std::string& section, const std::string& key,
                                            TDateTime defaultValue)
{
    return ParseDateTime(Trim(ReadString(section, key, ""))).value_or(defaultValue);
}

TDateTime TQorvaCustomIniFile::ReadTime(const std::string& section, const std::string& key, TDateTime defaultValue)
{
    return ParseTime(Trim(ReadString(section, key, ""))).value_or(defaultValue);
}

void TQorvaCustomIniFile::WriteDate(const std::string& section, const std::string& key, TDateTime value)
{
    long long dayNumber;
    int seconds;
    SplitDateTime(std::trunc(value), dayNumber, seconds);
    WriteString(section, key, FormatDate(dayNumber));
}

void TQorvaCustomIniFile::WriteDateTime(const std::string& section, const std::string& key, TDateTime value)
{
    long long dayNumber;
    int seconds;
    SplitDateTime(value, dayNumber, seconds);
    WriteString(section, key, FormatDate(dayNumber) + " " + FormatTime(seconds));
}

void TQorvaCustomIniFile::WriteTime(const std::string& section, const std::string& key, TDateTime value)
{
    long long dayNumber;
    int seconds;
    SplitDateTime(std::fabs(value - std::trunc(value)), dayNumber, seconds);
    WriteString(section, key, FormatTime(seconds));
}

// ---- TQorvaIniFile ----

namespace {

// The line break text uses, so that a rewrite keeps it (CR LF for a new file).
std::string LineBreakOf(const std::string& text)
{
    size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos)
        return "\r\n";
    if (text[end] == '\n')
        return "\n";
    return end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n" : "\r";
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineBreak)
{
    std::string text;
    for (const auto& line : lines)
        text += line + lineBreak;
    return text;
}

void ApplyWrite(std::vector<std::string>& lines, const TIniChange& change)
{
    std::string entry = change.Key + "=" + EncodeValue(change.Value);
    size_t headerLine = FindHeaderLine(lines, change.Section);
    if (headerLine == lines.size()) {
        if (!lines.empty())
            lines.emplace_back();
        lines.push_back("[" + change.Section + "]");
        lines.push_back(entry);
        return;
    }
    size_t line = headerLine + 1;
    for (; line < lines.size() && !IsHeader(lines[line]); ++line) {
        std::string_view lineKey;
        if (EntryKey(lines[line], lineKey) && lineKey == change.Key) {
            lines[line] = entry;
            return;
        }
    }
    // A new entry goes above the blank line that separates it from the next section.
    if (line < lines.size() && lines[line - 1].empty())
        --line;
    lines.insert(lines.begin() + std::ptrdiff_t(line), entry);
}

void ApplyDelete(std::vector<std::string>& lines, const TIniChange& change)
{
    for (size_t line = FindHeaderLine(lines, change.Section) + 1; line < lines.size() && !IsHeader(lines[line]);
         ++line) {
        std::string_view lineKey;
        if (EntryKey(lines[line], lineKey) && lineKey == change.Key) {
            lines.erase(lines.begin() + std::ptrdiff_t(line));
            return;
        }
    }
}

void ApplyErase(std::vector<std::string>& lines, const TIniChange& change)
{
    size_t first = FindHeaderLine(lines, change.Section);
    size_t last = first + 1;
    while (last < lines.size() && !IsHeader(lines[last]))
        ++last;
    // The last section takes the blank line that a write put before it along.
    if (first < lines.size() && last == lines.size() && first > 0 && lines[first - 1].empty())
        --first;
    if (first < lines.size())
        lines.erase(lines.begin() + std::ptrdiff_t(first), lines.begin() + std::ptrdiff_t(last));
}

void Apply(std::vector<std::string>& lines, const TIniChange& change)
{
    switch (change.Kind) {
    case TIniChange::ckWrite: ApplyWrite(lines, change); break;
    case TIniChange::ckDelete: ApplyDelete(lines, change); break;
    case TIniChange::ckErase: ApplyErase(lines, change); break;
    }
}

} // namespace

TQorvaIniFile::TQorvaIniFile(std::string fileName) : TQorvaCustomIniFile(std::move(fileName))
{
    Open();
    BuildIndex();
}

TQorvaIniFile::~TQorvaIniFile()
{
    // Writes of an update that an error interrupted still reach the file, as they would have
    // one by one.
    FUpdateDepth = 0;
    try {
        UpdateFile();
    } catch (const std::exception& error) {
        TraceFormat("[TQorvaIniFile.Destroy] %s", error.what());
    }
}

void TQorvaIniFile::UpdateFile()
{
    if (FPendingChanges.empty())
        return;
    std::vector<TIniChange> changes = std::move(FPendingChanges);
    FPendingChanges.clear();
    Commit(changes);
}

void TQorvaIniFile::EndUpdate()
{
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        UpdateFile();
}

void TQorvaIniFile::Open()
{
    FIsOpen = false;
    FText.clear();
    FEncoding = TTextEncoding::teUtf8;
    FDamagedLines.clear();
    if (auto text = ReadIniText(FileName(), FEncoding, &FDamagedLines)) {
        FText = std::move(*text);
        FIsOpen = true;
        for (int line : FDamagedLines)
            TraceFormat("[TQorvaIniFile.Open] \"%s\", line %d: damaged (a NUL character); skipped", FileName().c_str(),
                        line);
        return;
    }
    if (!IsMissing(FileName())) {
        TraceFormat("[TQorvaIniFile.Open] cannot read \"%s\"", FileName().c_str());
        return;
    }
    int fd = ::open(FileName().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        FIsOpen = true;
    }
}

void TQorvaIniFile::BuildIndex()
{
    FSectionIndex.clear();
    FCachedSectionName.clear();
    FCachedLines.clear();
    if (!FIsOpen)
        return;
    for (const auto& line : SplitIniLines(FText)) {
        if (!IsHeader(line.Text) || line.Text.size() == 2)
            continue;
        std::string name(line.Text.substr(1, line.Text.size() - 2));
        FSectionIndex.try_emplace(UpperCase(name), TIndexedSection{name, line.Offset});
    }
}

const TQorvaIniFile::TIndexedSection* TQorvaIniFile::FindSection(const std::string& section) const
{
    auto found = FSectionIndex.find(UpperCase(section));
    return found == FSectionIndex.end() ? nullptr : &found->second;
}

void TQorvaIniFile::LoadSection(const std::string& section)
{
    if (section == FCachedSectionName || !FIsOpen)
        return;
    FCachedSectionName = section;
    FCachedLines.clear();
    const TIndexedSection* indexed = section.empty() ? nullptr : FindSection(section);
    if (!indexed || indexed->Offset == NotInFile)
        return;
    size_t position = indexed->Offset;
    NextLine(FText, position);  // the header
    while (position < FText.size()) {
        TLine line = NextLine(FText, position);
        if (IsHeader(line.Text))
            break;
        std::string_view key;
        if (EntryKey(line.Text, key))
            FCachedLines.push_back({key, line.Text.substr(key.size() + 1), line.Offset});
    }
}

std::string TQorvaIniFile::ReadString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue)
{
    LoadSection(section);
    for (const auto& line : FCachedLines)
        if (line.Key == key)
            return DecodeValue(line.Value);
    return defaultValue;
}

bool TQorvaIniFile::ValueExists(const std::string& section, const std::string& key)
{
    LoadSection(section);
    for (const auto& line : FCachedLines)
        if (line.Key == key)
            return true;
    return false;
}

void TQorvaIniFile::ReadSection(const std::string& section, std::vector<std::string>& strings)
{
    strings.clear();
    LoadSection(section);
    for (const auto& line : FCachedLines)
        strings.emplace_back(line.Key);
}

void TQorvaIniFile::ReadSections(std::vector<std::string>& strings)
{
    strings.clear();
    for (const auto& [folded, indexed] : FSectionIndex)
        strings.push_back(indexed.Name);
}

void TQorvaIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& strings)
{
    strings.clear();
    LoadSection(section);
    for (const auto& line : FCachedLines)
        strings.push_back(DecodeValue(line.Value));
}

// The file a rewrite replaces: a link (a configuration kept elsewhere) stays a link.
std::string TQorvaIniFile::TargetPath() const
{
    std::error_code error;
    std::string target = std::filesystem::canonical(FileName(), error).string();
    return error ? FileName() : target;
}

// The file as it is on disk now (another program may have changed it since it was indexed).
std::vector<std::string> TQorvaIniFile::ReadLines(const std::string& path, TTextEncoding& encoding,
                                                  std::string& lineBreak, std::vector<int>& damagedLines) const
{
    encoding = TTextEncoding::teUtf8;
    std::string text;
    if (auto current = ReadIniText(path, encoding, &damagedLines))
        text = std::move(*current);
    else if (!IsMissing(path))
        throw EIniFileError(FormatText("Cannot read file \"%s\"", FileName().c_str()));
    lineBreak = LineBreakOf(text);
    std::vector<std::string> lines;
    for (const auto& line : SplitIniLines(text))
        lines.emplace_back(line.Text);
    return lines;
}

// Applies the changes to the file as it is on disk, under the lock every writer of the file
// takes, so that no change of another process between the read and the write is lost.
void TQorvaIniFile::Commit(const std::vector<TIniChange>& changes)
{
    std::string target = TargetPath();
    if (IsReadOnlyFile(target))
        throw EIniFileError(FormatText("Cannot write file \"%s\": the file is read-only", FileName().c_str()));
    TFileLock lock(target, TFileLock::lpRuntimeFolder);
    TTextEncoding encoding;
    std::vector<int> damagedLines;
    std::string lineBreak;
    std::vector<std::string> lines = ReadLines(target, encoding, lineBreak, damagedLines);
    for (const auto& change : changes)
        Apply(lines, change);
    if (!damagedLines.empty())
        FDamagedCopy = KeepDamagedCopy(target);
    std::string text = JoinLines(lines, lineBreak);
    WriteToDisk(target, text, encoding);
    FText = std::move(text);
    FIsOpen = true;
    BuildIndex();
}

void TQorvaIniFile::Change(const TIniChange& change)
{
    if (FUpdateDepth == 0) {
        Commit({change});
        return;
    }
    if (IsReadOnlyFile(FileName()))
        throw EIniFileError(FormatText("Cannot write file \"%s\": the file is read-only", FileName().c_str()));
    // Reads see the changes at once; the disk gets them, applied to its newest state, at the
    // outermost EndUpdate.
    std::vector<std::string> lines;
    for (const auto& line : SplitIniLines(FText))
        lines.emplace_back(line.Text);
    Apply(lines, change);
    FPendingChanges.push_back(change);
    FText = JoinLines(lines, LineBreakOf(FText));
    BuildIndex();
}

void TQorvaIniFile::WriteToDisk(const std::string& target, const std::string& text, TTextEncoding encoding)
{
    // Windows-1250 is kept while every character fits; UTF-16 files become UTF-8.
    bool keep = encoding == TTextEncoding::teWindows1250 || encoding == TTextEncoding::teUtf8Bom;
    bool fits = true;
    std::string bytes = keep ? EncodeText(text, encoding, &fits) : text;
    if (!keep || !fits) {
        encoding = TTextEncoding::teUtf8;
        bytes = text;
    }
    if (!WriteFileAtomic(target, bytes))
        throw EIniFileError(FormatText("Cannot write file \"%s\": %s", FileName().c_str(), std::strerror(errno)));
    FEncoding = encoding;
}

void TQorvaIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    CheckName(FileName(), "section name", section);
    CheckName(FileName(), "key", key);
    if (!FindSection(section))
        FSectionIndex.try_emplace(UpperCase(section), TIndexedSection{section, NotInFile});
    if (!FIsOpen)
        throw EIniFileError(FormatText("Cannot open file \"%s\": it could not be read or created", FileName().c_str()));
    Change({TIniChange::ckWrite, section, key, value});
}

void TQorvaIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    if (FindSection(section))
        Change({TIniChange::ckDelete, section, key, {}});
}

void TQorvaIniFile::EraseSection(const std::string& section)
{
    if (FindSection(section))
        Change({TIniChange::ckErase, section, {}, {}});
}

// ---- TQfsIniFile ----

std::string TQfsIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue)
{
    return DefaultsOnly ? defaultValue : TQorvaIniFile::ReadString(section, key, defaultValue);
}

int TQfsIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue)
{
    return DefaultsOnly ? defaultValue : TQorvaIniFile::ReadInteger(section, key, defaultValue);
}

bool TQfsIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue)
{
    return DefaultsOnly ? defaultValue : TQorvaIniFile::ReadBool(section, key, defaultValue);
}
