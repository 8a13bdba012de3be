// The speech layer on espeak-ng: starting the synthesizer, its voices, and speaking a text
// into samples. The synthesizer is one per process; every call here takes its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TSpeechVoice {
    std::string Name;        // "Polish"
    std::string Identifier;  // "zlw/pl"
    std::string Language;    // "pl"
};

class TSpeechEngine {
public:
    static constexpr int NormalRate = 175;   // words a minute
    static constexpr int MinRate = 80;
    static constexpr int MaxRate = 450;

    // Starts the synthesizer on its data in dataPath (empty: the library's own place) unless
    // it runs already. False, with the reason in error, when it cannot start (no data files).
    static bool Start(const std::string& dataPath, std::string& error);
    static bool Started();
    static int SampleRate();  // of the samples Synthesize gives; 0 before Start
    static std::vector<TSpeechVoice> Voices();

    // text (UTF-8) spoken by voice (a name, identifier or language) at rate words a minute,
    // as mono 16-bit samples. Gives up early, returning false, once cancel is set.
    static bool Synthesize(const std::string& text, const std::string& voice, int rate, std::vector<int16_t>& samples,
                           const std::atomic<bool>* cancel = nullptr);
};
