// qorva media: probe and play media headless, through the same media graph as the player.
#include "Commands.h"

#include "qlib/Thread/CallLoop.h"
#include "Platform/Media/MediaGraph.h"
#include "qlib/FileTools.h"
#include "qlib/TimeCounter.h"

#include <cmath>
#include <cstdio>

namespace {

// Drives a TMediaGraph with no window or sound device: video and audio go to fake sinks that keep
// to the clock, so play takes real time. probe renders the file and prints its properties as
// key=value lines. play renders the file, applies volume, seek and rate, runs the graph, and then
// runs a TCallLoop in steps of at most one second, printing the position each second. It stops
// when the graph reports completion or an error, when the --seconds limit passes, or when the
// position has not changed for over 30 seconds. TPlayer receives the graph's events through its
// notify callback and prints each state change.
const char* const ProbeUsage = "Usage: qorva media probe FILE\n";
const char* const PlayUsage =
    "Usage: qorva media play FILE [--seek S] [--rate R] [--volume V] [--seconds N]\n"
    "  plays FILE on sinks that keep real time, printing state changes, the position each\n"
    "  second and EndPlaying at the end; V is 0-100, N stops the play after N seconds.\n";

// Indexed by the enum below, so the two must keep the same order.
const char* const StateNames[] = {"stUninitialized", "stInitialized", "stStopped", "stPaused", "stPlaying"};
enum { stUninitialized, stInitialized, stStopped, stPaused, stPlaying };

// Both sinks hold buffers until their time has come, as real devices would.
TGraphOptions HeadlessOptions()
{
    TGraphOptions options;
    options.VideoSink = "fakevideosink sync=true";
    options.AudioSink = "fakeaudiosink sync=true";
    return options;
}

bool Render(TMediaGraph& graph, const std::string& fileName)
{
    TRenderResult result = graph.RenderFile(fileName, HeadlessOptions());
    std::string text = RenderErrorText(result);
    if (!result.Rendered()) {
        // When the graph gives no error text, a general message stands in for it.
        std::fprintf(stderr, "qorva media: %s\n", text.empty() ? "the file cannot be played" : text.c_str());
        return false;
    }
    if (!text.empty())
        std::fprintf(stderr, "qorva media: %s\n", text.c_str());
    return true;
}

// Turns the graph's volume level back into 0-100 as level/100 + 100, e.g. -5000 gives 50 and 0
// gives 100; when the volume cannot be read, the result is 0.
int VolumeOf(const TMediaGraph& graph)
{
    long level = 0;
    return graph.GetVolume(level) ? int(level / 100 + 100) : 0;
}

int Probe(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("probe takes one file");
    TMediaGraph graph;
    if (!Render(graph, arguments[0]))
        return ecFailure;
    double duration = 0;
    graph.GetDuration(duration);
    // The state printed is stInitialized, since the graph has only been rendered; framerate is -1
    // when there is no video or no positive rate.
    std::printf("rendered=true\nstate=%s\nduration=%.3f\nwidth=%d\nheight=%d\nframerate=%.3f\nvideo=%s\nvolume=%d\n",
                StateNames[stInitialized], duration, graph.VideoWidth(), graph.VideoHeight(),
                graph.HasVideo() && graph.FrameRate() > 0 ? graph.FrameRate() : -1.0,
                graph.HasVideo() ? "true" : "false", VolumeOf(graph));
    for (const auto& track : graph.SubtitleTracks())
        std::printf("subtitle=%d\t%s\t%s\t%s\t%s\n", track.Index, track.Language.c_str(), track.Codec.c_str(),
                    track.Picture ? "picture" : "text", track.Title.c_str());
    for (const auto& element : graph.Elements())
        std::printf("filter=%s\t%d\n", element.Name.c_str(), element.WritableProperties);
    return ecSuccess;
}

class TPlayer {
public:
    explicit TPlayer(TCallLoop& loop) : Graph(loop.Dispatcher())
    {
        // The graph is built on the loop's dispatcher, and its events are taken from this
        // callback, so they arrive while Play runs the loop.
        Graph.SetEventNotify([this] { TakeEvents(); });
    }

    void SetState(int state)
    {
        // A state is printed only when it changes, so repeated events do not repeat the line.
        if (state == State)
            return;
        State = state;
        std::printf("state=%s\n", StateNames[state]);
        std::fflush(stdout);
    }

    bool Open(const std::string& fileName)
    {
        if (!Render(Graph, fileName))
            return false;
        SetState(stInitialized);
        return true;
    }

    bool Run()
    {
        TStateResult result = Graph.Run();
        TGraphState state = gsStopped;
        // An asynchronous start (srIntermediate) is waited for up to 10 seconds; otherwise the
        // current state is read without waiting. Success needs both srDone and the running state.
        if (result == srIntermediate)
            result = Graph.WaitForState(10000, state);
        else
            Graph.GetState(0, state);
        if (result != srDone || state != gsRunning)
            return false;
        SetState(stPlaying);
        return true;
    }

    void Close()
    {
        Graph.Abort();
        SetState(stUninitialized);
    }

    void TakeEvents()
    {
        TGraphEvent event;
        while (Graph.GetEvent(event)) {
            // Completion prints state=stStopped, then Close prints state=stUninitialized, then
            // EndPlaying; Finished ends Play's loop.
            if (event.Code == evComplete) {
                SetState(stStopped);
                Close();
                std::printf("EndPlaying\n");
                std::fflush(stdout);
                Finished = true;
            } else if (event.Code == evErrorAbort) {
                std::fprintf(stderr, "qorva media: playback stopped: %s\n", event.Text.c_str());
                Close();
                Failed = Finished = true;
            }
        }
    }

    TMediaGraph Graph;
    int State = stUninitialized;
    bool Finished = false;
    bool Failed = false;
};

int Play(Arguments& arguments)
{
    auto seek = TakeOption(arguments, "seek");
    auto rate = TakeOption(arguments, "rate");
    auto volume = TakeOption(arguments, "volume");
    auto seconds = TakeOption(arguments, "seconds");
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("play takes one file");
    double seekTo = seek ? NumberArgument(*seek, "--seek") : 0;
    double speed = rate ? NumberArgument(*rate, "--rate") : 1;
    double level = volume ? NumberArgument(*volume, "--volume") : 100;
    double limit = seconds ? NumberArgument(*seconds, "--seconds") : -1;
    if (speed <= 0)
        throw UsageError("--rate must be above 0");
    if (level < 0 || level > 100)
        throw UsageError("--volume must be 0-100");
    // A negative --seek passes validation and is clamped to 0 when applied.
    if (seconds && limit < 0)
        throw UsageError("--seconds must not be negative");

    TCallLoop loop;
    TPlayer player(loop);
    if (!player.Open(arguments[0]))
        return ecFailure;
    TMediaGraph& graph = player.Graph;
    TGraphState state;
    // Percent becomes the graph's level as round(V)*100 - 10000, e.g. 50 gives -5000, 100 gives 0
    // and 0 gives -10000.
    if (volume && !graph.SetVolume(std::lround(level) * 100 - 10000))
        std::fprintf(stderr, "qorva media: no volume control (the file has no audio)\n");
    // The seek and the rate change each wait up to 10 seconds for the graph to settle; a failure
    // is reported, but playing goes on.
    if (seek && (!graph.SetPosition(std::max(seekTo, 0.0), false) || graph.WaitForState(10000, state) != srDone))
        std::fprintf(stderr, "qorva media: the seek to %.3f failed\n", seekTo);
    if (rate && (!graph.SetRate(speed) || graph.WaitForState(10000, state) != srDone))
        std::fprintf(stderr, "qorva media: the rate %.3f was refused\n", speed);
    if (!player.Run()) {
        std::fprintf(stderr, "qorva media: the graph does not run\n");
        player.Close();
        return ecFailure;
    }

    // A graph that stops moving without ending is given up after this long.
    constexpr int StallLimitMs = 30000;
    TTimeCounter clock;
    clock.Start();
    // Positions are reported at 1000, 2000, ... ms of elapsed time; lastMove holds the time the
    // position last changed.
    int64_t nextReport = 1000, lastMove = 0;
    double lastPosition = -1;
    while (!player.Finished) {
        clock.Stop();
        // With --seconds 0 the play ends as soon as the graph has started.
        if (limit >= 0 && clock.Elapsed >= limit * 1000) {
            player.Close();
            break;
        }
        // The loop runs until the next report or the limit, whichever comes first, and at least 1
        // ms, e.g. with a 2.5 s limit at about 2000 ms elapsed the wait is about 500 ms.
        int64_t wait = nextReport - clock.Elapsed;
        if (limit >= 0)
            wait = std::min<int64_t>(wait, int64_t(limit * 1000) - clock.Elapsed);
        loop.RunFor(int(std::max<int64_t>(wait, 1)));
        clock.Stop();
        // Events handled during RunFor may have finished the play; a wake-up before the report
        // time loops again without reporting.
        if (player.Finished || clock.Elapsed < nextReport)
            continue;
        nextReport += 1000;
        double position = 0;
        graph.GetPosition(position);
        std::printf("position=%.3f\n", position);
        std::fflush(stdout);
        // Any change resets the stall timer. With one report per second, a stall is caught at the
        // first report more than 30 s after the last change, and ends the play with exit code 1.
        if (position != lastPosition) {
            lastPosition = position;
            lastMove = clock.Elapsed;
        } else if (clock.Elapsed - lastMove > StallLimitMs) {
            std::fprintf(stderr, "qorva media: playback stalled at %.3f\n", position);
            player.Close();
            return ecFailure;
        }
    }
    // Only an error event sets Failed; reaching the end or the --seconds limit counts as success.
    return player.Failed ? ecFailure : ecSuccess;
}

const TSubcommand Subcommands[] = {
    {"probe", ProbeUsage, Probe},
    {"play", PlayUsage, Play},
};

int RunMedia(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup MediaCommand = {"media", "probe and play media headless",
                                    "Usage: qorva media probe FILE\n"
                                    "       qorva media play FILE [--seek S] [--rate R] [--volume V] [--seconds N]\n",
                                    RunMedia};
