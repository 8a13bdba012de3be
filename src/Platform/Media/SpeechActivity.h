// Reading where a film speaks: its audio track decoded as fast as the machine allows (not in
// real time) and told apart into speech and no speech, one value every 10 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TSpeechActivity {
    bool Opened = false;      // the film could be opened as media
    bool Read = false;        // the audio was read to its end
    bool HasAudio = false;    // the film has an audio track at all
    std::string Error;        // why it was not read (empty when Read)
    std::vector<uint8_t> Speech;  // 1 speech, 0 none, a value for each 10 ms from the start
    double DecodeSeconds = 0;     // wall time spent reading and decoding
    double DetectSeconds = 0;     // wall time spent telling speech apart
};

// Reads fileName's audio track audioTrack (from 0; one out of range reads the first). progress
// gets the fraction read (0..1) now and then, on the calling thread; cancel stops the reading
// early (Read stays false).
TSpeechActivity ReadSpeechActivity(const std::string& fileName, int audioTrack,
                                   const std::function<void(double)>& progress = nullptr,
                                   const std::atomic<bool>* cancel = nullptr);
