// Subtitle intelligence: every step's effect on real caption lists and its trace lines.
#include "Subtitles/SubtitleIntellect.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// One caption to add to a list: its text, its start and its duration, in the units that StartTime
// and Duration read back. For example, {"x", 10, 0.5} is shown by Describe as "10.00+0.50 x;".
struct TCaptionSpec {
    std::string Text;
    double Start;
    double Duration;
};

// Captions are added in the vector's order, and each one has its times set on the last caption
// through Get(Count() - 1). The indices that the trace lines print therefore match the order
// written in each test, until a step deletes or joins captions.
void Fill(TFilmCaptionList& list, const std::vector<TCaptionSpec>& captions)
{
    for (const auto& c : captions) {
        list.AddCaption(c.Text, 1, 0);
        list.Get(list.Count() - 1)->SetStartTime(c.Start);
        list.Get(list.Count() - 1)->SetDuration(c.Duration);
    }
}

// Gives each caption as "start+duration text;" with two decimals, and a CR between lines is shown
// as "|". For example, "a\rb" at 0 lasting 1.8 becomes "0.00+1.80 a|b;", so a whole list can be
// compared as a single string.
std::string Describe(TFilmCaptionList& list)
{
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
        std::string caption = list.Get(i)->GetText();
        std::replace(caption.begin(), caption.end(), '\r', '|');
        text += FormatText("%.2f+%.2f %s;", list.Get(i)->StartTime(), list.Get(i)->Duration(), caption.c_str());
    }
    return text;
}

// Runs Analyse with the trace going to a file; returns the trace lines.
std::vector<std::string> AnalyseTraced(TSubtitleIntellect& intellect)
{
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    // The variable is overwritten, not kept if already set, so every call traces to its own new
    // file. It is removed again straight after Analyse, so nothing outside this call is traced
    // there.
    setenv("QORVA_TRACE", trace.c_str(), 1);
    // Every traced run here expects Analyse to return false, even when it changed the list.
    EXPECT_FALSE(intellect.Analyse());
    unsetenv("QORVA_TRACE");
    // The file is read in binary mode so that the CRs kept from caption texts come through as they
    // are written.
    std::ifstream in(trace, std::ios::binary);
    std::vector<std::string> lines;
    // Caption texts keep their CR between lines, so only LF ends a trace line.
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(line.starts_with("[TSubtitleIntellect.Analyse] ")) << line;
        // A line that failed the prefix check above is still cut safely. std::min keeps the
        // position within the line, so substr never throws.
        lines.push_back(line.substr(std::min(line.size(), std::string_view("[TSubtitleIntellect.Analyse] ").size())));
    }
    return lines;
}

} // namespace

TEST(SubtitleIntellect, TextDurationOfASingleCaption)
{
    const struct {
        std::string Text;
        double Expected;
    } cases[] = {
        {std::string(10, 'a'), 1.5},                                // 1.0 raised to the minimum
        {std::string(60, 'a'), 4.0},                                // 6.0 lowered to 1 line x 4.0
        {std::string(30, 'a') + "\r" + std::string(29, 'b'), 6.0},  // the CR counts
        {"żółć gęślą", 1.5},
        {std::string(30, 'a') + "ż" + std::string(19, 'b'), 4.0},   // 50 characters, 51 bytes
    };
    // Each case gets a fresh list holding one caption at 10 s with a 0.5 s duration. Only step {1}
    // may trace, and only the duration may change; the start stays at 10.
    for (const auto& c : cases) {
        TFilmCaptionList list;
        Fill(list, {{c.Text, 10, 0.5}});
        TSubtitleIntellect intellect(&list);
        EXPECT_EQ(AnalyseTraced(intellect),
                  std::vector<std::string>{"{1} Calculating Text Duration for all subtitles"});
        EXPECT_DOUBLE_EQ(list.Get(0)->Duration(), c.Expected) << c.Text;
        EXPECT_EQ(list.Get(0)->StartTime(), 10);
    }
    // Without text durations a single caption is left as it is.
    TFilmCaptionList list;
    Fill(list, {{"x", 10, 0.5}});
    TSubtitleIntellect intellect(&list);
    // With step {1} off, a single caption gives nothing for the other steps to act on. The trace
    // stays empty and the times are left as they were.
    intellect.CalculateTextDuration = false;
    EXPECT_EQ(AnalyseTraced(intellect), std::vector<std::string>{});
    EXPECT_EQ(Describe(list), "10.00+0.50 x;");
}

TEST(SubtitleIntellect, DuplicatesAndEmptyCaptionsAreDeleted)
{
    TFilmCaptionList list;
    Fill(list, {{"", 1, 1}, {"{y:i}Same", 5, 2}, {"Same", 5, 3}, {"", 8, 1}, {"Last", 20, 2}, {"", 30, 1}});
    TSubtitleIntellect intellect(&list);
    intellect.CalculateTextDuration = false;
    // The indices count after the deletions already made. Once the empty caption at 0 is gone,
    // "{y:i}Same" is at 0. Once that is gone too, "Same" is at 0 and the empty caption at 8 s is
    // at 1.
    EXPECT_EQ(AnalyseTraced(intellect), (std::vector<std::string>{
                                            "{2} Deleting subtitle 0) \"\"",
                                            "{2} Deleting subtitle 0) \"Same\"",
                                            "{2} Deleting subtitle 1) \"\"",
                                        }));
    // The later copy survives with its own style; an empty last caption stays.
    EXPECT_EQ(Describe(list), "5.00+3.00 Same;20.00+2.00 Last;30.00+1.00 ;");
    // Flags of 0 show that the plain copy survived, not the one marked italic.
    EXPECT_EQ(list.Get(0)->GetLines()[0].Flags, 0u);
}

TEST(SubtitleIntellect, ShortCaptionsTakeTheGapOrTheirTextDuration)
{
    TFilmCaptionList list;
    Fill(list, {{"near", 0, 1}, {"far", 2, 1}, {"end", 8, 3}});
    TSubtitleIntellect intellect(&list);
    intellect.CalculateTextDuration = false;
    // "near" grows into the 2 s gap before "far", and "far" rises to 1.50. Step {6} then trims
    // "near" to 1.80, leaving 0.2 s before "far" starts at 2.00, the same pause as 3.1 - 0.2 = 2.9
    // in PauseKeptBeforeTheNextCaption.
    EXPECT_EQ(AnalyseTraced(intellect), (std::vector<std::string>{
                                            "{3} Updating Caption Duration 0) 1.00->2.00 \"near\"",
                                            "{3} Updating Caption Duration 1) 1.00->1.50 \"far\"",
                                            "{6} Updated Duration 0) 2.00->1.80 \"near\"",
                                        }));
    EXPECT_EQ(Describe(list), "0.00+1.80 near;2.00+1.50 far;8.00+3.00 end;");
}

TEST(SubtitleIntellect, OverlapsAreCutAndShortCaptionsMakeRoomByShifting)
{
    TFilmCaptionList list;
    Fill(list, {{"Hi", 0, 9}, {"Hello there", 1, 9}});
    TSubtitleIntellect intellect(&list);
    // "Hi" first gets its 1.50 text duration. It is then cut to 1.00 because "Hello there" starts
    // at 1. Step {5} then moves "Hello there" to 2.00 and gives "Hi" 2.00, and step {6} trims that
    // to 1.80.
    EXPECT_EQ(AnalyseTraced(intellect), (std::vector<std::string>{
                                            "{1} Calculating Text Duration for all subtitles",
                                            "{2} Updating Caption Duration 0) 1.50->1.00 \"Hi\"",
                                            "{3} Updating Caption Duration 0) 1.00->1.00 \"Hi\"",
                                            "{5} Updated Duration 0) 1.00->2.00 \"Hi\"",
                                            "{5} Subtitle shifted 1) 1.00->2.00 \"Hello there\"",
                                            "{6} Updated Duration 0) 2.00->1.80 \"Hi\"",
                                        }));
    EXPECT_EQ(Describe(list), "0.00+1.80 Hi;2.00+1.50 Hello there;");
}

TEST(SubtitleIntellect, ShortNeighboursJoinOnlyWhenSomeCaptionHasMoreLines)
{
    const std::string a(20, 'a'), b(20, 'b');
    TFilmCaptionList list;
    Fill(list, {{"Line one\rLine two", 0, 3}, {a, 10, 3}, {b, 11.2, 3}, {"End", 30, 3}});
    TSubtitleIntellect intellect(&list);
    auto trace = AnalyseTraced(intellect);
    // Only the trace line of the join is checked, wherever it appears. The other steps' lines in
    // this trace are not pinned down.
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "{4} Concated Captions 1+2) 1.20->3.20 \"" + a + "\r" + b + "\""),
              trace.end());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(1)->GetText(), a + "\r" + b);
    EXPECT_EQ(list.Get(1)->LineCount(), 2);
    EXPECT_EQ(list.Get(1)->StartTime(), 10);
    EXPECT_EQ(list.Get(2)->GetText(), "End");
    // After the join, the list reports at most two lines per caption.
    EXPECT_EQ(list.MaxLineCount, 2);

    // No caption before the last with two lines: nothing is joined.
    TFilmCaptionList single;
    Fill(single, {{"x", 0, 3}, {a, 10, 3}, {b, 11.2, 3}, {"Two\rlines", 30, 3}});
    TSubtitleIntellect again(&single);
    trace = AnalyseTraced(again);
    // No step {4} line means no join was tried. The count of 4 confirms that both 20-character
    // captions are still separate.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](auto& l) { return l.starts_with("{4}"); }), 0);
    EXPECT_EQ(single.Count(), 4);
}

TEST(SubtitleIntellect, PauseKeptBeforeTheNextCaption)
{
    TFilmCaptionList list;
    Fill(list, {{"first", 0, 3}, {"second", 3.1, 3}});
    TSubtitleIntellect intellect(&list);
    intellect.CalculateTextDuration = false;
    EXPECT_EQ(AnalyseTraced(intellect),
              (std::vector<std::string>{"{6} Updated Duration 0) 3.00->2.90 \"first\""}));
    EXPECT_NEAR(list.Get(0)->Duration(), 2.9, 1e-9);
}

TEST(SubtitleIntellect, EmptyListIsLeftAlone)
{
    TFilmCaptionList list;
    TSubtitleIntellect intellect(&list);
    // An empty list gives no trace lines at all.
    EXPECT_EQ(AnalyseTraced(intellect), std::vector<std::string>{});
    TSubtitleIntellect none(nullptr);
    // A list that is null still makes Analyse return false rather than fail.
    EXPECT_FALSE(none.Analyse());
}

// A file that gives each caption its end keeps its times with the default options; only what
// is broken in them is repaired. A file of starts only is timed as before.
TEST(SubtitleIntellect, FilesWithTheirOwnEndTimesKeepThem)
{
    TempFolder folder;
    auto load = [&](TFilmCaptionList& list, const std::string& name, const std::string& text) {
        // An ASSERT inside a lambda returning void leaves only the lambda. The test then goes on,
        // and later expectations report against an empty or partial list.
        ASSERT_TRUE(list.LoadFromFile(folder.Write(name, text), true, 4.0, 25));
    };
    const std::string timed = "1\r\n00:00:46,000 --> 00:00:48,500\r\nA short line before\r\n\r\n"
                              "2\r\n00:00:49,000 --> 00:00:51,000\r\nNo.\r\n\r\n"
                              "3\r\n00:01:00,000 --> 00:01:05,500\r\nA caption shown for five and a half seconds\r\n\r\n"
                              "4\r\n00:01:22,000 --> 00:01:24,500\r\nHi\r\n\r\n"
                              "5\r\n00:01:24,500 --> 00:01:26,000\r\nBack to back\r\n\r\n";
    const std::string asWritten = "46.00+2.50 A short line before;49.00+2.00 No.;60.00+5.50 A caption shown for five and "
                                  "a half seconds;82.00+2.50 Hi;84.50+1.50 Back to back;";
    std::string webVtt = "WEBVTT\r\n\r\n" + timed;
    // The texts contain no commas, so this replacement changes only the timing lines, turning
    // 00:00:46,000 into 00:00:46.000.
    std::replace(webVtt.begin(), webVtt.end(), ',', '.');
    for (const auto& [name, text] : {std::pair{"timed.srt", timed}, std::pair{"timed.vtt", webVtt}}) {
        TFilmCaptionList list;
        load(list, name, text);
        TSubtitleIntellect intellect(&list);
        // An empty trace means that no step touched captions which carry their own well-formed end
        // times.
        EXPECT_EQ(AnalyseTraced(intellect), std::vector<std::string>{}) << name;
        EXPECT_EQ(Describe(list), asWritten) << name;
    }

    // Broken timing: an overlap is cut, a duplicate goes, a flash too short to read is
    // lengthened up to the next caption, and none is joined or shifted.
    TFilmCaptionList broken;
    load(broken, "broken.srt",
         "1\r\n00:00:01,000 --> 00:00:09,000\r\nOverlaps the next\r\n\r\n"
         "2\r\n00:00:05,000 --> 00:00:05,200\r\nA flash far too short to read\r\n\r\n"
         "3\r\n00:00:07,000 --> 00:00:08,000\r\nSame\r\n\r\n"
         "4\r\n00:00:07,000 --> 00:00:08,000\r\nSame\r\n\r\n"
         "5\r\n00:00:20,000 --> 00:00:20,100\r\nLast\r\n\r\n");
    TSubtitleIntellect intellect(&broken);
    // The caption running from 1 to 9 s is cut to end where the 5 s caption starts. The 0.2 s
    // flash is lengthened to 2.00, up to the caption at 7 s. Of the two identical captions at 7 s,
    // one is deleted, and the remaining short ones rise to 1.50.
    EXPECT_EQ(AnalyseTraced(intellect), (std::vector<std::string>{
                                            "{2} Updating Caption Duration 0) 8.00->4.00 \"Overlaps the next\"",
                                            "{2} Deleting subtitle 2) \"Same\"",
                                            "{3} Updating Caption Duration 1) 0.20->2.00 \"A flash far too short to read\"",
                                            "{3} Updating Caption Duration 2) 1.00->1.50 \"Same\"",
                                            "{3} Updating Caption Duration 3) 0.10->1.50 \"Last\"",
                                        }));
    EXPECT_EQ(Describe(broken),
              "1.00+4.00 Overlaps the next;5.00+2.00 A flash far too short to read;7.00+1.50 Same;20.00+1.50 Last;");

    // Starts only: reading durations and the rest as before.
    TFilmCaptionList startsOnly;
    load(startsOnly, "starts.txt", "0:00:46:A short line before\r\n0:00:49:No.\r\n");
    TSubtitleIntellect timedByText(&startsOnly);
    AnalyseTraced(timedByText);
    // Captions loaded from start times alone get their durations from the steps that compute them,
    // as the figures 1.90 and 1.50 show.
    EXPECT_EQ(Describe(startsOnly), "46.00+1.90 A short line before;49.00+1.50 No.;");
}
