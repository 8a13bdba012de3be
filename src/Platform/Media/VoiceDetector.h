// Telling speech from no speech in mono sound, 10 ms at a time: the level in the voice band
// against the background's level, which is learnt from the quietest moments around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TVoiceDetector {
public:
    static constexpr int SampleRate = 8000;  // of the samples fed
    static constexpr int StepSamples = 80;   // 10 ms

    // Takes count mono 16-bit samples at SampleRate, the sound continuing from the last call.
    void Feed(const int16_t* samples, size_t count);
    // One value a step for the sound fed so far: 1 speech, 0 none.
    std::vector<uint8_t> Speech() const;

private:
    void EndStep();

    // the voice band's high-pass (second order, 250 Hz): its state and the step being summed
    double FIn1 = 0, FIn2 = 0, FOut1 = 0, FOut2 = 0;
    double FStepEnergy = 0;
    int FStepFill = 0;
    std::vector<float> FLevels;  // decibels a step
};
