/*
 * Turns caption text into speech and runs it on one background thread. Speak cleans the text with
 * SpeechReplacements and leaves it in a one-caption slot (FPending), replacing anything still
 * waiting there. Run takes that caption and calls Render, which picks a voice (the set one, or
 * CaptionLanguage) and synthesizes, then re-synthesizes faster with FittedRate when the speech
 * would outlast the caption's time. The samples then go to the owned sink. FCancel is shared by
 * synthesis, playback, StopSpeaking and the destructor, so any of these can cut short the caption
 * in progress.
 */
#include "Subtitles/TTSUnit.h"

#include "Platform/Speech/SpeechEngine.h"
#include "qlib/Trace.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

// Order matters: the longer dot runs come first, so "....." becomes one space instead of "..."
// turning into a space and leaving "..".
const std::vector<TSpeechReplacement> SpeechReplacements = {
    {".....", " "}, {"....", " "}, {"...", " "}, {"-", " "}, {"{", ""},  {"}", ""},
    {"\"", ""},     {"'", ""},     {"[", ""},    {"]", ""},  {"~", ""},  {"<", ""},
    {">", ""},      {"\\", ""},    {"/", ""},
};

namespace {

// Polish letters in UTF-8 (both cases): a caption holding any is Polish.
const char* const PolishLetters[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",
                                     "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};

// Matched against whole words made only of letters and lowercased, so "Nie," counts as "nie".
const std::set<std::string> PolishWords = {
    "nie",  "jest",   "tak",  "jak",   "ale",   "czy", "mnie", "jestem", "dobrze", "dlaczego", "gdzie",
    "tylko", "mam",   "ten",  "tam",   "jego",  "wiem", "pan", "pani",   "ona",    "ty",       "ja",
    "dla",  "przez",  "bardzo", "teraz", "wszystko", "nic", "co", "sie",  "jestes", "jej",      "nas",
    "was",  "kto",    "gdy",  "kiedy", "wiec",  "albo", "oraz", "ktory", "jeszcze", "moze",    "tutaj"};

const std::set<std::string> EnglishWords = {
    "the",  "and",  "you",  "is",   "are",  "what", "it",    "of",    "not",  "this", "that", "i",
    "me",   "my",   "your", "we",   "he",   "she",  "they",  "have",  "was",  "dont", "can",  "will",
    "be",   "for",  "with", "at",   "yes",  "know", "there", "here",  "all",  "just", "want", "right",
    "get",  "come", "where", "why", "how",  "who",  "please", "thank", "sorry", "well", "now", "think"};

// Also true for an empty string, so Speak and Render ignore captions that clean down to nothing.
bool Blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::string CaptionLanguage(const std::string& text, const std::string& fallback)
{
    // One Polish letter anywhere decides the language before any word is counted.
    for (const char* letter : PolishLetters)
        if (text.find(letter) != std::string::npos)
            return "pl";
    // Examples: "Where is it" gives english 3, polish 0, so "en". "ja i ty" gives polish 2 ("ja",
    // "ty") and english 1 ("i"), so "pl".
    int polish = 0, english = 0;
    std::string word;
    auto count = [&] {
        if (word.empty())
            return;
        std::string lower = LowerCase(word);
        polish += PolishWords.count(lower) ? 1 : 0;
        english += EnglishWords.count(lower) ? 1 : 0;
        word.clear();
    };
    // Each byte that is not a letter (and not an apostrophe) ends the current word, and count
    // scores it.
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += c;
        else if (c != '\'')  // "don't" counts as "dont"
            count();
    }
    // Scores the last word, which has no separator after it.
    count();
    if (polish > english)
        return "pl";
    // A tie in which at least one English word was found gives "en". With no known word at all,
    // fallback is returned.
    if (english > 0)
        return "en";
    return fallback;
}

int FittedRate(int rate, double spokenSeconds, double availableSeconds)
{
    // Returns rate unchanged when there is no limit, when the speech already fits, or when rate is
    // already at the ceiling.
    const int ceiling = 2 * TSpeechEngine::NormalRate;
    if (availableSeconds <= 0 || spokenSeconds <= availableSeconds || rate >= ceiling)
        return rate;
    // Scales the rate by how much too long the speech is. Example: rate 100, spoken 6 s, available
    // 4 s gives ceil(150) = 150, then clamped between rate and the ceiling.
    int fitted = int(std::ceil(rate * spokenSeconds / availableSeconds));
    return std::clamp(fitted, rate, ceiling);
}

// ---------------------------------------------------------------------------------------

TTTS::TTTS(std::unique_ptr<TSpeechSink> sink, const std::string& dataPath) : FSink(std::move(sink))
{
    // The thread starts only when Init finds at least one voice. Otherwise FThread is never
    // joinable and the destructor skips the join.
    if (Init(dataPath))
        FThread = std::thread([this] { Run(); });
}

TTTS::~TTTS()
{
    {
        // Quitting and dropping the waiting caption happen under the lock. Run's wait predicate
        // reads FQuit under that lock, so the wakeup below cannot be missed.
        std::lock_guard guard(FLock);
        FQuit = true;
        FPending.reset();
    }
    // FCancel cuts short a synthesis or playback in progress, so the join does not wait for a
    // whole caption.
    FCancel = true;
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

bool TTTS::Init(const std::string& dataPath)
{
    std::string error;
    if (!TSpeechEngine::Start(dataPath, error)) {
        // -1 marks an engine that failed to start; 0 marks one with no voices. Speak, StopSpeaking
        // and Render check for values of 0 or below and return early.
        VoiceCount = -1;
        TraceLine("[TTTS.Init] Error: Cannot initializa TTS");
        TraceFormat("[TTTS.Init] %s", error.c_str());
        return false;
    }
    VoiceCount = int(TSpeechEngine::Voices().size());
    return VoiceCount > 0;
}

std::string TTTS::PrepareSpeechText(const std::string& text) const
{
    if (!UseReplacements)
        return text;
    std::string result = text;
    for (const TSpeechReplacement& r : SpeechReplacements) {
        const std::string find = r.Find, replace = r.Replace;
        // Symbols only: comparing without regard to case changes nothing for them.
        for (size_t at = result.find(find); at != std::string::npos; at = result.find(find, at + replace.size()))
            result.replace(at, find.size(), replace);
    }
    return result;
}

void TTTS::Speak(const std::string& text, double availableSeconds)
{
    if (VoiceCount <= 0)
        return;
    std::string prepared = PrepareSpeechText(text);
    if (Blank(prepared))
        return;
    {
        std::lock_guard guard(FLock);
        // Only one caption waits: a second Speak before Run takes the first overwrites it and
        // counts it as dropped.
        if (FPending)
            ++DroppedCount;  // a newer caption replaces the one not yet spoken
        FPending = TUtterance{std::move(prepared), availableSeconds};
    }
    FWake.notify_all();
}

void TTTS::SpeakNow(const std::string& text)
{
    // StopSpeaking empties the slot and sets FCancel. Run clears FCancel only when it takes the
    // next caption, so the caption queued here is not cancelled.
    StopSpeaking();
    Speak(text);
}

void TTTS::StopSpeaking()
{
    if (VoiceCount <= 0)
        return;
    {
        std::lock_guard guard(FLock);
        FPending.reset();
    }
    FCancel = true;
}

std::vector<int16_t> TTTS::Render(const std::string& text, double availableSeconds, int* rate, std::string* voice)
{
    std::vector<int16_t> samples;
    std::string prepared = PrepareSpeechText(text);
    if (VoiceCount <= 0 || Blank(prepared))
        return samples;
    std::string chosen;
    {
        std::lock_guard guard(FLock);
        // A voice set by name wins. Otherwise the caption's own language is used, with the
        // interface language as fallback.
        chosen = FVoice.empty() ? CaptionLanguage(prepared, FInterfaceLanguage) : FVoice;
    }
    int speed = TSpeechEngine::NormalRate;
    const int sampleRate = TSpeechEngine::SampleRate();
    TSpeechEngine::Synthesize(prepared, chosen, speed, samples, &FCancel);
    // Pauses do not shrink with the rate: a second or third try closes the gap.
    for (int pass = 0; FitRate && pass < 3 && sampleRate > 0 && !FCancel; ++pass) {
        const double spoken = double(samples.size()) / sampleRate;
        int next = FittedRate(speed, spoken, availableSeconds);
        if (next == speed)
            break;
        speed = next;
        TSpeechEngine::Synthesize(prepared, chosen, speed, samples, &FCancel);
    }
    if (rate)
        *rate = speed;
    if (voice)
        *voice = chosen;
    return samples;
}

void TTTS::Run()
{
    for (;;) {
        TUtterance utterance;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FQuit || FPending; });
            if (FQuit)
                return;
            utterance = std::move(*FPending);
            FPending.reset();
            // Cleared under the lock together with taking the caption, so a cancel meant for the
            // previous caption does not stop this one.
            FCancel = false;
        }
        std::vector<int16_t> samples = Render(utterance.Text, utterance.Available);
        // Nothing is played when synthesis gave no samples or the caption was cancelled meanwhile.
        if (!samples.empty() && !FCancel) {
            // exchange makes OnSpeakingChanged(true) fire only on the change from silent to
            // speaking, not for each caption.
            if (!FSpeaking.exchange(true) && OnSpeakingChanged)
                OnSpeakingChanged(true);
            if (FSink && FSink->Play(samples, TSpeechEngine::SampleRate(), FCancel))
                ++SpokenCount;
        }
        bool more;
        {
            std::lock_guard guard(FLock);
            // false is reported only when no caption waits, so captions spoken back to back raise
            // one true and one false.
            more = FPending.has_value() && !FQuit;
        }
        if (!more && FSpeaking.exchange(false) && OnSpeakingChanged)
            OnSpeakingChanged(false);
    }
}

std::string TTTS::GetVoiceName() const
{
    std::lock_guard guard(FLock);
    return FVoice;
}

void TTTS::SetVoiceName(const std::string& name)
{
    std::lock_guard guard(FLock);
    FVoice = name;
}

std::vector<std::string> TTTS::VoiceList() const
{
    std::vector<std::string> names;
    for (const TSpeechVoice& voice : TSpeechEngine::Voices())
        names.push_back(voice.Name);
    return names;
}

void TTTS::SetInterfaceLanguage(const std::string& language)
{
    std::lock_guard guard(FLock);
    // An empty language keeps CaptionLanguage's fallback at "en".
    FInterfaceLanguage = language.empty() ? "en" : language;
}
