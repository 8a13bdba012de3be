/*
 * Lays caption times over a speech track by correlation and reads or rewrites the times in a
 * caption list. The speech track becomes a ±1 signal whose spectrum is computed once. For each
 * entry of SyncScales, Agreement places the stretched captions and correlates them with that
 * spectrum at every lag within MaxSyncOffset. FitCaptionsToSpeech removes each scale's mean, takes
 * the highest remainder as the fit, and rates it against the best fit lying at least
 * SameFitSeconds away and against the captions left unchanged. CaptionTimes and RetimeCaptions
 * each hold the list's lock for their whole pass.
 */
#include "Subtitles/SpeechSync.h"

#include "Subtitles/FourierTransform.h"
#include "Subtitles/TextCaptionList.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// The first entry must stay the ratio 1: FitCaptionsToSpeech reads index 0 as the unchanged
// captions and as the only scale that can be AlreadyInSync.
const std::vector<TSyncScale> SyncScales = {
    {1.0, 0},
    {25 / 23.976, 25},     {23.976 / 25, 23.976}, {25.0 / 24, 25}, {24.0 / 25, 24},
    {30.0 / 25, 30},       {25.0 / 30, 25},       {24 / 23.976, 24}, {23.976 / 24, 23.976},
};

namespace {

// A caption's first steps weigh double: captions often stay on screen after the words end,
// and without the weight every offset that keeps the words under the caption scores alike.
constexpr int StartWeightSteps = 40;
// Fits that place every caption within this many seconds of each other count as one fit.
constexpr double SameFitSeconds = 3.0;
// Fewer non-zero speech values than this gives NoSpeech: 999 values of 0.01 s is 9.99 s.
constexpr double MinSpeechSeconds = 10.0;
// A move this small is not worth making: no viewer sees it.
constexpr double InSyncSeconds = 0.1;

struct TFitCandidate {
    size_t ScaleIndex = 0;
    long Lag = 0;  // steps
    // Starts below any agreement value, so the first lag examined always replaces it.
    double Excess = -1e300;
};

// The agreement of the captions placed at every lag from -maxLag to maxLag with the speech
// (+1 speech, -1 none): the weighted sum over the captions' steps, divided by their weight.
std::vector<double> Agreement(const std::vector<TCaptionTime>& captions, double ratio, const TComplexSignal& speechSpectrum,
                              long maxLag)
{
    // length is the padded transform length, so captions past the speech's end still get steps.
    const size_t length = speechSpectrum.size();
    TComplexSignal placed(length);
    double weight = 0;
    for (const auto& caption : captions) {
        // Steps run from the rounded scaled start up to the rounded scaled end, clipped to the
        // signal. At ratio 1 a caption from 1.0 to 1.6 s covers steps 100 to 159: 40 steps of 2,
        // then 20 steps of 1, weight 100.
        long first = std::max(0L, std::lround(caption.Start * ratio / SpeechStepSeconds));
        long last = std::min(long(length), std::lround(caption.End * ratio / SpeechStepSeconds));
        for (long step = first; step < last; ++step) {
            float value = step - first < StartWeightSteps ? 2.0f : 1.0f;
            // Where captions overlap, a step keeps the larger value and the weight grows only by
            // the difference, so shared steps count once.
            if (value > placed[size_t(step)].real()) {
                weight += value - placed[size_t(step)].real();
                placed[size_t(step)] = value;
            }
        }
    }
    // Multiplying the speech spectrum by the conjugate spectrum of the placed captions and
    // transforming back gives their circular correlation. A lag k pairs caption step n with speech
    // step n + k, which matches the film time = caption time + offset of the result.
    FourierTransform(placed);
    for (size_t i = 0; i < length; ++i) {
        const auto s = speechSpectrum[i], c = std::conj(placed[i]);
        placed[i] = {s.real() * c.real() - s.imag() * c.imag(), s.real() * c.imag() + s.imag() * c.real()};
    }
    FourierTransform(placed, true);
    std::vector<double> agreement(size_t(2 * maxLag + 1));
    for (long lag = -maxLag; lag <= maxLag; ++lag)
        agreement[size_t(lag + maxLag)] = placed[size_t((lag + long(length)) % long(length))].real() / std::max(weight, 1.0);
    return agreement;
}

// The largest distance in seconds between where two fits place the captions' span.
double FitDistance(double ratioA, double offsetA, double ratioB, double offsetB, double first, double last)
{
    // The difference between two linear maps is itself linear, so its largest size over the span
    // is reached at one of the ends. With ratios 1.0427 and 1, equal offsets and last at 3600 s,
    // the distance is about 153.7 s.
    return std::max(std::fabs((ratioA - ratioB) * first + offsetA - offsetB),
                    std::fabs((ratioA - ratioB) * last + offsetA - offsetB));
}

}  // namespace

TSpeechSync FitCaptionsToSpeech(const std::vector<TCaptionTime>& captions, const std::vector<uint8_t>& speech)
{
    TSpeechSync result;
    if (captions.size() < size_t(MinSyncCaptions)) {
        result.Status = TSpeechSyncStatus::TooFewCaptions;
        return result;
    }
    size_t spoken = size_t(std::count_if(speech.begin(), speech.end(), [](uint8_t v) { return v != 0; }));
    if (double(spoken) * SpeechStepSeconds < MinSpeechSeconds) {
        result.Status = TSpeechSyncStatus::NoSpeech;
        return result;
    }
    // The span covers all captions in any order, which FitDistance needs.
    double first = captions.front().Start, last = captions.front().End;
    for (const auto& caption : captions) {
        first = std::min(first, caption.Start);
        last = std::max(last, caption.End);
    }
    // The signal must hold the captions stretched by the largest ratio.
    double largestRatio = 1;
    for (const auto& scale : SyncScales)
        largestRatio = std::max(largestRatio, scale.Ratio);

    // 120 s in steps of 0.01 s gives 12000 lags each way.
    const long maxLag = std::lround(MaxSyncOffset / SpeechStepSeconds);
    const size_t captionSteps = size_t(std::max(0.0, std::ceil(last * largestRatio / SpeechStepSeconds))) + 1;
    // The padding of maxLag + 1 past the longer of the two signals keeps a shift of up to maxLag
    // from wrapping real steps onto each other.
    const size_t length = FourierLength(std::max(speech.size(), captionSteps) + size_t(maxLag) + 1);
    TComplexSignal speechSpectrum(length);
    for (size_t i = 0; i < speech.size(); ++i)
        speechSpectrum[i] = speech[i] ? 1.0f : -1.0f;
    FourierTransform(speechSpectrum);

    // Each scale's agreement less its mean over all lags: what chance alone would give.
    std::vector<std::vector<double>> excess;
    TFitCandidate best;
    for (size_t s = 0; s < SyncScales.size(); ++s) {
        auto agreement = Agreement(captions, SyncScales[s].Ratio, speechSpectrum, maxLag);
        const double mean = std::accumulate(agreement.begin(), agreement.end(), 0.0) / double(agreement.size());
        for (size_t i = 0; i < agreement.size(); ++i) {
            agreement[i] -= mean;
            // The comparison is strict, so between equal excesses the earlier scale and the lower
            // lag win.
            if (agreement[i] > best.Excess)
                best = {s, long(i) - maxLag, agreement[i]};
        }
        excess.push_back(std::move(agreement));
    }
    const double bestRatio = SyncScales[best.ScaleIndex].Ratio;
    const double bestOffset = double(best.Lag) * SpeechStepSeconds;

    // Starting at 0 means excesses below the mean never count as a rival fit.
    double runnerUp = 0;
    for (size_t s = 0; s < SyncScales.size(); ++s)
        for (long lag = -maxLag; lag <= maxLag; ++lag) {
            double value = excess[s][size_t(lag + maxLag)];
            if (value > runnerUp &&
                FitDistance(SyncScales[s].Ratio, double(lag) * SpeechStepSeconds, bestRatio, bestOffset, first, last) >=
                    SameFitSeconds)
                runnerUp = value;
        }
    // Scale 0 at lag 0 sits at index maxLag.
    const double unchanged = excess[0][size_t(maxLag)];

    result.Offset = bestOffset;
    result.Scale = bestRatio;
    result.TimedForFps = SyncScales[best.ScaleIndex].TimedForFps;
    if (best.Excess > 0) {
        // An excess of 0.4 with a runner-up of 0.3 gives 0.25, just at MinSyncConfidence. When the
        // best excess is not positive, both ratings stay 0 and the status is Unsure.
        result.Confidence = std::clamp(1 - runnerUp / best.Excess, 0.0, 1.0);
        result.OverUnchanged = std::clamp(1 - unchanged / best.Excess, 0.0, 1.0);
    }
    // Unsure is checked first, so an untrustworthy fit is never reported as already in sync.
    if (result.Confidence < MinSyncConfidence)
        result.Status = TSpeechSyncStatus::Unsure;
    else if (best.ScaleIndex == 0 && std::fabs(bestOffset) <= InSyncSeconds)
        result.Status = TSpeechSyncStatus::AlreadyInSync;
    else
        result.Status = TSpeechSyncStatus::Fitted;
    return result;
}

std::vector<TCaptionTime> CaptionTimes(const TFilmCaptionList& list)
{
    std::vector<TCaptionTime> times;
    // The times come in list order, read under the list's lock.
    list.Lock();
    for (int i = 0; i < list.Count(); ++i) {
        const TFilmCaptionData* caption = list.Get(i);
        times.push_back({caption->StartTime(), caption->StartTime() + caption->Duration()});
    }
    list.Unlock();
    return times;
}

void RetimeCaptions(TFilmCaptionList& list, double scale, double offset)
{
    list.Lock();
    for (int i = 0; i < list.Count(); ++i) {
        TFilmCaptionData* caption = list.Get(i);
        // Scaling both start and duration maps the end by the same rule: end becomes scale × end +
        // offset.
        caption->SetStartTime(caption->StartTime() * scale + offset);
        caption->SetDuration(caption->Duration() * scale);
    }
    // The list is marked changed once, after every caption has moved and before the lock is
    // released.
    list.Modified = true;
    list.Edited();
    list.Unlock();
}
