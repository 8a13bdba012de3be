// M3U playlist files: reading as other players write them, and writing.
#include "Playlist/M3UFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Joins each entry as its duration cut to a whole number, a space, its file name and ';', so a
// whole list compares as one string; no entries give "".
std::string Describe(const std::vector<TM3UEntry>& entries)
{
    std::string text;
    for (const auto& e : entries)
        text += std::to_string(int(e.Duration)) + " " + e.FileName + ";";
    return text;
}

} // namespace

TEST(M3U, ParseM3U)
{
    // Each case names the behaviour, gives the file's bytes and lists the entries expected when
    // relative names are read against the folder "/l".
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    } cases[] = {
        {"no header loses the first line", "a.avi\nb.avi\n", "-1 /l/b.avi;"},
        {"extended information", "#EXTM3U\r\n#EXTINF:213,Title, more\r\n/m/a.mp3\r\n", "213 /m/a.mp3;"},
        {"information not a number", "#EXTM3U\n#EXTINF:abc,Title\nx\n#EXTINF:12\ny\n#EXTINF:99999999999,T\nz\n",
         "-1 /l/x;-1 /l/y;-1 /l/z;"},
        {"information line takes the next line whatever it holds", "#EXTM3U\n#EXTINF:5,a\n#EXTINF:6,b\nc\n",
         "5 /l/#EXTINF:6,b;-1 /l/c;"},
        {"comment without colon", "#EXTM3U\r#note\rfile\r", "-1 /l/file;"},
        {"information line last", "#EXTM3U\nfirst\n#EXTINF:7,x", "-1 /l/first;"},
        {"empty lines give nothing", "#EXTM3U\n\n\nsub/a.ogg\n\n", "-1 /l/sub/a.ogg;"},
        {"relative paths fold", "#EXTM3U\n../up.avi\n./here.avi\n", "-1 /up.avi;-1 /l/here.avi;"},
        {"addresses kept", "#EXTM3U\nhttp://host/stream\n", "-1 http://host/stream;"},
        {"Windows-1250 text", "#EXTM3U\n#EXTINF:-1,x\nza\xbf\xf3\xb3\xe6.mp3\n", "-1 /l/zażółć.mp3;"},
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf#EXTM3U\n\xc5\xbc.mp3\n", "-1 /l/ż.mp3;"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseM3U(c.Bytes, "/l")), c.Expected) << c.Name;
    // With an empty base folder a relative name is kept as written.
    EXPECT_EQ(Describe(ParseM3U("#EXTM3U\nrel.avi\n", "")), "-1 rel.avi;");
}

TEST(M3U, WriteThenReadBack)
{
    TempFolder folder;
    const std::string path = folder / "list.m3u";
    // The written text starts with the #EXTM3U header and ends each line with CR LF. A name
    // holding a line break is left out.
    EXPECT_EQ(FormatM3U({"/a/b.avi", "/c/ż.mp3", "bad\nname"}), "#EXTM3U\r\n/a/b.avi\r\n/c/ż.mp3\r\n");
    ASSERT_TRUE(WriteM3UFile(path, {"/a/b.avi", folder / "c.mp3"}));
    // Written entries read back with no duration, which is -1.
    EXPECT_EQ(Describe(ReadM3UFile(path)), "-1 /a/b.avi;-1 " + folder / "c.mp3" + ";");
    // Writing into a folder that does not exist returns false; reading a missing file or a folder
    // throws EPlayListError.
    EXPECT_FALSE(WriteM3UFile(folder / "missing/list.m3u", {"x"}));
    EXPECT_THROW(ReadM3UFile(folder / "missing.m3u"), EPlayListError);
    EXPECT_THROW(ReadM3UFile(folder.Path), EPlayListError);
}
