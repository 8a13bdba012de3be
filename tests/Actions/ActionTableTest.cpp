// The command catalogue: its rows, captions by number and back in both languages, and the
// shared step arithmetic.
#include "Actions/ActionTable.h"
#include "Settings/Languages.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every caption maps back to the first number that carries the same text (two rows share
// "Increase" and two "Decrease"), so each caption survives the round trip.
void ExpectRoundTrip()
{
    for (const TPlayerAction& action : ActionTable()) {
        std::string caption = CaptionOfAction(action.ActionId);
        ASSERT_FALSE(caption.empty()) << action.ActionId;
        EXPECT_EQ(caption.find('&'), std::string::npos);
        int back = ActionOfCaption(caption);
        EXPECT_LE(back, action.ActionId) << caption;
        EXPECT_EQ(CaptionOfAction(back), caption) << action.ActionId;
    }
}

}  // namespace

TEST(ActionTable, RowsInTheirOrderWithUniqueIds)
{
    auto table = ActionTable();
    ASSERT_EQ(table.size(), 57u);
    std::set<int> ids;
    for (const TPlayerAction& action : table)
        EXPECT_TRUE(ids.insert(action.ActionId).second) << action.ActionId;
    EXPECT_EQ(table[3].ActionId, PlayPauseActionId);
    EXPECT_EQ(table[7].ActionId, 1131);
    EXPECT_EQ(table[16].ActionId, 1140);
    EXPECT_EQ(table[26].ActionId, 1150);
    EXPECT_EQ(table[56].ActionId, 77);
    EXPECT_TRUE(FindAction(20)->Repeatable);
    EXPECT_EQ(FindAction(21)->RepeatCount, 4);
    EXPECT_FALSE(FindAction(62)->Repeatable);
    EXPECT_STREQ(FindAction(1140)->MenuItem, "SubMenuLadujUstawienie10");
    EXPECT_EQ(FindAction(22), nullptr);  // a submenu, not a command
}

TEST(ActionTable, CaptionsAndActionsInEnglishAndPolish)
{
    Language().SetLanguageFileName(std::string(QORVA_BIN_DIR) + "/QorvaPlayer.lng");
    Language().SetLanguage("English");
    EXPECT_EQ(CaptionOfAction(0), "Play / Pause");
    EXPECT_EQ(CaptionOfAction(1), "Play");
    EXPECT_EQ(ActionOfCaption("Play"), 1);
    EXPECT_EQ(ActionOfCaption("Increase"), 53);
    EXPECT_EQ(ActionOfCaption("no such command"), -1);
    EXPECT_EQ(CaptionOfAction(987654), "");
    ExpectRoundTrip();

    Language().SetLanguage("Polski");
    ASSERT_TRUE(Language().IsPolish());
    EXPECT_NE(CaptionOfAction(1), "Play");
    EXPECT_EQ(ActionOfCaption(CaptionOfAction(1140)), 1140);
    ExpectRoundTrip();
    Language().SetLanguage("English");
}

TEST(ActionTable, BookmarkSlotsAndSteps)
{
    EXPECT_EQ(BookmarkIndexOfAction(1131), 0);
    EXPECT_EQ(BookmarkIndexOfAction(1140), 9);  // "Load from Bookmark 10"
    EXPECT_EQ(BookmarkIndexOfAction(1150), 9);
    EXPECT_EQ(BookmarkIndexOfAction(1130), -1);
    EXPECT_EQ(BookmarkIndexOfAction(1151), -1);

    struct Row {
        int From, Up, Down;
    };
    for (Row row : {Row{95, 96, 94}, Row{0, 10, 0}, Row{100, 100, 99}, Row{5, 15, 0}, Row{50, 55, 45}})
        EXPECT_EQ(std::make_pair(VolumeAfterUp(row.From), VolumeAfterDown(row.From)), std::make_pair(row.Up, row.Down))
            << row.From;
}
