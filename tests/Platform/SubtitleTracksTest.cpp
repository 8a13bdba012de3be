// The film's own subtitle tracks as the media graph lists them, on films ffmpeg makes here:
// Matroska with two SubRip tracks and an ASS track, MP4 with mov_text, a film with none.
#include "Platform/Media/MediaGraph.h"
#include "support/MediaClips.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The language, codec and title expected for one listed track, in listing order.
struct TExpected {
    std::string Language, Codec, Title;
};

}  // namespace

TEST(SubtitleTracksTest, TracksAreListedWithLanguageFormatAndTitle)
{
    TempFolder folder;
    std::string film = folder / "film.mkv";
    ASSERT_TRUE(MakeClip("videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                         "avenc_mpeg4 ! matroskamux ! filesink location=" + ShellQuote(film)));
    // The three files become subtitle tracks 0, 1 and 2, in the order they are given to ffmpeg.
    folder.Write("pl.srt", "1\n00:00:00,500 --> 00:00:01,500\nCześć\n\n");
    folder.Write("en.srt", "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n");
    folder.Write("signs.ass", "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\n"
                              "Style: Default,DejaVu Sans,20\n\n[Events]\n"
                              "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                              "Dialogue: 0,0:00:00.50,0:00:01.50,Default,,0,0,0,,Sign\n");
    std::string ffmpeg = "ffmpeg -loglevel error -y -i " + ShellQuote(film);
    std::string tracks = folder / "tracks.mkv", mp4 = folder / "tracks.mp4";
    // -map 0 through 3 takes every input stream, and -c copy keeps them unconverted. Only track 0
    // gets a title, and the ASS track gets no language, so empty strings are expected for those.
    // The three-letter tags pol and eng are expected back as pl and en.
    ASSERT_EQ(std::system((ffmpeg + " -i " + ShellQuote(folder / "pl.srt") + " -i " + ShellQuote(folder / "en.srt") +
                           " -i " + ShellQuote(folder / "signs.ass") +
                           " -map 0 -map 1 -map 2 -map 3 -c copy -metadata:s:s:0 language=pol"
                           " -metadata:s:s:0 title=Polskie -metadata:s:s:1 language=eng " + ShellQuote(tracks))
                              .c_str()),
              0);
    // MP4 holds MPEG-4 part 2 video in a form the demuxer here does not take: H.264 it is.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=320x240:r=25:d=2 -i " +
                           ShellQuote(folder / "en.srt") + " -c:v libx264 -pix_fmt yuv420p -c:s mov_text"
                           " -metadata:s:s:0 language=eng " + ShellQuote(mp4))
                              .c_str()),
              0);

    struct Case {
        std::string File;
        std::vector<TExpected> Tracks;
    };
    // The plain film has no subtitle streams, so the list must be empty.
    const Case cases[] = {
        {tracks, {{"pl", "SubRip", "Polskie"}, {"en", "SubRip", ""}, {"", "ASS", ""}}},
        {mp4, {{"en", "3GPP timed text", ""}}},
        {film, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TGraphOptions options;
        // Fake sinks let the graph render with no display or sound device.
        options.VideoSink = "fakesink";
        options.AudioSink = "fakesink";
        TMediaGraph graph;
        ASSERT_TRUE(graph.RenderFile(c.File, options).Rendered());
        std::vector<TSubtitleTrack> listed = graph.SubtitleTracks();
        ASSERT_EQ(listed.size(), c.Tracks.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            // Indexes count only the subtitle tracks, from 0, not every stream in the file.
            EXPECT_EQ(listed[i].Index, int(i));
            EXPECT_EQ(listed[i].Language, c.Tracks[i].Language);
            EXPECT_EQ(listed[i].Codec, c.Tracks[i].Codec);
            EXPECT_EQ(listed[i].Title, c.Tracks[i].Title);
            EXPECT_FALSE(listed[i].Picture);
        }
    }

    // qorva media probe lists them too.
    auto probe = RunProgram("qorva", {"media", "probe", tracks});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Errors;
    // The probe prints tab-separated fields: index, language, codec, kind and title. Empty fields
    // stay empty, as for the ASS track 2.
    EXPECT_NE(probe.Output.find("subtitle=0\tpl\tSubRip\ttext\tPolskie\n"), std::string::npos) << probe.Output;
    EXPECT_NE(probe.Output.find("subtitle=2\t\tASS\ttext\t\n"), std::string::npos) << probe.Output;
}
