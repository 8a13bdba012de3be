// Item descriptions of the updater window.
#include "Updater/FilterEnumerate.h"

#include <gtest/gtest.h>

// Kinds 0 to 4 each have a name; 5, 255 and -1 show that any other value, above or below, reads
// None.
TEST(FilterEnumerate, KindNamesAndDescriptions)
{
    const std::pair<int, const char*> kinds[] = {{0, "Unknown"}, {1, "Codec video"}, {2, "Codec audio"},
                                                 {3, "Codec"},   {4, "Program"},     {5, "None"}, {255, "None"}, {-1, "None"}};
    for (auto [kind, name] : kinds)
        EXPECT_EQ(ItemKindName(kind), name) << kind;
    EXPECT_EQ(TItem("Player", "{1}", 4).Description(), "Player (Program)");
    TFilter filter("XviD", "{64697678-0000-0010-8000-00AA00389B71}", 1);
    // Description is called through a TItem reference, yet the filter gives name, kind and CLSID
    // on two lines instead of the plain "name (kind)".
    const TItem& item = filter;
    EXPECT_EQ(item.Description(), "XviD - Codec video\r\nCLSID: {64697678-0000-0010-8000-00AA00389B71}");
}

TEST(FilterEnumerateDeathTest, FilterIsOnlyACodec)
{
    // Kind 3 is a codec but neither video nor audio, so the constructor refuses it.
    EXPECT_DEBUG_DEATH(TFilter("x", "{}", 3), "TFilter is a video or audio codec");
}
