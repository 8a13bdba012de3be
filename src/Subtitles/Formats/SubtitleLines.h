// The lines of a subtitle text, either cut beforehand or cut while they are read: a long film
// has a quarter of a million lines, which need not all be held at once.
#pragma once

#include <string_view>
#include <vector>

// The line starting at offset (ended by CR, LF or CR LF, or by the end of the text); offset
// moves past its terminator. Only called while offset is inside the text.
std::string_view NextSubtitleLine(std::string_view text, size_t& offset);

class TSubtitleLines {
public:
    // Lines already cut; they must outlive this object.
    explicit TSubtitleLines(const std::vector<std::string_view>& lines);
    // Lines cut from text on demand; text must outlive this object.
    explicit TSubtitleLines(std::string_view text);

    size_t size() const { return FCount; }
    // The line at index (empty past the end). Reading forward is cheap; reading far back cuts
    // the text again from its start.
    std::string_view operator[](size_t index) const;

private:
    const std::vector<std::string_view>* FCut = nullptr;
    std::string_view FText;
    size_t FCount = 0;
    // the lines last cut: FWindow[0] is line FWindowStart; the next line starts at FNextOffset
    mutable std::vector<std::string_view> FWindow;
    mutable size_t FWindowStart = 0;
    mutable size_t FNextOffset = 0;
};
