/*
 * Checks that ScreenSize and DisplayModes give a fixed 1024x768 and no modes without hooks, give
 * the hooks' answers once SetScreenHooks installs them, and fall back again after empty hooks.
 */
#include "Platform/Screen.h"

#include <gtest/gtest.h>

TEST(Screen, HooksAnswerAndTheFallbackIsFixed)
{
    EXPECT_EQ(ScreenSize().Width, 1024);
    EXPECT_EQ(ScreenSize().Height, 768);
    EXPECT_TRUE(DisplayModes().empty());
    SetScreenHooks([] { return TScreenSize{1920, 1080}; },
                   [] { return std::vector<TDisplayMode>{{800, 600, 16, 60}, {1920, 1080, 32, 75}}; });
    EXPECT_EQ(ScreenSize().Width, 1920);
    ASSERT_EQ(DisplayModes().size(), 2u);
    EXPECT_EQ(DisplayModes()[1].Frequency, 75);
    SetScreenHooks({}, {});
    EXPECT_EQ(ScreenSize().Height, 768);
}
