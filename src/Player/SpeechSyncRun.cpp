/*
 * Reads a film's speech activity on a worker thread that reports progress through an atomic and
 * watches FCancel. It fits the captions only if the sound was read, and sets FFinished last. The
 * destructor asks the thread to stop and waits for it.
 */
#include "Player/SpeechSyncRun.h"

TSpeechSyncRun::TSpeechSyncRun(std::string film, int audioTrack, std::vector<TCaptionTime> captions)
    : FFilm(std::move(film))
{
    FThread = std::thread([this, audioTrack, captions = std::move(captions)] {
        FActivity = ReadSpeechActivity(FFilm, audioTrack, [this](double fraction) { FProgress = fraction; }, &FCancel);
        if (FActivity.Read)
            FFit = FitCaptionsToSpeech(captions, FActivity.Speech);
        FFinished = true;
    });
}

TSpeechSyncRun::~TSpeechSyncRun()
{
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}
