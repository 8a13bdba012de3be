// Edit distance between two names.
#include "Subtitles/Levenshtein.h"

#include "qlib/TextCodec.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

std::u32string CodePoints(std::string_view text)
{
    std::u32string result;
    result.reserve(text.size());
    // NextCodePoint moves position past one UTF-8 character, so a multi-byte letter counts as one.
    for (size_t position = 0; position < text.size();)
        result += NextCodePoint(text, position);
    return result;
}

} // namespace

int TDistance::EditDistance(std::string_view a, std::string_view b)
{
    std::u32string s = CodePoints(a), t = CodePoints(b);
    // Each row then takes the shorter string's length plus one.
    if (s.size() < t.size())
        std::swap(s, t);
    // Two rows of the (|s| + 1) x (|t| + 1) table are enough for the distance.
    std::vector<int> previous(t.size() + 1), current(t.size() + 1);
    // Row 0 holds j, the number of inserts that turn the empty prefix into t's first j characters.
    std::iota(previous.begin(), previous.end(), 0);
    for (size_t i = 1; i <= s.size(); ++i) {
        current[0] = int(i);
        for (size_t j = 1; j <= t.size(); ++j) {
            int replace = previous[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1);
            // The three costs are deleting, inserting and replacing. For "ab" against "b" the last
            // row is 2, 1: one deletion.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
        }
        std::swap(previous, current);
    }
    // The final swap left the last row in previous.
    return previous[t.size()];
}
