// The Lector on the real espeak-ng and GStreamer: the text clean-up, the voice by the
// caption's language, the rate that fits a caption's time, the bounded queue, stopping, the
// speech that reaches a file sink, and the silent failure without the engine's data.
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/SpeechOutput.h"
#include "Subtitles/TTSUnit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

bool WaitFor(const std::function<bool()>& done, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A sink that plays in real time and makes no sound.
std::unique_ptr<TSpeechSink> SilentRealTimeSink()
{
    return std::make_unique<TSpeechOutput>("fakesink sync=true");
}

double Seconds(const std::vector<int16_t>& samples) { return double(samples.size()) / TSpeechEngine::SampleRate(); }

// Share of 20 ms windows of a 16-bit mono WAV file whose level is above -40 dBFS.
double LoudShare(const std::string& path, int& windows)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    size_t at = data.find("data");
    windows = 0;
    if (at == std::string::npos)
        return 0;
    const int16_t* samples = reinterpret_cast<const int16_t*>(data.data() + at + 8);
    size_t count = (data.size() - at - 8) / 2;
    const size_t window = 441;  // 20 ms at 22050 Hz
    int loud = 0;
    for (size_t start = 0; start + window <= count; start += window, ++windows) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        double rms = std::sqrt(sum / window) / 32768.0;
        loud += rms > 0.01;
    }
    return windows ? double(loud) / windows : 0;
}

}  // namespace

TEST(Lector, SpeechReplacements)
{
    TTTS tts(nullptr);
    struct Row {
        const char* text;
        const char* spoken;
    } rows[] = {
        {"... - [word] it's", "    word its"},
        {"Wait....", "Wait "},
        {"a.....b", "a b"},
        {"{\"<x>\"} ~a\\b/c", "x abc"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(tts.PrepareSpeechText(r.text), r.spoken) << r.text;
    tts.UseReplacements = false;
    EXPECT_EQ(tts.PrepareSpeechText("[x]"), "[x]");
}

TEST(Lector, VoiceFollowsTheCaptionsLanguage)
{
    struct Row {
        const char* text;
        const char* fallback;
        const char* language;
    } rows[] = {
        {"Dzień dobry, jak się masz?", "en", "pl"},
        {"Nie wiem, co to jest.", "en", "pl"},          // common words without Polish letters
        {"I don't know what you want.", "pl", "en"},
        {"Where is the money?", "pl", "en"},
        {"12:45 !!!", "pl", "pl"},                     // nothing to tell: the interface's
        {"Xyzzy plugh", "en", "en"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CaptionLanguage(r.text, r.fallback), r.language) << r.text;

    TTTS tts(nullptr);
    ASSERT_GT(tts.VoiceCount, 0);
    std::string voice;
    EXPECT_FALSE(tts.Render("Dzień dobry", 0, nullptr, &voice).empty());
    EXPECT_EQ(voice, "pl");
    tts.SetVoiceName("English (Great Britain)");
    tts.Render("Dzień dobry", 0, nullptr, &voice);
    EXPECT_EQ(voice, "English (Great Britain)");  // a chosen voice wins
    auto voices = tts.VoiceList();
    EXPECT_GT(voices.size(), 10u);
    EXPECT_NE(std::find(voices.begin(), voices.end(), "Polish"), voices.end());
}

TEST(Lector, RateFitsTheCaptionsTime)
{
    EXPECT_EQ(FittedRate(175, 2, 3), 175);
    EXPECT_EQ(FittedRate(175, 4, 2), 350);
    EXPECT_EQ(FittedRate(175, 10, 2), 350);  // never above twice the normal rate
    EXPECT_EQ(FittedRate(175, 4, 0), 175);   // no limit given

    TTTS tts(nullptr);
    const std::string caption = "Nie mogę uwierzyć, że zostawiłeś klucze w samochodzie, który stał przed domem.";
    int normalRate = 0, rate = 0;
    const double normal = Seconds(tts.Render(caption, 0, &normalRate));
    EXPECT_EQ(normalRate, TSpeechEngine::NormalRate);
    const double available = normal * 0.7;
    const double fitted = Seconds(tts.Render(caption, available, &rate));
    EXPECT_GT(rate, TSpeechEngine::NormalRate);
    EXPECT_LE(rate, 2 * TSpeechEngine::NormalRate);
    EXPECT_LE(fitted, available) << "spoken at " << rate << " words a minute";

    tts.Render(caption, normal * 0.1, &rate);  // cannot fit: the fastest allowed
    EXPECT_EQ(rate, 2 * TSpeechEngine::NormalRate);
    EXPECT_TRUE(tts.Render("... - ~", 2).empty());  // only symbols: nothing to say
}

TEST(Lector, NewCaptionsReplaceUnspokenOnesAndStopIsImmediate)
{
    TTTS tts(SilentRealTimeSink());
    std::atomic<int> changes{0};
    std::atomic<bool> speaking{false};
    tts.OnSpeakingChanged = [&](bool on) {
        speaking = on;
        ++changes;
    };
    for (int i = 0; i < 10000; ++i)
        tts.Speak("Caption number " + std::to_string(i), 2);
    EXPECT_GE(tts.DroppedCount.load(), 9990);
    ASSERT_TRUE(WaitFor([&] { return speaking.load(); }, 5000));

    // A seek: what is spoken ends at once and nothing waiting follows.
    auto stopped = std::chrono::steady_clock::now();
    tts.StopSpeaking();
    ASSERT_TRUE(WaitFor([&] { return !speaking.load(); }, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(tts.Speaking());
    EXPECT_LE(tts.SpokenCount.load(), 1);

    // Spoken to the end: the speaking state goes on and off once.
    changes = 0;
    tts.Speak("Tak.", 0);
    ASSERT_TRUE(WaitFor([&] { return tts.SpokenCount.load() >= 1 && !speaking.load(); }, 5000));
    EXPECT_EQ(changes.load(), 2);
}

TEST(Lector, SpeechReachesAFileSink)
{
    TempFolder folder;
    const std::string wav = folder / "speech.wav";
    TTTS tts(std::make_unique<TSpeechOutput>("wavenc ! filesink location=" + wav));
    tts.Speak("Dzień dobry. To jest próba lektora.", 0);
    ASSERT_TRUE(WaitFor([&] { return tts.SpokenCount.load() == 1 && !tts.Speaking(); }, 10000));
    int windows = 0;
    double share = LoudShare(wav, windows);
    EXPECT_GT(windows, 50) << "more than a second of sound";
    EXPECT_GT(share, 0.4) << "speech, not silence";
}

TEST(LectorDeathTest, NoEngineDataIsASilentLoggedFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the test program anew: it names the trace file by its parent's id.
    auto traceOf = [](pid_t parent) { return "/tmp/qorva-lector-trace-" + std::to_string(parent); };
    const std::string trace = traceOf(getpid());
    std::remove(trace.c_str());
    TempFolder noData;
    EXPECT_EXIT(
        {
            setenv("QORVA_TRACE", traceOf(getppid()).c_str(), 1);
            TTTS tts(SilentRealTimeSink(), noData.Path);
            tts.Speak("Nikt tego nie usłyszy", 2);
            tts.StopSpeaking();
            bool silent = tts.VoiceCount == -1 && !tts.Speaking() && tts.VoiceList().empty() &&
                          tts.Render("x", 0).empty();
            std::exit(silent ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    std::ifstream in(trace);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[TTTS.Init] Error: Cannot initializa TTS");
    std::remove(trace.c_str());
}
