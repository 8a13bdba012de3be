// Corrects the timing of a freshly loaded caption list: reading durations from text length,
// duplicates removed, overlaps cut, short captions lengthened, short neighbours joined, room
// made by shifting, and a pause kept between captions. Every change goes to the trace.
#pragma once

#include <mutex>

class TFilmCaptionList;

class TSubtitleIntellect {
public:
    explicit TSubtitleIntellect(TFilmCaptionList* list) : List(list) {}

    // Runs every correction step in order on the list (an empty list is left alone).
    // Always false; callers ignore the result.
    bool Analyse();

    // The options (seconds for times), as the settings keys of the same names.
    bool CalculateTextDuration = true;
    double SingleCharDuration = 0.1;
    double MinTextDuration = 1.5;
    double DefaultTextDuration = 4.0;
    bool AllowedTextConcat = true;
    int MaxTextLineCountForConcat = 3;
    int AllowedCharLengthForConcat = 45;
    bool AllowedTextShift = true;
    double MaxTextShiftOffset = 1.0;
    double TextPauseDelay = 0.2;

private:
    TFilmCaptionList* List;  // not owned
    std::mutex Lock;         // "SI"
};
