// Where the Lector's samples are played: the speech output hands them to the sound system;
// playing blocks its caller (the Lector's own thread) and ends at once when cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class TSpeechSink {
public:
    virtual ~TSpeechSink() = default;
    // Plays mono 16-bit samples at rate; true when they were played to the end, false when
    // cancel was set (looked at every 20 ms) or playing failed.
    virtual bool Play(const std::vector<int16_t>& samples, int rate, const std::atomic<bool>& cancel) = 0;
};
