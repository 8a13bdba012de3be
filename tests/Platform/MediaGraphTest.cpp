// The media graph on real GStreamer with clips made for the test.
#include "qlib/Thread/CallLoop.h"
#include "Platform/Media/MediaGraph.h"
#include "qlib/TimeCounter.h"
#include "support/MediaClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

// Fake sinks with sync=true still pace playback by the clock, so timing checks hold without a
// display or sound device.
TGraphOptions Headless()
{
    TGraphOptions options;
    options.VideoSink = "fakevideosink sync=true";
    options.AudioSink = "fakeaudiosink sync=true";
    return options;
}

// Waits, with a timeout of 10000, for any state change in flight to finish and leaves the state
// reached in state.
TStateResult Settle(TMediaGraph& graph, TGraphState& state)
{
    return graph.WaitForState(10000, state);
}

// A graph whose events are collected by a plain loop, as the player's main thread would.
struct EventLog {
    // Loop is declared before Graph because members are built in declaration order and Graph needs
    // the loop's dispatcher when it is built.
    TCallLoop Loop;
    TMediaGraph Graph{Loop.Dispatcher()};
    std::vector<TGraphEvent> Events;
    EventLog()
    {
        // The notify callback drains the queue with GetEvent until it returns false, so one
        // notification may bring several events.
        Graph.SetEventNotify([this] {
            TGraphEvent event;
            while (Graph.GetEvent(event))
                Events.push_back(event);
        });
    }
    bool Has(long code) const
    {
        return std::any_of(Events.begin(), Events.end(), [&](const TGraphEvent& e) { return e.Code == code; });
    }
    // Runs the loop, which is what delivers the notifications, until an event with that code is
    // logged; it returns false when the timeout passes first.
    bool WaitFor(long code, int timeoutMs)
    {
        return Loop.RunUntil([&] { return Has(code); }, timeoutMs);
    }
};

// Gives "(none)" when the element or the property is not found, so a comparison with a real value
// fails visibly.
std::string ValueOf(const TMediaGraph& graph, const std::string& element, const std::string& property)
{
    for (const auto& p : graph.Properties(element))
        if (p.Name == property)
            return p.Value;
    return "(none)";
}

class MediaGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips"; }
};

struct RenderCase {
    const char* Name;
    // A pointer to a member of MediaClips, so one table can choose a path from the shared Clips()
    // object.
    std::string MediaClips::*File;
    TRenderStatus Status;
    bool Video, Audio;
    int Width, Height;
    const char* Text;  // the render error text, or a part of it
};

TEST_F(MediaGraphTest, RenderTellsWhatPlays)
{
    const RenderCase cases[] = {
        {"video and audio", &MediaClips::VideoAvi, rsSuccess, true, true, 320, 240, ""},
        {"audio only", &MediaClips::AudioMp3, rsSuccess, false, true, 0, 0, ""},
        {"ac3", &MediaClips::Ac3, rsSuccess, false, true, 0, 0, ""},
        {"video without decoder", &MediaClips::PartialAvi, rsPartialRender, false, true, 0, 0,
         "Cannot play back the video stream: could not find a suitable renderer."},
        {"nothing decodable", &MediaClips::UnsupportedAvi, rsUnsupported, false, false, 0, 0, "Unsupported stream"},
        {"zero bytes", &MediaClips::EmptyAvi, rsFailure, false, false, 0, 0, "no data"},
        {"text named .avi", &MediaClips::TextAvi, rsFailure, false, false, 0, 0, "type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMediaGraph graph;
        TRenderResult result = graph.RenderFile(Clips().*c.File, Headless());
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_NE(RenderErrorText(result).find(c.Text), std::string::npos) << RenderErrorText(result);
        // Loaded must agree with Rendered in every case, including the partial render.
        EXPECT_EQ(graph.Loaded(), result.Rendered());
        EXPECT_EQ(graph.HasVideo(), c.Video);
        EXPECT_EQ(graph.HasAudio(), c.Audio);
        EXPECT_EQ(graph.VideoWidth(), c.Width);
        EXPECT_EQ(graph.VideoHeight(), c.Height);
        // A rendered file is left paused: a state query with a timeout of 0 already reports the
        // change as done.
        if (result.Rendered()) {
            TGraphState state;
            EXPECT_EQ(graph.GetState(0, state), srDone);
            EXPECT_EQ(state, gsPaused);
        }
    }
}

TEST_F(MediaGraphTest, RenderRefusesWhatIsNoMediaFile)
{
    TempFolder folder;
    // A file with every permission removed; it is checked only at the end, because root can read
    // it anyway.
    std::string locked = folder.Write("locked.avi", "x");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::pair<std::string, const char*> cases[] = {
        {folder / "missing.avi", "not found"},
        {folder.Path, "folder"},
        {"", "not found"},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        TMediaGraph graph;
        TRenderResult result = graph.RenderFile(file, Headless());
        EXPECT_EQ(result.Status, rsFailure);
        EXPECT_NE(result.Message.find(text), std::string::npos) << result.Message;
        EXPECT_FALSE(graph.Loaded());
    }
    if (geteuid() != 0) {  // root reads anything
        TMediaGraph graph;
        EXPECT_EQ(graph.RenderFile(locked, Headless()).Status, rsFailure);
    }
}

TEST_F(MediaGraphTest, StreamFacts)
{
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    double duration = 0;
    ASSERT_TRUE(graph.GetDuration(duration));
    EXPECT_NEAR(duration, 2.0, 0.1);
    EXPECT_DOUBLE_EQ(graph.FrameRate(), 25.0);
    EXPECT_EQ(graph.AspectX(), 1);
    EXPECT_EQ(graph.AspectY(), 1);
    // Starts at -1, so a GetPosition that returned true without writing the value would fail the
    // check.
    double position = -1;
    ASSERT_TRUE(graph.GetPosition(position));
    EXPECT_DOUBLE_EQ(position, 0.0);
}

TEST_F(MediaGraphTest, PlaysToTheEndAndQueuesEvents)
{
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    EXPECT_TRUE(log.Events.empty()) << "the render itself raises no events";
    TStateResult run = log.Graph.Run();
    // Run may report the change as still in flight; only srFailed is wrong, and Settle then
    // confirms gsRunning.
    EXPECT_NE(run, srFailed);
    TGraphState state;
    EXPECT_EQ(Settle(log.Graph, state), srDone);
    EXPECT_EQ(state, gsRunning);
    ASSERT_TRUE(log.WaitFor(evComplete, 10000));
    // Param1 of a state change carries the new state; the log must hold the change to running and
    // end with the completion.
    auto running = std::find_if(log.Events.begin(), log.Events.end(), [](const TGraphEvent& e) {
        return e.Code == evStateChange && e.Param1 == gsRunning;
    });
    EXPECT_NE(running, log.Events.end());
    EXPECT_EQ(log.Events.back().Code, evComplete);
    double position = 0;
    ASSERT_TRUE(log.Graph.GetPosition(position));
    // After completion the position sits at the end of the roughly 2.04 s clip, above 1.9.
    EXPECT_GT(position, 1.9);
}

TEST_F(MediaGraphTest, PauseStopAndStateQuery)
{
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    TGraphState state;
    graph.Run();
    ASSERT_EQ(Settle(graph, state), srDone);
    EXPECT_EQ(state, gsRunning);
    graph.Pause();
    ASSERT_EQ(Settle(graph, state), srDone);
    EXPECT_EQ(state, gsPaused);
    graph.Stop();
    ASSERT_EQ(Settle(graph, state), srDone);
    EXPECT_EQ(state, gsStopped);
    // A flushing seek makes the paused pipeline preroll again: a change in flight.
    ASSERT_TRUE(graph.SetPosition(1.0, false));
    // A zero timeout may catch the preroll still in flight, but it must not report a failure.
    EXPECT_NE(graph.GetState(0, state), srFailed);
    EXPECT_EQ(Settle(graph, state), srDone);
    // After Abort nothing is loaded, so both state queries and Run fail.
    graph.Abort();
    EXPECT_EQ(graph.GetState(0, state), srFailed);
    EXPECT_EQ(graph.Run(), srFailed);
}

TEST_F(MediaGraphTest, NormalSeekIsExactFastSeekLandsOnAKeyFrame)
{
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    TGraphState state;
    double position = -1;
    // An exact seek (second argument false) lands within 0.041 s, about one frame at 25 fps.
    ASSERT_TRUE(graph.SetPosition(1.24, false));
    ASSERT_EQ(Settle(graph, state), srDone);
    ASSERT_TRUE(graph.GetPosition(position));
    EXPECT_NEAR(position, 1.24, 0.041);
    // A fast seek may fall back to a key frame, so it is only bounded: not before 0 and not past
    // 1.5.
    ASSERT_TRUE(graph.SetPosition(1.5, true));
    ASSERT_EQ(Settle(graph, state), srDone);
    ASSERT_TRUE(graph.GetPosition(position));
    EXPECT_LE(position, 1.5 + 1e-6);
    EXPECT_GE(position, 0.0);
    // A NaN position is refused.
    EXPECT_FALSE(graph.SetPosition(std::nan(""), false));
}

// A step lands on the side of its target it goes to: forward at or after it, backward at or
// before it, on a key frame when one is near, else at the target itself.
TEST_F(MediaGraphTest, StepsNeverLandOnTheWrongSideOfTheirTarget)
{
    const SparseKeyFrameFilms& films = SparseKeyFrames();
    ASSERT_TRUE(films.Made);
    struct StepCase {
        double From, To;
    };
    const StepCase steps[] = {{1.76, 6.76}, {1.76, 16.76}, {3.44, 8.44}, {12.0, 7.0}, {25.0, 20.0}, {21.0, 26.0}};
    // One graph per film serves every step; each step starts from its own exact seek to From.
    for (const std::string* film : {&films.TenSecondsAvi, &films.TenSecondsMkv, &films.OneKeyFrameMkv}) {
        TMediaGraph graph;
        ASSERT_TRUE(graph.RenderFile(*film, Headless()).Rendered()) << *film;
        for (const StepCase& step : steps) {
            SCOPED_TRACE(*film + ": " + std::to_string(step.From) + " -> " + std::to_string(step.To));
            TGraphState state;
            ASSERT_TRUE(graph.SetPosition(step.From, false));
            ASSERT_EQ(Settle(graph, state), srDone);
            ASSERT_TRUE(graph.StepTo(step.To));
            ASSERT_EQ(Settle(graph, state), srDone);
            double landed = -1;
            ASSERT_TRUE(graph.GetPosition(landed));
            // Forward: no earlier than the target minus 0.05 s of slack, and no later than the
            // target plus FarKeyFrameSeconds; e.g. 1.76 -> 6.76 accepts 6.71 up to 6.81 +
            // FarKeyFrameSeconds. Backward is the mirror image.
            if (step.To > step.From) {
                EXPECT_GE(landed, step.To - 0.05);
                EXPECT_LE(landed, step.To + TMediaGraph::FarKeyFrameSeconds + 0.05);
            } else {
                EXPECT_LE(landed, step.To + 0.05);
                EXPECT_GE(landed, step.To - TMediaGraph::FarKeyFrameSeconds - 0.05);
            }
        }
    }
}

TEST_F(MediaGraphTest, SeekPastTheEndStopsCleanly)
{
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    // A seek to 60 s lies far past the end of the clip; only the completion after Run is checked,
    // not the seek's own result.
    log.Graph.SetPosition(60.0, false);
    TGraphState state;
    Settle(log.Graph, state);
    log.Graph.Run();
    EXPECT_TRUE(log.WaitFor(evComplete, 10000));
}

TEST_F(MediaGraphTest, RateSeekSpeedsUpPlayback)
{
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    // Rates of zero and below are refused and leave the rate unchanged.
    EXPECT_FALSE(log.Graph.SetRate(0));
    EXPECT_FALSE(log.Graph.SetRate(-1));
    ASSERT_TRUE(log.Graph.SetRate(2.0));
    EXPECT_DOUBLE_EQ(log.Graph.Rate(), 2.0);
    TGraphState state;
    Settle(log.Graph, state);
    log.Graph.Run();
    // Two seconds of media at double speed end well before two seconds of wall time.
    TTimeCounter clock;
    clock.Start();
    ASSERT_TRUE(log.WaitFor(evComplete, 10000));
    clock.Stop();
    // At double speed the clip takes about half its length, so the wait must end before 1800 on
    // the counter.
    EXPECT_LT(clock.Elapsed, 1800);
}

TEST(MediaGraphVolume, HundredthsOfDecibelToLinear)
{
    // The cases follow linear = 10^(level/2000) in hundredths of a decibel, e.g. -600 gives
    // 10^-0.3 = 0.501187; -10000 must give exact silence, not 10^-5.
    const std::pair<long, double> cases[] = {{0, 1.0}, {-2000, 0.1}, {-4000, 0.01}, {-600, 0.501187}, {-10000, 0.0}};
    for (auto [level, linear] : cases) {
        EXPECT_NEAR(TMediaGraph::VolumeToLinear(level), linear, 1e-6) << level;
        EXPECT_EQ(TMediaGraph::LinearToVolume(linear), level) << linear;
    }
    // Every step of the player's 0-100 scale survives the round trip.
    for (long v = 0; v <= 100; ++v)
        EXPECT_EQ(TMediaGraph::LinearToVolume(TMediaGraph::VolumeToLinear(v * 100 - 10000)), v * 100 - 10000);
    // A linear value above 1 maps back to 0, the loudest level.
    EXPECT_EQ(TMediaGraph::LinearToVolume(4.0), 0);
}

TEST_F(MediaGraphTest, VolumeNeedsAnAudioStream)
{
    TMediaGraph graph;
    long level = 1;
    // Before a file is rendered there is no audio, so both calls fail.
    EXPECT_FALSE(graph.SetVolume(0));
    EXPECT_FALSE(graph.GetVolume(level));
    ASSERT_TRUE(graph.RenderFile(Clips().AudioMp3, Headless()).Rendered());
    ASSERT_TRUE(graph.GetVolume(level));
    // A freshly rendered file plays at full volume, level 0.
    EXPECT_EQ(level, 0);
    ASSERT_TRUE(graph.SetVolume(-3700));
    ASSERT_TRUE(graph.GetVolume(level));
    EXPECT_EQ(level, -3700);
    // Levels outside -10000..0 are refused.
    EXPECT_FALSE(graph.SetVolume(100));
    EXPECT_FALSE(graph.SetVolume(-10001));
}

TEST_F(MediaGraphTest, DrawnFallbackHandsOutPictures)
{
    std::atomic<int> frames{0}, width{0}, height{0};
    TGraphOptions options;
    options.AudioSink = "fakeaudiosink sync=true";
    // No VideoSink is given, so pictures go to OnFrame, which may run on another thread; hence the
    // atomics. Each pixel takes 4 bytes, and a row may be padded beyond Width * 4.
    options.OnFrame = [&](const TVideoFrame& frame) {
        width = frame.Width;
        height = frame.Height;
        EXPECT_GE(frame.Stride, frame.Width * 4);
        ++frames;
    };
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(Clips().VideoAvi, options).Rendered());
    EXPECT_GE(frames.load(), 1) << "the preroll picture is drawn too";
    log.Graph.Run();
    ASSERT_TRUE(log.WaitFor(evComplete, 10000));
    // The 2.04 s clip at 25 fps has about 51 frames; at least 40 must be drawn.
    EXPECT_GE(frames.load(), 40);
    EXPECT_EQ(width.load(), 320);
    EXPECT_EQ(height.load(), 240);
}

// The picture shown once a file is open (paused), drawn through the fallback sink, with the
// graph's own size.
struct Picture {
    int Width = 0, Height = 0, GraphWidth = 0, GraphHeight = 0;
    std::vector<uint32_t> Pixels;  // BGRx rows

    // Rows are unpadded here, Width pixels each, as OpenedPicture copies them.
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
};

Picture OpenedPicture(const std::string& file)
{
    Picture picture;
    std::mutex lock;
    TGraphOptions options;
    options.AudioSink = "fakeaudiosink sync=true";
    // Each frame replaces the last one and copies only Width pixels of each Stride-long row; the
    // lock guards against the frame thread while the graph is only paused on the preroll picture.
    options.OnFrame = [&](const TVideoFrame& frame) {
        std::lock_guard<std::mutex> guard(lock);
        picture.Pixels.clear();
        picture.Width = frame.Width;
        picture.Height = frame.Height;
        for (int y = 0; y < frame.Height; ++y) {
            auto row = reinterpret_cast<const uint32_t*>(frame.Data + size_t(y) * frame.Stride);
            picture.Pixels.insert(picture.Pixels.end(), row, row + frame.Width);
        }
    };
    TMediaGraph graph;
    EXPECT_TRUE(graph.RenderFile(file, options).Rendered()) << file;
    picture.GraphWidth = graph.VideoWidth();
    picture.GraphHeight = graph.VideoHeight();
    // The callback holds picture and lock by reference, so the graph is aborted before both leave
    // scope.
    graph.Abort();
    return picture;
}

// Compares the three low bytes (B, G, R of BGRx) and allows 48 per channel for compression error;
// the x byte is ignored.
bool SameColour(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48)
            return false;
    return true;
}

// Phones store the picture as the sensor saw it and a display matrix saying how to turn it.
TEST_F(MediaGraphTest, TurnedPhoneVideoIsShownUpright)
{
    ASSERT_TRUE(Phone().Made);
    Picture stored = OpenedPicture(Phone().Turned[0]);
    ASSERT_EQ(stored.Width, 320);
    ASSERT_EQ(stored.Height, 240);
    // Clips 1 to 3 are turned by 90, 180 and 270 degrees; clip 0 is the stored 320x240 picture.
    for (int quarter = 1; quarter < 4; ++quarter) {
        SCOPED_TRACE(quarter * 90);
        Picture shown = OpenedPicture(Phone().Turned[quarter]);
        bool sideways = quarter % 2 == 1;
        EXPECT_EQ(shown.Width, sideways ? 240 : 320);
        EXPECT_EQ(shown.Height, sideways ? 320 : 240);
        EXPECT_EQ(shown.GraphWidth, shown.Width) << "the graph gives the size as shown";
        EXPECT_EQ(shown.GraphHeight, shown.Height);
        // When the size is wrong the pixel comparison is skipped, because At would read outside
        // the picture.
        if (shown.Width != (sideways ? 240 : 320) || shown.Height != (sideways ? 320 : 240))
            continue;
        // Each shown pixel is the stored one turned clockwise by the matrix's angle.
        int same = 0, asked = 0;
        for (int y = 10; y < shown.Height; y += 20)
            for (int x = 10; x < shown.Width; x += 20, ++asked) {
                // Maps a shown point back to the stored picture for a clockwise turn: at 90
                // degrees shown (x, y) comes from stored (y, 239 - x), so shown (10, 10) is stored
                // (10, 229).
                int storedX = quarter == 1 ? y : quarter == 2 ? 319 - x : 319 - y;
                int storedY = quarter == 1 ? 239 - x : quarter == 2 ? 239 - y : x;
                same += SameColour(shown.At(x, y), stored.At(storedX, storedY));
            }
        // Points are sampled every 20 pixels from (10, 10); more than nine tenths must match.
        EXPECT_GT(same, asked * 9 / 10) << same << " of " << asked << " points match the turned picture";
    }
}

// The loudest sample (of 32767) of the sound a film plays with an audio track chosen before
// it runs; -1 when it did not play to its end.
int LoudestSampleOfTrack(const std::string& film, int track, const std::string& folder)
{
    std::string recording = folder + "/track" + std::to_string(track) + ".raw";
    TGraphOptions options;
    options.VideoSink = "fakevideosink sync=false";
    // Records the played sound as mono 16-bit samples in a file; sync=false lets it run as fast as
    // the pipeline can.
    options.AudioSink = "audioconvert ! audio/x-raw,format=S16LE,channels=1 ! filesink sync=false location=" + recording;
    EventLog log;
    if (!log.Graph.RenderFile(film, options).Rendered() || !log.Graph.SelectAudioTrack(track))
        return -1;
    EXPECT_EQ(log.Graph.CurrentAudioTrack(), track);
    log.Graph.Run();
    if (!log.WaitFor(evComplete, 10000))
        return -1;
    // Aborts before reading, so the file sink has stopped writing the recording.
    log.Graph.Abort();
    std::ifstream in(recording, std::ios::binary);
    int loudest = 0;
    // Reads samples until a short read; converting to int before abs keeps -32768 from
    // overflowing.
    for (int16_t sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        loudest = std::max(loudest, std::abs(int(sample)));
    return loudest;
}

TEST_F(MediaGraphTest, AudioTracksAreListedByTheirTagsAndChosen)
{
    ASSERT_TRUE(TwoTracks().Made) << "ffmpeg could not make the film";
    TMediaGraph graph;
    ASSERT_TRUE(graph.RenderFile(TwoTracks().File, Headless()).Rendered());
    // Audio streams are listed in order, with language and title taken from their tags.
    auto tracks = graph.Streams(skAudio);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].Index, 0);
    EXPECT_EQ(tracks[0].Language, "pl");
    EXPECT_EQ(tracks[0].Title, "Polski");
    EXPECT_EQ(tracks[1].Language, "en");
    EXPECT_EQ(tracks[1].Title, "Director's commentary");
    EXPECT_EQ(graph.Streams(skText).size(), 1u);
    EXPECT_EQ(graph.Streams(skVideo).size(), 1u);
    EXPECT_EQ(graph.CurrentAudioTrack(), 0);
    // Track 2 and track -1 lie outside the two tracks and are refused.
    EXPECT_FALSE(graph.SelectAudioTrack(2));
    EXPECT_FALSE(graph.SelectAudioTrack(-1));
    // The pipeline leaves the subtitle stream alone: the player draws captions its own way.
    for (const auto& element : graph.Elements())
        EXPECT_EQ(element.Name.find("overlay"), std::string::npos) << element.Name;
    graph.Abort();
    // After Abort the stream lists are empty and no audio track is current.
    EXPECT_TRUE(graph.Streams(skAudio).empty());
    EXPECT_EQ(graph.CurrentAudioTrack(), -1);

    TempFolder folder;
    // Track 0 must stay nearly silent, below 100, and track 1 must reach above 3000.
    EXPECT_LT(LoudestSampleOfTrack(TwoTracks().File, 0, folder.Path), 100) << "the silent Polish track";
    EXPECT_GT(LoudestSampleOfTrack(TwoTracks().File, 1, folder.Path), 3000) << "the commentary's tone";
}

TEST_F(MediaGraphTest, ElementsAndTheirProperties)
{
    TMediaGraph graph;
    EXPECT_TRUE(graph.Elements().empty());
    ASSERT_TRUE(graph.RenderFile(Clips().Ac3, Headless()).Rendered());
    auto elements = graph.Elements();
    std::vector<std::string> names;
    for (const auto& e : elements)
        names.push_back(e.Name);
    std::sort(names.begin(), names.end());
    // After sorting, adjacent_find finds no two equal names.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "names are unique";
    std::string decoder = graph.Ac3DecoderName();
    ASSERT_FALSE(decoder.empty());
    auto entry = std::find_if(elements.begin(), elements.end(), [&](const TElementInfo& e) { return e.Name == decoder; });
    ASSERT_NE(entry, elements.end());
    EXPECT_GT(entry->WritableProperties, 0);

    auto properties = graph.Properties(decoder);
    auto mode = std::find_if(properties.begin(), properties.end(), [](const TPropertyInfo& p) { return p.Name == "mode"; });
    ASSERT_NE(mode, properties.end());
    EXPECT_TRUE(mode->Writable);
    EXPECT_NE(std::find(mode->Choices.begin(), mode->Choices.end(), "stereo"), mode->Choices.end());
    // The name and parent properties are never listed.
    EXPECT_TRUE(std::none_of(properties.begin(), properties.end(),
                             [](const TPropertyInfo& p) { return p.Name == "name" || p.Name == "parent"; }));

    EXPECT_TRUE(graph.SetProperty(decoder, "mode", "mono"));
    EXPECT_TRUE(graph.SetProperty(decoder, "drc", "true"));
    EXPECT_EQ(ValueOf(graph, decoder, "mode"), "mono");
    EXPECT_EQ(ValueOf(graph, decoder, "drc"), "true");
    // Refused: an unknown choice, a value below the range, the name property, an unknown property
    // and an unknown element.
    EXPECT_FALSE(graph.SetProperty(decoder, "mode", "no-such-mode"));
    EXPECT_FALSE(graph.SetProperty(decoder, "max-errors", "-5"));  // below the range
    EXPECT_FALSE(graph.SetProperty(decoder, "name", "renamed"));
    EXPECT_FALSE(graph.SetProperty(decoder, "no-such-property", "1"));
    EXPECT_FALSE(graph.SetProperty("no such element", "mode", "mono"));
    EXPECT_TRUE(graph.Properties("no such element").empty());
}

TEST_F(MediaGraphTest, SpeakerModeReachesTheAc3Decoder)
{
    // The speaker mode number picks the decoder's mode choice; lfe is on only for modes 5 and up,
    // so only 6 in this table.
    const std::pair<int, const char*> cases[] = {{0, "mono"}, {2, "dolby"}, {4, "2f2r"}, {6, "3f2r"}};
    for (auto [mode, nick] : cases) {
        SCOPED_TRACE(mode);
        TGraphOptions options = Headless();
        options.Ac3SpeakerMode = mode;
        TMediaGraph graph;
        ASSERT_TRUE(graph.RenderFile(Clips().Ac3, options).Rendered());
        std::string decoder = graph.Ac3DecoderName();
        EXPECT_EQ(ValueOf(graph, decoder, "mode"), nick);
        EXPECT_EQ(ValueOf(graph, decoder, "lfe"), mode >= 5 ? "true" : "false");
    }
    TMediaGraph graph;
    // An mp3 has no AC3 decoder: its name is empty, and both setting a speaker mode and rerouting
    // fail.
    ASSERT_TRUE(graph.RenderFile(Clips().AudioMp3, Headless()).Rendered());
    EXPECT_EQ(graph.Ac3DecoderName(), "");
    EXPECT_FALSE(graph.SetAc3SpeakerMode(1));
    EXPECT_FALSE(graph.RerouteAudioToDirectSink());
}

TEST_F(MediaGraphTest, Ac3RerouteToDirectAlsaSink)
{
    // The environment variable names the ALSA device; a missing device makes the reroute fail and
    // leaves the fake sink in place.
    setenv("QORVA_ALSA_DEVICE", "no-such-device", 1);
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(Clips().Ac3, Headless()).Rendered());
    EXPECT_FALSE(log.Graph.RerouteAudioToDirectSink());
    EXPECT_FALSE(log.Graph.AudioRerouted());
    EXPECT_NE(log.Graph.AudioSinkName().find("Fake Audio Sink"), std::string::npos);

    // ALSA's null device is a real device that discards what it gets.
    setenv("QORVA_ALSA_DEVICE", "null", 1);
    // Seeks to 0.5 s first, so the check after the reroute shows that the position is kept.
    ASSERT_TRUE(log.Graph.SetPosition(0.5, false));
    TGraphState state;
    Settle(log.Graph, state);
    ASSERT_TRUE(log.Graph.RerouteAudioToDirectSink());
    // Unset at once, so later tests do not pick up the device.
    unsetenv("QORVA_ALSA_DEVICE");
    EXPECT_TRUE(log.Graph.AudioRerouted());
    EXPECT_NE(log.Graph.AudioSinkName().find("(WaveOut)"), std::string::npos) << log.Graph.AudioSinkName();
    double position = 0;
    EXPECT_EQ(Settle(log.Graph, state), srDone);
    EXPECT_EQ(state, gsPaused);
    ASSERT_TRUE(log.Graph.GetPosition(position));
    EXPECT_NEAR(position, 0.5, 0.05) << "the position survives the reroute";
    log.Graph.Run();
    EXPECT_TRUE(log.WaitFor(evComplete, 10000));
}

TEST_F(MediaGraphTest, FileCutShortWhilePlayingEndsOrFails)
{
    TempFolder folder;
    std::string copy = folder / "cut.avi";
    std::filesystem::copy_file(Clips().VideoAvi, copy);
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(copy, Headless()).Rendered());
    log.Graph.Run();
    // Plays for 300, then cuts the file to 20000 bytes and removes it; playback must end with
    // either a completion or an error abort.
    log.Loop.RunFor(300);
    std::filesystem::resize_file(copy, 20000);
    std::filesystem::remove(copy);
    EXPECT_TRUE(log.Loop.RunUntil([&] { return log.Has(evComplete) || log.Has(evErrorAbort); }, 10000));
    log.Graph.Abort();
    EXPECT_FALSE(log.Graph.Loaded());
}

TEST_F(MediaGraphTest, EventsStopWithTheGraph)
{
    TCallLoop loop;
    int notified = 0;
    {
        TMediaGraph graph(loop.Dispatcher());
        // The graph is destroyed in this scope after it may have posted notifications to the loop.
        graph.SetEventNotify([&] { ++notified; });
        ASSERT_TRUE(graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
        graph.Run();
        TGraphState state;
        Settle(graph, state);
    }
    // Calls posted before the graph went away must not reach its owner any more.
    loop.RunFor(200);
    // Not even a call posted before the graph was destroyed may reach the counter.
    EXPECT_EQ(notified, 0);
}

// Each film's pipeline goes with it: a kept bus message once held the pipeline and the
// socket pairs of its buses.
TEST_F(MediaGraphTest, FilmAfterFilmGivesBackItsDescriptors)
{
    // Counts the process's open descriptors by listing /proc/self/fd.
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    EventLog log;
    ASSERT_TRUE(log.Graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
    // One film is rendered and aborted before the count, so allocations made only once fall into
    // the baseline.
    log.Graph.Abort();
    const auto before = openDescriptors();
    // Each film is rendered over the playing one without Abort, so RenderFile itself must release
    // the previous pipeline.
    for (int film = 0; film < 30; ++film) {
        ASSERT_TRUE(log.Graph.RenderFile(Clips().VideoAvi, Headless()).Rendered());
        log.Graph.Run();
        log.Loop.RunFor(10);
    }
    log.Graph.Abort();
    // Thirty films may leave at most two more descriptors than the baseline.
    EXPECT_LE(openDescriptors(), before + 2);
}

} // namespace
