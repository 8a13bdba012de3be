// qorva play: plays a film headless and prints each of its captions when it is due, the way
// the player shows them in its label (for machines without a display).
#include "Commands.h"

#include "qlib/Thread/CallLoop.h"
#include "Platform/Media/MediaGraph.h"
#include "Subtitles/SubtitleIntellect.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/TimeCounter.h"

#include <cstdio>

namespace {

// Plays one film through a media graph whose video and audio go to fake sinks, polls its position
// every tick and prints the caption due there. The film and an optional subtitle file are checked
// before the graph is built. The subtitles come from --subtitles or from a search beside the film,
// and a file whose captions cannot be read leaves the caption list empty. Graph events, handled
// inside the call loop, set the finished and failed flags that the polling loop watches. The run
// ends on completion, an abort event, the --seconds limit or a stall.
const char* const PlayUsage =
    "Usage: qorva play FILE [--subtitles F] [--seconds N]\n"
    "  plays FILE without a display and prints each caption when it is due; the subtitles are\n"
    "  F, else the best match beside FILE. N stops the play after N seconds.\n";

// How often the position is compared with the captions, like the player's subtitle timer.
constexpr int TickMs = 40;
// A graph that stops moving without ending is given up after this long.
constexpr int StallLimitMs = 30000;

std::string FindSubtitles(const std::string& film, TMediaGraph& graph)
{
    double duration = 0;
    // The result of GetDuration is not checked, so a failed query leaves the duration at 0 for the
    // search.
    graph.GetDuration(duration);
    TSubtitleLoader loader;
    loader.Search(ExpandFileName(film), graph.FrameRate(), duration);
    return loader.Current();
}

// "[0:00:05] first line / second line"
void PrintCaption(const TFilmCaptionData& caption)
{
    std::string text;
    for (const std::string& line : SplitLines(caption.GetText()))
        text += (text.empty() ? "" : " / ") + line;
    std::printf("[%s] %s\n", FormatPlayTime(caption.StartTime()).c_str(), text.c_str());
    // Flushing after each caption makes it appear when it is due, even when stdout is a pipe.
    std::fflush(stdout);
}

int Play(Arguments& arguments)
{
    auto subtitles = TakeOption(arguments, "subtitles");
    auto seconds = TakeOption(arguments, "seconds");
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("play takes one file");
    // -1 marks "no limit"; any value from the option has been checked to be zero or more.
    double limit = seconds ? NumberArgument(*seconds, "--seconds") : -1;
    if (seconds && limit < 0)
        throw UsageError("--seconds must not be negative");
    const std::string& film = arguments[0];
    if (!FileExists(film)) {
        std::fprintf(stderr, "qorva play: no such file: %s\n", film.c_str());
        return ecFailure;
    }
    if (subtitles && !FileExists(*subtitles)) {
        std::fprintf(stderr, "qorva play: no such file: %s\n", subtitles->c_str());
        return ecFailure;
    }

    TCallLoop loop;
    TMediaGraph graph(loop.Dispatcher());
    bool finished = false, failed = false;
    // The callback drains every pending event each time it is notified. Completion ends the run
    // with success, and an abort event ends it with failure.
    graph.SetEventNotify([&] {
        TGraphEvent event;
        while (graph.GetEvent(event)) {
            if (event.Code == evComplete) {
                finished = true;
            } else if (event.Code == evErrorAbort) {
                std::fprintf(stderr, "qorva play: playback stopped: %s\n", event.Text.c_str());
                finished = failed = true;
            }
        }
    });
    TGraphOptions options;
    // sync=true keeps the fake sinks paced by the pipeline clock, so the position advances in real
    // time rather than as fast as decoding goes.
    options.VideoSink = "fakevideosink sync=true";
    options.AudioSink = "fakeaudiosink sync=true";
    TRenderResult rendered = graph.RenderFile(film, options);
    if (!rendered.Rendered()) {
        std::string text = RenderErrorText(rendered);
        std::fprintf(stderr, "qorva play: %s\n", text.empty() ? "the file cannot be played" : text.c_str());
        return ecFailure;
    }

    TFilmCaptionList captions;
    std::string subtitleFile = subtitles ? *subtitles : FindSubtitles(film, graph);
    if (!subtitleFile.empty()) {
        if (captions.LoadFromFile(subtitleFile, true, 4.0, graph.FrameRate())) {
            TSubtitleIntellect(&captions).Analyse();
            std::printf("subtitles=%s\n", subtitleFile.c_str());
        } else {
            std::fprintf(stderr, "qorva play: no captions could be read from %s\n", subtitleFile.c_str());
        }
    }
    std::fflush(stdout);

    TStateResult started = graph.Run();
    TGraphState state = gsStopped;
    TTimeCounter clock;
    clock.Start();
    // While the state change is still pending, GetState is asked again with 50 ms per call for up
    // to 10 s; anything but srDone is taken as a failure to run.
    while (started == srIntermediate && clock.Elapsed < 10000) {
        started = graph.GetState(50, state);
        clock.Stop();
    }
    if (started != srDone) {
        std::fprintf(stderr, "qorva play: the graph does not run\n");
        return ecFailure;
    }

    clock.Start();
    const TFilmCaptionData* shown = nullptr;
    double lastPosition = -1;
    int64_t lastMove = 0;
    while (!finished) {
        loop.RunFor(TickMs);
        clock.Stop();
        // Elapsed is in milliseconds and limit in seconds: --seconds 2 stops after about 2000 ms,
        // and --seconds 0 stops after the first tick.
        if (limit >= 0 && clock.Elapsed >= limit * 1000)
            break;
        double position = 0;
        // finished is checked again because the event callback runs inside RunFor and may have set
        // it during this tick.
        if (finished || !graph.GetPosition(position))
            continue;
        const TFilmCaptionData* due = captions.GetCaptionAt(position);
        // A caption is printed once when it becomes due and not again on later ticks while it
        // stays due.
        if (due && due != shown)
            PrintCaption(*due);
        shown = due;
        // Any change of position resets the stall timer, and a position unchanged for more than 30
        // s ends the run as a failure.
        if (position != lastPosition) {
            lastPosition = position;
            lastMove = clock.Elapsed;
        } else if (clock.Elapsed - lastMove > StallLimitMs) {
            std::fprintf(stderr, "qorva play: playback stalled at %.3f\n", position);
            return ecFailure;
        }
    }
    graph.Abort();
    if (finished && !failed)
        std::printf("EndPlaying\n");
    return failed ? ecFailure : ecSuccess;
}

int RunPlay(Arguments& arguments) { return RunCommand({"play", PlayUsage, Play}, arguments); }

} // namespace

const TCommandGroup PlayCommand = {"play", "play a film headless, printing its captions when due", PlayUsage, RunPlay};
