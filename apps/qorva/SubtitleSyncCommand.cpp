// qorva subtitles sync: a subtitle file moved to the film's speech. It reads the film through
// GStreamer, so it lives in qorva-media, which qorva starts for it.
#include "Commands.h"

#include "Platform/Media/SpeechActivity.h"
#include "Subtitles/SpeechSync.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <cmath>
#include <cstdio>

namespace {

// Runs the subtitles sync command: it checks the arguments and both files, loads the captions,
// reads speech activity from the chosen audio track of the film, fits the caption times to that
// speech, and then either refuses or retimes the captions, optionally saves them and prints the
// fit as text or JSON. StatusName and RefusalText turn the fit's status into the words shown, and
// Fail reports a refusal. The subtitles group reaches RunSync only through the SubtitleSyncCommand
// pointer, which is filled in while static objects are initialized.
const char* StatusName(TSpeechSyncStatus status)
{
    switch (status) {
    case TSpeechSyncStatus::Fitted: return "fitted";
    case TSpeechSyncStatus::AlreadyInSync: return "in-sync";
    case TSpeechSyncStatus::TooFewCaptions: return "too-few-captions";
    case TSpeechSyncStatus::NoSpeech: return "no-speech";
    case TSpeechSyncStatus::Unsure: return "unsure";
    }
    return "unsure";
}

// Why the captions were left as they are, or empty when they fit.
std::string RefusalText(const TSpeechSync& fit, int captions)
{
    switch (fit.Status) {
    case TSpeechSyncStatus::Fitted:
    case TSpeechSyncStatus::AlreadyInSync: return {};
    case TSpeechSyncStatus::TooFewCaptions:
        return FormatText("the subtitle file has too few captions to sync by (%d; at least %d are needed)", captions,
                          MinSyncCaptions);
    case TSpeechSyncStatus::NoSpeech: return "no speech was found in the film's audio";
    case TSpeechSyncStatus::Unsure:
        return FormatText("no timing fits the film's speech clearly enough (confidence %.2f)", fit.Confidence);
    }
    return {};
}

// Writes the message to stderr in every mode, and in JSON mode also as one object on stdout, so a
// script reading stdout still gets a status word; the ecFailure it returns becomes the exit code.
int Fail(bool json, const char* status, const std::string& message)
{
    if (json)
        std::printf("{\"status\": \"%s\", \"message\": %s}\n", status, JsonString(message).c_str());
    std::fprintf(stderr, "qorva subtitles: %s; the captions are left as they are\n", message.c_str());
    return ecFailure;
}

int RunSync(Arguments& arguments)
{
    auto out = TakeOption(arguments, "out");
    auto track = TakeOption(arguments, "audio-track");
    const bool json = TakeFlag(arguments, "json");
    RejectUnknownOptions(arguments);
    if (arguments.size() != 2)
        throw UsageError("expected FILM SUBTITLES");
    const double audioTrack = track ? NumberArgument(*track, "--audio-track") : 0;
    // NaN fails the >= 0 test and a value such as 1.5 differs from its floor, so only 0, 1, 2 and
    // so on pass; without --audio-track the track is 0.
    if (!(audioTrack >= 0) || audioTrack != std::floor(audioTrack))
        throw UsageError("--audio-track must be a whole number, 0 or more");
    const std::string& film = arguments[0];
    const std::string& subtitles = arguments[1];
    if (!FileExists(film))
        return Fail(json, "unreadable", "cannot read " + film);
    if (!FileExists(subtitles))
        return Fail(json, "unreadable", "cannot read " + subtitles);

    TFilmCaptionList list;
    list.LoadFromFile(subtitles, true, 4.0, 0);
    if (list.Count() == 0)
        return Fail(json, "no-captions", "no captions were read from " + subtitles);
    TSpeechActivity activity = ReadSpeechActivity(film, int(audioTrack));
    // No audio is tested before the read result, so a film that opened but carries no audio is
    // reported as no-audio rather than as a read error.
    if (activity.Opened && !activity.HasAudio)
        return Fail(json, "no-audio", "the film has no audio");
    if (!activity.Read)
        return Fail(json, "unreadable", "cannot read the film's audio: " + activity.Error);

    TSpeechSync fit = FitCaptionsToSpeech(CaptionTimes(list), activity.Speech);
    std::string refusal = RefusalText(fit, list.Count());
    if (!refusal.empty())
        return Fail(json, StatusName(fit.Status), refusal);
    // Matching captions show an offset of 0 and are saved unchanged; otherwise each time goes
    // through film = Scale × caption + Offset, e.g. Scale 1.001 and Offset 2.5 take 100 s to 102.6
    // s.
    if (fit.Status == TSpeechSyncStatus::AlreadyInSync)
        fit.Offset = 0;
    else
        RetimeCaptions(list, fit.Scale, fit.Offset);
    // The corrected file keeps the format it was read in where that format can be written.
    if (out && !list.SaveToFile(*out, list.Format)) {
        std::fprintf(stderr, "qorva subtitles: cannot write %s\n", out->c_str());
        return ecFailure;
    }
    if (json)
        std::printf("{\"status\": \"%s\", \"offset\": %.3f, \"scale\": %.6f, \"timedForFps\": %.3f, "
                    "\"confidence\": %.3f, \"overUnchanged\": %.3f, \"captions\": %d}\n",
                    StatusName(fit.Status), fit.Offset, fit.Scale, fit.TimedForFps, fit.Confidence, fit.OverUnchanged,
                    list.Count());
    else
        std::printf("status\t%s\noffset\t%.3f\nscale\t%.6f\ntimed for\t%s\nconfidence\t%.3f\n", StatusName(fit.Status),
                    fit.Offset, fit.Scale, fit.TimedForFps > 0 ? FormatText("%g fps", fit.TimedForFps).c_str() : "-",
                    fit.Confidence);
    return ecSuccess;
}

// The comma expression stores RunSync where the subtitles group looks for it. That pointer is
// constant-initialized to null before any dynamic initializer runs, so this store is not undone by
// the order in which files are initialized.
const bool Registered = (SubtitleSyncCommand = RunSync, true);

}  // namespace
