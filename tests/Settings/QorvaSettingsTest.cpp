/*
 * Runs the settings object against a temporary INI file and a private registry folder. It covers
 * defaults, conversion and clamping at Load and in setters, Save order and round trips, bookmarks,
 * command-line parsing, infrared assignments, unreadable or damaged files, colour names, window
 * placement, screen modes, locale language and registry mirroring. Most tests build a fresh
 * TSettings on the fixture's path, call Load once and compare SaveEntries with the file through
 * EntryLines and FileEntryLines. Tests that need a display install fixed screen hooks through
 * TFixedScreen, which removes them when the test ends.
 */
#include "Player/CommandLine.h"
#include "Settings/QorvaSettings.h"
#include "Platform/Registry.h"
#include "Platform/Screen.h"
#include "Platform/System.h"
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test gets its own registry and an English locale, so the user's own settings never
// leak in.
class SettingsTest : public testing::Test {
protected:
    // Runs before every test body, after Folder exists, so the registry folder lies inside the
    // test's own temporary folder. The third setenv argument of 1 overwrites whatever an earlier
    // test or the shell left, including the Polish locale set in LanguageFollowsTheUserLocale.
    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    // The file most tests share; tests that call Folder.Write with this name seed the contents
    // that TSettings will then open.
    std::string IniPath() const { return Folder / "QorvaPlayer.ini"; }

    // Constructed before SetUp runs, so its path is ready when the environment variables are built
    // from it.
    TempFolder Folder;
};

// Renders the entries Save would write as "Section/Key=value" with SettingValueText, the same
// shape FileEntryLines gives for a written file, so the two can be compared line for line.
std::vector<std::string> EntryLines(const TSettings& settings)
{
    std::vector<std::string> lines;
    for (const auto& entry : settings.SaveEntries())
        lines.push_back(entry.Section + "/" + entry.Key + "=" + SettingValueText(entry.Value));
    return lines;
}

// "Section/Key=value" for every entry line of an INI text, in file order.
std::vector<std::string> FileEntryLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string section;
    // A "[...]" line replaces the current section and any other line containing '=' becomes an
    // entry, so "[Options]" then "AutoPlay=1" gives "Options/AutoPlay=1". Lines without '=' are
    // dropped, and entries before the first header get an empty section, as in "/Key=v".
    for (const auto& line : SplitLines(text)) {
        if (line.starts_with("[") && line.ends_with("]"))
            section = line.substr(1, line.size() - 2);
        else if (line.find('=') != std::string::npos)
            lines.push_back(section + "/" + line);
    }
    return lines;
}

// A failed read yields visible text instead of an empty optional, so a comparison against expected
// contents fails with a readable message.
std::string Contents(const std::string& path) { return ReadFileBytes(path).value_or("<unreadable>"); }

// A settings object whose file cannot be written keeps bookmarks in memory only and skips
// Save and the remote-control assignments.
void ExpectDiskWritesSkipped(TSettings& settings)
{
    // Covers every disk path in one sequence. Save and both infrared calls report failure, while
    // SaveBookmark still returns true and marks the slot active, because the bookmark lives in
    // memory.
    EXPECT_FALSE(settings.Writable());
    EXPECT_FALSE(settings.Save());
    TBookmarkData data;
    data.Films = "/b.avi\r\n";
    EXPECT_TRUE(settings.SaveBookmark(1, data)) << "kept in memory";
    EXPECT_TRUE(settings.IsBookmarkActive(1));
    TInfraredAssignments list = {{"PLAY", 1}};
    EXPECT_FALSE(settings.SaveInfraredActions(&list));
    EXPECT_FALSE(settings.LoadInfraredActions(&list));
}

} // namespace

// Constructing alone creates a missing file holding only the header. Load then replaces several
// construction values with its own defaults without writing anything.
TEST_F(SettingsTest, MissingFileGetsHeaderAndLoadsKeyTableDefaults)
{
    TSettings settings(IniPath());
    EXPECT_TRUE(settings.Writable());
    EXPECT_EQ(Contents(IniPath()), "[About Player]\r\nQorva=Qorva Player - Configuration File\r\n");

    // Construction defaults where the Load defaults differ.
    EXPECT_EQ(settings.PlayerViewWidth, 0);
    EXPECT_EQ(settings.AC3AudioChannels(), 2);
    EXPECT_EQ(settings.AC3Karaoke(), 3);
    EXPECT_FALSE(settings.WindowLayoutUnset);

    // Load works once per object. The second call returns false, so tests that need fresh values
    // build a new TSettings.
    EXPECT_TRUE(settings.Load());
    EXPECT_FALSE(settings.Load()) << "a second Load does nothing";
    EXPECT_EQ(Contents(IniPath()), "[About Player]\r\nQorva=Qorva Player - Configuration File\r\n");
    // All ten layout fields become -1 when the file has no layout keys, and that is the state
    // WindowLayoutUnset reports.
    for (int value : {settings.PlayerControlPositionX, settings.PlayerControlPositionY, settings.PlayerViewPositionX,
                      settings.PlayerViewPositionY, settings.PlayerViewWidth, settings.PlayerViewHeight,
                      settings.PlayListPositionX, settings.PlayListPositionY, settings.PlayListWidth,
                      settings.PlayListHeight})
        EXPECT_EQ(value, -1);
    EXPECT_TRUE(settings.WindowLayoutUnset);
    // The fixture's registry folder starts empty, so no decoder values exist and both AC3 fields
    // load as -1. AudioDecoderValuesAreTheLoadDefaults covers the filled case.
    EXPECT_EQ(settings.AC3AudioChannels(), -1) << "no decoder values in the registry";
    EXPECT_EQ(settings.AC3Karaoke(), -1);
    EXPECT_EQ(settings.MediaPath(), ExecutableFolder()) << "an absent path keeps the field";
    EXPECT_EQ(settings.SubtitleFontColor, clLime);
    EXPECT_EQ(settings.SubtitleFontStyle, fsBold);
    EXPECT_EQ(settings.SubtitleTimerInterval(), 40);
    EXPECT_TRUE(settings.HideSplashScreen);
    EXPECT_EQ(settings.SubtitleEditorExtention, 2);
    EXPECT_EQ(settings.Language, "English");
    // Every slot from 0 to BookmarkCount - 1 must be inactive when the file has no bookmark
    // sections.
    for (int i = 0; i < BookmarkCount; ++i)
        EXPECT_FALSE(settings.IsBookmarkActive(i));
}

TEST_F(SettingsTest, LoadConvertsAndClampsStoredValues)
{
    struct TCase {
        const char* Key;
        const char* Stored;
        int (*Field)(const TSettings&);
        int Expected;
    };
    // Each case names a key, its stored text and an accessor. The accessor is a captureless lambda
    // that decays to a plain function pointer, so fields and getters fit one table. The cases show
    // several rules. SubtitleTimerInterval is clamped to 22..222 and accepts hex ("0x64" gives
    // 100). ScreenProportionOnNewViewSize accepts 0..7 and falls back to 0. Unparsable or
    // out-of-range values fall back to the defaults. An empty colour gives clWhite, while "no
    // colour" keeps clLime. A nonzero italic value adds italic to the default bold.
    const TCase cases[] = {
        {"SubtitleTimerInterval", "5", [](const TSettings& s) { return s.SubtitleTimerInterval(); }, 22},
        {"SubtitleTimerInterval", "500", [](const TSettings& s) { return s.SubtitleTimerInterval(); }, 222},
        {"SubtitleTimerInterval", "0x64", [](const TSettings& s) { return s.SubtitleTimerInterval(); }, 100},
        {"SubtitleYPosition", "150", [](const TSettings& s) { return s.SubtitleYPosition(); }, 150},
        {"SubtitleFontBorder", "7", [](const TSettings& s) { return s.SubtitleFontBorder(); }, 7},
        {"AC3 AudioChannels", "9", [](const TSettings& s) { return s.AC3AudioChannels(); }, 9},
        {"ScreenProportionOnNewViewSize", "7", [](const TSettings& s) { return int(s.ScreenProportionOnNewViewSize); }, 7},
        {"ScreenProportionOnNewViewSize", "8", [](const TSettings& s) { return int(s.ScreenProportionOnNewViewSize); }, 0},
        {"ScreenProportionOnNewViewSize", "-1", [](const TSettings& s) { return int(s.ScreenProportionOnNewViewSize); }, 0},
        {"SubtitleTextFontSize", "-4", [](const TSettings& s) { return s.SubtitleTextFontSize; }, 26},
        {"SubtitleFontCharset", "300", [](const TSettings& s) { return int(s.SubtitleFontCharset); }, 1},
        {"SubtitleFontCharset", "238", [](const TSettings& s) { return int(s.SubtitleFontCharset); }, 238},
        {"SubtitleEditorExtention", "0", [](const TSettings& s) { return int(s.SubtitleEditorExtention); }, 0},
        {"SubtitleEditorExtention", "999", [](const TSettings& s) { return int(s.SubtitleEditorExtention); }, 2},
        {"SubtitleEditorExtention", "text", [](const TSettings& s) { return int(s.SubtitleEditorExtention); }, 2},
        {"RunCount", "abc", [](const TSettings& s) { return s.RunCount; }, 0},
        {"HideSplashScreen", "0", [](const TSettings& s) { return int(s.HideSplashScreen); }, 0},
        {"SubtitleFontColor", "", [](const TSettings& s) { return s.SubtitleFontColor; }, clWhite},
        {"SubtitleFontColor", "clRed", [](const TSettings& s) { return s.SubtitleFontColor; }, clRed},
        {"SubtitleFontColor", "$00123456", [](const TSettings& s) { return s.SubtitleFontColor; }, 0x123456},
        {"SubtitleFontColor", "no colour", [](const TSettings& s) { return s.SubtitleFontColor; }, clLime},
        {"SubtitleFontStyleBold", "0", [](const TSettings& s) { return int(s.SubtitleFontStyle); }, 0},
        {"SubtitleFontStyleItalic", "2", [](const TSettings& s) { return int(s.SubtitleFontStyle); }, fsBold | fsItalic},
        {"PlayListWidth", "300", [](const TSettings& s) { return int(s.WindowLayoutUnset); }, 0},
        {"HidePanelIfAutoPlay", "1", [](const TSettings& s) { return int(s.HidePanelNow); }, 1},
        {"ExitOnMediaFinished", "1", [](const TSettings& s) { return int(s.ExitOnMediaFinishedNow); }, 1},
    };
    for (const auto& c : cases) {
        // The same file name is rewritten for each case and a new TSettings loads it, because a
        // second Load on one object does nothing. SubtitleYPosition=150 stays 150 here although
        // the setter clamps it to 100.
        std::string path = Folder.Write(std::string("case.ini"),
                                        std::string("[Options]\r\n") + c.Key + "=" + c.Stored + "\r\n");
        TSettings settings(path);
        settings.Load();
        EXPECT_EQ(c.Field(settings), c.Expected) << c.Key << "=" << c.Stored;
    }
}

TEST_F(SettingsTest, SettersClamp)
{
    TSettings s(IniPath());
    struct TCase {
        void (TSettings::*Set)(int);
        int (TSettings::*Get)() const;
        int Value, Expected;
    };
    // One object serves all cases, and each getter is read right after its own setter. The ranges
    // are 0..100 for the positions, 0..2 for the border, 0..6 for the channels and 22..222 for the
    // timer. Out-of-range channel and karaoke values do not simply clamp: a channel value of -1
    // becomes 2, and a karaoke value of -1 becomes 3.
    const TCase cases[] = {
        {&TSettings::SetSubtitleYPosition, &TSettings::SubtitleYPosition, 150, 100},
        {&TSettings::SetSubtitleYPosition, &TSettings::SubtitleYPosition, -5, 0},
        {&TSettings::SetSubtitleXPosition, &TSettings::SubtitleXPosition, 101, 100},
        {&TSettings::SetSubtitleXPosition, &TSettings::SubtitleXPosition, 30, 30},
        {&TSettings::SetSubtitleFontBorder, &TSettings::SubtitleFontBorder, 3, 2},
        {&TSettings::SetSubtitleFontBorder, &TSettings::SubtitleFontBorder, -1, 0},
        {&TSettings::SetAC3AudioChannels, &TSettings::AC3AudioChannels, -1, 2},
        {&TSettings::SetAC3AudioChannels, &TSettings::AC3AudioChannels, 9, 6},
        {&TSettings::SetAC3AudioChannels, &TSettings::AC3AudioChannels, 0, 0},
        {&TSettings::SetAC3Karaoke, &TSettings::AC3Karaoke, 4, 3},
        {&TSettings::SetAC3Karaoke, &TSettings::AC3Karaoke, -1, 3},
        {&TSettings::SetAC3Karaoke, &TSettings::AC3Karaoke, 1, 1},
        {&TSettings::SetSubtitleTimerInterval, &TSettings::SubtitleTimerInterval, 5, 22},
        {&TSettings::SetSubtitleTimerInterval, &TSettings::SubtitleTimerInterval, 500, 222},
    };
    for (const auto& c : cases) {
        (s.*c.Set)(c.Value);
        EXPECT_EQ((s.*c.Get)(), c.Expected) << c.Value;
    }
    // The second, empty call must leave the first path in place.
    s.SetMediaPath("/films/");
    s.SetMediaPath("");
    EXPECT_EQ(s.MediaPath(), "/films/") << "an empty path is ignored";
}

// Every written key, stored with a value other than its default, comes back from Load and
// goes out again through Save unchanged.
TEST_F(SettingsTest, EveryKeySurvivesSaveAndLoad)
{
    TSettings original(IniPath());
    original.Load();
    std::vector<TSettingEntry> changed;
    // Only Options entries are altered, each in a way that keeps its type. A bool is flipped, an
    // int gets +2 and a double gets +0.25. The colour gets a hex value because appending "x" would
    // no longer parse. Every other string gets "x" appended. The order of changed matches
    // SaveEntries, which the checks below rely on.
    for (auto entry : original.SaveEntries()) {
        if (entry.Section != OptionsSection)
            continue;
        if (auto b = std::get_if<bool>(&entry.Value))
            *b = !*b;
        else if (auto i = std::get_if<int>(&entry.Value))
            *i += 2;
        else if (auto f = std::get_if<double>(&entry.Value))
            *f += 0.25;
        else if (entry.Key == "SubtitleFontColor")
            entry.Value = std::string("$00123456");
        else
            entry.Value = std::get<std::string>(entry.Value) + "x";
        changed.push_back(entry);
    }
    {
        // The writer's scope ends before any TSettings opens the same path.
        TQfsIniFile ini(IniPath());
        for (const auto& entry : changed)
            ini.WriteString(entry.Section, entry.Key, SettingValueText(entry.Value));
    }
    TSettings loaded(IniPath());
    loaded.Load();
    // loaded shows what Load read. reloaded shows that Save wrote it back, since it reads only the
    // file Save produced.
    ASSERT_TRUE(loaded.Save());
    TSettings reloaded(IniPath());
    reloaded.Load();

    // These keys are written but not read back, so only their key names and order are compared,
    // not their values.
    auto isWriteOnly = [](const std::string& key) {
        return key.starts_with("FullScreenRect") || key == "SaveFullScreenRect";
    };
    for (const TSettings* settings : {&loaded, &reloaded}) {
        size_t n = 0;
        for (const auto& entry : settings->SaveEntries()) {
            if (entry.Section != OptionsSection)
                continue;
            // Stops before indexing past changed if a settings object yields more Options entries
            // than were written.
            ASSERT_LT(n, changed.size());
            EXPECT_EQ(entry.Key, changed[n].Key);
            if (!isWriteOnly(entry.Key)) {
                EXPECT_EQ(SettingValueText(entry.Value), SettingValueText(changed[n].Value)) << entry.Key;
            }
            ++n;
        }
        // Equal counts mean no Options key is lost or added by Load or Save.
        EXPECT_EQ(n, changed.size());
    }
    // Load starts the full-screen rectangle afresh; SaveFullScreenRect is never read.
    EXPECT_EQ(loaded.FullScreenRect, TRect());
    EXPECT_TRUE(loaded.SaveFullScreenRect);
}

TEST_F(SettingsTest, SaveWritesInTheOrderOfSaveEntries)
{
    TSettings settings(IniPath());
    // Without a prior Load the object refuses to save, so defaults never overwrite a file that was
    // not read.
    EXPECT_FALSE(settings.Save()) << "never saves before Load";
    settings.Load();
    settings.SubtitleFPS = 23.976;
    settings.SetSubtitleYPosition(85);
    ASSERT_TRUE(settings.Save());

    // After the header line, the file must hold exactly the SaveEntries lines in the same order.
    auto lines = FileEntryLines(Contents(IniPath()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "About Player/Qorva=Qorva Player - Configuration File");
    lines.erase(lines.begin());
    EXPECT_EQ(lines, EntryLines(settings));

    // Bookmark sections come first, one BookmarkActive line per inactive slot. Options therefore
    // start at index BookmarkCount.
    auto expectedStart = std::vector<std::string>{"Bookmark 00/BookmarkActive=0", "Bookmark 01/BookmarkActive=0"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), expectedStart);
    std::vector<std::string> options(lines.begin() + BookmarkCount, lines.begin() + BookmarkCount + 5);
    EXPECT_EQ(options, (std::vector<std::string>{"Options/AutoLoadText=1", "Options/AutoPlay=1",
                                                 "Options/AutoFullScreen=0", "Options/AutoLoadLastSavedBookmark=0",
                                                 "Options/MediaPath=" + ExecutableFolder()}));
    // A double is written in its short form, so 23.976 appears as "23.976".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Options/SubtitleFPS=23.976"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Options/SubtitleYPosition=85"), lines.end());
    // TTSEnabled is the last entry written.
    EXPECT_EQ(lines.back(), "Options/TTSEnabled=1");
}

TEST(FileList, EncodeAndDecode)
{
    // Encoding joins the lines with '@' and drops the final break. A bare "\r" also separates
    // names.
    EXPECT_EQ(EncodeFileList("/a/one.avi\r\n/b/two.avi\r\n"), "/a/one.avi@/b/two.avi");
    EXPECT_EQ(EncodeFileList("/a/one.avi\r/b/two.avi"), "/a/one.avi@/b/two.avi");
    EXPECT_EQ(EncodeFileList(""), "");
    // Decoding ends every name with "\r\n", even a single one such as "one". Empty input stays
    // empty in both directions.
    EXPECT_EQ(DecodeFileList("/a/one.avi@/b/two.avi"), "/a/one.avi\r\n/b/two.avi\r\n");
    EXPECT_EQ(DecodeFileList("one"), "one\r\n");
    EXPECT_EQ(DecodeFileList(""), "");
}

TEST_F(SettingsTest, BookmarksAreStoredAndTitled)
{
    TBookmarkData data;
    data.Films = "/media/one.avi\r\n/media/two.avi\r\n";
    data.Subtitles = "/media/two.srt\r\n";
    data.SelectedMediaIndex = 1;
    data.AutoFullScreen = true;
    data.PlayWindowRect = {1, 2, 3, 4};
    data.PlayPosition = 12.5;
    data.ScreenProportion = 5;
    {
        TSettings settings(IniPath());
        // Slots 10 and -1 are rejected. Slot 3 is accepted without a Load, and the object's scope
        // ends before the file is read below.
        EXPECT_FALSE(settings.SaveBookmark(10, data));
        EXPECT_FALSE(settings.SaveBookmark(-1, data));
        EXPECT_TRUE(settings.SaveBookmark(3, data));
        EXPECT_TRUE(settings.IsBookmarkActive(3));
    }
    std::vector<std::string> keys;
    TQfsIniFile(IniPath()).ReadSection("Bookmark 03", keys);
    // The section holds every field in this fixed order, including AutoPlay, which the test never
    // sets, and the rectangle as Left, Right, Top, Bottom.
    EXPECT_EQ(keys, (std::vector<std::string>{"Films", "Subtitles", "SelectedMediaIndex", "AutoFullScreen",
                                              "AutoPlay", "PlayWindowRectLeft", "PlayWindowRectRight",
                                              "PlayWindowRectTop", "PlayWindowRectBottom", "PlayPosition",
                                              "ScreenProportion", "BookmarkActive"}));
    // Films are stored in the '@' form that EncodeFileList produces.
    EXPECT_EQ(TQfsIniFile(IniPath()).ReadString("Bookmark 03", "Films", ""), "/media/one.avi@/media/two.avi");

    TSettings settings(IniPath());
    EXPECT_TRUE(settings.Load());
    TBookmarkData loaded;
    ASSERT_TRUE(settings.GetBookmark(3, loaded));
    // A fresh object reads back every field, including the rectangle and the fractional play
    // position.
    EXPECT_EQ(loaded, data);
    EXPECT_FALSE(settings.GetBookmark(2, loaded));
    EXPECT_FALSE(settings.GetBookmark(11, loaded));

    struct TCase {
        std::string Films, Subtitles;
        int Selected;
        std::string Title;
    };
    // The title is the file name of the selected film. An index outside the list, such as 5 or -3,
    // falls back to the first film, and with no films the first subtitle is used.
    const TCase cases[] = {
        {"/m/one.avi\r\n/m/two.avi\r\n", "", 1, "two.avi"},
        {"/m/one.avi\r\n/m/two.avi\r\n", "", 5, "one.avi"},
        {"/m/one.avi\r\n/m/two.avi\r\n", "", -3, "one.avi"},
        {"", "/s/only.srt\r\n", 0, "only.srt"},
    };
    for (const auto& c : cases) {
        TBookmarkData bookmark;
        bookmark.Films = c.Films;
        bookmark.Subtitles = c.Subtitles;
        bookmark.SelectedMediaIndex = c.Selected;
        // Slot 7 is overwritten by each case, so each title reflects only that case's data.
        settings.SaveBookmark(7, bookmark);
        EXPECT_EQ(settings.GetBookmarkTitle(7), c.Title) << c.Films << c.Selected;
    }
    EXPECT_EQ(settings.GetBookmarkTitle(2), "");
    EXPECT_EQ(settings.GetBookmarkTitle(12), "");
}

TEST_F(SettingsTest, ActiveBookmarkWithoutFilesStaysInactive)
{
    // Slot 1 has BookmarkActive=1 but no films and must stay inactive. Slot 4 has films but
    // BookmarkActive=0. Slot 2 stores ScreenProportion=9, which is out of range.
    Folder.Write("QorvaPlayer.ini", "[Bookmark 01]\r\nFilms=\r\nBookmarkActive=1\r\n"
                                    "[Bookmark 02]\r\nFilms=/a.avi@/b.avi\r\nScreenProportion=9\r\nBookmarkActive=1\r\n"
                                    "[Bookmark 04]\r\nFilms=/c.avi\r\nBookmarkActive=0\r\n");
    TSettings settings(IniPath());
    EXPECT_TRUE(settings.Load());
    EXPECT_FALSE(settings.IsBookmarkActive(1));
    EXPECT_TRUE(settings.IsBookmarkActive(2));
    EXPECT_FALSE(settings.IsBookmarkActive(4));
    TBookmarkData data;
    ASSERT_TRUE(settings.GetBookmark(2, data));
    EXPECT_EQ(data.Films, "/a.avi\r\n/b.avi\r\n");
    // Like the Options key, the out-of-range proportion 9 loads as 0.
    EXPECT_EQ(data.ScreenProportion, 0);
    EXPECT_EQ(settings.GetBookmarkTitle(2), "a.avi");
}

TEST_F(SettingsTest, CommandLineSwitchesAndFiles)
{
    std::string film = Folder.Write("film.avi", "x");
    std::string other = Folder.Write("other.mpg", "x");
    std::string subtitle = Folder.Write("mine.SRT", "x");
    std::string bookmarked = "/stored/bookmark.avi\r\n";
    {
        // The bookmark is written without Load, and the writer's scope ends before any case reads
        // the file.
        TSettings writer(IniPath());
        TBookmarkData stored;
        stored.Films = bookmarked;
        stored.PlayPosition = 42;
        writer.SaveBookmark(5, stored);
    }
    struct TCase {
        std::vector<std::string> Arguments;
        bool Result;
        std::string Films, Subtitles;
        bool FullScreen = false, AutoPlay = true, Exit = false, HidePanel = false;
    };
    // The default members expect autoplay on and all other flags off. Several films are joined by
    // a bare "\r", and a ".SRT" name counts as a subtitle despite the case. A missing film, a
    // subtitle alone, or a bookmark slot never saved ("/b3") makes the parse fail. "/B5" and "-z5"
    // both load bookmark 5, with its films and AutoPlay off. "/b" without a number is ignored.
    const TCase cases[] = {
        {{}, false, "", ""},
        {{film}, true, film, ""},
        {{film, other, subtitle}, true, film + "\r" + other, subtitle},
        {{"/f", "/X", "/hidepanel", film}, true, film, "", true, true, true, true},
        {{"/FullScreen", "/p", "/h", film}, true, film, "", true, true, false, true},
        {{Folder / "missing.avi"}, false, "", ""},
        {{subtitle}, false, "", subtitle},
        {{"/b3", film}, false, film, ""},
        {{"/B5", film}, true, bookmarked, "", false, false},
        {{"-z5"}, true, bookmarked, "", false, false},
        {{"/b5", "/b3"}, false, "", ""},
        {{"/b", film}, true, film, ""},
    };
    for (const auto& c : cases) {
        TSettings settings(IniPath());
        settings.Load();
        TBookmarkData data;
        std::string label = c.Arguments.empty() ? "(none)" : c.Arguments.front();
        EXPECT_EQ(ParseCommandLine(settings, c.Arguments, data), c.Result) << label;
        // After a failed parse the filled-in data is not checked.
        if (!c.Result)
            continue;
        EXPECT_EQ(data.Films, c.Films) << label;
        EXPECT_EQ(data.Subtitles, c.Subtitles) << label;
        EXPECT_EQ(data.AutoFullScreen, c.FullScreen) << label;
        EXPECT_EQ(data.AutoPlay, c.AutoPlay) << label;
        EXPECT_EQ(settings.ExitOnMediaFinishedNow, c.Exit) << label;
        EXPECT_EQ(settings.HidePanelNow, c.HidePanel) << label;
    }
}

TEST_F(SettingsTest, CommandLineStartsFromTheOptions)
{
    // The stored options turn autoplay off and full screen on, and the command line must start
    // from these values rather than from built-in defaults.
    Folder.Write("QorvaPlayer.ini", "[Options]\r\nAutoPlay=0\r\nAutoFullScreen=1\r\n");
    std::string film = Folder.Write("film.avi", "x");
    TSettings settings(IniPath());
    settings.Load();
    settings.FullScreenRect = {5, 6, 7, 8};
    TBookmarkData data;
    ASSERT_TRUE(ParseCommandLine(settings, {film}, data));
    EXPECT_FALSE(data.AutoPlay);
    EXPECT_TRUE(data.AutoFullScreen);
    // The parsed data takes its window rectangle from FullScreenRect. The proportion starts at 1
    // and the selected index at 0.
    EXPECT_EQ(data.PlayWindowRect, (TRect{5, 6, 7, 8}));
    EXPECT_EQ(data.ScreenProportion, 1);
    EXPECT_EQ(data.SelectedMediaIndex, 0);
}

TEST_F(SettingsTest, AutoTextFindsTheSubtitleBesideEachFilm)
{
    std::filesystem::create_directories(Folder / "b");
    std::string first = Folder.Write("first.avi", "x");
    std::string second = Folder.Write("b/second.avi", "x");
    Folder.Write("first.srt", "x");
    Folder.Write("first.txt", "x");
    Folder.Write("b/second.sub", "x");
    std::filesystem::create_directories(Folder / "first.sub");  // a folder never counts
    TSettings settings(IniPath());
    settings.Load();
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Subtitles;
    };
    // Beside first.avi lie first.srt, first.txt and a folder named first.sub, and the cases expect
    // first.txt. The switch may come before or after the films and is matched regardless of case.
    // A subtitle given explicitly replaces the automatic choice.
    const TCase cases[] = {
        {{"/t", first}, Folder / "first.txt"},
        {{first, "/AUTOTEXT"}, Folder / "first.txt"},
        {{"/t", first, second}, Folder / "b/second.sub"},  // the last hit wins
        {{first}, ""},
        {{"/t", first, Folder / "first.srt"}, Folder / "first.srt"},
    };
    for (const auto& c : cases) {
        TBookmarkData data;
        EXPECT_TRUE(ParseCommandLine(settings, c.Arguments, data));
        EXPECT_EQ(data.Subtitles, c.Subtitles) << c.Arguments.size();
    }

    // A film named relative to the working folder is searched as a full path.
    auto previous = std::filesystem::current_path();
    // The working folder changes for the whole process, so it is restored before the assertions
    // below.
    std::filesystem::current_path(Folder.Path);
    TBookmarkData data;
    EXPECT_TRUE(ParseCommandLine(settings, {"first.avi", "/t"}, data));
    std::filesystem::current_path(previous);
    // Films keep the relative name as typed, while the found subtitle comes back as a full path
    // from ExpandFileName.
    EXPECT_EQ(data.Films, "first.avi");
    EXPECT_EQ(data.Subtitles, ExpandFileName(Folder / "first.txt"));
}

TEST_F(SettingsTest, InfraredAssignmentsRoundTrip)
{
    TSettings settings(IniPath());
    TInfraredAssignments list = {{"PLAY", 1}, {"VOL+", 20}, {"Stop", 3}};
    // Pairs are stored as three-digit ActionNNN and CodeNNN keys counted from 000, so Code001
    // holds 20, the code of the second pair. A null list is rejected.
    EXPECT_TRUE(settings.SaveInfraredActions(&list));
    EXPECT_FALSE(settings.SaveInfraredActions(nullptr));
    EXPECT_EQ(TQfsIniFile(IniPath()).ReadString("Infrared Remote Control", "Action002", ""), "Stop");
    EXPECT_EQ(TQfsIniFile(IniPath()).ReadString("Infrared Remote Control", "Code001", ""), "20");

    TInfraredAssignments loaded = {{"old", 9}};
    // Loading replaces the list's earlier contents, so the {"old", 9} entry is gone.
    EXPECT_TRUE(settings.LoadInfraredActions(&loaded));
    EXPECT_EQ(loaded, list);
    EXPECT_FALSE(settings.LoadInfraredActions(nullptr));

    // Pairs without a name or without a code are skipped.
    Folder.Write("QorvaPlayer.ini", "[Infrared Remote Control]\r\nAction Count=4\r\nAction000=A\r\nCode000=5\r\n"
                                    "Action001=\r\nCode001=6\r\nAction002=C\r\nAction003=D\r\nCode003=0x10\r\n");
    EXPECT_TRUE(settings.LoadInfraredActions(&loaded));
    EXPECT_EQ(loaded, (TInfraredAssignments{{"A", 5}, {"D", 16}}));
}

TEST_F(SettingsTest, ReadOnlyFileIsReadButNeverWritten)
{
    Folder.Write("QorvaPlayer.ini", "[Options]\r\nAutoPlay=0\r\n[Bookmark 00]\r\nFilms=/a.avi\r\nBookmarkActive=1\r\n");
    // Removing write permission is what makes the object unwritable.
    chmod(IniPath().c_str(), 0444);
    // A user whose rights ignore file modes could still write, which would defeat the test, so it
    // is skipped.
    if (access(IniPath().c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore file modes";
    std::string before = Contents(IniPath());
    TSettings settings(IniPath());
    EXPECT_TRUE(settings.Load());
    EXPECT_FALSE(settings.AutoPlay);
    EXPECT_TRUE(settings.IsBookmarkActive(0));
    ExpectDiskWritesSkipped(settings);
    EXPECT_EQ(Contents(IniPath()), before);
}

// Files that cannot be settings files: defaults, no crash, the file untouched.
TEST_F(SettingsTest, BadFilesGiveDefaultsAndStayUntouched)
{
    // A path that does not exist yields the pure defaults every bad file must match.
    TSettings reference(Folder / "reference.ini");
    reference.Load();
    auto defaults = EntryLines(reference);

    std::string garbage;
    // Produces 4096 bytes spread over the whole byte range, including NUL and line breaks, so
    // nothing in it reads as a settings file.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 256);
    // 50u << 20 is 50 MiB of 'x' with a single newline at offset 100.
    std::string huge(50u << 20, 'x');
    huge[100] = '\n';
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {{"binary.ini", garbage}, {"huge.ini", huge}};
    for (const auto& c : cases) {
        std::string path = Folder.Write(c.Name, c.Bytes);
        TSettings settings(path);
        settings.Load();
        EXPECT_EQ(EntryLines(settings), defaults) << c.Name;
        ExpectDiskWritesSkipped(settings);
        // Comparing with == rather than EXPECT_EQ keeps gtest from printing up to 50 MiB of bytes
        // when the check fails.
        EXPECT_TRUE(Contents(path) == c.Bytes) << c.Name << " was changed";
    }

    // A folder named like the file must give defaults, and Save must not replace it.
    std::filesystem::create_directories(Folder / "folder.ini");
    TSettings folder(Folder / "folder.ini");
    folder.Load();
    EXPECT_EQ(EntryLines(folder), defaults);
    folder.Save();
    EXPECT_TRUE(DirectoryExists(Folder / "folder.ini"));

    // Very long lines are read like any other.
    std::string longName(10000, 'n');
    // A 10000-character value and a 10000-character line of ';' with no '=' must not stop the
    // AutoPlay line after them from being read.
    std::string path = Folder.Write("long.ini", "[Options]\r\nSubtitleFontName=" + longName + "\r\n" +
                                                    std::string(10000, ';') + "\r\nAutoPlay=0\r\n");
    TSettings settings(path);
    settings.Load();
    EXPECT_EQ(settings.SubtitleFontName, longName);
    EXPECT_FALSE(settings.AutoPlay);
    // Unlike the binary and huge files, this file is writable, and a reload must match what was
    // saved.
    EXPECT_TRUE(settings.Save());
    TSettings reloaded(path);
    reloaded.Load();
    EXPECT_EQ(EntryLines(reloaded), EntryLines(settings));
}

TEST(ColorNames, BothWays)
{
    struct TCase {
        TColor Color;
        const char* Text;
    };
    // Named colours round-trip by name. Any other value is written as "$" followed by eight hex
    // digits, and StringToColor must turn each text back into the same value.
    const TCase cases[] = {
        {clLime, "clLime"},          {clWhite, "clWhite"},     {clBlack, "clBlack"},
        {clMaroon, "clMaroon"},      {clNavy, "clNavy"},       {clFuchsia, "clFuchsia"},
        {0x123456, "$00123456"},     {0x00ABCDEF, "$00ABCDEF"}, {TColor(0x8000000F), "clBtnFace"},
        {TColor(0x1FFFFFFF), "clNone"}, {TColor(0x80000040), "$80000040"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToString(c.Color), c.Text);
        EXPECT_EQ(StringToColor(c.Text), c.Color) << c.Text;
    }
    // Names are matched regardless of case. "0xFF" and "255" both parse to the value of clRed.
    EXPECT_EQ(StringToColor("CLLIME"), clLime);
    EXPECT_EQ(StringToColor("0xFF"), clRed);
    EXPECT_EQ(StringToColor("255"), clRed);
    // An unknown name or empty text gives no colour. Load treats an empty stored colour
    // separately, as clWhite.
    EXPECT_EQ(StringToColor("clLemon"), std::nullopt);
    EXPECT_EQ(StringToColor(""), std::nullopt);
}

TEST_F(SettingsTest, ExtensionListsAndAssociationRequest)
{
    TSettings settings(IniPath());
    // The list keeps a fixed order. Clearing FileExtentionsToRegister adds asf, mov, avi and mpg
    // in their places within it.
    EXPECT_EQ(settings.GetExtensionsToUnregister(), "mp4,mkv,ac3,m3u,wav,mp1,mp2,mp3,m2v,ogm,ogg,asx,divx,wmv,dat");
    settings.FileExtentionsToRegister = "";
    EXPECT_EQ(settings.GetExtensionsToUnregister(),
              "mp4,mkv,ac3,m3u,wav,mp1,mp2,mp3,m2v,ogm,ogg,asx,divx,wmv,asf,dat,mov,avi,mpg");

    // The requested extensions come back lowercased, and the icon index is -1.
    auto data = settings.MakeAssociationData("AVI,Mpg");
    EXPECT_EQ(data.ClassIdentifier, "QorvaPlayer_3.5");
    EXPECT_EQ(data.Description, "Qorva Player 3.5 XP File");
    EXPECT_EQ(data.CommandLine, "/AutoText \"%1\"");
    EXPECT_EQ(data.Extensions, "avi,mpg");
    EXPECT_EQ(data.ExecutablePath, ExecutablePath());
    EXPECT_EQ(data.IconIndex, -1);
    // Without association routines installed, no extension reports as registered.
    EXPECT_FALSE(settings.IsExtensionRegistered("avi")) << "no association routines installed";
}

TEST_F(SettingsTest, NetworkCheckIsDueAfterTheInterval)
{
    TSettings settings(IniPath());
    // A new object has never searched, so a search is due at once.
    EXPECT_TRUE(settings.IsTimeToSearchNetwork());
    settings.SearchNetworkDone();
    // Times are counted in days, so 1.0 / 86400 allows one second of difference.
    EXPECT_NEAR(settings.LastTimeOfSearchNetwork, TSettings::NowDateTime(), 1.0 / 86400);
    EXPECT_FALSE(settings.IsTimeToSearchNetwork());
    // Moving the last search four days back makes it due again, so the interval is at most four
    // days. Turning the option off stops every search.
    settings.LastTimeOfSearchNetwork -= 4;
    EXPECT_TRUE(settings.IsTimeToSearchNetwork());
    settings.SearchNetworkForNewestVersion = false;
    EXPECT_FALSE(settings.IsTimeToSearchNetwork());
    // 1970-01-01 00:00 UTC is day 25569 of the date-time scale.
    EXPECT_GT(TSettings::NowDateTime(), 25569 + 56 * 365);
}

namespace {

// A fixed screen for the placement rules, removed again at the end of the test.
struct TFixedScreen {
    // The hooks capture the size and modes by value. The destructor clears them when the test
    // ends, even after a failed ASSERT, so later tests see no display.
    TFixedScreen(int width, int height, std::vector<TDisplayMode> modes = {})
    {
        SetScreenHooks([=] { return TScreenSize{width, height}; }, [=] { return modes; });
    }
    ~TFixedScreen() { SetScreenHooks({}, {}); }
};

} // namespace

TEST_F(SettingsTest, WindowsStayOnTheScreen)
{
    TFixedScreen screen(800, 600);
    TSettings settings(IniPath());
    struct TCase {
        int X, Y, ExpectedX, ExpectedY;
    };
    // On the 800 by 600 screen, -1 is pulled to 0, and points are kept up to x = 790 and y = 590.
    // Larger values are pulled back to 780 and 590, so 795 becomes 780 and 5000 becomes 780, 590.
    const TCase positions[] = {
        {-1, -1, 0, 0}, {100, 200, 100, 200}, {790, 590, 790, 590}, {795, 595, 780, 590}, {5000, 5000, 780, 590},
    };
    for (const auto& c : positions) {
        settings.PlayerControlPositionX = settings.PlayerViewPositionX = settings.PlayListPositionX = c.X;
        settings.PlayerControlPositionY = settings.PlayerViewPositionY = settings.PlayListPositionY = c.Y;
        int x, y;
        // All three windows follow the same placement rule, so one loop calls each getter through
        // a pointer to member.
        for (auto get : {&TSettings::GetPlayerControlPosition, &TSettings::GetPlayerViewPosition,
                         &TSettings::GetPlayListPosition}) {
            (settings.*get)(x, y);
            EXPECT_EQ(x, c.ExpectedX) << c.X;
            EXPECT_EQ(y, c.ExpectedY) << c.Y;
        }
    }

    int width, height;
    settings.PlayerViewWidth = -1;
    settings.PlayerViewHeight = 300;
    settings.GetPlayerViewSize(width, height);
    // A negative width comes back as 20, and a stored 10 by 10 play list comes back as 70 by 60.
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 300);
    settings.PlayListWidth = 10;
    settings.PlayListHeight = 10;
    settings.GetPlayListSize(width, height);
    EXPECT_EQ(width, 70);
    EXPECT_EQ(height, 60);

    // Fitting: a negative size takes the window's own, then the place is pulled inside.
    settings.PlayerViewWidth = -1;
    settings.PlayerViewHeight = -1;
    settings.PlayerViewPositionX = 700;
    settings.PlayerViewPositionY = -5;
    // The first argument becomes the height and the second the width, so (200, 300) gives 300 wide
    // and 200 high. X is pulled from 700 to 800 - 300 = 500, and Y from -5 to 0.
    settings.FitPlayerViewPosition(200, 300);
    EXPECT_EQ(settings.PlayerViewWidth, 300);
    EXPECT_EQ(settings.PlayerViewHeight, 200);
    EXPECT_EQ(settings.PlayerViewPositionX, 500);
    EXPECT_EQ(settings.PlayerViewPositionY, 0);

    settings.PlayerControlPositionX = 500;
    settings.PlayerControlPositionY = 550;
    // With 100 high and 400 wide, X is pulled from 500 to 800 - 400 = 400, and Y from 550 to 600 -
    // 100 = 500.
    settings.FitPlayerControlPosition(100, 400);
    EXPECT_EQ(settings.PlayerControlPositionX, 400);
    EXPECT_EQ(settings.PlayerControlPositionY, 500);

    settings.PlayListWidth = 200;
    settings.PlayListHeight = 400;
    settings.PlayListPositionX = 10;
    settings.PlayListPositionY = 100;
    // The stored 200 by 400 size is used instead of the 50 by 50 given. Since 10 + 200 <= 800 and
    // 100 + 400 <= 600, the place stays where it is.
    settings.FitPlayListPosition(50, 50);
    EXPECT_EQ(settings.PlayListWidth, 200) << "a stored size is kept";
    EXPECT_EQ(settings.PlayListPositionX, 10);
    EXPECT_EQ(settings.PlayListPositionY, 100);
}

TEST_F(SettingsTest, ScreenModesAndFrequencies)
{
    TSettings settings(IniPath());
    // No hooks are installed at this point, so no modes are reported.
    EXPECT_TRUE(settings.GetScreenModes().empty()) << "no display, no modes";

    TFixedScreen screen(1024, 768, {{800, 600, 32, 60}, {800, 600, 32, 75}, {800, 600, 32, 60}, {1024, 768, 32, 60},
                                    {800, 600, 16, 85}});
    // Modes are "WIDTHxHEIGHTxBITS" in order of first appearance, with duplicates removed whatever
    // their frequency.
    EXPECT_EQ(settings.GetScreenModes(), (std::vector<std::string>{"800x600x32", "1024x768x32", "800x600x16"}));
    // Frequencies belong to one mode and repeat only once, so the two 60 Hz entries for 800x600x32
    // give one "60 Hz".
    EXPECT_EQ(settings.GetScreenFrequencies("800x600x32"), (std::vector<std::string>{"60 Hz", "75 Hz"}));
    EXPECT_EQ(settings.GetScreenFrequencies(""), (std::vector<std::string>{"85 Hz"})) << "800x600x16 is the default";
    // A mode the screen does not list has no frequencies.
    EXPECT_TRUE(settings.GetScreenFrequencies("640x480x8").empty());
}

TEST_F(SettingsTest, LanguageFollowsTheUserLocale)
{
    struct TCase {
        const char* Locale;
        const char* Name;
    };
    // Only the part of the locale that names the language seems to matter here, and "cs_CZ" works
    // without an encoding. A language not in the table, such as de_DE, and the C locale both give
    // English.
    const TCase cases[] = {
        {"pl_PL.UTF-8", "Polski"}, {"cs_CZ", "ČESKY"}, {"en_GB.UTF-8", "English"},
        {"C", "English"},          {"de_DE", "English"},  // not in the table
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSettings::LanguageNameOfLocale(c.Locale), c.Name) << c.Locale;

    // Changes the locale for the rest of this test only, since SetUp resets it to English before
    // the next one.
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    EXPECT_EQ(TSettings::GetDefaultLanguageName(), "Polski");
    TSettings settings(IniPath());
    settings.Load();
    // Load uses the locale's language only when language files exist; otherwise it keeps English.
    EXPECT_EQ(settings.Language, settings.GetLanguageCount() > 0 ? "Polski" : "English");
    // A count-sized index and -1 are both out of range and give an empty name.
    EXPECT_EQ(settings.GetLanguageName(settings.GetLanguageCount()), "");
    EXPECT_EQ(settings.GetLanguageName(-1), "");
}

TEST_F(SettingsTest, SkinsAreMirroredIntoTheRegistry)
{
    TSettings settings(IniPath());
    settings.SetSkinFileName("/skins/Blue/Skin.qps");
    settings.SetSkinName("Blue");
    // WriteRegistryInfo stores LastSkin as the skin file's folder with a trailing slash, not the
    // file itself.
    EXPECT_TRUE(settings.WriteRegistryInfo());

    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Qorva\\Player"));
    EXPECT_EQ(registry.ReadString("Path"), ExecutablePath());
    EXPECT_EQ(registry.ReadString("SkinsPath"), TSettings::GetSkinsPath());
    EXPECT_EQ(registry.ReadString("LastSkin"), "/skins/Blue/");
    EXPECT_EQ(registry.ReadString("LastSkinName"), "Blue");
    EXPECT_EQ(TSettings::GetSkinsPath().substr(TSettings::GetSkinsPath().size() - 6), "Skins/");

    // SetSkinFileName on its own writes the full file name into the registry at once, without a
    // call to WriteRegistryInfo.
    settings.SetSkinFileName("/skins/Red/Skin.qps");
    EXPECT_EQ(registry.ReadString("LastSkin"), "/skins/Red/Skin.qps");

    // The outside skin editor counts only when its program exists.
    EXPECT_FALSE(TSettings::IsSkinStudioInstalled());
    TRegistry editor(HKEY_CURRENT_USER);
    ASSERT_TRUE(editor.OpenKey("\\Software\\Stardock\\Object Desktop\\SkinStudio", true));
    // A registered path to a file that does not exist counts as not installed: the path is
    // reported empty and running fails.
    editor.WriteString("Path", Folder / "missing-editor");
    EXPECT_EQ(TSettings::GetSkinStudioPath(), "");
    EXPECT_FALSE(TSettings::RunSkinStudio("/skins/Blue/Skin.qps"));
    // The script writes its first argument, with no newline, to a file named after itself with
    // ".out".
    std::string program = Folder.Write("editor", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.out\"\n");
    chmod(program.c_str(), 0755);
    editor.WriteString("Path", program);
    EXPECT_EQ(TSettings::GetSkinStudioPath(), program);
    EXPECT_TRUE(TSettings::IsSkinStudioInstalled());

    // The editor gets the skin file as its one argument.
    ASSERT_TRUE(TSettings::RunSkinStudio("/skins/My Skin/Skin.qps"));
    std::string expected = "/skins/My Skin/Skin.qps";
    // Waits up to 500 × 10 ms = 5 s, so the check does not rely on the script having finished when
    // RunSkinStudio returns.
    for (int i = 0; i < 500 && Contents(program + ".out") != expected; ++i)
        usleep(10000);
    EXPECT_EQ(Contents(program + ".out"), expected);
}

TEST_F(SettingsTest, AudioDecoderValuesAreTheLoadDefaults)
{
    TRegistry decoder(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(decoder.OpenKey("\\SOFTWARE\\InterVideo\\WinDVD", true));
    // Both decoder values go into the test's private registry.
    decoder.WriteInteger("AUDIO", 9);
    decoder.WriteInteger("KARAOKE", 1);
    TSettings settings(IniPath());
    settings.Load();
    // Load takes 9 as it stands, while SetAC3AudioChannels(9) would give 6.
    EXPECT_EQ(settings.AC3AudioChannels(), 9) << "not clamped at Load";
    EXPECT_EQ(settings.AC3Karaoke(), 1);
}

// One NUL byte costs one line: the other settings load, the user gets one notice naming the
// line and the copy kept of the damaged file, and saving works again.
TEST_F(SettingsTest, DamagedLineCostsOnlyThatLine)
{
    std::string damaged("[Options]\r\nAutoPlay=0\r\nSubtitle\0FontName=Courier\r\nRunCount=7\r\n", 62);
    Folder.Write("QorvaPlayer.ini", damaged);
    TSettings settings(IniPath());
    settings.Load();
    EXPECT_FALSE(settings.AutoPlay);
    EXPECT_EQ(settings.RunCount, 7);
    // The notice names the damaged line and the path of the copy. That path starts with the INI
    // path plus ".damaged-" and ends at the next double quote.
    EXPECT_NE(settings.DamageNotice().find("line 3 could not be read"), std::string::npos) << settings.DamageNotice();
    std::string copy = IniPath() + ".damaged-";
    size_t named = settings.DamageNotice().find(copy);
    ASSERT_NE(named, std::string::npos) << settings.DamageNotice();
    copy = settings.DamageNotice().substr(named, settings.DamageNotice().find('"', named) - named);
    // The copy keeps the original bytes, NUL included.
    EXPECT_EQ(Contents(copy), damaged);
    // Saving still works after the damage, unlike the binary and huge files.
    EXPECT_TRUE(settings.Save());

    // After the save the damaged line is gone, so a fresh Load gives no notice and keeps RunCount.
    TSettings again(IniPath());
    again.Load();
    EXPECT_EQ(again.DamageNotice(), "");
    EXPECT_EQ(again.RunCount, 7);
}

// A folder name is not trusted: its line breaks never add a setting of their own.
TEST_F(SettingsTest, FolderNamesCannotAddSettings)
{
    // The path contains line breaks and a line shaped like another key. After Save and Load the
    // path comes back whole, and UpdateServer keeps its built-in value.
    const std::string folder = "/films/Film\nUpdateServer=127.0.0.1:9\n/";
    {
        TSettings settings(IniPath());
        settings.Load();
        settings.SetMediaPath(folder);
        ASSERT_TRUE(settings.Save());
    }
    TSettings settings(IniPath());
    settings.Load();
    EXPECT_EQ(settings.MediaPath(), folder);
    EXPECT_EQ(settings.UpdateServer, MakerWebHost);
}
