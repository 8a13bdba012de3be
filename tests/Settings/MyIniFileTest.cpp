/*
 * Tests TQorvaIniFile and TQfsIniFile directly on files in temporary folders. Each rewrite is
 * compared byte for byte with ReadFileBytes, and reads are checked for the matching rules, typed
 * conversions and defaults. Other tests cover files that cannot be used, legacy and Unicode
 * encodings, writes batched between BeginUpdate and EndUpdate, several objects or processes
 * writing one file, values and names holding line breaks, and lines damaged by a NUL byte. A write
 * starts from the file as it is on disk, as the symlink, batch and fork tests show, so separate
 * objects share nothing but the file.
 */
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A failed read becomes "<unreadable>", so a file that cannot be read fails the comparison instead
// of matching an empty expectation.
std::string Contents(const std::string& path)
{
    return ReadFileBytes(path).value_or("<unreadable>");
}

// One change applied to a file: 'w' WriteString, 'd' DeleteKey, 'e' EraseSection.
struct TChange {
    char Operation;
    // Key is unused for 'e', and Value is unused for both 'd' and 'e'.
    std::string Section, Key, Value;
};

struct TRewriteCase {
    // Name only labels the case in failure traces.
    const char* Name;
    std::string Before;
    std::vector<TChange> Changes;
    std::string After;
};

} // namespace

TEST(MyIniFile, RewritesAreByteExact)
{
    // The cases trace these rules. A new key goes after the section's last key line, before the
    // blank line that precedes the next header, and a new section is preceded by a blank line.
    // Only the first of equal keys or equal sections changes. All line ends follow the file's
    // first one, so in "[A]\na=1\rb=2\n" the CR after a=1 is written back as LF.
    const TRewriteCase cases[] = {
        {"first write into an empty file", "", {{'w', "S", "k", "v"}}, "[S]\r\nk=v\r\n"},
        {"new key goes above the blank line before the next section",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", {{'w', "A", "c", "3"}},
         "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=2\r\n"},
        {"new section after a blank line", "[A]\r\na=1\r\n", {{'w', "B", "b", "2"}},
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"first of two equal keys replaced, comments and other lines kept",
         "; top\r\n[A]\r\n;a=0\r\na=1\r\nno equals sign\r\na=2\r\n", {{'w', "A", "a", "9"}},
         "; top\r\n[A]\r\n;a=0\r\na=9\r\nno equals sign\r\na=2\r\n"},
        {"header matched without regard to case", "[options]\r\nx=1\r\n", {{'w', "OPTIONS", "y", "2"}},
         "[options]\r\nx=1\r\ny=2\r\n"},
        {"keys match exactly, blanks included", "[A]\r\nKey = 1\r\n", {{'w', "A", "Key", "2"}},
         "[A]\r\nKey = 1\r\nKey=2\r\n"},
        {"only the first of two equal sections is written", "[A]\r\na=1\r\n\r\n[a]\r\nb=2\r\n",
         {{'w', "A", "b", "3"}}, "[A]\r\na=1\r\nb=3\r\n\r\n[a]\r\nb=2\r\n"},
        {"the file's own line ends are kept, its first one decides", "[A]\na=1\rb=2\n", {{'w', "A", "c", "3"}},
         "[A]\na=1\nb=2\nc=3\n"},
        {"lone CR line ends are kept", "[A]\ra=1\r", {{'w', "A", "c", "3"}}, "[A]\ra=1\rc=3\r"},
        {"erasing the last section removes it through the end, with the blank line before it",
         "[A]\r\na=1\r\n\r\n[B]\r\n;c\r\nb=2\r\n\r\n", {{'e', "b", "", ""}}, "[A]\r\na=1\r\n"},
        {"a section written and taken away leaves the file as it was", "[P]\nv=5\n",
         {{'w', "Setup", "k", "v"}, {'d', "Setup", "k", ""}, {'e', "Setup", "", ""}}, "[P]\nv=5\n"},
        {"erasing a middle section takes its blank line", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n\r\n[C]\r\nc=3\r\n",
         {{'e', "B", "", ""}}, "[A]\r\na=1\r\n\r\n[C]\r\nc=3\r\n"},
        {"delete the first matching key only", "[A]\r\n;a=0\r\na=1\r\nb=2\r\na=3\r\n", {{'d', "A", "a", ""}},
         "[A]\r\n;a=0\r\nb=2\r\na=3\r\n"},
        {"a sequence of writes", "",
         {{'w', "A", "a", "1"}, {'w', "B", "b", "2"}, {'w', "A", "c", "3"}, {'w', "B", "b", "4"}},
         "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=4\r\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        TempFolder folder;
        std::string path = folder.Write("test.ini", test.Before);
        TQorvaIniFile ini(path);
        for (const auto& change : test.Changes) {
            if (change.Operation == 'w')
                ini.WriteString(change.Section, change.Key, change.Value);
            else if (change.Operation == 'd')
                ini.DeleteKey(change.Section, change.Key);
            else
                ini.EraseSection(change.Section);
        }
        EXPECT_EQ(Contents(path), test.After);
        // The index is rebuilt after each rewrite: the last write reads back.
        const TChange& last = test.Changes.back();
        // Only a write leaves a value to read back; after a delete or erase the key would read as
        // the default.
        if (last.Operation == 'w') {
            EXPECT_EQ(ini.ReadString(last.Section, last.Key, "?"), last.Value);
        }
    }
}

TEST(MyIniFile, ReadRules)
{
    TempFolder folder;
    // The loose key sits before any header, and ;Volume is a comment, not a key. Volume appears
    // twice, "Key = spaced" has blanks around '=', the Url value holds a second '=', and [OPTIONS]
    // repeats the first section's name in another case.
    std::string path = folder.Write("read.ini",
                                    "loose=before any header\r\n"
                                    "[options]\r\n"
                                    ";Volume=99\r\n"
                                    "Volume=50\r\n"
                                    "Volume=60\r\n"
                                    "Key = spaced\r\n"
                                    "Url=http://x/?a=b\r\n"
                                    "\r\n"
                                    "[Bookmark 01]\r\n"
                                    "Films=a.avi\r\n"
                                    "[OPTIONS]\r\n"
                                    "Late=not read\r\n"
                                    "[]\r\n"
                                    "empty=name\r\n");
    TQfsIniFile ini(path);
    // A key before any header belongs to no section, not even the one with the empty name.
    EXPECT_EQ(ini.ReadString("", "loose", "def"), "def");
    EXPECT_EQ(ini.ReadString("Options", "loose", "def"), "def");
    EXPECT_EQ(ini.ReadString("Options", "Volume", ""), "50");
    EXPECT_EQ(ini.ReadString("Options", "volume", "def"), "def");
    // A line splits at its first '=' with no trimming, so the key is "Key " and the value is "
    // spaced".
    EXPECT_EQ(ini.ReadString("Options", "Key", "def"), "def");
    EXPECT_EQ(ini.ReadString("Options", "Key ", ""), " spaced");
    EXPECT_EQ(ini.ReadString("Options", "Url", ""), "http://x/?a=b");
    // Only the first section whose header matches is read, so keys under the later [OPTIONS] are
    // not found.
    EXPECT_EQ(ini.ReadString("Options", "Late", "def"), "def");
    EXPECT_EQ(ini.ReadString("bookmark 01", "Films", ""), "a.avi");
    EXPECT_EQ(ini.ReadString("OPTIONS", "Volume", ""), "50");
    EXPECT_TRUE(ini.ValueExists("options", "Url"));
    EXPECT_FALSE(ini.ValueExists("options", ";Volume"));

    // The vector starts with a stale entry to show that each Read call replaces its contents.
    std::vector<std::string> strings{"stale"};
    ini.ReadSections(strings);
    // The "[]" header is not listed, and "Bookmark 01" comes before "options" although the file
    // has them the other way round.
    EXPECT_EQ(strings, (std::vector<std::string>{"Bookmark 01", "options"}));
    ini.ReadSection("Options", strings);
    // A repeated key is listed each time it occurs, and the values follow in the same order, one
    // per key.
    EXPECT_EQ(strings, (std::vector<std::string>{"Volume", "Volume", "Key ", "Url"}));
    ini.ReadSectionValues("Options", strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"50", "60", " spaced", "http://x/?a=b"}));
    ini.ReadSection("Missing", strings);
    EXPECT_TRUE(strings.empty());
}

TEST(MyIniFile, TypedReads)
{
    struct TCase {
        const char* Text;
        int Integer;   // read with default 7
        bool Boolean;  // read with default true
        double Float;  // read with default 1.5
    };
    // Integers accept decimal and hex written with "0x", "0X" or "$"; "0x" alone, letters or a
    // value beyond int give the default. A boolean is true for any non-zero integer and keeps its
    // default when the integer read fails. Floats accept ',' or '.' as the decimal point and an
    // exponent, but not hex or "nan".
    const TCase cases[] = {
        {"31", 31, true, 31},          {"0x1F", 31, true, 1.5},   {"0X1f", 31, true, 1.5},
        {"$1F", 31, true, 1.5},        {"letters", 7, true, 1.5}, {"", 7, true, 1.5},
        {"0x", 7, true, 1.5},          {"2", 2, true, 2},         {"0", 0, false, 0},
        {"-12", -12, true, -12},       {"0,2", 7, true, 0.2},     {"0.25", 7, true, 0.25},
        {"99999999999", 7, true, 99999999999.0},                  {"1,5.5", 7, true, 1.5},
        {"nan", 7, true, 1.5},         {"1E3", 7, true, 1000},
    };
    TempFolder folder;
    std::string text = "[T]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "v" + std::to_string(i) + "=" + cases[i].Text + "\r\n";
    TQorvaIniFile ini(folder.Write("typed.ini", text));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Text);
        std::string key = "v" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger("T", key, 7), cases[i].Integer);
        EXPECT_EQ(ini.ReadBool("T", key, true), cases[i].Boolean);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("T", key, 1.5), cases[i].Float);
    }
    EXPECT_FALSE(ini.ReadBool("T", "missing", false));
}

TEST(MyIniFile, TypedWritesRoundTrip)
{
    struct TCase {
        double Value;
        const char* Text;
    };
    // Floats are written with up to 15 significant digits and an upper-case E exponent, so 1e20
    // becomes "1E20" and 1/3 becomes "0.333333333333333".
    const TCase floats[] = {{0.1, "0.1"},           {2.5, "2.5"},       {100, "100"},
                            {-0.5, "-0.5"},         {1e20, "1E20"},     {-2.5e-7, "-2.5E-7"},
                            {1.0 / 3, "0.333333333333333"}, {0.0001, "0.0001"}, {123456789012345, "123456789012345"}};
    TempFolder folder;
    std::string path = folder / "typed.ini";
    TQorvaIniFile ini(path);
    for (const auto& test : floats) {
        ini.WriteFloat("F", "x", test.Value);
        EXPECT_EQ(ini.ReadString("F", "x", ""), test.Text);
        // The tolerance scales with the value because 15 digits cannot hold every double exactly;
        // for 1/3 it allows about 3.3e-15.
        EXPECT_NEAR(ini.ReadFloat("F", "x", 0), test.Value, std::abs(test.Value) * 1e-14);
    }
    // The value is written as -2147483647 - 1 because the literal 2147483648 does not fit in int,
    // so -2147483648 would not be an int expression.
    ini.WriteInteger("I", "x", -2147483647 - 1);
    EXPECT_EQ(ini.ReadInteger("I", "x", 0), -2147483647 - 1);
    ini.WriteBool("B", "x", true);
    EXPECT_EQ(ini.ReadString("B", "x", ""), "1");

    // The whole part counts days and the fraction is the time of day: (23*3600 + 5*60 + 7) / 86400
    // = 83107 / 86400.
    const TDateTime moment = 46368 + (23 * 3600 + 5 * 60 + 7) / 86400.0;  // 2026-12-12 23:05:07
    ini.WriteDateTime("D", "both", moment);
    ini.WriteDate("D", "date", moment);
    ini.WriteTime("D", "time", moment);
    EXPECT_EQ(ini.ReadString("D", "both", ""), "2026-12-12 23:05:07");
    EXPECT_EQ(ini.ReadString("D", "date", ""), "2026-12-12");
    EXPECT_EQ(ini.ReadString("D", "time", ""), "23:05:07");
    EXPECT_NEAR(ini.ReadDateTime("D", "both", 0), moment, 1e-9);
    // ReadDate returns only the whole days, and ReadTime returns only the fraction.
    EXPECT_EQ(ini.ReadDate("D", "date", 0), 46368);
    EXPECT_NEAR(ini.ReadTime("D", "time", 0), moment - 46368, 1e-9);
    // The text names a day its month does not have, so both the date read and the time read fall
    // back to their default.
    ini.WriteString("D", "bad", "2026-02-30");
    EXPECT_EQ(ini.ReadDate("D", "bad", -1), -1);
    EXPECT_EQ(ini.ReadTime("D", "bad", -1), -1);
}

TEST(MyIniFile, DefaultsOnlySwitch)
{
    TempFolder folder;
    TQfsIniFile ini(folder.Write("d.ini", "[S]\r\ns=text\r\ni=5\r\nb=0\r\n"));
    // While DefaultsOnly is set, every read returns the caller's default even though the file
    // holds values; clearing it gives the file's values again.
    ini.DefaultsOnly = true;
    EXPECT_EQ(ini.ReadString("S", "s", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "i", 1), 1);
    EXPECT_TRUE(ini.ReadBool("S", "b", true));
    ini.DefaultsOnly = false;
    EXPECT_EQ(ini.ReadString("S", "s", "def"), "text");
    EXPECT_EQ(ini.ReadInteger("S", "i", 1), 5);
    EXPECT_FALSE(ini.ReadBool("S", "b", true));
}

TEST(MyIniFile, MissingFileIsCreatedEmpty)
{
    TempFolder folder;
    // Constructing on a path that does not exist creates an empty file, and IsOpen reports true.
    TQfsIniFile ini(folder / "new.ini");
    EXPECT_TRUE(ini.IsOpen());
    EXPECT_EQ(Contents(folder / "new.ini"), "");
    EXPECT_EQ(ini.ReadInteger("Options", "Volume", 42), 42);
}

// Files that cannot be used give defaults; writes fail with EIniFileError and the file on
// disk stays exactly as it was.
TEST(MyIniFile, UnusableFilesAreNeverDamaged)
{
    TempFolder folder;
    std::string garbage = "[S]\r\nk=v\r\n";
    // The 4096 bytes computed from i follow a readable start, so the file as a whole is not text.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 256);
    // 50u << 20 is 52,428,800 bytes of 'x' after a readable start.
    std::string huge = "[S]\r\nk=v\r\n" + std::string(50u << 20, 'x');
    struct TCase {
        const char* Name;
        std::string Path;
        bool ReadsFile;  // the file's values are still readable
    };
    std::string readOnly = folder.Write("readonly.ini", "[S]\r\nk=v\r\n");
    chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(folder / "dir.ini");
    mkfifo((folder / "fifo.ini").c_str(), 0644);  // opening it for reading would wait for a writer
    const TCase cases[] = {
        {"read-only file", readOnly, true},
        {"directory", folder / "dir.ini", false},
        {"FIFO", folder / "fifo.ini", false},
        {"binary garbage", folder.Write("garbage.ini", garbage), false},
        {"50 MB file", folder.Write("huge.ini", huge), false},
        {"folder missing", folder / "no/such/folder.ini", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        auto before = ReadFileBytes(test.Path);
        TQfsIniFile ini(test.Path);
        // Only the read-only file stays open and readable. Every case refuses writes both to an
        // existing section and to a new one, and the bytes, or their absence, stay the same.
        EXPECT_EQ(ini.IsOpen(), test.ReadsFile);
        EXPECT_EQ(ini.ReadString("S", "k", "def"), test.ReadsFile ? "v" : "def");
        EXPECT_THROW(ini.WriteString("S", "k", "new"), EIniFileError);
        EXPECT_THROW(ini.WriteString("Other", "k", "new"), EIniFileError);
        EXPECT_EQ(ini.ReadString("Other", "k", "def"), "def");
        EXPECT_EQ(ReadFileBytes(test.Path), before);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.ini"));
    // Only the five names created above may remain, so no temporary file was left and no "no"
    // folder was made for the last case.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path), {}), 5);  // no temporaries left
}

TEST(MyIniFile, LongLinesKeptWhole)
{
    TempFolder folder;
    std::string value(10000, 'v');
    // A 10000-character line without '=' is kept verbatim through the rewrite, and a value of that
    // length is read and written whole.
    std::string path = folder.Write("long.ini", "[S]\r\n" + std::string(10000, 'k') + "\r\nk=" + value + "\r\n");
    TQorvaIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", ""), value);
    ini.WriteString("S", "k2", value);
    EXPECT_EQ(Contents(path), "[S]\r\n" + std::string(10000, 'k') + "\r\nk=" + value + "\r\nk2=" + value + "\r\n");
}

TEST(MyIniFile, LegacyWindows1250FileKeepsItsEncodingWhileItFits)
{
    TempFolder folder;
    // "[Język]" / "Tekst=zażółć" in Windows-1250.
    std::string path = folder.Write("pl.ini", "[J\xeazyk]\r\nTekst=za\xbf\xf3\xb3\xe6\r\n");
    TQorvaIniFile ini(path);
    // The file is taken as Windows-1250, and a section name matches across case even for non-ASCII
    // letters.
    EXPECT_EQ(ini.Encoding(), TTextEncoding::teWindows1250);
    EXPECT_EQ(ini.ReadString("JĘZYK", "Tekst", ""), "zażółć");
    // Text that the file's encoding can hold is written in that encoding, leaving the other bytes
    // as they were.
    ini.WriteString("Język", "Inny", "ąę");
    EXPECT_EQ(Contents(path), "[J\xeazyk]\r\nTekst=za\xbf\xf3\xb3\xe6\r\nInny=\xb9\xea\r\n");
    // Text the encoding cannot hold turns the whole file into UTF-8, and Encoding reports the
    // change.
    ini.WriteString("Język", "Obcy", "日本");
    EXPECT_EQ(Contents(path), "[Język]\r\nTekst=zażółć\r\nInny=ąę\r\nObcy=日本\r\n");
    EXPECT_EQ(ini.Encoding(), TTextEncoding::teUtf8);

    std::string bom = folder.Write("bom.ini", "\xef\xbb\xbf[S]\r\nk=ż\r\n");
    TQorvaIniFile withBom(bom);
    EXPECT_EQ(withBom.ReadString("S", "k", ""), "ż");
    withBom.WriteString("S", "j", "1");
    // The byte-order mark stays at the start of the rewritten file.
    EXPECT_EQ(Contents(bom), "\xef\xbb\xbf[S]\r\nk=ż\r\nj=1\r\n");

    // The explicit length 22 keeps the NUL bytes of this UTF-16 text.
    std::string utf16 = folder.Write("utf16.ini", std::string("\xff\xfe[\0S\0]\0\r\0\n\0k\0=\0|\1\r\0\n\0", 22));
    TQorvaIniFile wide(utf16);
    EXPECT_EQ(wide.ReadString("S", "k", ""), "ż");
    wide.WriteString("S", "j", "1");
    EXPECT_EQ(Contents(utf16), "[S]\r\nk=ż\r\nj=1\r\n");  // rewritten as UTF-8
}

TEST(MyIniFile, RewriteStartsFromTheFileOnDisk)
{
    TempFolder folder;
    std::string path = folder.Write("shared.ini", "[A]\r\na=1\r\n");
    // first reaches the file through a symlink; its rewrite must go to the target and leave the
    // link a link.
    std::filesystem::create_symlink(path, folder / "link.ini");
    TQorvaIniFile first(folder / "link.ini");
    TQorvaIniFile second(path);
    second.WriteString("B", "b", "2");
    first.WriteString("A", "c", "3");  // keeps what the other object wrote meanwhile
    EXPECT_EQ(Contents(path), "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=2\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ini"));
    // After its own write, first holds the file's current content, so it finds B's key, matching
    // the section without regard to case.
    EXPECT_EQ(first.ReadString("b", "b", ""), "2");
}

TEST(MyIniFile, UpdateBatchesWritesIntoOneRewrite)
{
    TempFolder folder;
    std::string path = folder.Write("batch.ini", "[A]\r\nx=1\r\n");
    {
        TQfsIniFile ini(path);
        // BeginUpdate nests, so the inner EndUpdate writes nothing and only the outer one rewrites
        // the file.
        ini.BeginUpdate();
        ini.WriteString("A", "x", "2");
        ini.BeginUpdate();
        ini.WriteString("B", "y", "3");
        ini.EndUpdate();
        ini.DeleteKey("A", "x");
        EXPECT_EQ(ini.ReadString("B", "y", ""), "3");  // reads see the pending writes
        EXPECT_EQ(ReadFileBytes(path).value(), "[A]\r\nx=1\r\n");  // the disk does not yet
        ini.EndUpdate();
        // Deleting A's only key keeps its header and the blank line before [B].
        EXPECT_EQ(ReadFileBytes(path).value(), "[A]\r\n\r\n[B]\r\ny=3\r\n");
    }
    {
        // An update cut short by an error still leaves its writes in the file.
        TQfsIniFile ini(path);
        ini.BeginUpdate();
        ini.WriteString("B", "y", "4");
    }
    EXPECT_EQ(ReadFileBytes(path).value(), "[A]\r\n\r\n[B]\r\ny=4\r\n");
    {
        // A batch is applied to the file as it is when the batch ends: what another writer
        // added meanwhile stays.
        TQfsIniFile ini(path);
        ini.BeginUpdate();
        ini.WriteString("A", "b", "2");
        // A temporary second object writes and rewrites the file while the batch is still open.
        TQfsIniFile(path).WriteString("A", "other", "3");
        ini.EndUpdate();
    }
    EXPECT_EQ(ReadFileBytes(path).value(), "[A]\r\nother=3\r\nb=2\r\n\r\n[B]\r\ny=4\r\n");
}

// A value can never add a line of its own: line breaks and NULs are stored quoted and read
// back as they were; a value that merely looks quoted survives too.
TEST(MyIniFile, ValuesNeverBreakTheirLine)
{
    // The values cover a lone CR and a lone LF, and texts that would form a header or a key line.
    // They also include an embedded NUL (hence the explicit length 3), values already quoted or
    // with stray quotes and backslashes, and a plain value.
    const std::string values[] = {
        "\r", "\n", "\r\n", "x\n[S]\nk=v", "/x\r\nUpdateServer=evil:80\r\n", std::string("a\0b", 3),
        "\"quoted\"", "\"", "\"\\n\"", "C:\\Films\\", "\"a\\", "plain",
    };
    TempFolder folder;
    std::string path = folder.Write("escape.ini", "[Options]\r\nUpdateServer=good:80\r\n");
    for (const auto& value : values) {
        // PrintToString shows control characters and NUL readably in the trace.
        SCOPED_TRACE(::testing::PrintToString(value));
        // A new writer and a new reader are made per value, so the value must survive the file
        // itself and not only one object's memory.
        TQfsIniFile writer(path);
        writer.WriteString("Options", "MediaPath", value);
        TQfsIniFile reader(path);
        EXPECT_EQ(reader.ReadString("Options", "MediaPath", "?"), value);
        EXPECT_EQ(reader.ReadString("Options", "UpdateServer", "?"), "good:80");
        EXPECT_EQ(reader.ReadString("S", "k", "none"), "none");
        std::vector<std::string> strings;
        reader.ReadSections(strings);
        EXPECT_EQ(strings, std::vector<std::string>{"Options"});
        reader.ReadSection("Options", strings);
        // Exactly two keys show that no line of the value turned into a key or a section.
        EXPECT_EQ(strings, (std::vector<std::string>{"UpdateServer", "MediaPath"}));
        reader.ReadSectionValues("Options", strings);
        EXPECT_EQ(strings, (std::vector<std::string>{"good:80", value}));
    }
    // Plain values stay plain in the file.
    TQfsIniFile(path).WriteString("Options", "MediaPath", "C:\\Films\\");
    // The value ends in a backslash, yet it is stored as it is, without quoting.
    EXPECT_EQ(Contents(path), "[Options]\r\nUpdateServer=good:80\r\nMediaPath=C:\\Films\\\r\n");
}

// Names have no quoting: one that would break its line is refused and the file stays as it was.
TEST(MyIniFile, NamesThatWouldBreakTheirLineAreRefused)
{
    // The refused names hold line breaks or a NUL in a section or key, or a key with '=' or a
    // leading ';' or '['. These would read as a value split, a comment or a header.
    const std::pair<std::string, std::string> names[] = {
        {"Options\r\nUpdateServer=evil", "k"}, {"S", "k\nUpdateServer"}, {"S", std::string("k\0", 2)},
        {"S", "k=v"}, {"S", ";k"}, {"S", "[T"},
    };
    TempFolder folder;
    std::string path = folder.Write("names.ini", "[S]\r\nk=1\r\n");
    TQfsIniFile ini(path);
    for (const auto& [section, key] : names) {
        SCOPED_TRACE(::testing::PrintToString(section + "/" + key));
        EXPECT_THROW(ini.WriteString(section, key, "v"), EIniFileError);
        // The file is checked after each throw, so no refused write leaves a partial rewrite.
        EXPECT_EQ(Contents(path), "[S]\r\nk=1\r\n");
    }
}

// Writers in several processes, each setting keys of its own: the lock around every
// read-modify-write keeps every acknowledged set.
TEST(MyIniFile, ConcurrentWritersLoseNothing)
{
    constexpr int Writers = 4, Sets = 40;
    TempFolder folder;
    std::string path = folder.Write("shared.ini", "[Options]\r\nkept=1\r\n");
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        // Each child opens a new TQfsIniFile for every set, so each set is a separate
        // read-modify-write competing with the other processes.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < Sets; ++i) {
                TQfsIniFile ini(path);
                ini.WriteInteger("Options", "w" + std::to_string(writer) + "-" + std::to_string(i), i);
            }
            // _exit ends the child without atexit handlers or static destructors running, and
            // keeps it from going on with the rest of the test.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TQfsIniFile ini(path);
    std::vector<std::string> keys;
    ini.ReadSection("Options", keys);
    // 4 writers times 40 sets, plus the kept key, make 161 keys.
    EXPECT_EQ(keys.size(), size_t(Writers * Sets + 1));
    for (int writer = 0; writer < Writers; ++writer)
        for (int i = 0; i < Sets; ++i)
            EXPECT_EQ(ini.ReadInteger("Options", "w" + std::to_string(writer) + "-" + std::to_string(i), -1), i);
}

// One damaged line (a NUL byte) costs that line only: the rest is read, the reader learns which
// line was left out, and the first rewrite keeps the damaged file beside the mended one.
TEST(MyIniFile, DamagedLineIsSkippedAndTheFileKeptAside)
{
    TempFolder folder;
    // The 46 bytes are 11 for the header line, 12 for AutoPlay, 11 for the line with the NUL and
    // 12 for RunCount; the explicit length keeps the NUL.
    std::string damaged = std::string("[Options]\r\nAutoPlay=0\r\nVol\0me=50\r\nRunCount=7\r\n", 46);
    std::string path = folder.Write("QorvaPlayer.ini", damaged);
    {
        TQfsIniFile ini(path);
        EXPECT_TRUE(ini.IsOpen());
        EXPECT_EQ(ini.DamagedLines(), std::vector<int>{3});
        EXPECT_EQ(ini.ReadInteger("Options", "AutoPlay", 1), 0);
        EXPECT_EQ(ini.ReadInteger("Options", "RunCount", 0), 7);
        // No copy exists until the first rewrite.
        EXPECT_EQ(ini.DamagedCopy(), "");
        ini.WriteInteger("Options", "RunCount", 8);
        EXPECT_TRUE(ini.DamagedCopy().starts_with(path + ".damaged-")) << ini.DamagedCopy();
        EXPECT_EQ(Contents(ini.DamagedCopy()), damaged);
        // The second write makes no second copy, as the count below checks.
        ini.WriteInteger("Options", "RunCount", 9);
    }
    EXPECT_EQ(Contents(path), "[Options]\r\nAutoPlay=0\r\nRunCount=9\r\n");
    size_t copies = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder.Path))
        copies += item.path().filename().string().starts_with("QorvaPlayer.ini.damaged-");
    EXPECT_EQ(copies, 1u);
    // Once rewritten, the file shows no damaged lines to a new reader.
    EXPECT_TRUE(TQfsIniFile(path).DamagedLines().empty());
}
