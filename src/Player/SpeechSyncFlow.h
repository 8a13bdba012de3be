// TSpeechSyncFlow: Subtitles > Sync to speech for the controller. The film's sound is read in
// the background while it plays, the captions move at once to where the speech is, a message
// says how far, one command undoes it, and the settings keep the correction for this film and
// subtitle file.
#pragma once

#include "Subtitles/SpeechSync.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTimer;
class TFilmCaptionList;
class TQorvaPlayer;
class TSpeechSyncRun;

class TSpeechSyncFlow {
public:
    explicit TSpeechSyncFlow(TQorvaPlayer& player);
    ~TSpeechSyncFlow();

    // Starts reading the film's sound for the captions shown (nothing when no film or captions).
    void Start();
    bool Running() const { return FRun != nullptr; }
    void Undo();
    bool Undoable() const;
    // The message showing, "" when none.
    std::string Message() const;
    // After a subtitle file was loaded: the correction the settings keep for it and this film.
    void ApplyRemembered();

private:
    void Poll();
    // Moves the captions (film time = scale x time + offset), keeping what undo needs.
    void MoveCaptions(double scale, double offset, bool remember);

    TQorvaPlayer& FPlayer;
    std::unique_ptr<TSpeechSyncRun> FRun;
    const TFilmCaptionList* FRunList = nullptr;  // the captions the running sync fits
    uint64_t FRunRemovals = 0;
    std::unique_ptr<QTimer> FPollTimer;
    std::pair<double, double> FFromFile{1, 0};  // scale and offset from the file's own times
    struct TUndo {
        const TFilmCaptionList* List = nullptr;  // undo applies while this list is unchanged
        uint64_t Removals = 0;
        std::vector<TCaptionTime> Times;
        std::pair<double, double> FromFile{1, 0};
    } FUndo;
};
