// The playlist model: duplicates, order, current entry, repeat and shuffle, real files.
#include "Playlist/M3UFile.h"
#include "Playlist/PlayListTools.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Collects the entries' file names in list order, so a whole list can be compared at once.
std::vector<std::string> FileNamesOf(const TMediaPlayList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Entry(i)->FileName);
    return names;
}

// Records what a list view would be told.
struct RecordingView : TPlayListView {
    // Each notification is appended in the order it arrives, with its row where it has one.
    std::vector<std::string> Calls;
    void BeginUpdate() override { Calls.push_back("begin"); }
    void EndUpdate() override { Calls.push_back("end"); }
    void RowAppended(int row) override { Calls.push_back("append " + std::to_string(row)); }
    void RowRemoving(int row) override { Calls.push_back("remove " + std::to_string(row)); }
    void RowChanged(int row) override { Calls.push_back("change " + std::to_string(row)); }
    void RowsRefilled() override { Calls.push_back("refill"); }
    void Cleared() override { Calls.push_back("cleared"); }
    void CurrentChanged(int row) override { Calls.push_back("current " + std::to_string(row)); }
};

} // namespace

TEST(PlayList, AddEntryRefusesExactDuplicatesAndEmptyNames)
{
    TMediaPlayList list;
    EXPECT_NE(list.AddEntry("a.avi", "", -1), nullptr);
    // The same file name is refused even with another subtitle and duration, but names that differ
    // only in letter case are both kept.
    EXPECT_EQ(list.AddEntry("a.avi", "other.srt", 5), nullptr);
    EXPECT_NE(list.AddEntry("A.avi", "", -1), nullptr);  // letter case counts
    EXPECT_EQ(list.AddEntry("", "", -1), nullptr);
    // An empty file name is accepted when a subtitle name is given.
    EXPECT_NE(list.AddEntry("", "/s/only.srt", -1), nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfFile("A.avi"), 1);
    EXPECT_EQ(list.IndexOfFile("b.avi"), -1);
    EXPECT_EQ(list.Entry(3), nullptr);
    EXPECT_EQ(list.Entry(-1), nullptr);
    // A deleted name may be added again.
    EXPECT_FALSE(list.DeleteEntry(3));
    EXPECT_TRUE(list.DeleteEntry(0));
    EXPECT_NE(list.AddEntry("a.avi", "", -1), nullptr);
    // Deleting row 0 shifts the other entries up, and the re-added name goes to the end.
    EXPECT_EQ(FileNamesOf(list), (std::vector<std::string>{"A.avi", "", "a.avi"}));
}

TEST(PlayList, DisplayNameAndDurationText)
{
    const struct {
        TPlayListItem Item;
        const char* Name;
        const char* Duration;
    } cases[] = {
        {{"/films/a.avi", "", -1}, "a.avi", ""},
        {{"/films/", "/subs/a.srt", 0}, "a.srt", "0:00:00"},
        {{"", "", 213}, "???", "0:03:33"},
        {{"x", "", 59.5}, "x", "0:01:00"},
        {{"x", "", 3725}, "x", "1:02:05"},
        {{"x", "", 90000}, "x", "1:00:00"},  // hours modulo 24
        {{"x", "", -0.5}, "x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Item.DisplayName(), c.Name);
        EXPECT_EQ(c.Item.DurationText(), c.Duration) << c.Item.Duration;
    }
}

TEST(PlayList, SortByNameIgnoresAsciiLetterCase)
{
    TMediaPlayList list;
    for (const char* name : {"/b.avi", "/A.avi", "/C.avi", "/a.avi", "/0.avi"})
        list.AddEntry(name, "", -1);
    // The sort compares names without regard to ASCII letter case, so "/0.avi" leads and "/b.avi",
    // "/C.avi" close the list.
    list.SortByName();
    auto names = FileNamesOf(list);
    EXPECT_EQ(names[0], "/0.avi");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()), (std::vector<std::string>{"/b.avi", "/C.avi"}));
    // "A.avi" and "a.avi" compare equal: either order is right.
    EXPECT_TRUE(std::is_permutation(names.begin() + 1, names.begin() + 3,
                                    std::vector<std::string>{"/a.avi", "/A.avi"}.begin()));
}

TEST(PlayList, NextAndPreviousInOrderWithAndWithoutRepeat)
{
    TListViewPlayList list;
    EXPECT_EQ(list.NextFile(), "");
    EXPECT_EQ(list.PreviousFile(), "");
    for (const char* name : {"a", "b", "c"})
        list.AddEntry(name, "", -1);
    EXPECT_EQ(list.CurrentPosition(), -1);
    EXPECT_EQ(list.NextFile(), "a");          // no current: the first entry
    // An unknown name counts as no current entry. A known name steps on from that entry, so "b"
    // gives "c".
    EXPECT_EQ(list.NextFile("unknown"), "a");
    EXPECT_EQ(list.NextFile("b"), "c");
    EXPECT_EQ(list.NextFile(), "");           // past the last without repeat
    // Running past the end also leaves no entry current.
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.PreviousFile(), "");       // unknown (empty) name without repeat
    list.SelectFile("a");
    EXPECT_EQ(list.PreviousFile(), "");       // first entry: Current stays
    EXPECT_EQ(list.CurrentPosition(), 0);

    // With repeat the list wraps both ways: previous from the first entry gives the last, and next
    // from the last gives the first.
    list.RepeatList = true;
    EXPECT_EQ(list.PreviousFile(), "c");
    EXPECT_EQ(list.NextFile(), "a");
    EXPECT_EQ(list.PreviousFile("b"), "a");
    // Selecting a position past the end or an unlisted name fails, and the current entry stays at
    // 2.
    EXPECT_TRUE(list.SelectPosition(2));
    EXPECT_FALSE(list.SelectPosition(3));
    EXPECT_FALSE(list.SelectFile("d"));
    EXPECT_EQ(list.CurrentPosition(), 2);
}

TEST(PlayList, ShufflePicksListedEntries)
{
    TListViewPlayList list;
    list.Shuffle = true;
    // With shuffle, an empty list gives nothing. With one entry, both directions give that entry.
    EXPECT_EQ(list.NextFile(), "");
    list.AddEntry("only", "", -1);
    EXPECT_EQ(list.NextFile(), "only");
    EXPECT_EQ(list.PreviousFile(), "only");
    for (const char* name : {"a", "b", "c"})
        list.AddEntry(name, "", -1);
    std::set<std::string> seen;
    // Each of 200 shuffled picks must be a listed name and must become Current; all four names are
    // expected among them.
    for (int i = 0; i < 200; ++i) {
        std::string next = list.NextFile();
        ASSERT_GE(list.IndexOfFile(next), 0);
        EXPECT_EQ(list.Current()->FileName, next);
        seen.insert(next);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(PlayList, CurrentAndViewFollowChanges)
{
    RecordingView view;
    TListViewPlayList list(&view);
    list.AddEntry("/x/a", "", -1);
    list.AddEntry("/x/b", "", -1);
    list.SelectPosition(1);
    EXPECT_TRUE(list.SetDuration("/x/b", 213));
    EXPECT_FALSE(list.SetDuration("/x/c", 1));
    EXPECT_TRUE(list.SetSubtitle("/x/a", "/x/a.srt"));
    // Names are joined with a carriage return between them and none after the last. An entry with
    // no subtitle leaves an empty part.
    EXPECT_EQ(list.AllFileNames(), "/x/a\r/x/b");
    EXPECT_EQ(list.AllSubtitleNames(), "/x/a.srt\r");
    list.DeleteEntry(1);  // the current entry: Current is cleared first
    EXPECT_EQ(list.Current(), nullptr);
    list.AddEntry("/x/c", "", -1);
    list.SortByName();
    list.Clear();
    // The calls trace the steps in order: two appends, then "current 1" from SelectPosition and
    // "change 1" from the duration set on row 1. Deleting the current row gives "current -1"
    // before "remove 1". Adding "/x/c" gives "append 1", the sort gives one "refill", and Clear
    // runs inside begin and end, removing rows from the last.
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"append 0", "append 1", "current 1", "change 1", "current -1",
                                                    "remove 1", "append 1", "refill", "begin", "remove 1",
                                                    "remove 0", "cleared", "end"}));
    // Row numbers count from one and have at least two digits.
    EXPECT_EQ(TListViewPlayList::RowNumberText(0), "01");
    EXPECT_EQ(TListViewPlayList::RowNumberText(99), "100");
}

TEST(PlayList, AllFileNamesOfThreeEntriesHoldsTwoCarriageReturns)
{
    TListViewPlayList list;
    for (const char* name : {"a", "b", "c"})
        list.AddEntry(name, "", -1);
    std::string joined = list.AllFileNames();
    EXPECT_EQ(std::count(joined.begin(), joined.end(), '\r'), 2);
    EXPECT_EQ(joined.back(), 'c');
}

TEST(PlayList, AddFilesExpandsPathsFindsSubtitlesAndReadsLists)
{
    TempFolder folder;
    folder.Write("film.avi", "");
    folder.Write("film.srt", "");
    folder.Write("other.avi", "");
    std::filesystem::create_directory(folder / "lists");
    folder.Write("lists/mix.m3u", "#EXTM3U\r\n#EXTINF:213,Other\r\n../other.avi\r\n/abs/x.mp3\r\n"
                                  "nested.m3u\r\n../film.avi\r\n");
    std::error_code ignored;
    auto cwd = std::filesystem::current_path();
    // AddFiles resolves relative names against the current folder, so the test switches to the
    // temp folder and switches back right after the call.
    std::filesystem::current_path(folder.Path);

    RecordingView view;
    TListViewPlayList list(&view);
    std::vector<std::string> subtitles = {"", "given.srt"};
    // The subtitle list pairs with the names by position. "film.avi" gets none and so finds
    // "film.srt" beside it, while "other.avi" gets "given.srt". The list file is read rather than
    // listed, and its names resolve against the list's own folder. Its "../other.avi" and
    // "../film.avi" are already present.
    EXPECT_TRUE(list.AddFiles({"film.avi", "other.avi", "lists/mix.m3u"}, &subtitles, true, false));
    std::filesystem::current_path(cwd);

    ASSERT_EQ(list.Count(), 4);  // "../film.avi" is already listed
    EXPECT_EQ(list.Entry(0)->FileName, folder / "film.avi");
    EXPECT_EQ(list.Entry(0)->SubtitleName, folder / "film.srt");
    EXPECT_EQ(list.Entry(1)->SubtitleName, "given.srt");
    EXPECT_EQ(list.Entry(1)->Duration, -1);  // already listed: the list's duration is dropped
    EXPECT_EQ(list.Entry(2)->FileName, "/abs/x.mp3");
    EXPECT_EQ(list.Entry(3)->FileName, folder / "lists/nested.m3u");  // not read, just listed
    EXPECT_EQ(view.Calls.front(), "begin");
    EXPECT_EQ(view.Calls.back(), "end");

    // With these flags the list is replaced by the one file, and no subtitle is looked up.
    EXPECT_TRUE(list.AddFiles({folder / "film.avi"}, nullptr, false, true));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(0)->SubtitleName, "");
    // An empty set of names adds nothing and returns false.
    EXPECT_FALSE(list.AddFiles({}, nullptr, true, false));
}
