// Sync to speech: the accuracy over a table of mistimed subtitle files on films spoken by
// espeak-ng (210 captions each, four beds down to speech 6 dB over white noise), and reading
// and fitting a two-hour film (AC3 5.1, 48 kHz). bench/speech-sync-compare.sh adds the whole
// program's wall time and memory and the ffmpeg floor for reading the same sound.
#include "Platform/Media/SpeechActivity.h"
#include "Subtitles/SpeechSync.h"
#include "support/SpokenFilm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int FilmCaptions = 210;
constexpr int TwoHourRepeats = 10;  // of the first film, about 12 minutes long

// Pairs the label printed above each results table with the options handed to CachedSpokenFilm.
struct TBedCase {
    const char* Name;
    SpokenFilmOptions Options;
};

// Each bed has its own seed; the noise beds step the speech level down from 18 to 6 dB over the
// noise.
const TBedCase Beds[] = {
    {"pink noise, speech 18 dB over it", {.Captions = FilmCaptions, .Seed = 21, .Bed = FilmBed::PinkNoise, .SpeechOverBedDb = 18}},
    {"white noise, 12 dB", {.Captions = FilmCaptions, .Seed = 22, .Bed = FilmBed::WhiteNoise, .SpeechOverBedDb = 12}},
    {"white noise, 6 dB", {.Captions = FilmCaptions, .Seed = 23, .Bed = FilmBed::WhiteNoise, .SpeechOverBedDb = 6}},
    {"music, 6 dB", {.Captions = FilmCaptions, .Seed = 24, .Bed = FilmBed::Music, .SpeechOverBedDb = 6}},
};

// Scale and Offset go both to MistimedCaptions, to make the wrong timing, and to FitStartErrors,
// to score the fit against it.
struct TMistiming {
    double Scale;
    double Offset;
    bool Edited;  // 10 % of the captions gone, 10 % more that nobody speaks
};

// Seven offset-only cases, three offsets for each ratio in SyncScales other than 1, and three
// edited cases: with four such ratios that is 7 + 12 + 3 = 22 cases per bed.
std::vector<TMistiming> Mistimings()
{
    std::vector<TMistiming> cases;
    for (double offset : {-90.0, -45.0, -2.4, 0.5, 7.3, 30.0, 90.0})
        cases.push_back({1, offset, false});
    for (const auto& scale : SyncScales)
        if (scale.Ratio != 1)
            for (double offset : {-60.0, 4.0, 75.0})
                cases.push_back({scale.Ratio, offset, false});
    cases.push_back({1, 12, true});
    cases.push_back({25 / 23.976, -20, true});
    cases.push_back({23.976 / 25, 40, true});
    return cases;
}

double Seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_SyncAccuracy(benchmark::State& state)
{
    int cases = 0, good = 0;
    for (auto _ : state) {
        for (const auto& bed : Beds) {
            SpokenFilm film;
            if (!CachedSpokenFilm(bed.Options, film)) {
                state.SkipWithError("the film could not be made");
                return;
            }
            // Read once per bed and reused for every mistiming of that bed.
            TSpeechActivity activity = ReadSpeechActivity(film.Film, 0);
            // The per-case table goes to stderr, apart from the benchmark report; %% prints a
            // single percent sign.
            std::fprintf(stderr, "\n%s: %zu captions, %.0f s\n  scale      offset  edited  found scale  offset   median  95%%     conf\n",
                         bed.Name, film.Truth.size(), film.Duration);
            for (const auto& mistiming : Mistimings()) {
                auto captions = MistimedCaptions(film.Truth, mistiming.Scale, mistiming.Offset);
                if (mistiming.Edited)
                    captions = WithMissingAndExtraCaptions(captions);
                TSpeechSync fit = FitCaptionsToSpeech(CaptionTimesOf(captions), activity.Speech);
                auto errors = FitStartErrors(film.Truth, mistiming.Scale, mistiming.Offset, fit);
                // Read by position: with 210 errors the median is element 105 and the 95 % value
                // element 199.
                const double median = errors[errors.size() / 2], p95 = errors[errors.size() * 95 / 100];
                const bool moved = fit.Status == TSpeechSyncStatus::Fitted || fit.Status == TSpeechSyncStatus::AlreadyInSync;
                // A case counts only when the fit reports Fitted or AlreadyInSync and both limits
                // hold: median at most 0.10 s, 95 % at most 0.25 s.
                const bool within = moved && median <= 0.10 && p95 <= 0.25;
                ++cases;
                good += within;
                std::fprintf(stderr, "  %.6f %7.1f  %-6s  %.6f %8.2f  %6.3f  %6.3f  %.2f %s\n", mistiming.Scale,
                             mistiming.Offset, mistiming.Edited ? "yes" : "no", fit.Scale, fit.Offset, median, p95,
                             fit.Confidence, within ? "" : "MISSED");
            }
        }
    }
    state.counters["cases"] = cases;
    state.counters["within_goal"] = good;
    state.counters["rate_percent"] = cases ? 100.0 * good / cases : 0;
}
// One iteration: the counters add up over every iteration, so more would count each case again.
BENCHMARK(BM_SyncAccuracy)->Iterations(1)->Unit(benchmark::kSecond);

// The first film played ten times over with its sound as AC3 5.1 at 48 kHz, and its captions
// 3.1 s late and timed for 25 fps; kept beside the cached films for the comparison script.
bool TwoHourFilm(SpokenFilm& film, std::string& subtitles)
{
    SpokenFilm part;
    if (!CachedSpokenFilm(Beds[0].Options, part))
        return false;
    // Both paths sit beside the cached first film, and the long film is made only when absent, so
    // later runs reuse it.
    film.Film = part.Film + ".2h.mkv";
    subtitles = part.Film + ".2h.srt";
    film.Duration = part.Duration * TwoHourRepeats;
    // Copy i has its captions shifted by i film lengths; with a 720 s film, the fourth copy's
    // first caption starts 2160 s later.
    for (int i = 0; i < TwoHourRepeats; ++i)
        for (const auto& caption : part.Truth)
            film.Truth.push_back({caption.Start + i * part.Duration, caption.End + i * part.Duration, caption.Text});
    if (!std::filesystem::exists(film.Film)) {
        // ffmpeg writes to a separate name and the file is renamed only on success, so a failed
        // run leaves nothing at the path checked above.
        const std::string making = film.Film + ".making.mkv";
        // -stream_loop 9 plays the input ten times; the picture is copied and the sound re-encoded
        // as six-channel AC3 at 48 kHz.
        const std::string command = "ffmpeg -nostdin -v error -y -stream_loop " + std::to_string(TwoHourRepeats - 1) +
                                    " -i " + ShellQuote(part.Film) +
                                    " -map 0 -c:v copy -c:a ac3 -ac 6 -ar 48000 -b:a 384k " + ShellQuote(making);
        if (std::system(command.c_str()) != 0)
            return false;
        std::filesystem::rename(making, film.Film);
    }
    // The subtitle file is rewritten on every call, with the same 25/23.976 scale and 3.1 s offset
    // the fit below is scored on.
    std::ofstream(subtitles) << SubRipText(MistimedCaptions(film.Truth, 25 / 23.976, 3.1));
    return true;
}

void BM_ReadTwoHourFilm(benchmark::State& state)
{
    SpokenFilm film;
    std::string subtitles;
    if (!TwoHourFilm(film, subtitles)) {
        state.SkipWithError("the two-hour film could not be made");
        return;
    }
    TSpeechActivity activity;
    // Only the reading is in the timed loop; the fit is timed once, after it, with steady_clock.
    for (auto _ : state)
        activity = ReadSpeechActivity(film.Film, 0);
    state.counters["decode_s"] = activity.DecodeSeconds;
    state.counters["detect_s"] = activity.DetectSeconds;
    // The length the speech activity covers, one value per step of SpeechStepSeconds.
    state.counters["film_s"] = double(activity.Speech.size()) * SpeechStepSeconds;

    auto started = std::chrono::steady_clock::now();
    TSpeechSync fit = FitCaptionsToSpeech(CaptionTimesOf(MistimedCaptions(film.Truth, 25 / 23.976, 3.1)), activity.Speech);
    state.counters["fit_s"] = Seconds(std::chrono::steady_clock::now() - started);
    auto errors = FitStartErrors(film.Truth, 25 / 23.976, 3.1, fit);
    state.counters["median_error_s"] = errors[errors.size() / 2];
    state.counters["captions"] = double(film.Truth.size());
}
BENCHMARK(BM_ReadTwoHourFilm)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
