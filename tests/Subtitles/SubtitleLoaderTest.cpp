// Subtitle auto-loading: edit distance, disc parts, measuring and ranking real files.
#include "Subtitles/Levenshtein.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"
#include "support/TempFolder.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A SubRip file whose only caption ends at endSeconds.
std::string SubRipEndingAt(int endSeconds)
{
    // For 5400 the end is printed as 01:30:00,000.
    return FormatText("1\r\n00:00:01,000 --> %02d:%02d:%02d,000\r\nText\r\n\r\n", endSeconds / 3600,
                      endSeconds / 60 % 60, endSeconds % 60);
}

// The paths are kept in candidate order, so a vector comparison checks the ranking.
std::vector<std::string> Paths(const std::vector<TSubtitleCandidate>& candidates)
{
    std::vector<std::string> paths;
    for (const auto& c : candidates)
        paths.push_back(c.Path);
    return paths;
}

} // namespace

TEST(Levenshtein, EditDistance)
{
    const struct {
        const char* A;
        const char* B;
        int Expected;
    } cases[] = {
        {"", "", 0},          {"", "abc", 3},        {"abc", "", 3},         {"kitten", "sitting", 3},
        {"film", "FILM", 4},  {"flaw", "lawn", 2},   {"żółw", "zolw", 3},    {"abc", "abc", 0},
        {"ab", "ba", 2},
    };
    for (const auto& c : cases) {
        // Each pair is checked both ways, so the distance must be symmetric.
        EXPECT_EQ(TDistance::EditDistance(c.A, c.B), c.Expected) << c.A << " / " << c.B;
        EXPECT_EQ(TDistance::EditDistance(c.B, c.A), c.Expected) << c.B << " / " << c.A;
    }
}

TEST(SubtitleLoader, CdIndex)
{
    const struct {
        const char* Name;
        int Expected;
    } cases[] = {{"film.avi", 0}, {"film CD1.avi", 0}, {"film.CD2.avi", 1}, {"CD3 film", 2},
                 {"CD4 CD2", 3},  {"film cd2.avi", 0}, {"film Cd3.avi", 0}, {"CD5 CD", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TSubtitleLoader::CdIndex(c.Name), c.Expected) << c.Name;
}

TEST(SubtitleLoader, CandidateScore)
{
    // 30 s from the media's end scores 12; one edit step adds 60.
    EXPECT_DOUBLE_EQ(TSubtitleLoader::CandidateScore({"", 70}, "", 100), 12);
    // Time weighs 0.4 per second away from the media length: 130 against 100 gives 12. The one
    // edit from "A" to the empty media name adds 60, for 72.
    EXPECT_DOUBLE_EQ(TSubtitleLoader::CandidateScore({"a", 130}, "", 100), 72);
    // The path is upper-cased and compared whole with the media name.
    EXPECT_DOUBLE_EQ(TSubtitleLoader::CandidateScore({"/f/film.srt", 100}, "FILM.avi", 100),
                     60.0 * TDistance::EditDistance("/F/FILM.SRT", "FILM.avi"));
    // Unknown time counts as 2147483647 seconds.
    EXPECT_DOUBLE_EQ(TSubtitleLoader::CandidateScore({"", -1}, "", 100), 0.4 * (double(INT_MAX) - 100));
}

TEST(SubtitleLoader, SearchRanksMeasuredFilesBestFirst)
{
    TempFolder folder;
    folder.Write("film.avi", "");
    folder.Write("film.srt", SubRipEndingAt(5400));
    folder.Write("film.eng.srt", SubRipEndingAt(5400));
    folder.Write("film.txt", "\x01\x02 this is no subtitle file at all");
    // The caption ends at 2400 s, and 0.4 × 3000 gives the 1200.
    folder.Write("other.srt", SubRipEndingAt(5400 - 3000));  // 3000 s short: 1200 from time alone
    folder.Write("notes.pl", "print 1;");
    // A second media file and a directory named like a subtitle file are written too. Neither is
    // expected among the candidates.
    folder.Write("film.mkv", "");
    std::filesystem::create_directory(folder / "dir.srt");

    TSubtitleLoader loader;
    loader.Search(folder / "film.avi", 25, 5400);
    const auto& candidates = loader.SelectedCandidates();
    // the film's own files first, each group best first; files without a measurable time last
    EXPECT_EQ(Paths(candidates), (std::vector<std::string>{folder / "film.srt", folder / "film.eng.srt",
                                                           folder / "film.txt", folder / "other.srt",
                                                           folder / "notes.pl"}));
    EXPECT_EQ(candidates[0].LatestTime, 5400);
    EXPECT_EQ(candidates[2].LatestTime, -1);
    EXPECT_EQ(candidates[3].LatestTime, 2400);

    EXPECT_EQ(loader.Current(), folder / "film.srt");
    EXPECT_TRUE(loader.HasNext());
    EXPECT_EQ(loader.Next(), folder / "film.eng.srt");
    EXPECT_EQ(loader.Current(), folder / "film.eng.srt");
    // Two more steps reach index 3. The next Next reaches the last candidate at index 4.
    loader.Next();
    loader.Next();
    EXPECT_NE(loader.Next(), "");
    EXPECT_FALSE(loader.HasNext());
    // Past the end, Next returns an empty string and the index stays at 4.
    EXPECT_EQ(loader.Next(), "");
    EXPECT_EQ(loader.CurrentIndex, 4);
}

TEST(SubtitleLoader, DiscPartsKeepTheirOwnLists)
{
    TempFolder folder;
    folder.Write("movie CD1.srt", SubRipEndingAt(100));
    folder.Write("movie CD2.srt", SubRipEndingAt(100));
    folder.Write("movie.srt", SubRipEndingAt(100));

    TSubtitleLoader loader;
    // The CD2 list is chosen, CdIndex 1. It holds only one file, so there is nothing further to
    // step to.
    loader.Search(folder / "movie CD2.avi", 25, 100);
    EXPECT_EQ(loader.SelectedList, 1);
    EXPECT_EQ(loader.Current(), folder / "movie CD2.srt");
    EXPECT_FALSE(loader.HasNext());
    // List 0 gathers the files with no disc marker and the CD1 file.
    EXPECT_EQ(Paths(loader.Candidates(0)), (std::vector<std::string>{folder / "movie.srt", folder / "movie CD1.srt"}));

    loader.Search(folder / "movie cd2.avi", 25, 100);  // lower case: no part number
    EXPECT_EQ(loader.SelectedList, 0);

    // No CD3 subtitles: the first list, none of which belongs to the third disc; the user can
    // still step to them.
    loader.Search(folder / "movie CD3.avi", 25, 100);
    EXPECT_EQ(loader.SelectedList, 0);
    EXPECT_EQ(loader.Current(), "");
    EXPECT_TRUE(loader.HasNext());
    EXPECT_EQ(loader.Next(), folder / "movie.srt");
}

TEST(SubtitleLoader, BelongsToMedia)
{
    const struct {
        const char* Subtitle;
        const char* Media;
        bool Expected;
    } cases[] = {
        {"film.srt", "film.avi", true},
        {"FILM.SRT", "film.avi", true},
        {"film.pl.srt", "film.avi", true},
        {"film.eng.srt", "film.avi", true},
        {"film_PL.txt", "film.avi", true},
        {"Film.2019.srt", "Film.2019.1080p.BluRay.x264.mkv", true},
        {"Film.2019.1080p.BluRay.x264-GRP.srt", "Film.2019.mkv", true},
        {"The.Film.2019.DVDRip.XviD-AAA.srt", "The Film 2019 DVDRip XviD-BBB.avi", true},
        {"film1.srt", "film2.avi", false},
        {"film1.srt", "film10.avi", false},
        {"other.srt", "film.avi", false},
        {"Show.S01E01.srt", "Show.S01E01.720p.mkv", true},
        {"Show.S01E01.srt", "Show.S01E10.mkv", false},
        {"Show.S01E03.srt", "Show.S01E02.mkv", false},
        {"Show.srt", "Show.S01E02.mkv", false},
        {"Show.1x02.srt", "Show.1x02.mkv", true},
        {"Show.srt", "Show.1x02.mkv", false},
        {"Film.CD1.srt", "Film.CD1.avi", true},
        {"Film.CD1.srt", "Film.CD2.avi", false},
        {"Film.srt", "Film.CD2.avi", false},
        {"Film.srt", "Film Part 2.avi", false},
        {"Zażółć.srt", "zażółć.avi", true},
        {".srt", "film.avi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSubtitleLoader::BelongsToMedia(c.Subtitle, c.Media), c.Expected) << c.Subtitle << " / " << c.Media;
}

TEST(SubtitleLoader, AnotherFilmsSubtitlesAreNotLoaded)
{
    TempFolder folder;
    folder.Write("film1.srt", SubRipEndingAt(100));
    TSubtitleLoader loader;
    loader.Search(folder / "film2.avi", 25, 100);
    // film1.srt does not belong to film2, so nothing is current, but Next still reaches it.
    EXPECT_EQ(loader.Current(), "");
    EXPECT_EQ(loader.Next(), folder / "film1.srt");
    loader.Search(folder / "film1.avi", 25, 100);
    EXPECT_EQ(loader.Current(), folder / "film1.srt");
}

TEST(SubtitleLoader, EpisodeFolderLoadsEachEpisodesOwn)
{
    TempFolder folder;
    // Each episode's file ends at 1500 + episode seconds, matching the length passed to its
    // search.
    for (int episode : {1, 3, 4, 10})
        folder.Write(FormatText("Show.S01E%02d.srt", episode), SubRipEndingAt(1500 + episode));
    folder.Write("Show.S01E03.en.srt", SubRipEndingAt(1503));
    TSubtitleLoader loader;
    for (int episode = 1; episode <= 10; ++episode) {
        SCOPED_TRACE(episode);
        loader.Search(folder / FormatText("Show.S01E%02d.mkv", episode), 25, 1500 + episode);
        bool own = episode == 1 || episode == 3 || episode == 4 || episode == 10;
        // Episodes with no file of their own get no current file. Another episode's file is still
        // reachable, hence HasNext.
        EXPECT_EQ(loader.Current(), own ? folder / FormatText("Show.S01E%02d.srt", episode) : std::string());
        EXPECT_TRUE(loader.HasNext());
    }
    loader.Search(folder / "Show.S01E03.mkv", 25, 1503);
    // From episode 3's own file, Next goes to its English file.
    EXPECT_EQ(loader.Next(), folder / "Show.S01E03.en.srt");
}

TEST(SubtitleLoader, DiscPartsLoadTheirOwnSubtitles)
{
    TempFolder folder;
    folder.Write("Film.CD1.srt", SubRipEndingAt(3000));
    TSubtitleLoader loader;
    loader.Search(folder / "Film.CD1.avi", 25, 3000);
    EXPECT_EQ(loader.Current(), folder / "Film.CD1.srt");
    loader.Search(folder / "Film.CD2.avi", 25, 3000);
    EXPECT_EQ(loader.Current(), "");
    // A file written after an earlier search is found by the next search.
    folder.Write("Film.CD2.srt", SubRipEndingAt(3000));
    loader.Search(folder / "Film.CD2.avi", 25, 3000);
    EXPECT_EQ(loader.Current(), folder / "Film.CD2.srt");
}

TEST(SubtitleLoader, NoSubtitleFiles)
{
    TempFolder folder;
    folder.Write("film.avi", "");
    TSubtitleLoader loader;
    // The cases are an existing film with no subtitles, a film in a missing folder, and an empty
    // path. Each gives no candidates and index -1.
    for (const std::string& media : {folder / "film.avi", folder / "missing/film.avi", std::string()}) {
        loader.Search(media, 25, 100);
        EXPECT_EQ(loader.Current(), "");
        EXPECT_FALSE(loader.HasNext());
        EXPECT_EQ(loader.Next(), "");
        EXPECT_EQ(loader.CurrentIndex, -1);
    }
}

TEST(SubtitleLoader, LatestSubtitleTime)
{
    TempFolder folder;
    EXPECT_DOUBLE_EQ(TSubtitleLoader::LatestSubtitleTime(folder.Write("a.srt", SubRipEndingAt(3725)), 25), 3725);
    // Frame-counted: 2500 frames at 25 fps.
    EXPECT_DOUBLE_EQ(TSubtitleLoader::LatestSubtitleTime(folder.Write("b.txt", "{100}{2500}Hello|World\n"), 25), 100);
    EXPECT_DOUBLE_EQ(TSubtitleLoader::LatestSubtitleTime(folder.Write("c.txt", "{100}{2500}Hello|World\n"), 50), 50);
    // A file of NUL bytes and a missing file both give -1.
    EXPECT_EQ(TSubtitleLoader::LatestSubtitleTime(folder.Write("d.srt", std::string(100, '\0')), 25), -1);
    EXPECT_EQ(TSubtitleLoader::LatestSubtitleTime(folder / "missing.srt", 25), -1);
    // the later formats are candidates too
    EXPECT_DOUBLE_EQ(TSubtitleLoader::LatestSubtitleTime(folder.Write("e.vtt", "WEBVTT\n\n01:02.500 --> 01:05.000\nHi\n"), 25),
                     65);
    EXPECT_DOUBLE_EQ(TSubtitleLoader::LatestSubtitleTime(
                         folder.Write("f.ass", "[V4+ Styles]\nStyle: S\n[Events]\nDialogue: 0,0:00:01.00,0:01:40.00,S,,0,0,0,,Hi\n"), 25),
                     100);
    TSubtitleLoader loader;
    // e.vtt ends exactly at the 65 s media length and shares the base name, so it wins over the
    // other files here.
    loader.Search(folder / "e.avi", 25, 65);
    EXPECT_EQ(loader.Current(), folder / "e.vtt");
}
