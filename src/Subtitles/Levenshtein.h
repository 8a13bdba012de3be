// Edit distance between two names, used to rank subtitle files by how closely their names
// follow the media file's name.
#pragma once

#include <string_view>

class TDistance {
public:
    // Levenshtein distance: inserting, deleting or replacing one character costs 1;
    // characters (UTF-8 code points) compared exactly, letter case included.
    static int EditDistance(std::string_view a, std::string_view b);
};
