#include "Platform/Media/VoiceDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// RBJ high-pass at 250 Hz, Q 0.707, for 8 kHz: hum, rumble and the bass of music stay out.
struct THighPass {
    double B0, B1, B2, A1, A2;
    THighPass()
    {
        const double w = 2 * std::numbers::pi * 250.0 / TVoiceDetector::SampleRate;
        const double alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w), a0 = 1 + alpha;
        B0 = (1 + c) / 2 / a0;
        B1 = -(1 + c) / a0;
        B2 = B0;
        A1 = -2 * c / a0;
        A2 = (1 - alpha) / a0;
    }
};
const THighPass Filter;

constexpr int SmoothSteps = 2;          // the level is averaged over 2 steps either side
constexpr int FloorBlockSteps = 50;     // the background: the quietest level of half seconds...
constexpr int FloorReachBlocks = 6;     // ...within three seconds either side
constexpr float OverFloorDb = 5.0f;     // speech stands this far above the background
constexpr float SilenceDb = 30.0f;      // below this (about -60 dB full scale) nothing is heard
constexpr int BridgeSteps = 25;         // pauses shorter than this inside speech are speech
constexpr int ShortestSpeechSteps = 12; // bursts shorter than this are clicks, not words

}  // namespace

void TVoiceDetector::Feed(const int16_t* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const double in = samples[i];
        const double out = Filter.B0 * in + Filter.B1 * FIn1 + Filter.B2 * FIn2 - Filter.A1 * FOut1 - Filter.A2 * FOut2;
        FIn2 = FIn1;
        FIn1 = in;
        FOut2 = FOut1;
        FOut1 = out;
        FStepEnergy += out * out;
        if (++FStepFill == StepSamples)
            EndStep();
    }
}

void TVoiceDetector::EndStep()
{
    FLevels.push_back(float(10 * std::log10(FStepEnergy / StepSamples + 1e-3)));
    FStepEnergy = 0;
    FStepFill = 0;
}

std::vector<uint8_t> TVoiceDetector::Speech() const
{
    const long steps = long(FLevels.size());
    std::vector<float> smooth(FLevels.size());
    for (long i = 0; i < steps; ++i) {
        double sum = 0;
        int count = 0;
        for (long j = std::max(0L, i - SmoothSteps); j <= std::min(steps - 1, i + SmoothSteps); ++j, ++count)
            sum += FLevels[size_t(j)];
        smooth[size_t(i)] = float(sum / count);
    }
    // A block's background is a low percentile of its levels, the silent ones left out: a
    // moment of digital silence (an encoder's first frames, a cut) says nothing of the
    // background around it.
    const long blocks = (steps + FloorBlockSteps - 1) / FloorBlockSteps;
    std::vector<float> blockFloor(size_t(blocks), 1e9f);
    std::vector<float> heard;
    for (long block = 0; block < blocks; ++block) {
        heard.clear();
        for (long i = block * FloorBlockSteps; i < std::min(steps, (block + 1) * FloorBlockSteps); ++i)
            if (smooth[size_t(i)] >= SilenceDb)
                heard.push_back(smooth[size_t(i)]);
        if (heard.empty())
            continue;
        auto at = heard.begin() + long(heard.size() / 5);
        std::nth_element(heard.begin(), at, heard.end());
        blockFloor[size_t(block)] = *at;
    }

    std::vector<uint8_t> speech(FLevels.size());
    for (long i = 0; i < steps; ++i) {
        const long block = i / FloorBlockSteps;
        float floor = 1e9f;
        for (long b = std::max(0L, block - FloorReachBlocks); b <= std::min(blocks - 1, block + FloorReachBlocks); ++b)
            floor = std::min(floor, blockFloor[size_t(b)]);
        speech[size_t(i)] = smooth[size_t(i)] > std::max(floor + OverFloorDb, SilenceDb);
    }
    // bridge short pauses, then drop short bursts
    for (long i = 0, lastSpeech = -1; i < steps; ++i) {
        if (!speech[size_t(i)])
            continue;
        if (lastSpeech >= 0 && i - lastSpeech > 1 && i - lastSpeech <= BridgeSteps)
            std::fill(speech.begin() + lastSpeech, speech.begin() + i, uint8_t(1));
        lastSpeech = i;
    }
    for (long i = 0; i < steps;) {
        if (!speech[size_t(i)]) {
            ++i;
            continue;
        }
        long end = i;
        while (end < steps && speech[size_t(end)])
            ++end;
        if (end - i < ShortestSpeechSteps)
            std::fill(speech.begin() + i, speech.begin() + end, uint8_t(0));
        i = end;
    }
    return speech;
}
