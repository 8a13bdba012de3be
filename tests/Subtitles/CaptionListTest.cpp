// The caption list: loading, the lookup by play position, the editor's operations and saving.
#include "Subtitles/TextCaptionList.h"
#include "qlib/FileTools.h"
#include "qlib/TextCodec.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

const std::string Formats = std::string(QORVA_TEST_DATA_DIR) + "/formats/";
constexpr double Day = 86400.0;

// A list with captions at the given (start, duration) pairs, texts "c0", "c1", ...
void Fill(TFilmCaptionList& list, const std::vector<std::pair<double, double>>& captions)
{
    list.DefaultDuration = 4;
    for (size_t i = 0; i < captions.size(); ++i) {
        auto [start, duration] = captions[i];
        list.AddCaption("c" + std::to_string(i), (start + duration) / Day, start / Day);
    }
}

std::string TextAt(TFilmCaptionList& list, double position)
{
    TFilmCaptionData* caption = list.GetCaptionAt(position);
    return caption ? caption->GetText() : "-";
}

TEST(CaptionList, GetCaptionAtAndGetTextAt)
{
    TFilmCaptionList list;
    Fill(list, {{10, 2}});
    EXPECT_EQ(TextAt(list, 11.9), "c0");
    EXPECT_EQ(TextAt(list, 12.0), "-");
    EXPECT_EQ(list.GetTextAt(13.9), "c0");
    EXPECT_EQ(list.GetTextAt(14.0), "");
    EXPECT_EQ(TextAt(list, 9.99), "-");

    TFilmCaptionList empty;
    EXPECT_EQ(empty.GetCaptionAt(1), nullptr);
    EXPECT_EQ(empty.GetTextAt(1), "");
}

// Forward play, backward seeks and jumps give the caption a walk from the first one would.
TEST(CaptionList, LookupAfterSeeksMatchesAWalkFromTheStart)
{
    std::vector<std::pair<double, double>> captions;
    for (int i = 0; i < 500; ++i)
        captions.push_back({i * 3.0 + (i % 7 == 0 ? 0 : 0.5), i % 5 == 0 ? 4.0 : 2.0});
    captions.push_back({1499.0, 2});  // same start as the one before: the later wins
    captions[499].first = 1499.0;
    TFilmCaptionList list;
    Fill(list, captions);
    auto expected = [&](double t) -> std::string {
        int current = -1;
        for (int i = 0; i < list.Count() && t >= list.Get(i)->StartTime(); ++i)
            current = i;
        if (current < 0 || t >= list.Get(current)->StartTime() + list.Get(current)->Duration())
            return "-";
        return "c" + std::to_string(current);
    };
    for (double t : {0.0, 0.6, 1.0, 2.5, 700.2, 10.0, 9.0, 1499.5, 1499.0, 3.6, -5.0, 1600.0, 1.5, 600.0})
        EXPECT_EQ(TextAt(list, t), expected(t)) << t;
    for (double t = 0; t < 1510; t += 0.25)
        ASSERT_EQ(TextAt(list, t), expected(t)) << t;
}

TEST(CaptionList, UnsortedListIsWalkedAsStored)
{
    TFilmCaptionList list;
    Fill(list, {{10, 2}, {5, 2}, {20, 2}});
    // the walk from the first caption stops at once before it; later it moves on to the
    // second caption, which starts earlier and has ended
    EXPECT_EQ(TextAt(list, 5.5), "-");
    EXPECT_EQ(TextAt(list, 11), "-");
    list.Sort();
    EXPECT_EQ(TextAt(list, 5.5), "c1");
    EXPECT_EQ(TextAt(list, 11), "c0");
}

TEST(CaptionList, AddCaptionRules)
{
    TFilmCaptionList list;
    list.DefaultDuration = 3;
    EXPECT_FALSE(list.AddCaption("see http://example.org", 2 / Day, 1 / Day));
    EXPECT_TRUE(list.AddCaption("no end", NoEndTime, 1 / Day));
    EXPECT_TRUE(list.AddCaption("same", 5 / Day, 5 / Day));
    EXPECT_TRUE(list.AddCaption("<i>timed|x", 9 / Day, 7 / Day));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_DOUBLE_EQ(list.Get(0)->Duration(), 3);
    EXPECT_DOUBLE_EQ(list.Get(1)->Duration(), 3);
    EXPECT_NEAR(list.Get(2)->Duration(), 2, 1e-9);
    EXPECT_NEAR(list.Get(2)->StartTime(), 7, 1e-9);
    EXPECT_TRUE(list.Modified);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
}

TEST(CaptionList, CaptionsOverBeforeTheFilmAreDropped)
{
    TFilmCaptionList list;
    list.DefaultDuration = 3;
    EXPECT_FALSE(list.AddCaption("ends before", -2.85 / Day, -6.843 / Day));
    EXPECT_FALSE(list.AddCaption("ends at zero", 0, -1 / Day));
    EXPECT_FALSE(list.AddCaption("default duration, still before", NoEndTime, -7 / Day));
    EXPECT_TRUE(list.AddCaption("spans the start", 2 / Day, -1 / Day));
    EXPECT_TRUE(list.AddCaption("default duration reaches the film", NoEndTime, -2 / Day));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_NEAR(list.Get(0)->StartTime(), -1, 1e-9);
}

TEST(CaptionList, CaptionTextKeepsLineStyles)
{
    TFilmCaptionData caption("{Y:b}<i>first</i>\r/second\r{c:$0000FF}third", nullptr, 2, 1);
    EXPECT_EQ(caption.GetText(), "first\rsecond\rthird");
    EXPECT_EQ(caption.LineCount(), 3);
    auto lines = caption.GetLines();
    EXPECT_EQ(lines[0], (TFilmCaptionLine{"first", clfBold | clfItalic, 0}));
    EXPECT_EQ(lines[1], (TFilmCaptionLine{"second", clfBold | clfItalic, 0}));
    EXPECT_EQ(lines[2], (TFilmCaptionLine{"third", clfBold, 0xFF}));
    TFilmCaptionData empty("", nullptr, 0, 0);
    EXPECT_EQ(empty.LineCount(), 0);
}

TEST(CaptionList, LoadFromFile)
{
    TFilmCaptionList list;
    ASSERT_TRUE(list.LoadFromFile(Formats + "subrip.srt", true, 4.0, 25));
    EXPECT_EQ(list.Format, sfSubRip);
    EXPECT_EQ(list.Encoding, TTextEncoding::teWindows1250);
    EXPECT_EQ(list.ExtensionIndex, 2);
    ASSERT_EQ(list.Count(), 3);
    // sorted; a caption whose end equals its start gets the default duration
    EXPECT_EQ(list.Get(1)->GetText(), "Earlier");
    EXPECT_DOUBLE_EQ(list.Get(2)->Duration(), 4.0);
    EXPECT_EQ(list.Get(0)->GetLines()[0].Flags, uint32_t(clfItalic));
    EXPECT_EQ(list.MaxLineCount, 2);

    TFilmCaptionList unsorted;
    ASSERT_TRUE(unsorted.LoadFromFile(Formats + "subrip.srt", false, 4.0, 25));
    EXPECT_EQ(unsorted.Get(1)->GetText(), "Same start and end");

    // the media frame rate counts for frame-numbered files; below 1 the default 25 is used
    ASSERT_TRUE(list.LoadFromFile(Formats + "microdvd.txt", true, 4.0, 50));
    EXPECT_DOUBLE_EQ(list.Get(0)->StartTime(), 2.0);
    ASSERT_TRUE(list.LoadFromFile(Formats + "microdvd.txt", true, 4.0, 0.5));
    EXPECT_DOUBLE_EQ(list.Get(0)->StartTime(), 4.0);

    // the later formats: WebVTT and Advanced Sub Station Alpha
    ASSERT_TRUE(list.LoadFromFile(Formats + "webvtt.vtt", true, 4.0, 25));
    EXPECT_EQ(list.Format, sfWebVTT);
    EXPECT_EQ(list.ExtensionIndex, 7);
    EXPECT_EQ(list.Get(0)->GetLines()[1], (TFilmCaptionLine{"second & line", clfItalic, 0}));
    ASSERT_TRUE(list.LoadFromFile(Formats + "ass.ass", true, 4.0, 25));
    EXPECT_EQ(list.Format, sfSubStationAlpha);
    EXPECT_EQ(list.Count(), 2);

    TempFolder folder;
    EXPECT_FALSE(list.LoadFromFile(folder / "missing.srt", true, 4, 25));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.LoadFromFile(folder.Write("film.srt", "not subtitles at all\n"), true, 4, 25));
    EXPECT_EQ(list.Count(), 0);
}

TEST(CaptionList, SortIsStable)
{
    TFilmCaptionList list;
    Fill(list, {{5, 1}, {3, 1}, {5, 1}, {1, 1}, {3, 1}});
    list.Sort();
    std::string order;
    for (int i = 0; i < list.Count(); ++i)
        order += list.Get(i)->GetText() + " ";
    EXPECT_EQ(order, "c3 c1 c4 c0 c2 ");
}

TEST(CaptionList, ShiftInsertDeleteSwap)
{
    TFilmCaptionList list;
    Fill(list, {{1, 1}, {5, 2}, {9, 1}});
    EXPECT_EQ(TextAt(list, 5.5), "c1");
    list.Shift(-2.5);
    EXPECT_DOUBLE_EQ(list.Get(0)->StartTime(), -1.5);
    EXPECT_DOUBLE_EQ(list.Get(2)->StartTime(), 6.5);
    EXPECT_EQ(TextAt(list, 5.5), "-");
    EXPECT_EQ(TextAt(list, 3.0), "c1");

    TFilmCaptionData extra("/new", nullptr, 1, 4.0);
    EXPECT_EQ(list.Insert(2, &extra), 2);
    EXPECT_EQ(list.Insert(99, &extra), 4);
    EXPECT_EQ(list.Insert(0, nullptr), -1);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Get(2)->GetLines()[0].Flags, uint32_t(clfItalic));
    // the lookup sees the inserted caption even right after an earlier lookup
    EXPECT_EQ(TextAt(list, 4.5), "new");

    EXPECT_TRUE(list.Delete(2));
    EXPECT_FALSE(list.Delete(7));
    EXPECT_EQ(TextAt(list, 4.5), "-");
    ASSERT_EQ(list.Count(), 4);

    list.Get(0)->SetState(csRegionReady | csShown);
    list.SwapItems(0, 1);
    EXPECT_EQ(list.Get(0)->GetText(), "c1");
    EXPECT_DOUBLE_EQ(list.Get(0)->StartTime(), 2.5);
    EXPECT_EQ(list.Get(1)->GetText(), "c0");
    EXPECT_EQ(list.Get(0)->State(), uint32_t(csShown));
    EXPECT_THROW(list.SwapItems(0, 9), std::out_of_range);
}

TEST(CaptionList, SaveToFileKeepsTheEncoding)
{
    TempFolder folder;
    TFilmCaptionList list;
    ASSERT_TRUE(list.LoadFromFile(Formats + "microdvd.txt", true, 4.0, 25));
    EXPECT_FALSE(list.SaveToFile(""));

    std::string out = folder / "out.txt";
    ASSERT_TRUE(list.SaveToFile(out));
    EXPECT_EQ(list.FileName, out);
    auto bytes = ReadFileBytes(out);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Utf8ToWindows1250("0:00:04:Hello|World\r\n0:00:10:Zażółć gęślą jaźń\r\n0:00:12:Parens|second\r\n"));

    // read back: the time-coded file is TMPlayer with the same texts
    TFilmCaptionList again;
    ASSERT_TRUE(again.LoadFromFile(out, true, 4.0, 25));
    EXPECT_EQ(again.Format, sfTMPlayer);
    EXPECT_EQ(again.Get(1)->GetText(), "Zażółć gęślą jaźń");

    // a character Windows-1250 lacks: the file is written in UTF-8
    TFilmCaptionData cyrillic("Жизнь", nullptr, 1, 3725.4);
    again.Insert(3, &cyrillic);
    ASSERT_TRUE(again.SaveToFile(out));
    bytes = ReadFileBytes(out);
    EXPECT_TRUE(IsValidUtf8(*bytes));
    EXPECT_NE(bytes->find("1:02:05:Жизнь\r\n"), std::string::npos);

    // a Cyrillic file reads as Cyrillic and is written back in its code page
    std::string russian = EncodeText("0:00:01:Привет, как дела?\r\n0:00:03:Хорошо, спасибо.\r\n",
                                     TTextEncoding::teWindows1251);
    ASSERT_TRUE(again.LoadFromFile(folder.Write("ru.txt", russian), true, 4, 25));
    EXPECT_EQ(again.Encoding, TTextEncoding::teWindows1251);
    EXPECT_EQ(again.Get(0)->GetText(), "Привет, как дела?");
    ASSERT_TRUE(again.SaveToFile(out));
    EXPECT_EQ(*ReadFileBytes(out), russian);

    // UTF-16 stays UTF-16
    std::string utf16 = EncodeText("0:00:01:Zażółć\r\n", TTextEncoding::teUtf16LE);
    ASSERT_TRUE(again.LoadFromFile(folder.Write("wide.txt", utf16), true, 4, 25));
    ASSERT_TRUE(again.SaveToFile(out));
    EXPECT_EQ(*ReadFileBytes(out), utf16);
}

} // namespace

// A file beyond what a person could have is refused at once instead of being parsed for a
// minute on the window's thread.
TEST(CaptionList, FileBeyondTheCapIsRefused)
{
    TempFolder folder;
    std::string caption = "1\r\n00:00:01,000 --> 00:00:02,000\r\nText\r\n\r\n";
    std::string text;
    while (text.size() <= (16u << 20))  // the largest subtitle file accepted
        text += caption;
    std::string path = folder.Write("huge.srt", text);
    TFilmCaptionList list;
    EXPECT_FALSE(list.LoadFromFile(path, true, 4.0, 25));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.LoadFromFile(folder.Write("small.srt", caption), true, 4.0, 25));
}
