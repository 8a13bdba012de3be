// Line-preserving edits of key files.
#include "Platform/KeyFileLines.h"

#include "qlib/TextTools.h"

#include <algorithm>

TKeyFileLines::TKeyFileLines(const std::string& bytes)
{
    // "a\r\nb" gives {"a", "\r\n"} and {"b", ""}; "a\n" gives one line and no empty one after it;
    // empty input gives no lines; a "\r" not followed by "\n" stays in the body.
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            Lines.push_back({bytes.substr(start), ""});
            break;
        }
        // end > start keeps an empty line ("\n" alone) from reading the byte before it.
        bool crlf = end > start && bytes[end - 1] == '\r';
        Lines.push_back({bytes.substr(start, end - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
        start = end + 1;
    }
}

std::optional<std::string> TKeyFileLines::SectionName(const std::string& body)
{
    std::string trimmed = Trim(body);
    // Only a trimmed body wrapped in brackets is a header; "[]" is a section with an empty name.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
        return std::nullopt;
    return trimmed.substr(1, trimmed.size() - 2);
}

bool TKeyFileLines::SplitEntry(const std::string& body, std::string& key, std::string& value)
{
    // Comments and headers are never entries. The key ends at the first "=", so a value may itself
    // hold "=".
    if (body.empty() || body[0] == '#' || body[0] == '[')
        return false;
    size_t equals = body.find('=');
    if (equals == std::string::npos)
        return false;
    key = Trim(body.substr(0, equals));
    value = Trim(body.substr(equals + 1));
    return true;
}

std::vector<size_t> TKeyFileLines::KeyLines(const std::string& section, const std::string& key) const
{
    std::vector<size_t> found;
    bool inside = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (auto name = SectionName(Lines[i].Body)) {
            // Each header switches inside on or off, so repeated sections of one name all count.
            inside = *name == section;
            continue;
        }
        std::string lineKey, value;
        if (inside && SplitEntry(Lines[i].Body, lineKey, value) && lineKey == key)
            found.push_back(i);
    }
    return found;
}

std::optional<std::string> TKeyFileLines::Value(const std::string& section, const std::string& key) const
{
    auto found = KeyLines(section, key);
    if (found.empty())
        return std::nullopt;
    std::string lineKey, value;
    // Only the first matching line answers; later duplicates are ignored.
    SplitEntry(Lines[found.front()].Body, lineKey, value);
    return value;
}

std::string TKeyFileLines::NewLineEnding() const
{
    // New lines copy the first ending found, so a CRLF file stays CRLF; "\n" when no line has one.
    for (const auto& line : Lines)
        if (!line.Ending.empty())
            return line.Ending;
    return "\n";
}

void TKeyFileLines::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    std::string body = key + "=" + value;
    auto found = KeyLines(section, key);
    // Each duplicate gets the same body, written as "key=value" without the line's old spacing.
    for (size_t i : found)
        Lines[i].Body = body;
    if (!found.empty())
        return;

    std::string ending = NewLineEnding();
    // After the last entry of the first section of that name, before its trailing blanks.
    std::optional<size_t> insertAt;
    for (size_t i = 0; i < Lines.size(); ++i) {
        auto name = SectionName(Lines[i].Body);
        if (!name)
            continue;
        // Stops at the header after the first matching section. insertAt follows its last
        // non-blank line: header at 0, entry at 1, blank at 2 gives 2, keeping the blank before
        // the next section.
        if (insertAt)
            break;
        if (*name == section) {
            insertAt = i + 1;
            for (size_t j = i + 1; j < Lines.size() && !SectionName(Lines[j].Body); ++j)
                if (!Trim(Lines[j].Body).empty())
                    insertAt = j + 1;
        }
    }
    if (!insertAt) {
        // An unterminated last line first gets an ending so the new lines are not glued to it; a
        // blank separator is added unless the last line is already blank.
        if (!Lines.empty() && Lines.back().Ending.empty())
            Lines.back().Ending = ending;
        if (!Lines.empty() && !Trim(Lines.back().Body).empty())
            Lines.push_back({"", ending});
        Lines.push_back({"[" + section + "]", ending});
        insertAt = Lines.size();
    }
    // Inserting at the very end needs the previous last line terminated.
    if (*insertAt == Lines.size() && !Lines.empty() && Lines.back().Ending.empty())
        Lines.back().Ending = ending;
    Lines.insert(Lines.begin() + long(*insertAt), TLine{body, ending});
}

std::vector<std::string> TKeyFileLines::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    bool inside = false;
    for (const auto& line : Lines) {
        if (auto name = SectionName(line.Body)) {
            inside = *name == section;
            continue;
        }
        std::string key, value;
        if (inside && SplitEntry(line.Body, key, value) && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

bool TKeyFileLines::DeleteKey(const std::string& section, const std::string& key)
{
    auto found = KeyLines(section, key);
    // Erased from the highest index down so the lower ones stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        Lines.erase(Lines.begin() + long(*it));
        DropIfEmpty(*it);
    }
    return !found.empty();
}

void TKeyFileLines::DropIfEmpty(size_t removedAt)
{
    // The header of the section that held the removed line.
    size_t header = removedAt;
    // Walks up to the header above the removed line; header 0 after the loop means there was none.
    while (header > 0 && !SectionName(Lines[header - 1].Body))
        --header;
    if (header == 0)
        return;
    --header;
    size_t end = header + 1;
    // Any non-blank line up to the next header, a comment included, keeps the section.
    for (; end < Lines.size() && !SectionName(Lines[end].Body); ++end)
        if (!Trim(Lines[end].Body).empty())
            return;
    // An emptied section goes with the blank line that separated it from the one before.
    size_t first = header > 0 && Trim(Lines[header - 1].Body).empty() ? header - 1 : header;
    Lines.erase(Lines.begin() + long(first), Lines.begin() + long(end));
}

std::string TKeyFileLines::Bytes() const
{
    std::string bytes;
    // Each line is written back with its own ending, so untouched lines keep their bytes.
    for (const auto& line : Lines)
        bytes += line.Body + line.Ending;
    return bytes;
}
