// Subtitle file names: extensions and the subtitle file found beside a media file.
#include "Subtitles/SubTools.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

// An extension only matches with its leading dot and in full: "SRT" without the dot, ".SRTX" and
// the empty string are all refused. Letter case is ignored, as the pairs .PL and .pl, .Sub and
// .srt show.
TEST(SubTools, IsSubtitleExtension)
{
    const struct {
        const char* Ext;
        bool Expected;
    } cases[] = {{".TXT", true}, {".srt", true}, {".Sub", true}, {".dks", true}, {".mpl", true},
                 {".ssa", true}, {".PL", true},  {".pl", true},  {".AVI", false}, {"SRT", false},
                 {"", false},    {".SRTX", false}, {".ass", true}, {".VTT", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSubtitleExtension(c.Ext), c.Expected) << c.Ext;
}

// Three candidates present: .txt wins, then .srt once .txt is gone.
TEST(SubTools, FindSubtitleFilePrefersExtensionOrder)
{
    TempFolder folder;
    folder.Write("film.srt", "x");
    folder.Write("film.txt", "x");
    folder.Write("film.ssa", "x");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), folder / "film.txt");
    std::filesystem::remove(folder / "film.txt");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), folder / "film.srt");
    // the later extensions come after the designed ones
    folder.Write("film.vtt", "x");
    // With .srt gone too, .ssa still beats the .ass and .vtt files written before it, then .ass
    // beats .vtt.
    folder.Write("film.ass", "x");
    std::filesystem::remove(folder / "film.srt");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), folder / "film.ssa");
    std::filesystem::remove(folder / "film.ssa");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), folder / "film.ass");
    std::filesystem::remove(folder / "film.ass");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), folder / "film.vtt");
}

// The extension may be in any case, as Film.SRT and Film.Dks show, but the name before it must
// match the media's name exactly.
TEST(SubTools, FindSubtitleFileMatchesExtensionInAnyCaseButNameExactly)
{
    TempFolder folder;
    folder.Write("Film.SRT", "x");
    folder.Write("Film.Dks", "x");
    folder.Write("other.txt", "x");
    EXPECT_EQ(FindSubtitleFile("", folder / "Film.avi"), folder / "Film.SRT");
    std::filesystem::remove(folder / "Film.SRT");
    EXPECT_EQ(FindSubtitleFile("", folder / "Film.avi"), folder / "Film.Dks");
    // Names differing in letter case are different files here.
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), std::nullopt);
    // Both spellings present: the lower-case one wins, whatever the directory order.
    folder.Write("Film.sub", "x");
    folder.Write("Film.SUB", "x");
    EXPECT_EQ(FindSubtitleFile("", folder / "Film.avi"), folder / "Film.sub");
}

// One cache serves every lookup below, including a folder named d.Sub and media names differing
// only in case, and each answer must match the lookup made without the cache.
TEST(SubTools, FindSubtitleFileWithAFolderCacheAnswersAsWithout)
{
    TempFolder folder;
    for (const char* name : {"Film.Dks", "film.SRT", "a.sRt", "b.txt", "c.ssa"})
        folder.Write(name, "x");
    std::filesystem::create_directory(folder / "d.Sub");
    folder.Write("d.mpl", "x");
    TSubtitleFolderCache cache;
    for (const char* media : {"Film.avi", "film.avi", "a.mp3", "b.avi", "c.avi", "d.avi", "e.avi", "A.mp3"})
        EXPECT_EQ(FindSubtitleFile("", folder / media, cache), FindSubtitleFile("", folder / media)) << media;
}

TEST(SubTools, FindSubtitleFileIgnoresFoldersAndMissingFiles)
{
    TempFolder folder;
    // A folder with a subtitle name is not a subtitle file.
    std::filesystem::create_directory(folder / "film.sub");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), std::nullopt);
    folder.Write("film.dks", "x");
    EXPECT_EQ(FindSubtitleFile("", folder / "film.avi"), folder / "film.dks");
    // A media file in a folder that does not exist, and a path ending in a separator with no file
    // name, both give no file.
    EXPECT_EQ(FindSubtitleFile("", folder / "missing/film.avi"), std::nullopt);
    EXPECT_EQ(FindSubtitleFile("", folder.Path + "/"), std::nullopt);
}

TEST(SubTools, FindSubtitleFileInExplicitFolder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "subs");
    folder.Write("subs/film.srt", "x");
    const std::string media = "/elsewhere/film.avi";
    // One separator inserted, none doubled; a trailing backslash serves as the separator.
    EXPECT_EQ(FindSubtitleFile(folder / "subs", media), folder / "subs/film.srt");
    EXPECT_EQ(FindSubtitleFile(folder / "subs/", media), folder / "subs/film.srt");
    EXPECT_EQ(FindSubtitleFile(folder / "subs\\", media), folder / "subs/film.srt");
    EXPECT_EQ(FindSubtitleFile(folder.Path, media), std::nullopt);
}

// Wildcards * and ? are matched, and only files count: a folder whose name matches is never
// enough.
TEST(SubTools, FileOrPatternExists)
{
    TempFolder folder;
    folder.Write("a.srt", "x");
    std::filesystem::create_directory(folder / "dir.sub");
    EXPECT_TRUE(FileOrPatternExists(folder / "a.srt"));
    EXPECT_FALSE(FileOrPatternExists(folder / "b.srt"));
    EXPECT_FALSE(FileOrPatternExists(folder / "dir.sub"));
    EXPECT_TRUE(FileOrPatternExists(folder / "*.srt"));
    EXPECT_TRUE(FileOrPatternExists(folder / "?.s*"));
    EXPECT_FALSE(FileOrPatternExists(folder / "*.sub"));  // only the folder matches
    EXPECT_TRUE(FileOrPatternExists(folder / "*.*"));
}
