// Fitting captions to a film's speech on films made here with espeak-ng: the speech track
// read through GStreamer, and the offset and frame-rate scale found for mistimed captions.
#include "Platform/Media/SpeechActivity.h"
#include "Subtitles/SpeechSync.h"
#include "support/SpokenFilm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Created on the first call and shared by every later call, since a function-local static is built
// once per program; files written into it stay there until the program ends.
const TempFolder& Folder()
{
    static TempFolder folder;
    return folder;
}

// Pairs a generated film with the speech activity read from its sound; Activity is left
// default-constructed when the film could not be made.
struct ReadFilm {
    SpokenFilm Film;
    TSpeechActivity Activity;
};

// Each film is made and read once per test program.
const ReadFilm& Film(const std::string& name, const SpokenFilmOptions& options)
{
    // Keyed by file name only: a later call with a known name returns the cached film and ignores
    // its options, so each name must always come with the same options. References into a std::map
    // stay valid as more films are added, so the returned references can be kept.
    static std::map<std::string, ReadFilm> films;
    auto found = films.find(name);
    if (found != films.end())
        return found->second;
    // The entry is inserted before the film is made, so a film that fails is still cached and is
    // not tried again by later calls.
    ReadFilm& read = films[name];
    // Activity is read only when the film was made; otherwise it keeps its default state, and the
    // tests stop at their checks on Activity.Read.
    if (CachedSpokenFilm(options, read.Film))
        read.Activity = ReadSpeechActivity(read.Film.Film, 0);
    return read;
}

const ReadFilm& NoisyFilm()
{
    // 45 captions spoken over pink noise, with speech 12 dB above the bed; shared through the
    // cache by most tests in this file.
    return Film("noisy.mkv", {.Captions = 45, .Seed = 7, .Bed = FilmBed::PinkNoise, .SpeechOverBedDb = 12});
}

TEST(SpeechActivity, FindsTheSpokenCaptionsOverANoiseBed)
{
    const auto& film = NoisyFilm();
    ASSERT_TRUE(film.Activity.Read) << film.Activity.Error;
    EXPECT_TRUE(film.Activity.HasAudio);
    // Speech holds one entry per step of SpeechStepSeconds, so its length times the step must come
    // within 0.2 s of the film's duration.
    EXPECT_NEAR(double(film.Activity.Speech.size()) * SpeechStepSeconds, film.Film.Duration, 0.2);
    // the steps inside words found as speech, the steps well away from any words found as none
    size_t spoken = 0, heard = 0, quiet = 0, falselyHeard = 0;
    // Each step is sorted by its time t: inside some caption's words, near some caption, or quiet.
    // Steps near but not inside any words are counted in neither tally.
    for (size_t step = 0; step < film.Activity.Speech.size(); ++step) {
        const double t = double(step) * SpeechStepSeconds;
        bool inWords = false, nearWords = false;
        for (const auto& caption : film.Film.Truth) {
            // For a caption from 10.0 to 13.0 s, steps in [10.1, 12.3) count as inside words and
            // steps in [9.7, 13.4) as near them, which leaves room for the quiet at the start and
            // end of each spoken line.
            inWords |= t >= caption.Start + 0.1 && t < caption.End - 0.7;
            nearWords |= t >= caption.Start - 0.3 && t < caption.End + 0.4;
        }
        if (inWords) {
            ++spoken;
            heard += film.Activity.Speech[step];
        } else if (!nearWords) {
            ++quiet;
            falselyHeard += film.Activity.Speech[step];
        }
    }
    // At least 85% of the steps inside words must be heard as speech, and fewer than 10% of the
    // quiet steps.
    EXPECT_GT(double(heard) / double(spoken), 0.85);
    EXPECT_LT(double(falselyHeard) / double(quiet), 0.1);
}

// The error applied to the true caption times: Scale stretches them and Offset shifts them, both
// in MistimedCaptions.
struct Mistiming {
    double Scale;
    double Offset;
};

TEST(SpeechSync, FindsTheOffsetAndFrameRateOfMistimedCaptions)
{
    const auto& film = NoisyFilm();
    ASSERT_TRUE(film.Activity.Read) << film.Activity.Error;
    // Pure shifts at scale 1: small ones, 90 s either way, and 37.25 s, which is not a whole
    // number of seconds.
    std::vector<Mistiming> cases = {{1, 2.4}, {1, -0.7}, {1, -90}, {1, 90}, {1, 37.25}};
    // Each ratio in SyncScales other than 1 is tried with an 8.5 s shift, so every scale the fit
    // may choose is covered.
    for (const auto& scale : SyncScales)
        if (scale.Ratio != 1)
            cases.push_back({scale.Ratio, 8.5});
    // Two ratios given directly, each with a large shift.
    cases.push_back({25 / 23.976, -60});
    cases.push_back({25.0 / 30, 45});
    for (const auto& mistiming : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << mistiming.Scale << ", offset " << mistiming.Offset);
        auto captions = MistimedCaptions(film.Film.Truth, mistiming.Scale, mistiming.Offset);
        TSpeechSync fit = FitCaptionsToSpeech(CaptionTimesOf(captions), film.Activity.Speech);
        EXPECT_EQ(fit.Status, TSpeechSyncStatus::Fitted);
        EXPECT_GE(fit.Confidence, MinSyncConfidence);
        // The scale must match within 1e-9, not approximately.
        EXPECT_NEAR(fit.Scale, mistiming.Scale, 1e-9);
        auto errors = FitStartErrors(film.Film.Truth, mistiming.Scale, mistiming.Offset, fit);
        // With 45 captions, the errors at index 22 and at index 42 are checked, against 0.10 s and
        // 0.25 s.
        EXPECT_LT(errors[errors.size() / 2], 0.10);
        EXPECT_LT(errors[errors.size() * 95 / 100], 0.25);
    }
}

TEST(SpeechSync, CaptionsInTimeStayWhereTheyAre)
{
    const auto& film = NoisyFilm();
    // The true times, unchanged, must be reported as AlreadyInSync rather than Fitted.
    TSpeechSync fit = FitCaptionsToSpeech(CaptionTimesOf(film.Film.Truth), film.Activity.Speech);
    EXPECT_EQ(fit.Status, TSpeechSyncStatus::AlreadyInSync);
}

TEST(SpeechSync, MissingAndExtraCaptionsStillFit)
{
    const auto& film = NoisyFilm();
    auto captions = MistimedCaptions(film.Film.Truth, 1, -12);
    // Captions are both dropped and added after the 12 s shift; the fit must still find the shift
    // within 0.1 s, with the scale exactly 1.
    auto edited = WithMissingAndExtraCaptions(captions);
    TSpeechSync fit = FitCaptionsToSpeech(CaptionTimesOf(edited), film.Activity.Speech);
    EXPECT_EQ(fit.Status, TSpeechSyncStatus::Fitted);
    EXPECT_NEAR(fit.Offset, -12, 0.1);
    EXPECT_EQ(fit.Scale, 1);
}

TEST(SpeechSync, SpeechSixDecibelsOverTheBedStillFits)
{
    // Speech only 6 dB above the bed, half the noisy film's margin, over white noise and over
    // music.
    for (FilmBed bed : {FilmBed::WhiteNoise, FilmBed::Music}) {
        SCOPED_TRACE(int(bed));
        // The bed's number is part of the file name, so each bed gets its own cached film.
        const auto& film = Film("loud-bed-" + std::to_string(int(bed)) + ".mkv",
                                {.Captions = 35, .Seed = 11, .Bed = bed, .SpeechOverBedDb = 6});
        ASSERT_TRUE(film.Activity.Read) << film.Activity.Error;
        auto captions = MistimedCaptions(film.Film.Truth, 25 / 23.976, -4.2);
        TSpeechSync fit = FitCaptionsToSpeech(CaptionTimesOf(captions), film.Activity.Speech);
        EXPECT_EQ(fit.Status, TSpeechSyncStatus::Fitted);
        auto errors = FitStartErrors(film.Film.Truth, 25 / 23.976, -4.2, fit);
        EXPECT_LT(errors[errors.size() / 2], 0.10);
        EXPECT_LT(errors[errors.size() * 95 / 100], 0.25);
    }
}

TEST(SpeechSync, FilmsThatCannotBeFittedSaySoAndLeaveTheCaptions)
{
    // Every film below starts from these options; the options lambda copies them and applies one
    // change.
    const SpokenFilmOptions base{.Captions = 15, .Seed = 3};
    auto options = [&](auto change) {
        SpokenFilmOptions o = base;
        change(o);
        return o;
    };
    // Three films that cannot be fitted: silence with no speech, music with no speech, and a film
    // with no audio at all.
    const auto& silent = Film("silent.mkv", options([](auto& o) { o.Bed = FilmBed::Silence, o.Speak = false; }));
    const auto& music = Film("music.mkv", options([](auto& o) { o.Bed = FilmBed::Music, o.Speak = false; }));
    const auto& mute = Film("mute.mkv", options([](auto& o) { o.Audio = false; }));
    ASSERT_TRUE(silent.Activity.Read) << silent.Activity.Error;
    ASSERT_TRUE(music.Activity.Read) << music.Activity.Error;

    // The file without audio still opens; only the read fails, with this exact error text.
    EXPECT_TRUE(mute.Activity.Opened);
    EXPECT_FALSE(mute.Activity.HasAudio);
    EXPECT_FALSE(mute.Activity.Read);
    EXPECT_EQ(mute.Activity.Error, "the film has no audio");

    auto captions = CaptionTimesOf(MistimedCaptions(silent.Film.Truth, 1, 3));
    // The same captions, shifted by 3 s, give NoSpeech on silence; on music either Unsure or
    // NoSpeech passes, and the confidence is printed when neither is returned.
    EXPECT_EQ(FitCaptionsToSpeech(captions, silent.Activity.Speech).Status, TSpeechSyncStatus::NoSpeech);
    TSpeechSync musicFit = FitCaptionsToSpeech(captions, music.Activity.Speech);
    EXPECT_TRUE(musicFit.Status == TSpeechSyncStatus::Unsure || musicFit.Status == TSpeechSyncStatus::NoSpeech)
        << "confidence " << musicFit.Confidence;

    const auto& spoken = NoisyFilm();
    captions = CaptionTimesOf(MistimedCaptions(spoken.Film.Truth, 1, 3));
    // One caption fewer than MinSyncCaptions gives TooFewCaptions, even though this film has
    // speech.
    captions.resize(MinSyncCaptions - 1);
    EXPECT_EQ(FitCaptionsToSpeech(captions, spoken.Activity.Speech).Status, TSpeechSyncStatus::TooFewCaptions);
}

TEST(SpeechActivity, AFileThatIsNoFilmIsNotRead)
{
    // A text file with a film's extension is not even opened.
    const std::string text = Folder().Write("text.mkv", "not a film at all\n");
    TSpeechActivity activity = ReadSpeechActivity(text, 0);
    EXPECT_FALSE(activity.Opened);
    EXPECT_FALSE(activity.Read);
    EXPECT_FALSE(activity.Error.empty());
    // A file that was never written is not read either; only Read and Error are checked here.
    activity = ReadSpeechActivity(Folder() / "missing.mkv", 0);
    EXPECT_FALSE(activity.Read);
    EXPECT_FALSE(activity.Error.empty());
}

}  // namespace
