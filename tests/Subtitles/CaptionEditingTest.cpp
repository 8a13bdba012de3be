// The editor's changes to a caption list: moving a caption when its start changes, inserting
// and shifting ranges, on a real list.
#include "Subtitles/CaptionEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Captions "c0".."c<n-1>" starting at the given seconds.
void Fill(TFilmCaptionList& list, const std::vector<double>& starts)
{
    for (size_t i = 0; i < starts.size(); ++i) {
        TFilmCaptionData caption("c" + std::to_string(i), nullptr, 2, starts[i]);
        list.Insert(int(i), &caption);
    }
}

std::string Texts(const TFilmCaptionList& list)
{
    std::string result;
    for (int i = 0; i < list.Count(); ++i)
        result += (i ? " " : "") + list.Get(i)->GetText();
    return result;
}

}  // namespace

TEST(CaptionEditing, MovingACaptionKeepsTheListInOrder)
{
    struct Row {
        int index;
        double seconds;
        int expectedIndex;
        std::string order;
    } rows[] = {
        {5, 15, 2, "c0 c1 c5 c2 c3 c4 c6"},   // between captions 1 and 2
        {1, 30, 2, "c0 c2 c1 c3 c4 c5 c6"},   // equal to caption 3's start: stops before it
        {1, 20, 1, "c0 c1 c2 c3 c4 c5 c6"},   // equal to the next start: stays
        {2, 1, 1, "c0 c2 c1 c3 c4 c5 c6"},    // after the first, which starts at 0
        {0, 999, 6, "c1 c2 c3 c4 c5 c6 c0"},  // after all
        {3, 25, 3, "c0 c1 c2 c3 c4 c5 c6"},   // between its neighbours: only the start
    };
    for (const Row& r : rows) {
        TFilmCaptionList list;
        Fill(list, {0, 10, 20, 30, 40, 50, 60});
        EXPECT_EQ(MoveCaptionTo(list, r.index, r.seconds), r.expectedIndex) << r.index << " to " << r.seconds;
        EXPECT_EQ(Texts(list), r.order) << r.index << " to " << r.seconds;
        EXPECT_DOUBLE_EQ(list.Get(r.expectedIndex)->StartTime(), r.seconds);
        for (int i = 1; i < list.Count(); ++i)
            EXPECT_LE(list.Get(i - 1)->StartTime(), list.Get(i)->StartTime());
    }
    TFilmCaptionList list;
    Fill(list, {0, 10});
    EXPECT_EQ(MoveCaptionTo(list, 5, 3), -1);
    const uint64_t before = list.RemovalCount();
    MoveCaptionTo(list, 0, 3);
    EXPECT_GT(list.RemovalCount(), before);  // displays drop what they show
}

TEST(CaptionEditing, OffsetRangesAndNegativeStarts)
{
    struct Row {
        double seconds;
        TOffsetRange range;
        int selected;
        std::vector<double> starts;
    } rows[] = {
        {-10, orAll, 0, {0, 0, 5, 15, 25}},
        {2, orUpToSelected, 2, {7, 12, 17, 25, 35}},
        {2, orFromSelected, 2, {5, 10, 17, 27, 37}},
        {-2, orAll, 0, {3, 8, 13, 23, 33}},
    };
    for (const Row& r : rows) {
        TFilmCaptionList list;
        Fill(list, {5, 10, 15, 25, 35});
        OffsetCaptions(list, r.seconds, r.range, r.selected);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_DOUBLE_EQ(list.Get(i)->StartTime(), r.starts[size_t(i)]) << r.seconds << " range " << r.range;
    }
}

TEST(CaptionEditing, InsertAndEditText)
{
    TFilmCaptionList list;
    Fill(list, {5, 10});
    EXPECT_EQ(InsertEmptyCaption(list, 1, 5), 1);
    EXPECT_EQ(Texts(list), "c0  c1");
    EXPECT_DOUBLE_EQ(list.Get(1)->StartTime(), 5);
    EXPECT_GT(list.Get(1)->Duration(), 0);
    EXPECT_EQ(InsertEmptyCaption(list, 99, 1), 3);

    list.Get(0)->SetText(TextFromEdit("one|two"));
    EXPECT_EQ(list.Get(0)->LineCount(), 2);
    EXPECT_EQ(TextForEdit(list.Get(0)->GetText()), "one|two");
}
