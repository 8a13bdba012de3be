// Drawing one caption as outlined text into a 16-bit bitmap, and turning that bitmap into
// the window shape that shows exactly the letters (any non-black pixel is inside).
#pragma once

#include "Components/QorvaDIB.h"
#include "Subtitles/CaptionFont.h"
#include "Subtitles/Formats/CaptionLine.h"

#include <QRegion>

#include <string>
#include <vector>

// A caption bitmap; the screen's size bounds the text rectangle.
class TMyDIB : public TDIB {
public:
    TMyDIB(int screenWidth, int screenHeight) : ScreenWidth(screenWidth), ScreenHeight(screenHeight) {}
    const int ScreenWidth, ScreenHeight;
};

// The size the lines take when word-wrapped within the screen's width (16 × 16 for no text);
// text taller than the screen is cut there.
QSize MeasureCaptionText(const std::vector<TFilmCaptionLine>& lines, const TCaptionFont& font, int screenWidth,
                         int screenHeight);
QSize MeasureCaptionText(const std::string& text, const TCaptionFont& font, int screenWidth, int screenHeight);

// Draws the lines centred and word-wrapped in font over black at 16 bits 5-5-5: anti-aliased
// letters inside a near-black outline that grows with the font and with Border (none, normal,
// thick); a line's italic or bold flag adds to the font's style. The bitmap takes the measured
// size. The text form splits at CR or LF into plain lines.
void DrawCaptionBitmap(TMyDIB& bitmap, const std::vector<TFilmCaptionLine>& lines, const TCaptionFont& font);
void DrawCaptionBitmap(TMyDIB& bitmap, const std::string& text, const TCaptionFont& font);

// The outline's width in pixels around each letter for font (0 without a border).
double CaptionOutlineWidth(const TCaptionFont& font);

// The shape of a 16-bit caption bitmap: one-row rectangles over every run of non-black
// pixels, assembled in batches of 400 rectangles.
QRegion BuildRegionFromBitmap(const TDIB& bitmap);
