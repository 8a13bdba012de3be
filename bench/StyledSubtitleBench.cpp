// Styled subtitles at 1080p and 60 frames a second on a busy karaoke script: libass's picture
// of one frame, and the CPU a second of film costs with the picture laid over every frame —
// through our overlay, and through GStreamer's assrender on the same script as a Matroska track.
#include "Platform/Media/MediaGraph.h"
#include "Subtitles/StyledSubtitleRenderer.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Sets how many seconds of karaoke the script holds, the film's frame count at 60 fps, and the
// divisor for CPU per film second.
constexpr double FilmSeconds = 5.0;

// Twelve karaoke lines on screen at once, each syllable lit in turn, with a moving sign.
std::string KaraokeScript()
{
    std::string script =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Kara,DejaVu Sans,54,&H0000FFFF,&H00FF0000,&H00000000,&H80000000,-1,0,0,0,100,100,0,0,1,3,2,7,10,10,10,1\n"
        "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    // Five seconds of twelve one-second lines each, 60 events, placed at y = 40 + 85 × line, from
    // 40 to 975.
    for (int second = 0; second < int(FilmSeconds); ++second)
        for (int line = 0; line < 12; ++line) {
            char event[512];
            // Each \k10 lights one syllable for ten centiseconds, as the ASS format defines it.
            std::snprintf(event, sizeof event,
                          "Dialogue: 0,0:00:%02d.00,0:00:%02d.00,Kara,,0,0,0,,{\\pos(60,%d)\\fad(100,100)}"
                          "{\\k10}Ka{\\k10}ra{\\k10}o{\\k10}ke {\\k10}li{\\k10}ne {\\k10}num{\\k10}ber {\\k10}%d "
                          "{\\k10}sings {\\k10}a{\\k10}long\n",
                          second, second + 1, 40 + line * 85, line);
            script += event;
        }
    // The sign is on layer 1 for ten seconds, longer than the film, so it moves across every
    // frame.
    script += "Dialogue: 1,0:00:00.00,0:00:10.00,Kara,,0,0,0,,{\\move(200,900,1600,900)\\frz15\\c&H0000FF&}SIGN\n";
    return script;
}

const std::string& Folder()
{
    // Built once per process on the first call; the process id in the name keeps concurrent runs
    // apart.
    static std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path() / ("qorva-styled-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::ofstream(path + "/kara.ass") << KaraokeScript();
        std::string film = path + "/film.mkv";
        // num-buffers gives 5 × 60 = 300 frames, five seconds at 60/1; && runs ffmpeg only after
        // gst-launch succeeded, and -c copy adds the script as a track without re-encoding.
        std::string make = "gst-launch-1.0 -q videotestsrc pattern=smpte num-buffers=" + std::to_string(int(FilmSeconds * 60)) +
                           " ! video/x-raw,width=1920,height=1080,framerate=60/1 ! avenc_mpeg4 bitrate=8000000 ! "
                           "matroskamux ! filesink location=" + film + " >/dev/null 2>&1 && "
                           "ffmpeg -loglevel error -y -i " + film + " -i " + path + "/kara.ass -c copy " + path +
                           "/film-ass.mkv";
        // A failure is only printed; the benchmarks find out when the film does not render or the
        // pipeline fails.
        if (std::system(make.c_str()) != 0)
            std::fprintf(stderr, "could not make the 1080p film\n");
        return path;
    }();
    return folder;
}

double ProcessCpuSeconds()
{
    // RUSAGE_SELF covers user and system time of all the process's threads, so GStreamer's own
    // threads are counted.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_LibassPictureOf1080pFrame(benchmark::State& state)
{
    TStyledSubtitleRenderer renderer;
    renderer.LoadScript(KaraokeScript());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.Render(t, 1920, 1080));
        // The time steps one 60 fps frame per iteration and wraps to 0 after 5 s, so the renders
        // walk through the script's changing frames.
        t += 1.0 / 60;
        if (t > FilmSeconds)
            t = 0;
    }
}
BENCHMARK(BM_LibassPictureOf1080pFrame)->Unit(benchmark::kMillisecond);

// Plays the film as fast as it decodes; CPU seconds per second of film (range 0: no subtitles,
// 1: our libass overlay).
void BM_OverlayCpuPerFilmSecond(benchmark::State& state)
{
    for (auto _ : state) {
        // The renderer is declared before the graph, so the graph is destroyed first and the
        // overlay's reference to the renderer never outlives it.
        TStyledSubtitleRenderer renderer;
        renderer.LoadScript(KaraokeScript());
        TGraphOptions options;
        // sync=false makes the sinks take buffers as fast as they come, so the film plays at
        // decoding speed.
        options.VideoSink = "fakesink sync=false";
        options.AudioSink = "fakesink sync=false";
        TMediaGraph graph;
        if (!graph.RenderFile(Folder() + "/film.mkv", options).Rendered()) {
            state.SkipWithError("the film does not render");
            return;
        }
        // Range 0 leaves the overlay off and gives the baseline that range 1 is compared against.
        if (state.range(0))
            graph.SetPictureOverlay([&](double s, int w, int h) { return renderer.Render(s, w, h); });
        double before = ProcessCpuSeconds();
        graph.Run();
        TGraphEvent event;
        for (bool done = false; !done;) {
            // All queued events are drained before each 5 ms sleep; the loop ends on completion or
            // an aborting error.
            while (graph.GetEvent(event))
                done = done || event.Code == evComplete || event.Code == evErrorAbort;
            g_usleep(5000);
        }
        // For example, 1.5 CPU seconds over the 5 s film gives 0.3.
        state.counters["cpu_s_per_film_s"] = (ProcessCpuSeconds() - before) / FilmSeconds;
    }
}
BENCHMARK(BM_OverlayCpuPerFilmSecond)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// The same script as the film's own track, drawn by GStreamer's assrender.
void BM_AssrenderCpuPerFilmSecond(benchmark::State& state)
{
    // GStreamer must be initialised before gst_parse_launch, since this pipeline is built directly
    // rather than through TMediaGraph.
    gst_init(nullptr, nullptr);
    for (auto _ : state) {
        // The demuxer's first subtitle pad feeds assrender's text sink and the decoded video its
        // video sink, so assrender draws the script over the picture.
        std::string description = "filesrc location=" + Folder() + "/film-ass.mkv ! matroskademux name=d "
                                  "d.video_0 ! queue ! decodebin ! videoconvert ! r.video_sink "
                                  "d.subtitle_0 ! queue ! r.text_sink assrender name=r ! fakesink sync=false";
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        if (!pipeline) {
            state.SkipWithError(error ? error->message : "no pipeline");
            return;
        }
        double before = ProcessCpuSeconds();
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        // Blocks with no timeout until the end of the stream or an error.
        GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                          GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        state.counters["cpu_s_per_film_s"] = (ProcessCpuSeconds() - before) / FilmSeconds;
        gst_message_unref(message);
        gst_object_unref(bus);
        // The pipeline is set to NULL before its last reference is dropped, as GStreamer needs to
        // release its resources.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}
BENCHMARK(BM_AssrenderCpuPerFilmSecond)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
