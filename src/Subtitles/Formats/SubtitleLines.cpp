// Subtitle text lines, cut beforehand or on demand.
#include "Subtitles/Formats/SubtitleLines.h"

#include <cstring>

namespace {

// Lines kept behind the one last read: the parsers look a few lines back at most.
constexpr size_t WindowLines = 256;

} // namespace

std::string_view NextSubtitleLine(std::string_view text, size_t& offset)
{
    const char* begin = text.data() + offset;
    const char* end = text.data() + text.size();
    auto* newline = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
    if (!newline)
        newline = end;
    auto* cr = static_cast<const char*>(std::memchr(begin, '\r', size_t(newline - begin)));
    const char* lineEnd = cr ? cr : newline;
    // a lone CR ends the line too; CR LF counts as one terminator
    const char* next = cr && cr + 1 != newline ? cr + 1 : newline + 1;
    offset = size_t(next - text.data());
    return std::string_view(begin, size_t(lineEnd - begin));
}

TSubtitleLines::TSubtitleLines(const std::vector<std::string_view>& lines) : FCut(&lines), FCount(lines.size()) {}

TSubtitleLines::TSubtitleLines(std::string_view text) : FText(text)
{
    for (size_t offset = 0; offset < text.size(); ++FCount)
        NextSubtitleLine(text, offset);
}

std::string_view TSubtitleLines::operator[](size_t index) const
{
    if (FCut)
        return index < FCount ? (*FCut)[index] : std::string_view();
    if (index >= FCount)
        return {};
    if (index < FWindowStart) {
        FWindow.clear();
        FWindowStart = 0;
        FNextOffset = 0;
    }
    while (FWindowStart + FWindow.size() <= index) {
        if (FWindow.size() == 2 * WindowLines) {
            FWindow.erase(FWindow.begin(), FWindow.begin() + WindowLines);
            FWindowStart += WindowLines;
        }
        FWindow.push_back(NextSubtitleLine(FText, FNextOffset));
    }
    return FWindow[index - FWindowStart];
}
