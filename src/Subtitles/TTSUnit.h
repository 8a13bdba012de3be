// TTTS: the Lector. Cleans a caption of symbols speech reads badly, picks a voice by the
// caption's language, fits the speaking rate to the caption's time and speaks on its own
// thread, one caption at a time, a newer caption replacing any not yet spoken.
#pragma once

#include "Platform/Speech/SpeechSink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Replacements applied in this order, every occurrence, letters compared without case.
struct TSpeechReplacement {
    const char* Find;
    const char* Replace;
};
extern const std::vector<TSpeechReplacement> SpeechReplacements;

// The espeak-ng language for a caption: "pl" for Polish letters or common Polish words, "en"
// for common English words, else fallback.
std::string CaptionLanguage(const std::string& text, const std::string& fallback);

// The rate (words a minute) that makes speech lasting spokenSeconds at rate last at most
// availableSeconds; never below rate, never above twice TSpeechEngine::NormalRate.
int FittedRate(int rate, double spokenSeconds, double availableSeconds);

class TTTS {
public:
    // sink: where the samples are played (owned). dataPath: espeak-ng's data (empty: its own).
    explicit TTTS(std::unique_ptr<TSpeechSink> sink, const std::string& dataPath = {});
    ~TTTS();  // stops speaking and the thread
    TTTS(const TTTS&) = delete;
    TTTS& operator=(const TTTS&) = delete;

    // True when at least one voice exists; without, Speak and StopSpeaking do nothing.
    bool Init(const std::string& dataPath = {});
    std::string PrepareSpeechText(const std::string& text) const;

    // Speaks text after the caption being spoken now; availableSeconds (0: no limit) is the
    // time the caption has until the next one, which the rate is fitted to.
    void Speak(const std::string& text, double availableSeconds = 0);
    // Stops what is spoken and forgets what waits, then speaks text at once ("Say it").
    void SpeakNow(const std::string& text);
    void StopSpeaking();

    // The samples and rate the Lector would speak text with (empty for nothing to say).
    std::vector<int16_t> Render(const std::string& text, double availableSeconds, int* rate = nullptr,
                                std::string* voice = nullptr);

    // The chosen voice's name; empty: by each caption's language.
    std::string GetVoiceName() const;
    void SetVoiceName(const std::string& name);
    // The installed voices' names, for the Preferences' list.
    std::vector<std::string> VoiceList() const;
    // The language used when a caption's own is not recognised ("pl", "en").
    void SetInterfaceLanguage(const std::string& language);

    int VoiceCount = 0;  // -1 when the engine could not start
    bool UseReplacements = true;
    bool FitRate = true;

    // Raised on the Lector's thread: true when it starts speaking, false when it has
    // nothing more to say.
    std::function<void(bool speaking)> OnSpeakingChanged;

    // For tests: captions spoken to the end, and those dropped unspoken.
    std::atomic<int> SpokenCount{0};
    std::atomic<int> DroppedCount{0};
    bool Speaking() const { return FSpeaking.load(); }

private:
    struct TUtterance {
        std::string Text;
        double Available = 0;
    };
    void Run();

    std::unique_ptr<TSpeechSink> FSink;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::optional<TUtterance> FPending;  // at most one caption waits
    bool FQuit = false;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FSpeaking{false};
    std::string FVoice;
    std::string FInterfaceLanguage = "en";
    std::thread FThread;
};
