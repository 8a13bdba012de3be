// The file-type icons the player offers for its registered media files: pictures shipped
// in the data folder, chosen by "RegisteredIconIndex".
#pragma once

#include "Platform/System.h"

#include <algorithm>
#include <string>

inline constexpr int FileTypeIconCount = 4;

// Full path of icon index (clamped to the icons that exist in the set).
inline std::string FileTypeIconFile(int index)
{
    index = std::clamp(index, 0, FileTypeIconCount - 1);
    return ReadOnlyDataPath("Icons/FileType" + std::to_string(index) + ".png");
}
