/*
 * Tests conversion between UTF-8 and legacy encodings. DecodeText chooses an encoding from a byte
 * order mark, from whether the bytes are valid UTF-8, or from an optional callback, and reports
 * its choice through an out parameter. EncodeText writes text back in a given encoding.
 * Single-byte code pages use their own tables and the rest go through iconv; conversions into a
 * legacy encoding clear a fits flag when some character has no byte form.
 */
#include "qlib/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, PolishWindows1250RoundTrip)
{
    // "Zażółć gęślą jaźń" in Windows-1250.
    std::string legacy = "Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9 ja\x9F\xF1";
    std::string utf8 = Windows1250ToUtf8(legacy);
    EXPECT_EQ(utf8, "Zażółć gęślą jaźń");
    // fits starts true and is cleared when a character has no Windows-1250 byte, as with the
    // Japanese text below.
    bool fits = true;
    EXPECT_EQ(Utf8ToWindows1250(utf8, &fits), legacy);
    EXPECT_TRUE(fits);
    Utf8ToWindows1250("日本", &fits);
    EXPECT_FALSE(fits);
}

TEST(TextCodec, DecodeChoosesEncoding)
{
    struct Case {
        std::string Bytes;
        std::string Text;
        TTextEncoding Encoding;
    } cases[] = {
        {"plain", "plain", TTextEncoding::teUtf8},
        {"\xEF\xBB\xBFż", "ż", TTextEncoding::teUtf8Bom},
        {std::string("\xFF\xFE\x7C\x01", 4), "ż", TTextEncoding::teUtf16LE},
        {std::string("\xFE\xFF\x01\x7C", 4), "ż", TTextEncoding::teUtf16BE},
        {"\xBF", "ż", TTextEncoding::teWindows1250},
        {"\xC3", "Ă", TTextEncoding::teWindows1250},  // truncated UTF-8 is legacy text
    };
    // Each case must decode to the expected text and encoding. Encoding that text back with the
    // same encoding and decoding it again must give the same text, byte order marks included.
    for (const auto& c : cases) {
        TTextEncoding found;
        EXPECT_EQ(DecodeText(c.Bytes, &found), c.Text) << c.Bytes;
        EXPECT_EQ(found, c.Encoding) << c.Bytes;
        EXPECT_EQ(DecodeText(EncodeText(c.Text, c.Encoding)), c.Text);
    }
}

TEST(TextCodec, OtherCodePages)
{
    struct Case {
        TTextEncoding Encoding;
        std::string Bytes;
        std::string Text;
    } cases[] = {
        {TTextEncoding::teWindows1251, "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8", "Привет ё"},
        {TTextEncoding::teKoi8R, "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
        {TTextEncoding::teWindows1252, "gar\xE7on \x80 \x9C", "garçon € œ"},
        {TTextEncoding::teWindows1253, "\xE1\xE2\xE3", "αβγ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TextEncodingName(c.Encoding));
        EXPECT_EQ(SingleByteToUtf8(c.Bytes, c.Encoding), c.Text);
        bool fits = true;
        EXPECT_EQ(EncodeText(c.Text, c.Encoding, &fits), c.Bytes);
        EXPECT_TRUE(fits);
        // For these bytes, the encoding the callback returns decides the code page.
        EXPECT_EQ(DecodeText(c.Bytes, nullptr, [&](std::string_view) { return c.Encoding; }), c.Text);
    }
    // a UTF-16 answer for legacy bytes counts as Windows-1250
    TTextEncoding found;
    EXPECT_EQ(DecodeText("\xBF", &found, [](std::string_view) { return TTextEncoding::teUtf16LE; }), "ż");
    EXPECT_EQ(found, TTextEncoding::teWindows1250);
    // a UTF-8 answer keeps the valid characters
    EXPECT_EQ(DecodeText("\xC5\xBC\xE9\xC5\xBC", &found, [](std::string_view) { return TTextEncoding::teUtf8; }),
              "ż\uFFFDż");
    EXPECT_EQ(found, TTextEncoding::teUtf8);
}

// The encodings without a table of their own go through iconv, both ways.
TEST(TextCodec, EncodingsReadByIconv)
{
    struct Case {
        TTextEncoding Encoding;
        std::string Bytes;
        std::string Text;
    } cases[] = {
        {TTextEncoding::teIso88597, "\xB6\xED\xED\xE1", "Άννα"},
        {TTextEncoding::teIso88595, "\xB6\xB0", "ЖА"},
        {TTextEncoding::teShiftJis, "\x82\xA0" "A", "あA"},
        {TTextEncoding::teIso2022Jp, "\x1B$B$\"\x1B(BA", "あA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TextEncodingName(c.Encoding));
        EXPECT_EQ(LegacyToUtf8(c.Bytes, c.Encoding), c.Text);
        bool fits = true;
        // Encoding back through iconv must reproduce the original bytes exactly, escape sequences
        // included.
        EXPECT_EQ(EncodeText(c.Text, c.Encoding, &fits), c.Bytes);
        EXPECT_TRUE(fits);
    }
    bool fits = true;
    // A character Shift JIS cannot hold becomes ? and clears fits; the rest of the text is kept.
    EXPECT_EQ(EncodeText("żA", TTextEncoding::teShiftJis, &fits), "?A");
    EXPECT_FALSE(fits);
    EXPECT_EQ(LegacyToUtf8("A\x82", TTextEncoding::teShiftJis), "A\uFFFD");  // cut in the middle
}

TEST(TextCodec, RejectsMalformedUtf8)
{
    EXPECT_TRUE(IsValidUtf8("zażółć \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // truncated
    // Utf8Length counts code points, 6 here, not the extra bytes of the two-byte letters.
    EXPECT_EQ(Utf8Length("zażółć"), 6u);
}
