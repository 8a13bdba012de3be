// Fuzz target: M3U playlist reading, and the playlist model fed with what it reads.
#include "Playlist/M3UFile.h"
#include "Playlist/PlayListTools.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TListViewPlayList list;
    for (const TM3UEntry& entry : ParseM3U(bytes, "/list"))
        list.AddEntry(entry.FileName, "", entry.Duration);
    list.SortByName();
    list.RepeatList = true;
    for (int i = 0; i <= list.Count(); ++i)
        list.PreviousFile();
    return 0;
}
