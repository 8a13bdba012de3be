// Corrects the timing of a freshly loaded caption list: reading durations from text length,
// duplicates removed, overlaps cut, short captions lengthened, short neighbours joined, room
// made by shifting, and a pause kept between captions. Every change goes to the trace.
#pragma once

#include "Settings/SubtitleIntellectOptions.h"

#include <mutex>

class TFilmCaptionList;

// The options are a base, so they read as members named as the settings keys.
class TSubtitleIntellect : public TSubtitleIntellectOptions {
public:
    explicit TSubtitleIntellect(TFilmCaptionList* list) : List(list) {}

    // Runs every correction step in order on the list (an empty list is left alone).
    // Always false; callers ignore the result.
    bool Analyse();

private:
    TFilmCaptionList* List;  // not owned
    std::mutex Lock;         // "SI"
};
