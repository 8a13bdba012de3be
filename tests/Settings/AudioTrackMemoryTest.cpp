// The audio track a film plays: remembered per film in the settings file, else by preferred
// language.
#include "Settings/AudioTrackMemory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AudioTrackMemory, KeptPerFilmByNameAndSize)
{
    TempFolder folder;
    std::string settings = folder / "QorvaPlayer.ini";
    std::string film = folder.Write("film.mkv", "twelve bytes");
    std::string other = folder.Write("other.mkv", "twelve bytes");
    EXPECT_EQ(RecallAudioTrack(settings, film), std::nullopt);
    ASSERT_TRUE(RememberAudioTrack(settings, film, 1));
    EXPECT_EQ(RecallAudioTrack(settings, film), 1);
    EXPECT_EQ(RecallAudioTrack(settings, other), std::nullopt) << "another name is another film";
    ASSERT_TRUE(RememberAudioTrack(settings, film, 0));
    EXPECT_EQ(RecallAudioTrack(settings, film), 0) << "the last choice counts";

    std::filesystem::create_directory(folder / "moved");
    std::filesystem::rename(film, folder / "moved/film.mkv");
    EXPECT_EQ(RecallAudioTrack(settings, folder / "moved/film.mkv"), 0) << "a moved film is still known";
    std::string grown = folder.Write("moved/film.mkv", "thirteen bytes");
    EXPECT_EQ(RecallAudioTrack(settings, grown), std::nullopt) << "another size is another film";
    EXPECT_FALSE(RememberAudioTrack(settings, folder / "missing.mkv", 1));
    EXPECT_FALSE(RememberAudioTrack(folder / "no/such/folder.ini", other, 1));
}

TEST(AudioTrackMemory, PreferredLanguageChoosesTheTrack)
{
    EXPECT_EQ(SplitLanguageList(" PL, en;de  fr,,"), (std::vector<std::string>{"pl", "en", "de", "fr"}));
    EXPECT_TRUE(SplitLanguageList("").empty());
    const std::vector<std::string> tracks{"", "en", "pl", "en"};
    struct Case {
        std::vector<std::string> Preferred;
        int Track;
    } cases[] = {
        {{"pl", "en"}, 2},   // the first preference present wins, not the first track
        {{"en", "pl"}, 1},   // the first track of that language
        {{"de", "en"}, 1},   // a language the film lacks is passed over
        {{"EN"}, 1},         // without regard to case
        {{"de"}, -1},
        {{}, -1},
        {{""}, -1},          // an unnamed track is no match for anything
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferredAudioTrack(tracks, c.Preferred), c.Track) << testing::PrintToString(c.Preferred);
}

} // namespace
