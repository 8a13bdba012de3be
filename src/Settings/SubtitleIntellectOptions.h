// The options of the subtitle intelligence: how captions are timed, joined and shifted. The
// settings keep them under the keys of the same names.
#pragma once

struct TSubtitleIntellectOptions {
    bool CalculateTextDuration = true;
    double SingleCharDuration = 0.1;  // seconds, as are the other times
    double MinTextDuration = 1.5;
    double DefaultTextDuration = 4.0;
    bool AllowedTextConcat = true;
    int MaxTextLineCountForConcat = 3;
    int AllowedCharLengthForConcat = 45;
    bool AllowedTextShift = true;
    double MaxTextShiftOffset = 1.0;
    double TextPauseDelay = 0.2;

    bool operator==(const TSubtitleIntellectOptions&) const = default;
};
