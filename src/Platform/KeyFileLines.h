// A freedesktop key file (mimeapps.list) edited line by line: every line the edit does not
// change keeps its bytes and its own line ending, whatever the encoding or length.
#pragma once

#include <optional>
#include <string>
#include <vector>

class TKeyFileLines {
public:
    explicit TKeyFileLines(const std::string& bytes = {});

    // The value of key in the first section of that name that holds it (text after "=",
    // blanks around the "=" dropped); nullopt when absent.
    std::optional<std::string> Value(const std::string& section, const std::string& key) const;
    // Replaces the value of every line of key in every section of that name; when there is
    // none, adds the line at the end of the first such section (a new section at the end of
    // the file when there is none).
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    // Removes every line of key in the sections of that name, and a section left without
    // entries; false when there was none.
    bool DeleteKey(const std::string& section, const std::string& key);
    // The keys of the sections of that name, in file order, each once.
    std::vector<std::string> Keys(const std::string& section) const;

    std::string Bytes() const;

private:
    struct TLine {
        std::string Body;
        std::string Ending;  // "\n", "\r\n" or "" (the last line without one)
    };
    // Indexes of the lines of key inside sections named section.
    std::vector<size_t> KeyLines(const std::string& section, const std::string& key) const;
    static std::optional<std::string> SectionName(const std::string& body);
    static bool SplitEntry(const std::string& body, std::string& key, std::string& value);
    std::string NewLineEnding() const;
    // Removes the section around line index removedAt when only blank lines are left in it.
    void DropIfEmpty(size_t removedAt);

    std::vector<TLine> Lines;
};
