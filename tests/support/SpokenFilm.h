// Films whose speech is known: captions spoken by espeak-ng at their own start times over a
// bed of noise or music, muxed by ffmpeg with a plain picture; and their subtitle files.
#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Subtitles/SpeechSync.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

struct SpokenCaption {
    double Start;  // seconds: where the words begin
    double End;    // the words' end plus a short hold, as subtitle makers time them
    std::string Text;
};

enum class FilmBed { Silence, WhiteNoise, PinkNoise, Music };

struct SpokenFilmOptions {
    int Captions = 40;
    unsigned Seed = 1;
    FilmBed Bed = FilmBed::PinkNoise;
    double SpeechOverBedDb = 20;  // the speech's level over the bed's
    bool Speak = true;            // false: the bed alone (the captions are still made)
    bool Audio = true;            // false: a film with a picture only
    double LeadIn = 5;            // seconds before the first caption
};

struct SpokenFilm {
    std::string Film;
    std::vector<SpokenCaption> Truth;  // the captions at the times they are spoken
    double Duration = 0;
};

// The caption texts: short sentences in English and Polish, alternating.
inline std::string SpokenCaptionText(std::mt19937& random, bool polish)
{
    static const char* const English[] = {"where", "did", "you", "put", "the", "keys", "I", "never", "saw", "them",
                                          "we", "have", "to", "leave", "tonight", "before", "it", "gets", "dark",
                                          "listen", "carefully", "nobody", "knows", "about", "this", "place",
                                          "tomorrow", "morning", "is", "too", "late", "for", "all", "of", "us"};
    static const char* const Polish[] = {"gdzie", "jest", "mój", "brat", "nie", "wiem", "co", "powiedzieć",
                                         "musimy", "wyjść", "przed", "nocą", "to", "było", "dawno", "temu",
                                         "chodź", "ze", "mną", "szybko", "jutro", "rano", "pojedziemy", "do",
                                         "miasta", "słyszysz", "mnie", "zostań", "tutaj", "proszę"};
    const auto* words = polish ? Polish : English;
    const size_t count = polish ? std::size(Polish) : std::size(English);
    std::string text;
    const int length = 3 + int(random() % 6);
    for (int i = 0; i < length; ++i)
        text += (i ? " " : "") + std::string(words[random() % count]);
    return text;
}

// Speech samples without the synthesizer's silence at either end.
inline std::vector<int16_t> TrimmedSpeech(std::vector<int16_t> samples)
{
    size_t first = 0, last = samples.size();
    while (first < last && std::abs(samples[first]) < 300)
        ++first;
    while (last > first && std::abs(samples[last - 1]) < 300)
        --last;
    return {samples.begin() + long(first), samples.begin() + long(last)};
}

inline bool WriteWave(const std::string& path, const std::vector<float>& samples, int rate)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out << "RIFF";
    put32(36 + bytes);
    out << "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(uint32_t(rate)), put32(uint32_t(rate) * 2), put16(2), put16(16);
    out << "data";
    put32(bytes);
    for (float sample : samples)
        put16(uint16_t(int16_t(std::lround(std::clamp(sample, -32767.0f, 32767.0f)))));
    return bool(out);
}

// A bed of duration samples with a root-mean-square level of 1.
inline std::vector<float> FilmBedSamples(FilmBed bed, size_t count, int rate, std::mt19937& random)
{
    std::vector<float> samples(count);
    std::normal_distribution<float> noise(0, 1);
    double b0 = 0, b1 = 0, b2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        switch (bed) {
        case FilmBed::Silence:
            break;
        case FilmBed::WhiteNoise:
            samples[i] = noise(random);
            break;
        case FilmBed::PinkNoise: {  // three first-order stages: close enough to 1/f for a bed
            const double white = noise(random);
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            samples[i] = float(b0 + b1 + b2 + white * 0.1848);
            break;
        }
        case FilmBed::Music: {  // a chord a bar, struck on every beat
            static const double Chords[][3] = {{220, 277.2, 329.6}, {196, 246.9, 293.7}, {174.6, 220, 261.6},
                                               {196, 246.9, 311.1}};
            const auto& chord = Chords[size_t(t / 2) % 4];
            const double beat = std::fmod(t, 0.5);
            double value = 0;
            for (double f : chord)
                value += std::sin(2 * std::numbers::pi * f * t) + 0.3 * std::sin(4 * std::numbers::pi * f * t);
            samples[i] = float(value * (0.4 + 0.6 * std::exp(-beat * 6)));
            break;
        }
        }
    }
    double power = 0;
    for (float s : samples)
        power += double(s) * s;
    const double rms = std::sqrt(power / std::max<size_t>(count, 1));
    if (rms > 0)
        for (float& s : samples)
            s = float(s / rms);
    return samples;
}

// Writes folder/name (Matroska: a 25 fps picture and, unless options.Audio is false, MP3
// sound) with options.Captions captions spoken; false when a tool failed.
inline bool MakeSpokenFilm(const TempFolder& folder, const std::string& name, const SpokenFilmOptions& options,
                           SpokenFilm& film)
{
    std::string error;
    if (!TSpeechEngine::Start("", error))
        return false;
    const int rate = TSpeechEngine::SampleRate();
    std::mt19937 random(options.Seed);
    std::uniform_real_distribution<double> gap(0.4, 2.5), hold(0.1, 0.6);
    std::vector<std::vector<int16_t>> spoken;
    film.Truth.clear();
    double at = options.LeadIn;
    for (int i = 0; i < options.Captions; ++i) {
        const bool polish = i % 2;
        std::string text = SpokenCaptionText(random, polish);
        std::vector<int16_t> samples;
        if (!TSpeechEngine::Synthesize(text, polish ? "pl" : "en", TSpeechEngine::NormalRate, samples))
            return false;
        samples = TrimmedSpeech(std::move(samples));
        const double length = double(samples.size()) / rate;
        film.Truth.push_back({at, at + length + hold(random), text});
        spoken.push_back(std::move(samples));
        at += length + gap(random);
    }
    film.Duration = at + 5;
    std::vector<float> speech(size_t(film.Duration * rate));
    double speechPower = 0;
    size_t speechCount = 0;
    for (size_t i = 0; i < spoken.size(); ++i) {
        const size_t first = size_t(film.Truth[i].Start * rate);
        for (size_t j = 0; j < spoken[i].size() && first + j < speech.size(); ++j) {
            speech[first + j] = spoken[i][j];
            speechPower += double(spoken[i][j]) * spoken[i][j];
        }
        speechCount += spoken[i].size();
    }
    const double speechLevel = std::sqrt(speechPower / std::max<size_t>(speechCount, 1));
    auto bed = FilmBedSamples(options.Bed, speech.size(), rate, random);
    const float bedLevel = float(speechLevel / std::pow(10.0, options.SpeechOverBedDb / 20));
    // the whole mix at half the level: speech peaks over a loud bed would clip
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = 0.5f * ((options.Speak ? speech[i] : 0.0f) + bed[i] * bedLevel);

    film.Film = folder / name;
    const std::string wave = folder / (name + ".wav");
    if (options.Audio && !WriteWave(wave, speech, rate))
        return false;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2f", film.Duration);
    // a small picture at 10 frames a second: the sound is what these films are for
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x203050:s=320x180:r=10:d=" +
                          std::string(duration) + (options.Audio ? " -i " + ShellQuote(wave) : "") +
                          " -c:v mpeg4 -q:v 12" + (options.Audio ? " -c:a libmp3lame -b:a 64k" : "") + " " +
                          ShellQuote(film.Film) + " >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    std::remove(wave.c_str());
    return made;
}

// The film for options, made once for all test programs and runs (a folder in the temporary
// folder keeps it with its captions); each test process would otherwise spend seconds on it.
inline bool CachedSpokenFilm(const SpokenFilmOptions& options, SpokenFilm& film)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "qorva-spoken-films-1").string();
    std::filesystem::create_directories(folder);
    char name[128];
    std::snprintf(name, sizeof name, "%d-%u-%d-%g-%d%d-%g", options.Captions, options.Seed, int(options.Bed),
                  options.SpeechOverBedDb, options.Speak, options.Audio, options.LeadIn);
    const std::string path = folder + "/" + name + ".mkv", truthPath = path + ".captions";
    std::ifstream truth(truthPath);
    if (truth >> film.Duration) {
        SpokenCaption caption;
        while (truth >> caption.Start >> caption.End && std::getline(truth >> std::ws, caption.Text))
            film.Truth.push_back(caption);
        film.Film = path;
        return true;
    }
    TempFolder work;
    if (!MakeSpokenFilm(work, "film.mkv", options, film))
        return false;
    std::ofstream out(work / "captions");
    out.precision(17);
    out << film.Duration << "\n";
    for (const auto& caption : film.Truth)
        out << caption.Start << " " << caption.End << " " << caption.Text << "\n";
    out.close();
    // renamed into place, film first: another process finds both or neither
    std::filesystem::rename(film.Film, path);
    std::filesystem::rename(work / "captions", truthPath);
    film.Film = path;
    return true;
}

// The captions as a subtitle file would place them when made for a version of the film in
// which time runs as film time = scale x file time + offset.
inline std::vector<SpokenCaption> MistimedCaptions(const std::vector<SpokenCaption>& truth, double scale, double offset)
{
    std::vector<SpokenCaption> captions;
    for (const auto& caption : truth)
        captions.push_back({(caption.Start - offset) / scale, (caption.End - offset) / scale, caption.Text});
    return captions;
}

// The on-screen times of the captions a film can show (those starting before 0 left out).
inline std::vector<TCaptionTime> CaptionTimesOf(const std::vector<SpokenCaption>& captions)
{
    std::vector<TCaptionTime> times;
    for (const auto& caption : captions)
        if (caption.Start >= 0)
            times.push_back({caption.Start, caption.End});
    return times;
}

// How far a fit puts each caption's start from where its words begin, for captions mistimed
// by scale and offset (seconds, smallest first).
inline std::vector<double> FitStartErrors(const std::vector<SpokenCaption>& truth, double scale, double offset,
                                          const TSpeechSync& fit)
{
    std::vector<double> errors;
    for (const auto& caption : truth) {
        const double fileStart = (caption.Start - offset) / scale;
        errors.push_back(std::fabs(fit.Scale * fileStart + fit.Offset - caption.Start));
    }
    std::sort(errors.begin(), errors.end());
    return errors;
}

// The captions with every tenth one gone and, after every tenth, one nobody speaks where the
// gap leaves room for it: what a file made for another cut of the film looks like.
inline std::vector<SpokenCaption> WithMissingAndExtraCaptions(const std::vector<SpokenCaption>& captions)
{
    std::vector<SpokenCaption> edited;
    for (size_t i = 0; i < captions.size(); ++i) {
        if (i % 10 != 3)
            edited.push_back(captions[i]);
        if (i % 10 == 6 && i + 1 < captions.size() && captions[i + 1].Start - captions[i].End > 1.2)
            edited.push_back({captions[i].End + 0.1, captions[i].End + 1.0, "(unspoken)"});
    }
    return edited;
}

// SubRip text of the captions (those starting before 0 left out, as a film has no time there).
inline std::string SubRipText(const std::vector<SpokenCaption>& captions)
{
    auto time = [](double seconds) {
        long ms = std::lround(seconds * 1000);
        char text[32];
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                      ms % 1000);
        return std::string(text);
    };
    std::string out;
    int number = 0;
    for (const auto& caption : captions)
        if (caption.Start >= 0)
            out += std::to_string(++number) + "\n" + time(caption.Start) + " --> " + time(caption.End) + "\n" +
                   caption.Text + "\n\n";
    return out;
}
