// Styled ASS subtitles drawn by libass over the frames of a real GStreamer graph: a sign at the
// top and dialogue at the bottom in their own colours, and edits taken into the script.
#include "Platform/Media/MediaGraph.h"
#include "Subtitles/StyledScript.h"
#include "Subtitles/StyledSubtitleRenderer.h"
#include "Subtitles/TextCaptionList.h"
#include "support/MediaClips.h"
#include "support/TempFolder.h"
#include "qlib/FileTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// PlayResX and PlayResY set a 640 by 360 script space, the size of the test frames. The single
// Default style is bold, 40 points, alignment 2 (bottom centre) with a 20-pixel vertical margin;
// its primary colour, written as alpha, blue, green, red, is green.
const char* const Header =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,40,&H0000FF00,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,2,10,10,20,1\n"
    "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// A red sign at the top and green dialogue at the bottom for the first four seconds.
std::string SignScript()
{
    // All three events run from 0 to 4 s. The sign uses \an8 for top centre and a colour override,
    // which ASS writes as blue, green, red, so &H0000FF& is red. The dialogue keeps the Default
    // style. The third event is a 10 by 10 square in drawing mode (\p1), which also takes the
    // Default style.
    return std::string(Header) +
           "Dialogue: 0,0:00:00.00,0:00:04.00,Default,,0,0,0,,{\\an8\\c&H0000FF&}SIGN ON TOP\n"
           "Dialogue: 0,0:00:00.00,0:00:04.00,Default,,0,0,0,,Hello there\n"
           "Dialogue: 0,0:00:00.00,0:00:04.00,Default,,0,0,0,,{\\p1}m 0 0 l 10 0 10 10 0 10{\\p0}\n";
}

struct ColourCount {
    int Red = 0;
    int Green = 0;
};

// Counts strong red and green pixels of a BGRx picture in rows [top, bottom).
ColourCount CountColours(const std::vector<uint32_t>& pixels, int width, int top, int bottom)
{
    // Bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue. A pixel counts only when its channel
    // is above 180 and both others are below 80; for example 0x00FF2010 counts as red, and
    // mid-grey or white counts as neither.
    ColourCount count;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            // y is widened to size_t before the multiply, so the index of a large picture does not
            // overflow int.
            uint32_t p = pixels[size_t(y) * width + x];
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            count.Red += r > 180 && g < 80 && b < 80;
            count.Green += g > 180 && r < 80 && b < 80;
        }
    return count;
}

}  // namespace

TEST(StyledSubtitleRendererTest, DrawsNothingWithoutScriptOrBetweenEvents)
{
    // With no script loaded, Render gives no picture.
    TStyledSubtitleRenderer renderer;
    EXPECT_EQ(renderer.Render(1.0, 640, 360), nullptr);
    // A failed load must leave the renderer without a script.
    EXPECT_FALSE(renderer.LoadScript("not a script at all"));
    EXPECT_FALSE(renderer.Loaded());
    ASSERT_TRUE(renderer.LoadScript(SignScript()));
    auto shown = renderer.Render(1.0, 640, 360);
    ASSERT_NE(shown, nullptr);
    // At 1.0 s and 1.5 s the same events show, so the second call must return the very same
    // picture pointer.
    EXPECT_EQ(renderer.Render(1.5, 640, 360), shown) << "an unchanged picture is handed out again";
    // After the events end at 4 s nothing is drawn, and a zero-sized frame gives no picture even
    // inside an event.
    EXPECT_EQ(renderer.Render(5.0, 640, 360), nullptr);
    EXPECT_EQ(renderer.Render(1.0, 0, 0), nullptr);
}

TEST(StyledSubtitleGraphTest, SignAtTheTopAndDialogueAtTheBottomInTheirColours)
{
    TempFolder folder;
    std::string film = folder / "black.avi";
    // 125 black frames at 25 fps make a 5 s, 640 by 360 film, longer than the 4 s of events.
    ASSERT_TRUE(MakeClip("videotestsrc pattern=black num-buffers=125 ! video/x-raw,width=640,height=360,framerate=25/1 ! "
                         "avenc_mpeg4 ! avimux ! filesink location=" + ShellQuote(film)));
    TStyledSubtitleRenderer renderer;
    ASSERT_TRUE(renderer.LoadScript(SignScript()));

    // Guards picture, width and height, which OnFrame writes and the test reads after the wait.
    std::mutex lock;
    std::vector<uint32_t> picture;
    int width = 0, height = 0;
    TGraphOptions options;
    options.AudioSink = "fakeaudiosink";
    // Each row is copied, width times 4 bytes, from frame.Data at the frame's Stride, so any
    // padding past a row is dropped and picture holds rows back to back.
    options.OnFrame = [&](const TVideoFrame& frame) {
        std::lock_guard<std::mutex> guard(lock);
        width = frame.Width;
        height = frame.Height;
        picture.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&picture[size_t(y) * width], frame.Data + size_t(y) * frame.Stride, size_t(width) * 4);
    };
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(film, options).Rendered());
    // The overlay is asked for a picture at each frame's time and size, and it hands back whatever
    // the renderer draws.
    graph.SetPictureOverlay([&](double seconds, int w, int h) { return renderer.Render(seconds, w, h); });
    // 1.0 s lies inside the 0 to 4 s events, so both the sign and the dialogue are on screen.
    ASSERT_TRUE(graph.SetPosition(1.0, false));
    TGraphState state;
    graph.WaitForState(5000, state);

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(width, 640);
    // With a height of 360, the top band is rows 0 to 119 and the bottom band rows 240 to 359.
    ColourCount top = CountColours(picture, width, 0, height / 3);
    ColourCount bottom = CountColours(picture, width, 2 * height / 3, height);
    // Over 300 strong red pixels at the top with no green, and the reverse at the bottom, so both
    // the colours and the positions are checked.
    EXPECT_GT(top.Red, 300);
    EXPECT_EQ(top.Green, 0);
    EXPECT_GT(bottom.Green, 300);
    EXPECT_EQ(bottom.Red, 0);
}

TEST(StyledScriptTest, EditedCaptionsKeepTheirEventsStyle)
{
    TempFolder folder;
    std::string path = folder.Write("signs.ass", SignScript());
    TFilmCaptionList list;
    ASSERT_TRUE(list.LoadFromFile(path, true, 4.0, 25.0));
    // All three events load as captions, the drawing included.
    ASSERT_EQ(list.Count(), 3);

    // Each case loads its own list, applies Edit, and then looks for each Expected string in the
    // rebuilt script and checks that each Absent string is missing.
    struct Case {
        const char* Name;
        std::function<void(TFilmCaptionList&)> Edit;
        std::vector<std::string> Expected;  // substrings of the rebuilt script, in order
        std::vector<std::string> Absent;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](TFilmCaptionList&) {},
         {"{\\p1}m 0 0", "0:00:00.00,0:00:04.00,Default,,0,0,0,,{\\an8\\c&H0000FF&}SIGN ON TOP"}, {}},
        {"moved later", [](TFilmCaptionList& l) { l.Shift(2.5); },
         {"0:00:02.50,0:00:06.50,Default,,0,0,0,,{\\an8\\c&H0000FF&}SIGN ON TOP"}, {}},
        {"text edited keeps the leading tags", [](TFilmCaptionList& l) {
             // The caption text is compared without its override tags, and the \r in the new text
             // must come out as \N after the original leading tags.
             for (int i = 0; i < l.Count(); ++i)
                 if (l.Get(i)->GetText() == "SIGN ON TOP")
                     l.Get(i)->SetText("NEW SIGN\rTWO");
         },
         {"{\\an8\\c&H0000FF&}NEW SIGN\\NTWO"}, {"SIGN ON TOP"}},
        {"deleted", [](TFilmCaptionList& l) {
             for (int i = 0; i < l.Count(); ++i)
                 if (l.Get(i)->GetText() == "Hello there")
                     l.Delete(i);
         }, {"SIGN ON TOP"}, {"Hello there"}},
        {"added", [](TFilmCaptionList& l) {
             // Judging by the expected line, this adds an event from 9 s to 10 s in the Default
             // style, at the end of the list.
             TFilmCaptionData extra("Late line", nullptr, 1.0, 9.0);
             l.Insert(l.Count(), &extra);
         },
         {"Dialogue: 0,0:00:09.00,0:00:10.00,Default,,0,0,0,,Late line"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh list for each case, so the edits of one case never reach the next.
        TFilmCaptionList edited;
        ASSERT_TRUE(edited.LoadFromFile(path, true, 4.0, 25.0));
        c.Edit(edited);
        // The rebuilt script comes from the original text and the edited list, and it must keep
        // the styles section.
        std::string script = EditedStyledScript(SignScript(), edited);
        EXPECT_NE(script.find("[V4+ Styles]"), std::string::npos);
        // Each expected string is searched for anywhere in the script; their order is not checked.
        for (const auto& part : c.Expected)
            EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
        for (const auto& part : c.Absent)
            EXPECT_EQ(script.find(part), std::string::npos) << part << "\n" << script;
        TStyledSubtitleRenderer renderer;
        // Every rebuilt script must still load in the renderer.
        EXPECT_TRUE(renderer.LoadScript(script));
    }
}

TEST(StyledSubtitleGraphTest, FontsAttachedToTheFilmAreHandedOut)
{
    TempFolder folder;
    std::string plain = folder / "plain.mkv", withFont = folder / "font.mkv";
    // A 25-frame Matroska film with no attachments.
    ASSERT_TRUE(MakeClip("videotestsrc num-buffers=25 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                         "avenc_mpeg4 ! matroskamux ! filesink location=" + ShellQuote(plain)));
    // ffmpeg copies the streams and attaches DejaVuSans.ttf as a TrueType attachment, with the
    // mimetype set on the attachment stream.
    std::string attach = "ffmpeg -loglevel error -y -i " + ShellQuote(plain) +
                         " -attach /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
                         " -metadata:s:t mimetype=application/x-truetype-font -c copy " + ShellQuote(withFont);
    // std::system returns 0 when ffmpeg succeeds.
    ASSERT_EQ(std::system(attach.c_str()), 0);
    TGraphOptions options;
    options.VideoSink = "fakesink";
    options.AudioSink = "fakesink";
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(plain, options).Rendered());
    EXPECT_TRUE(graph.FontAttachments().empty());
    // The same graph loads the second file, and FontAttachments then reports exactly its one font,
    // with its file name and over 100000 bytes of data.
    ASSERT_TRUE(graph.RenderFile(withFont, options).Rendered());
    std::vector<TFontAttachment> fonts = graph.FontAttachments();
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].FileName, "DejaVuSans.ttf");
    EXPECT_GT(fonts[0].Data.size(), 100000u);
}

// Our drawing against GStreamer's assrender (libass as well) drawing the same script as the
// film's own Matroska track, frame by frame at times inside each feature's event.
TEST(StyledSubtitleGraphTest, FramesMatchAssrenderOnTheSameScript)
{
    // One second per event, each trying other features: a \pos placement with its own fill and
    // border colours and a 4-pixel border; a top sign with a 400 ms fade in and out and a shadow;
    // karaoke syllables with \k; rotation with \frz, a font change and a drawing in its own
    // colour.
    const std::string script =
        std::string(Header) +
        "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\pos(200,100)\\c&H00FFFF&\\3c&HFF0000&\\bord4}Placed\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8\\fad(400,400)\\shad3}Fading sign\n"
        "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,{\\k20}Ka{\\k20}ra{\\k20}o{\\k20}ke\n"
        "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\frz20\\fnDejaVu Serif}Turned "
        "{\\p1\\c&HFF00FF&}m 0 0 l 60 0 60 40 0 40{\\p0}\n";
    TempFolder folder;
    // AVI: the encoder's timestamps start far from 0, and Matroska keeps them, so seeks miss.
    std::string film = folder / "black.avi", tracked = folder / "tracked.mkv";
    std::string ass = folder.Write("features.ass", script);
    ASSERT_TRUE(MakeClip("videotestsrc pattern=black num-buffers=100 ! video/x-raw,width=640,height=360,framerate=25/1 ! "
                         "avenc_mpeg4 ! avimux ! filesink location=" + ShellQuote(film)));
    // The AVI video and the .ass file are copied, not re-encoded, into one Matroska file, whose
    // subtitle track feeds the reference drawing.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i " + ShellQuote(film) + " -i " + ShellQuote(ass) +
                           " -map 0 -map 1 -c copy " + ShellQuote(tracked)).c_str()), 0);
    // At 25 fps these frames fall at 0.48, 1.6, 2.52 and 3.52 s, one inside each event.
    const int frameNumbers[] = {12, 40, 63, 88};  // inside each event, 25 frames a second
    // 640 times 360 pixels at 4 bytes each is 921600 bytes per frame.
    const size_t frameBytes = 640 * 360 * 4;
    // The video goes through decodebin and videoconvert into assrender's video pad, and the
    // subtitle track into its text pad. The result is converted to BGRx, the same layout as ours,
    // and multifilesink writes one raw file per frame, so frame 12 ends up as ref012.raw.
    ASSERT_TRUE(MakeClip("filesrc location=" + ShellQuote(tracked) + " ! matroskademux name=d d.video_0 ! queue ! "
                         "decodebin ! videoconvert ! r.video_sink d.subtitle_0 ! queue ! r.text_sink assrender name=r ! "
                         "videoconvert ! video/x-raw,format=BGRx ! multifilesink location=" +
                         ShellQuote(folder / "ref%03d.raw")));

    TStyledSubtitleRenderer renderer;
    ASSERT_TRUE(renderer.LoadScript(script));
    std::mutex lock;
    std::vector<uint32_t> picture;
    // Atomic so the wait loop can read the count without taking the lock.
    std::atomic<int> frames{0};
    TGraphOptions options;
    options.AudioSink = "fakeaudiosink";
    options.OnFrame = [&](const TVideoFrame& frame) {
        std::lock_guard<std::mutex> guard(lock);
        ++frames;
        picture.resize(size_t(frame.Width) * frame.Height);
        for (int y = 0; y < frame.Height; ++y)
            std::memcpy(&picture[size_t(y) * frame.Width], frame.Data + size_t(y) * frame.Stride, size_t(frame.Width) * 4);
    };
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(film, options).Rendered());
    graph.SetPictureOverlay([&](double seconds, int w, int h) { return renderer.Render(seconds, w, h); });
    for (int number : frameNumbers) {
        SCOPED_TRACE("frame " + std::to_string(number));
        char name[32];
        std::snprintf(name, sizeof name, "ref%03d.raw", number);
        // A missing reference file becomes an empty string and fails the size check that follows.
        std::string reference = ReadFileBytes(folder / name).value_or("");
        ASSERT_EQ(reference.size(), frameBytes);
        // The count taken before the seek lets the loop wait, in 10 ms steps for at most 10 s, for
        // a frame drawn after it.
        int before = frames;
        ASSERT_TRUE(graph.SetPosition(number / 25.0, false));
        for (int waited = 0; frames == before && waited < 10000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(frames.load(), before) << "the frame sought is drawn";
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(picture.size() * 4, frameBytes);
        // The reference is blended in 4:2:0 before its conversion, ours after: colours differ a
        // little at the letters' edges, never in where the letters are.
        long total = 0, far = 0, lit = 0;
        // Channel 0 is blue, 1 green and 2 red, both in our pixel, read by shifting 8 times the
        // channel, and in the reference bytes at i times 4 plus the channel; the fourth byte is
        // skipped.
        for (size_t i = 0; i < picture.size(); ++i)
            for (int channel = 0; channel < 3; ++channel) {
                int ours = (picture[i] >> (8 * channel)) & 0xFF;
                int theirs = static_cast<unsigned char>(reference[i * 4 + channel]);
                total += std::abs(ours - theirs);
                far += std::abs(ours - theirs) > 96;
                // Reference channels above 64 count as lit, that is, as part of the drawn feature
                // on the black film.
                lit += theirs > 64;
            }
        EXPECT_GT(lit, 500) << "the reference frame shows the feature";
        // The mean difference must stay under 2 of 255 per channel. Channels more than 96 apart
        // must number under a tenth of the lit ones; with 5000 lit, fewer than 500.
        EXPECT_LT(double(total) / (picture.size() * 3), 2.0) << "mean difference per channel";
        EXPECT_LT(far, lit / 10) << "channels far apart, against the lit ones";
    }
}
