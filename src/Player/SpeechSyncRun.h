// One sync to speech in the background: the film's sound read and the captions fitted on a
// worker thread while the player goes on playing; the player asks how far it is and collects it.
#pragma once

#include "Platform/Media/SpeechActivity.h"
#include "Subtitles/SpeechSync.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class TSpeechSyncRun {
public:
    // Starts reading film's audio track (from 0) and fitting captions to it.
    TSpeechSyncRun(std::string film, int audioTrack, std::vector<TCaptionTime> captions);
    // Stops the reading (it looks at the request ten times a second) and waits for it.
    ~TSpeechSyncRun();
    TSpeechSyncRun(const TSpeechSyncRun&) = delete;
    TSpeechSyncRun& operator=(const TSpeechSyncRun&) = delete;

    double Progress() const { return FProgress.load(); }  // 0..1
    bool Finished() const { return FFinished.load(); }
    // Valid once Finished.
    const TSpeechActivity& Activity() const { return FActivity; }
    const TSpeechSync& Fit() const { return FFit; }
    const std::string& Film() const { return FFilm; }

private:
    std::string FFilm;
    std::atomic<double> FProgress{0};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FCancel{false};
    TSpeechActivity FActivity;
    TSpeechSync FFit;
    std::thread FThread;
};
