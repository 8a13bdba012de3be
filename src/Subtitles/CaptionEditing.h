// The subtitle editor's changes to a caption list: a caption moved to keep the list in time
// order when its start changes, empty captions inserted, a range of starts shifted.
#pragma once

#include "Subtitles/TextCaptionList.h"

#include <string>

// Which captions an offset moves.
enum TOffsetRange { orAll = 0, orUpToSelected = 1, orFromSelected = 2 };

// The offset dialog's choice, kept between uses.
struct TOffsetRecord {
    bool HasValue = true;
    double Offset = 0;  // a time of day (days), negative to move back
    int Range = orAll;
};

// Where the caption at index belongs with start seconds: before the first earlier caption
// that starts at or before it, or after the last later one that starts before it.
int IndexForStart(const TFilmCaptionList& list, int index, double seconds);

// Gives the caption at index the start seconds and moves it there: the captions in between
// each take over their neighbour's content. Returns its new index (-1 for a bad index).
int MoveCaptionTo(TFilmCaptionList& list, int index, double seconds);

// Inserts an empty caption starting at seconds at index; returns the index used.
int InsertEmptyCaption(TFilmCaptionList& list, int index, double seconds);

// Adds seconds to the starts of the range around selected; a start below 0 becomes 0.
void OffsetCaptions(TFilmCaptionList& list, double seconds, TOffsetRange range, int selected);

// A caption's text as the editor's one-line edit shows it (line breaks as "|"), and back.
std::string TextForEdit(const std::string& text);
std::string TextFromEdit(const std::string& edited);
