// Detection and parsing of the subtitle formats, on fixture files and on generated ones.
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/Formats/CaptionLine.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string Formats = std::string(QORVA_TEST_DATA_DIR) + "/formats/";
const std::string Polish = "Zażółć gęślą jaźń";

struct TParsed {
    std::string Text;
    double Start;  // seconds
    double End;    // seconds, -1 when none
};

std::vector<TParsed> Parse(const std::string& path, TSubtitleFormat format, double frameRate = 25)
{
    std::vector<TParsed> captions;
    TLoadSubtitles context;
    context.OnCaption = [&](const std::string& text, double end, double start) {
        captions.push_back({text, start * 86400, end == NoEndTime ? -1 : end * 86400});
        return true;
    };
    EXPECT_TRUE(ParseSubtitleFile(context, path, format, false, frameRate));
    return captions;
}

std::vector<TParsed> ParseText(const std::string& name, const std::string& content, double frameRate = 25)
{
    TempFolder folder;
    std::string path = folder.Write(name, content);
    auto format = DetectSubtitleFormat(path);
    if (!format)
        return {};
    return Parse(path, *format, frameRate);
}

void ExpectCaptions(const std::vector<TParsed>& captions, const std::vector<TParsed>& expected)
{
    ASSERT_EQ(captions.size(), expected.size());
    for (size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(captions[i].Text, expected[i].Text) << i;
        EXPECT_NEAR(captions[i].Start, expected[i].Start, 1e-6) << i;
        EXPECT_NEAR(captions[i].End, expected[i].End, 1e-6) << i;
    }
}

struct TFixture {
    const char* File;
    TSubtitleFormat Format;
    std::vector<TParsed> Captions;
};

// Every format, with Polish text in UTF-8 or Windows-1250 (see the files).
const TFixture Fixtures[] = {
    {"microdvd.txt", sfMicroDVD,
     {{"Hello\rWorld", 4, 8}, {"{y:i}" + Polish, 10, 12}, {"Parens\rsecond", 12, 16}}},
    {"microdvd-short.txt", sfMicroDVDShort, {{"Hello short", 0.2, -1}, {Polish, 2, -1}}},
    {"tmplayer.txt", sfTMPlayer,
     {{Polish + "\rdrugi wiersz", 62, -1}, {"Second", 65, -1}, {"Wrapped hour", 3600, -1}}},
    {"tmplayer-b.txt", sfTMPlayerB, {{Polish, 62, -1}, {"Dots", 67, -1}}},
    {"tmplayer-multiline.txt", sfTMPlayerMultiline, {{"First\r" + Polish, 62, -1}, {"Next", 65, -1}}},
    {"subrip.srt", sfSubRip,
     {{"<i>" + Polish + "</i>\rsecond line", 1.5, 4}, {"Same start and end", 10, 10}, {"Earlier", 8, 9}}},
    {"dvdsubtitle.sub", sfDVDSubtitle, {{Polish + "\rsecond line", 3.5, -1}, {"Last", 60, -1}}},
    {"subviewer1.sub", sfSubViewer1, {{Polish + "\rdrugi", 1.5, 3}, {"Second", 5, 7.25}}},
    {"subviewer2.sub", sfSubViewer2, {{Polish, 1, 4}, {"Second\rtwo", 10, 12}, {"Chained", 12, 15}}},
    {"dks.dks", sfDKS, {{Polish + "\rdrugi", 5, -1}, {"Second", 9, -1}}},
    {"mpl.mpl", sfMPL, {{Polish + "\rdrugi", 4, 8}, {"Second, with comma", 10, 12}}},
    {"mpl2.mpl", sfMPL2, {{Polish + "\r/kursywa", 1, 2.5}, {"Second", 3, 4.5}}},
    {"mpl2b.mpl", sfMPL2B, {{"First", 1, -1}, {Polish, 3, -1}}},
    // the second dialogue line has too few fields: it is skipped
    {"ssa.ssa", sfSubStationAlpha,
     {{"<i>" + Polish + "</i>\rdrugi, z przecinkiem koniec\u00A0", 1.5, 4}, {"After stop", 7, 8}}},
    // 120 lines of an embedded font before the events; comment lines are no captions
    {"ass.ass", sfSubStationAlpha, {{"<i>Zażółć</i> gęślą\rjaźń", 1, 2.5}, {"Second, with comma", 3, 4}}},
    // header, NOTE and STYLE blocks passed over; voice, class and timestamp tags and the cue
    // settings dropped; "<i>" stays for the line styles
    {"webvtt.vtt", sfWebVTT,
     {{Polish + "\r<i>second & line</i>", 1, 4}, {"One hour later", 3602.5, 3603}, {"No identifier", 5, 6}}},
};

TEST(SubtitleFormats, FixturesDetectAndParse)
{
    for (const auto& fixture : Fixtures) {
        SCOPED_TRACE(fixture.File);
        auto format = DetectSubtitleFormat(Formats + fixture.File);
        ASSERT_EQ(format, fixture.Format);
        ExpectCaptions(Parse(Formats + fixture.File, fixture.Format), fixture.Captions);
    }
}

TEST(SubtitleFormats, DetectionByContent)
{
    struct TCase {
        const char* Name;
        std::string Content;
        std::optional<TSubtitleFormat> Format;
    };
    const TCase cases[] = {
        {"a.txt", "{100}{200}Hello|World\n", sfMicroDVD},
        {"a.txt", "0:01:02:Hello there\n", sfTMPlayer},
        {"a.txt", "0:01:02=Hello there\n", sfTMPlayerB},
        {"a.txt", "0:01:02,1=Hello there\n", sfTMPlayerMultiline},
        {"a.txt", "00:01:02 Hello there\n", sfTMPlayer},
        {"a.sub", "{HEAD\nDISCID=\n}\n\n{T 00:00:01:00\nHello\n}\n", sfDVDSubtitle},
        {"a.sub", "{T 00:00:01:00\nHello\n}\n", sfDVDSubtitle},
        {"a.sub", "[BEGIN]\n**** START SCRIPT ****\n[00:00:01]\nHi\n", sfSubViewer2},
        {"a.srt", "Hello\n00:00:01,000 --> 00:00:02,000\nText\n", std::nullopt},
        {"a.srt", "1.\n00:00:01,000 --> 00:00:02,000\nText\n", sfSubRip},
        {"a.ssa", "[Script Info]\nTitle: x\n", std::nullopt},
        {"a.mpl", "[10][20]Text\n", sfMPL2},
        {"a.mpl", "[x][20]Text\n", std::nullopt},
        {"a.avi", "{100}{200}Hello|World\n", std::nullopt},
        {"a.txt", "", std::nullopt},
        {"a.txt", "just some words\nand more\n", std::nullopt},
        // UTF-16 with a byte-order mark reads like any other text
        {"a.txt", std::string("\xFF\xFE{\0001\0}\0{\0002\0}\0H\0e\0l\0l\0o\0", 20), sfMicroDVD},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        EXPECT_EQ(DetectSubtitleFormat(folder.Write(c.Name, c.Content)), c.Format);
    }
    EXPECT_EQ(DetectSubtitleFormat(folder / "missing.srt"), std::nullopt);
}

TEST(SubtitleFormats, ParsingRules)
{
    struct TCase {
        const char* Name;
        std::string Content;
        std::vector<TParsed> Captions;
    };
    const TCase cases[] = {
        // frames become seconds with the frame rate; "|" and "\" break lines, a trailing break goes
        {"a.txt", "{100}{200}Hello|World|\n", {{"Hello\rWorld", 4, 8}}},
        {"a.txt", "{100}{}No end\n{x}{5}bad\n", {{"No end", 4, -1}}},
        // hours wrap at 24; SubRip's position data after the end is ignored
        {"a.srt", "1\n25:00:01,500 --> 25:00:04,000 X1:1 X2:2\nWrapped\n", {{"Wrapped", 3601.5, 3604}}},
        // stray text between blocks is passed over
        {"a.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\nstray text\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n",
         {{"One", 1, 2}, {"Two", 3, 4}}},
        // multiline TMPlayer: a line without "=" stops, the caption gathered so far is kept
        {"a.txt", "0:00:01,1=A\n0:00:01,2=B\n\n0:00:05,1=C\n", {{"A\rB", 1, -1}}},
        // MPL2: start 0 with an empty text ends the file
        {"a.mpl", "[10][20]One\n[0][0]\n[30][40]Never\n", {{"One", 1, 2}}},
        // numbers must be whole and fit: 40 digits are no number, the line is skipped
        {"a.txt", "{1000000000000000000000000000000000000000}{2}Huge\n{25}{50}Fine\n", {{"Fine", 1, 2}}},
        // SSA overrides vanish but for their styles, "\n" becomes a blank, "\h" a hard space,
        // other backslash pairs stay
        {"a.ssa", "Style: x\nDialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,{\\b1}a\\nb\\Nc\\h\\x{unclosed\n",
         {{"<b>a b\rc\u00A0\\x{unclosed", 1, 2}}},
        // MPL2: "|" breaks lines, a "\" opening a line makes it bold as "/" makes it italic
        {"a.mpl", "[10][20]\\Bold line|/italic|plain\n", {{"{y:b}Bold line\r/italic\rplain", 1, 2}}},
        // WebVTT styles with classes keep the style, lose the classes
        {"a.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\n<i.loud>Loud</i> <b.x.y>bold</b> <u.a>u</u> <c.c>c</c>\n",
         {{"<i>Loud</i> <b>bold</b> <u>u</u> c", 1, 2}}},
        // a WebVTT cue ends at the next timing line when the empty line is missing
        {"a.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n00:03.000 --> 00:04.000\nTwo\nlines\n",
         {{"One", 1, 2}, {"Two\rlines", 3, 4}}},
        // DKS and SubViewer 1.0 break lines at "[BR]" in any case
        {"a.dks", "[00:00:01]one[br]two[BR]\n", {{"one\rtwo", 1, -1}}},
        // SubViewer 2.0: a missing time line ends the run without a caption
        {"a.sub", "[BEGIN]\n*** START SCRIPT ***\n[00:00:01]\nDangling\n[END]\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        ExpectCaptions(ParseText(c.Name, c.Content), c.Captions);
    }
}

// SubRip timing lines as writers really produce them: each variant detected (whatever the
// extension suggests) and read.
TEST(SubtitleFormats, SubRipTimingVariants)
{
    struct TCase {
        const char* Timing;
        double Start, End;
    };
    const TCase cases[] = {
        {"00:00:01,500 --> 00:00:04,000", 1.5, 4},
        {"00:00:01.500 --> 00:00:04.000", 1.5, 4},
        {"00:00:01 --> 00:00:10", 1, 10},
        {"00:00:01,5 --> 00:00:02,25", 1.5, 2.25},
        {"00:00:01,50 --> 00:00:02,05", 1.5, 2.05},
        {"00:00:01,000-->00:00:02,500", 1, 2.5},
        {"-00:00:06,843 --> -00:00:02,850", -6.843, -2.85},
        {"-00:00:01,000 --> 00:00:02,000", -1, 2},
    };
    for (const char* name : {"a.srt", "a.txt", "a.sub"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.Timing);
            std::string content = std::string("1\n") + c.Timing + "\nFirst\n\n2\n" + c.Timing + "\nSecond\n";
            TempFolder folder;
            EXPECT_EQ(DetectSubtitleFormat(folder.Write(name, content)), sfSubRip);
            ExpectCaptions(ParseText(name, content), {{"First", c.Start, c.End}, {"Second", c.Start, c.End}});
        }
    }
}

// A broken block is skipped; reading goes on at the next index line.
TEST(SubtitleFormats, SubRipBrokenBlocks)
{
    const std::string one = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n";
    const std::string three = "3\n00:00:05,000 --> 00:00:06,000\nThree\n";
    const char* broken[] = {
        "00:00:03,000 --> 00:00:04,000\nNo index\n\n",          // index missing
        "2\n00:00:03,000 -> 00:00:04,000\nBad arrow\n\n",     // damaged timing line
        "2\n00:0x:03,000 --> 00:00:04,000\nBad digits\n\n",
        "2\n\n00:00:03,000 --> 00:00:04,000\nSplit block\n\n",
    };
    for (const char* block : broken) {
        SCOPED_TRACE(block);
        ExpectCaptions(ParseText("a.srt", one + block + three), {{"One", 1, 2}, {"Three", 5, 6}});
    }
    // a block without its closing empty line still ends where the next one starts
    ExpectCaptions(ParseText("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n"),
                   {{"One", 1, 2}, {"Two", 3, 4}});
}

TEST(SubtitleFormats, NegativeTimesKeepTheirSign)
{
    // TMPlayer whose first line is before the film is still detected
    ExpectCaptions(ParseText("a.txt", "-00:00:07:Before the film\n00:00:02:After\n"),
                   {{"Before the film", -7, -1}, {"After", 2, -1}});
    ExpectCaptions(ParseText("a.sub", "[SUBTITLE]\n[COLF]&HFFFFFF\n-00:00:01.50,00:00:02.00\nSpans zero\n"),
                   {{"Spans zero", -1.5, 2}});
}

TEST(SubtitleFormats, SubStationAlphaDetection)
{
    std::string styles;
    for (int i = 0; i < 300; ++i)
        styles += "Style: S" + std::to_string(i) + ",Arial,20\n";
    struct TCase {
        const char* Name;
        std::string Content;
        std::optional<TSubtitleFormat> Format;
    };
    const TCase cases[] = {
        {"a.ssa", "[V4 Styles]\n" + styles + "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Hi\n", sfSubStationAlpha},
        {"a.ass", "[V4+ Styles]\n" + styles + "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Hi\n", sfSubStationAlpha},
        {"a.ASS", "[V4+ Styles]\nStyle: S\nDialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Hi\n", sfSubStationAlpha},
        // the styles must come before the first dialogue line
        {"a.ass", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Hi\nStyle: late\n", std::nullopt},
        {"a.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", sfWebVTT},
        {"a.vtt", "WEBVTTX\n\n00:01.000 --> 00:02.000\nHi\n", std::nullopt},
        {"a.vtt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n", std::nullopt},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content.substr(0, 40));
        EXPECT_EQ(DetectSubtitleFormat(folder.Write(c.Name, c.Content)), c.Format);
    }
}

// Event lines as real files have them: keys at the start of a line only, odd lines skipped,
// and the override tags that change the text.
TEST(SubtitleFormats, SubStationAlphaEvents)
{
    const std::string head = "[Script Info]\nTitle: Dialogue: a film about talking\n[V4+ Styles]\nStyle: S,Arial\n"
                             "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    const std::string event = "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,";
    struct TCase {
        std::string Events;
        std::vector<TParsed> Captions;
    };
    const TCase cases[] = {
        {event + "Hi\n", {{"Hi", 1, 2}}},
        {"Comment: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Dialogue: not shown\n" + event + "Shown\n", {{"Shown", 1, 2}}},
        {"Dialogue: 0,0:00:01.00,0:00:02.00,S\nDialogue: x,bad,time,S,,0,0,0,,Bad\n" + event + "After\n",
         {{"After", 1, 2}}},
        {event + "{\\i1}Italic{\\i0} and {\\b1}bold{\\b0}, {\\u1}under{\\r} plain\n",
         {{"<i>Italic</i> and <b>bold</b>, <u>under</u> plain", 1, 2}}},
        {event + "{\\b700\\i1}Heavy\\N{\\b0}second{\\blur3\\bord2}\n", {{"<b><i>Heavy\r</b>second", 1, 2}}},
        {event + "Non\\hbreaking\\h\\hspace\n", {{"Non\u00A0breaking\u00A0\u00A0space", 1, 2}}},
        {event + "{\\p1}m 0 0 l 100 0 100 100 0 100{\\p0}Text{\\pos(10,20)} after\n", {{"Text after", 1, 2}}},
        {event + "{\\p2}m 0 0 l 100 0\\N{\\p0}Only\n", {{"Only", 1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Events);
        ExpectCaptions(ParseText("a.ass", head + c.Events), c.Captions);
    }
}

// The code page of files that are not UTF-8: Windows-1250 unless the text is plainly
// another page's.
TEST(SubtitleFormats, CodePageDetection)
{
    struct TCase {
        std::string Text;
        TTextEncoding Encoding;
    };
    const TCase cases[] = {
        {"0:00:01:Привет, мир! Как дела?", TTextEncoding::teWindows1251},
        {"0:00:01:Ça va très bien, merci. Où êtes-vous allé? Le garçon a mangé une crème brûlée.",
         TTextEncoding::teWindows1252},
        {"0:00:01:Příliš žluťoučký kůň úpěl ďábelské ódy.", TTextEncoding::teWindows1250},
        {"0:00:01:" + Polish, TTextEncoding::teWindows1250},
        {"0:00:01:¿Dónde está el niño? ¡Señor! Son 5 £.", TTextEncoding::teWindows1252},
        {"0:00:01:Schöne Grüße aus München, Straße", TTextEncoding::teWindows1252},
        // taken for Western or Baltic text by the detector, yet Polish
        {"{100}{200}Żółty słoń|ćma", TTextEncoding::teWindows1250},
        {"0:00:01:Już idę", TTextEncoding::teWindows1250},
        {"0:00:01:Gęś", TTextEncoding::teWindows1250},
        {"0:00:01:Wrocław", TTextEncoding::teWindows1250},
        {"0:00:01:Łódź", TTextEncoding::teWindows1250},
        {"0:00:01:Zażółć\n0:00:02:" + std::string(5000, 'a'), TTextEncoding::teWindows1250},
        // Western signs next to letters, or after the ASS line break, keep the Western verdict
        {"Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Señor García, está aquí.\\N¿Cómo está usted?\n",
         TTextEncoding::teWindows1252},
        {"0:00:01:Il reste ¾ d'heure, près de la gare. Très bien, 10 m³, Louis XIV¹.",
         TTextEncoding::teWindows1252},
        // every page the detector names is read by it
        {"0:00:01:Καλημέρα σας, τι κάνετε σήμερα;\n0:00:03:Πολύ καλά, ευχαριστώ. Εσείς;",
         TTextEncoding::teWindows1253},
        {"0:00:01:Άννα, Άρη! Έλα εδώ, είναι ώρα για φαγητό και ύπνο.\n0:00:03:Άσε με ήσυχο.",
         TTextEncoding::teIso88597},
        {"0:00:01:Привет, мир! Как дела? Что вы делаете сегодня вечером?\n0:00:03:Ничего особенного.",
         TTextEncoding::teIso88595},
        {"0:00:01:Привет, мир! Как дела? Что вы делаете сегодня вечером?\n0:00:03:Ничего особенного.",
         TTextEncoding::teIbm866},
        {"0:00:01:Привет, мир! Как дела? Что вы делаете сегодня вечером?\n0:00:03:Ничего особенного.",
         TTextEncoding::teMacCyrillic},
        {"0:00:01:你好，你今天做什麼？我們一起去吃飯吧。\n0:00:03:好的，沒問題，我很高興。", TTextEncoding::teBig5},
        {"0:00:01:こんにちは、元気ですか？今日は何をしていますか？\n0:00:03:特に何もしていません。",
         TTextEncoding::teShiftJis},
        {"0:00:01:你好，你今天做什么？我们一起去吃饭吧。\n0:00:03:好的，没问题，我很高兴。",
         TTextEncoding::teGb18030},
        {"0:00:01:안녕하세요, 오늘 무엇을 하십니까? 같이 저녁 먹으러 갑시다.\n0:00:03:좋아요.",
         TTextEncoding::teUhc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 40));
        bool fits = true;
        std::string bytes = EncodeText(c.Text, c.Encoding, &fits);
        ASSERT_TRUE(fits);
        TSubtitleText text;
        DecodeSubtitleText(bytes, text);
        EXPECT_EQ(text.Encoding, c.Encoding);
        EXPECT_EQ(text.Text, c.Text);
    }
}

// Files that are nearly UTF-8, and UTF-16 without a byte-order mark.
TEST(SubtitleFormats, UnicodeWithoutItsMarks)
{
    const std::string polish = "0:00:01:Zażółć gęślą jaźń\n0:00:02:Żółw\n";
    TSubtitleText text;
    DecodeSubtitleText(polish + "0:00:03:Caf\xE9 au lait\n", text);
    EXPECT_EQ(text.Encoding, TTextEncoding::teUtf8);
    EXPECT_EQ(text.Text, polish + "0:00:03:Caf\uFFFD au lait\n");

    const std::string subRip = "1\r\n00:00:01,000 --> 00:00:02,000\r\nŻółw\r\n";
    for (TTextEncoding encoding : {TTextEncoding::teUtf16LE, TTextEncoding::teUtf16BE}) {
        std::string bytes = EncodeText(subRip, encoding).substr(2);  // without its mark
        DecodeSubtitleText(bytes, text);
        EXPECT_EQ(text.Encoding, encoding);
        EXPECT_EQ(text.Text, subRip);
        auto captions = ParseText("a.srt", bytes);
        ASSERT_EQ(captions.size(), 1u);
        EXPECT_EQ(captions[0].Text, "Żółw");
    }
}

// Lines cut on demand are the lines cut beforehand, whatever the order they are read in.
TEST(SubtitleFormats, LinesCutOnDemand)
{
    std::string many;
    for (int i = 0; i < 1500; ++i)
        many += std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    const std::string texts[] = {"", "a", "a\r\n", "a\r", "a\n\nb", "a\r\rb\r\n\r\nc", "\n", many};
    for (const std::string& content : texts) {
        SCOPED_TRACE(content.substr(0, 20));
        TSubtitleText cut;
        DecodeSubtitleText(content, cut);
        TSubtitleLines lines(cut.Text);
        ASSERT_EQ(lines.size(), cut.Lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], cut.Lines[i]) << i;
        for (size_t i = lines.size(); i-- > 0;)  // backwards: the text is cut again
            ASSERT_EQ(lines[i], cut.Lines[i]) << i;
        EXPECT_EQ(lines[lines.size()], "");
    }
}

TEST(SubtitleFormats, FrameRateAndMeasureOnly)
{
    TempFolder folder;
    std::string path = folder.Write("a.txt", "{100}{200}One\n{300}{}Two\n");
    auto captions = Parse(path, sfMicroDVD, 50);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_DOUBLE_EQ(captions[0].End, 4);

    TLoadSubtitles measure;
    bool called = false;
    measure.OnCaption = [&](const std::string&, double, double) { return called = true; };
    ASSERT_TRUE(ParseSubtitleFile(measure, path, sfMicroDVD, true, 25));
    EXPECT_FALSE(called);
    EXPECT_NEAR(measure.LatestTime * 86400, 12, 1e-9);  // the start of the caption without end

    TLoadSubtitles noCallback;
    EXPECT_TRUE(ParseSubtitleFile(noCallback, path, sfMicroDVD, false, 25));
    EXPECT_FALSE(ParseSubtitleFile(noCallback, folder / "missing.txt", sfMicroDVD, false, 25));
}

TEST(SubtitleFormats, LineMarkup)
{
    struct TCase {
        const char* Line;
        TFilmCaptionLine Expected;
    };
    const TCase cases[] = {
        {"/Italic", {"Italic", clfItalic, 0}},
        {"/<b>read too", {"read too", clfItalic | clfBold, 0}},
        {"<b><I>Both</i></b>", {"Both", clfBold | clfItalic, 0}},
        // tags anywhere in the line
        {"Some <b>bold</b> and <u>under</u>", {"Some bold and under", clfBold | clfUnderline, 0}},
        {"<font color=\"#FF0000\">Red</font> text", {"Red text", 0, 0x0000FF}},
        {"<font face=\"Arial\" size=\"20\" COLOR='#00ff00'>Green</FONT>", {"Green", 0, 0x00FF00}},
        {"<font color=yellow>named</font>", {"named", 0, 0x00FFFF}},
        {"<font size=\"20\">no colour</font>", {"no colour", 0, 0}},
        {"{\\an8}At the top", {"At the top", 0, 0}},
        {"{\\i1}Mid{\\i0}line{\\unclosed", {"Midline{\\unclosed", 0, 0}},
        {"a < b and <x> stay", {"a < b and <x> stay", 0, 0}},
        {"<u>Open only", {"Open only", clfUnderline, 0}},
        {"{c:$0000FF}Red", {"Red", 0, 0xFF}},
        {"{c:$FF}Short value", {"{c:$FF}Short value", 0, 0}},
        {"{y:bi}{s:20}{f:Arial}Styled", {"Styled", clfBold | clfItalic, 0}},
        {"{x:1}Unknown", {"{x:1}Unknown", 0, 0}},
        {"{y:u", {"{y:u", 0, 0}},
        {"", {"", 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TLineStyle running;
        EXPECT_EQ(ParseLineMarkup(c.Line, running), c.Expected);
    }

    // upper-case codes reach the following lines, lower-case ones only their own
    TLineStyle running;
    EXPECT_EQ(ParseLineMarkup("{Y:i}{c:$00FF00}first", running), (TFilmCaptionLine{"first", clfItalic, 0xFF00}));
    EXPECT_EQ(ParseLineMarkup("{C:$FF0000}second", running), (TFilmCaptionLine{"second", clfItalic, 0xFF0000}));
    EXPECT_EQ(ParseLineMarkup("third", running), (TFilmCaptionLine{"third", clfItalic, 0xFF0000}));

    // a style or colour opened on one line covers every line up to its closing tag
    struct TSpan {
        std::vector<const char*> Lines;
        std::vector<TFilmCaptionLine> Expected;
    };
    const TSpan spans[] = {
        {{"<i>first", "caption</i>", "after"},
         {{"first", clfItalic, 0}, {"caption", clfItalic, 0}, {"after", 0, 0}}},
        {{"<font color=\"#0000ff\"><b>one", "two</b>", "three</font>", "four"},
         {{"one", clfBold, 0xFF0000}, {"two", clfBold, 0xFF0000}, {"three", 0, 0xFF0000}, {"four", 0, 0}}},
        {{"plain", "<u>half", "</u>done"}, {{"plain", 0, 0}, {"half", clfUnderline, 0}, {"done", clfUnderline, 0}}},
    };
    for (const auto& span : spans) {
        TLineStyle style;
        for (size_t i = 0; i < span.Lines.size(); ++i)
            EXPECT_EQ(ParseLineMarkup(span.Lines[i], style), span.Expected[i]) << span.Lines[i];
    }

    // unclosed brackets stay as text, read in one pass (a search to the end of the line for
    // each of them took minutes)
    for (char bracket : {'<', '{'}) {
        std::string line = "<i>" + std::string(2'000'000, bracket) + "</i>";
        TLineStyle style;
        EXPECT_EQ(ParseLineMarkup(line, style), (TFilmCaptionLine{std::string(2'000'000, bracket), clfItalic, 0}));
    }
}

TEST(SubtitleFormats, FileFilter)
{
    EXPECT_EQ(GetSubtitleFileFilter(),
              "Subtitle Files|*.TXT;*.SUB;*.SRT;*.DKS;*.MPL;*.SSA;*.ASS;*.VTT|"
              "MicroDVD, MicroDVD Short, TMPlayer, TMPlayer B, TMPLayer multiline|*.TXT;*.TXT;*.TXT;*.TXT;*.TXT|"
              "DVD Subtitle, SubViewer 1.0, SubViewer 2.0|*.SUB;*.SUB;*.SUB|"
              "SubRip|*.SRT|DKS|*.DKS|MPL, MPL2, MPL2 B|*.MPL;*.MPL;*.MPL|Sub Station Alpha|*.SSA|"
              "Sub Station Alpha|*.ASS|WebVTT|*.VTT|"
              "All files (*.*)|*.*");
    auto polish = GetSubtitleFileFilter([](int id) { return id == 121 ? "Wszystkie pliki" : "Napisy"; });
    EXPECT_TRUE(polish.starts_with("Napisy|*.TXT;"));
    EXPECT_TRUE(polish.ends_with("|Wszystkie pliki (*.*)|*.*"));
}

// Hostile input: nothing crashes or hangs, and what parses soundly is kept.
TEST(SubtitleFormats, BadInput)
{
    std::string binary;
    for (int i = 0; i < 65536; ++i)
        binary += char((i * 7919 + i / 13) & 0xFF);
    std::string nulLines = std::string("{1}{2}A\0B\n", 10) + std::string("{3}{4}\0\0\0\n", 11);
    std::string truncatedUtf8 = "{25}{50}Za\xC5\n{75}{100}\xE2\x82";
    std::string longLine = "{1}{2}" + std::string(10'000'000, 'x') + "\n{25}{50}after\n";
    std::string braces = "Style: s\nDialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,," + std::string(2'000'000, '{') + "\n";
    std::string times = "{-250}{-25}Negative\n{99999999999999999}{99999999999999999}Far\n";
    std::string angles = "WEBVTT\n\n00:01.000 --> 00:02.000\n" + std::string(2'000'000, '<') + "\n";
    struct TCase {
        const char* Name;
        const std::string& Content;
        size_t AtLeast;  // captions that must survive
    };
    const TCase cases[] = {
        {"a.srt", binary, 0}, {"a.txt", binary, 0}, {"a.sub", binary, 0}, {"a.ssa", binary, 0},
        {"a.txt", nulLines, 2}, {"a.txt", truncatedUtf8, 2}, {"a.txt", longLine, 2},
        {"a.ssa", braces, 1}, {"a.txt", times, 2}, {"a.vtt", angles, 1},
    };
    for (const auto& c : cases) {
        auto captions = ParseText(c.Name, c.Content);
        EXPECT_GE(captions.size(), c.AtLeast) << c.Name;
        for (const auto& caption : captions)
            EXPECT_TRUE(std::isfinite(caption.Start));
    }
    // every parser on every file: none may fail, whatever the detection says
    TempFolder folder;
    for (const std::string* content : {&binary, &longLine, &nulLines}) {
        TSubtitleText text;
        ASSERT_TRUE(LoadSubtitleText(folder.Write("any.txt", *content), text));
        TLoadSubtitles context;
        context.OnCaption = [](const std::string&, double, double) { return true; };
        for (int format = 0; format < SubtitleFormatCount; ++format)
            ParseSubtitleLines(context, text.Lines, TSubtitleFormat(format));
    }
}

// A big file parses in one pass: 20 MB of SubRip with a known number of captions.
TEST(SubtitleFormats, LargeFileIsReadWhole)
{
    std::string content;
    const int count = 250'000;
    content.reserve(size_t(count) * 80);
    for (int i = 0; i < count; ++i) {
        int s = i * 2;
        char block[128];
        std::snprintf(block, sizeof block, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nCaption number %d here\n\n",
                      i + 1, s / 3600 % 24, s / 60 % 60, s % 60, s / 3600 % 24, s / 60 % 60, s % 60, i);
        content += block;
    }
    ASSERT_GT(content.size(), 15'000'000u);
    auto captions = ParseText("big.srt", content);
    ASSERT_EQ(captions.size(), size_t(count));
    EXPECT_EQ(captions.back().Text, "Caption number 249999 here");
}

} // namespace
