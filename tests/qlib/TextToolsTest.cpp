/*
 * Tests the text helpers: play-time formatting, number parsing that returns an empty optional on
 * bad input, Unicode case mapping, and line splitting and trimming.
 */
#include "qlib/TextTools.h"

#include <gtest/gtest.h>

TEST(TextTools, FormatPlayTime)
{
    struct {
        double Seconds;
        const char* Text;
    } cases[] = {{0, "0:00:00"},      {59.5, "0:01:00"},       {3599.4, "0:59:59"},
                 {3600, "1:00:00"},   {86400 + 61, "0:01:01"}, {36000 + 5, "10:00:05"}};
    for (auto c : cases)
        EXPECT_EQ(FormatPlayTime(c.Seconds), c.Text) << c.Seconds;
}

TEST(TextTools, ParseDecimalTakesDotOrComma)
{
    EXPECT_DOUBLE_EQ(ParseDecimal("23,976").value(), 23.976);
    EXPECT_DOUBLE_EQ(ParseDecimal(" 1.5 ").value(), 1.5);
    EXPECT_DOUBLE_EQ(ParseDecimal("-2").value(), -2);
    EXPECT_FALSE(ParseDecimal("").has_value());
    EXPECT_FALSE(ParseDecimal("1.5x").has_value());
}

TEST(TextTools, ParseInteger)
{
    EXPECT_EQ(ParseInteger("42").value(), 42);
    EXPECT_EQ(ParseInteger("0x1F").value(), 31);
    // $ marks hex just like 0x, and $FFFFFFFF comes back as -1, a 32-bit value. Too many digits
    // give no value at all.
    EXPECT_EQ(ParseInteger("$FFFFFFFF").value(), -1);
    EXPECT_FALSE(ParseInteger("12a").has_value());
    EXPECT_FALSE(ParseInteger("99999999999999999999999").has_value());
}

TEST(TextTools, CaseAndLines)
{
    EXPECT_EQ(UpperCase("polski żółć"), "POLSKI ŻÓŁĆ");
    EXPECT_EQ(LowerCase("ČESKY"), "česky");
    EXPECT_TRUE(SameText("Polski", "POLSKI"));
    // CR LF, a lone CR and LF each end a line. An empty line in the middle is kept, but no empty
    // item follows the final newline.
    EXPECT_EQ(SplitLines("a\r\nb\rc\n\nd\n"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(Trim("\t x y \r"), "x y");
}
