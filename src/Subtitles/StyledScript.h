// A styled (ASS/SSA) script brought in line with its captions after they were edited: each
// caption keeps its event's layer, style and override tags, and takes its text and times.
#pragma once

#include <string>

class TFilmCaptionList;

// The script with its dialogue events rebuilt from list (locked here): an event whose text
// still matches a caption takes that caption's times; the remaining captions take the
// remaining events' styles in order, with their own text; captions beyond those use the
// "Default" style, and events left over (deleted captions) go. Events without text (drawings)
// stay as they are.
std::string EditedStyledScript(const std::string& script, const TFilmCaptionList& list);
