// Fitting captions to the speech heard in the film: the offset and frame-rate scale that lay
// the captions' on-screen times best over the film's speech track, found by correlation.
#pragma once

#include <cstdint>
#include <vector>

class TFilmCaptionList;

constexpr double SpeechStepSeconds = 0.01;  // one value of a speech track
constexpr double MaxSyncOffset = 120;       // seconds either way
constexpr int MinSyncCaptions = 10;         // fewer say too little about the timing

struct TCaptionTime {
    double Start;  // seconds
    double End;
};

// A frame-rate ratio the captions may have been timed for: film time = Ratio x caption time.
struct TSyncScale {
    double Ratio;
    double TimedForFps;  // the frame rate the captions were made for; 0 for the ratio 1
};
extern const std::vector<TSyncScale> SyncScales;

enum class TSpeechSyncStatus {
    Fitted,          // the captions should move as Offset and Scale say
    AlreadyInSync,   // the best fit is the captions as they are
    TooFewCaptions,
    NoSpeech,        // the speech track holds (almost) no speech
    Unsure,          // no fit stands out far enough to trust it
};

struct TSpeechSync {
    TSpeechSyncStatus Status = TSpeechSyncStatus::Unsure;
    double Offset = 0;       // seconds: film time = Scale x caption time + Offset
    double Scale = 1;
    double TimedForFps = 0;  // of the scale chosen; 0 when the scale is 1
    // 0..1: how far the best fit stands above the best different fit, and above leaving the
    // captions as they are (0: no better, 1: the others fit no better than chance).
    double Confidence = 0;
    double OverUnchanged = 0;
};

constexpr double MinSyncConfidence = 0.25;

// The fit of captions (seconds, any order) to speech (one value a SpeechStepSeconds from the
// film's start, non-zero for speech), offsets within MaxSyncOffset, scales from SyncScales.
TSpeechSync FitCaptionsToSpeech(const std::vector<TCaptionTime>& captions, const std::vector<uint8_t>& speech);

std::vector<TCaptionTime> CaptionTimes(const TFilmCaptionList& list);
// Every caption's start becomes scale x start + offset and its duration scale x duration.
void RetimeCaptions(TFilmCaptionList& list, double scale, double offset);
