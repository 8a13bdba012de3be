/*
 * Drives the process-wide espeak-ng synthesizer behind one mutex. Start initializes it once in
 * synchronous mode and installs TakeSamples as the synthesis callback. Synthesize passes a stack
 * TSynthesis as user data, and during the call the library hands each chunk of samples to
 * TakeSamples, which appends them or asks it to stop once cancel is set. The rest of the calls
 * return nothing or 0 until Start has succeeded.
 */
#include "Platform/Speech/SpeechEngine.h"

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <mutex>

namespace {

// Lives on Synthesize's stack; in synchronous mode every callback comes during
// espeak_ng_Synthesize, so the pointer is still valid.
struct TSynthesis {
    std::vector<int16_t>* Samples;
    const std::atomic<bool>* Cancel;
};

std::mutex& EngineLock()
{
    // A function-local static is created on first use, so the lock exists before any call takes
    // it.
    static std::mutex lock;
    return lock;
}

bool EngineStarted = false;
int EngineSampleRate = 0;

// Called by the synthesizer for each chunk; 1 asks it to stop.
int TakeSamples(short* wave, int count, espeak_EVENT* events)
{
    // Events without a TSynthesis in user_data are ignored, and 0 lets synthesis go on.
    auto* synthesis = events ? static_cast<TSynthesis*>(events->user_data) : nullptr;
    if (!synthesis)
        return 0;
    if (synthesis->Cancel && synthesis->Cancel->load())
        return 1;
    if (wave && count > 0)
        synthesis->Samples->insert(synthesis->Samples->end(), wave, wave + count);
    return 0;
}

std::string StatusText(espeak_ng_STATUS status, espeak_ng_ERROR_CONTEXT context)
{
    char text[512] = {};
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    std::string result = text;
    (void)context;
    return result;
}

}  // namespace

bool TSpeechEngine::Start(const std::string& dataPath, std::string& error)
{
    std::lock_guard guard(EngineLock());
    if (EngineStarted)
        return true;
    // A null path makes the library use its own data location.
    espeak_ng_InitializePath(dataPath.empty() ? nullptr : dataPath.c_str());
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status != ENS_OK) {
        error = StatusText(status, context);
        // Only this failure fills an error context, so only this one is cleared.
        espeak_ng_ClearErrorContext(&context);
        return false;
    }
    // Synchronous mode delivers samples through the callback inside the Synthesize call rather
    // than playing them.
    status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        error = StatusText(status, nullptr);
        return false;
    }
    espeak_SetSynthCallback(TakeSamples);
    EngineSampleRate = espeak_ng_GetSampleRate();
    EngineStarted = true;
    return true;
}

bool TSpeechEngine::Started()
{
    std::lock_guard guard(EngineLock());
    return EngineStarted;
}

int TSpeechEngine::SampleRate()
{
    std::lock_guard guard(EngineLock());
    return EngineSampleRate;
}

std::vector<TSpeechVoice> TSpeechEngine::Voices()
{
    std::lock_guard guard(EngineLock());
    std::vector<TSpeechVoice> result;
    if (!EngineStarted)
        return result;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (; voices && *voices; ++voices) {
        const espeak_VOICE* v = *voices;
        TSpeechVoice voice;
        voice.Name = v->name ? v->name : "";
        voice.Identifier = v->identifier ? v->identifier : "";
        // The languages: a priority byte, then a name, repeated; the first one is enough.
        if (v->languages && v->languages[0])
            voice.Language = v->languages + 1;
        result.push_back(std::move(voice));
    }
    return result;
}

bool TSpeechEngine::Synthesize(const std::string& text, const std::string& voice, int rate,
                               std::vector<int16_t>& samples, const std::atomic<bool>* cancel)
{
    std::lock_guard guard(EngineLock());
    samples.clear();
    if (!EngineStarted)
        return false;
    // An unknown voice falls back to "en"; false only when both fail.
    if (espeak_ng_SetVoiceByName(voice.c_str()) != ENS_OK && espeak_ng_SetVoiceByName("en") != ENS_OK)
        return false;
    espeak_ng_SetParameter(espeakRATE, std::clamp(rate, MinRate, MaxRate), 0);
    TSynthesis synthesis{&samples, cancel};
    // The size includes the terminating NUL, hence size() + 1.
    espeak_ng_STATUS status = espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                                   espeakCHARS_UTF8, nullptr, &synthesis);
    if (status != ENS_OK)
        return false;
    // A cancel seen after synthesis returns gives false even when every sample was produced.
    return !(cancel && cancel->load());
}
