// Drawing one caption as outlined text into a 16-bit bitmap, and turning that bitmap into
// the window shape that shows exactly the letters (any non-black pixel is inside).
#pragma once

#include "Components/QorvaDIB.h"
#include "Subtitles/CaptionFont.h"

#include <QRegion>

#include <string>


// A caption bitmap; the screen's size bounds the text rectangle.
class TMyDIB : public TDIB {
public:
    TMyDIB(int screenWidth, int screenHeight) : ScreenWidth(screenWidth), ScreenHeight(screenHeight) {}
    const int ScreenWidth, ScreenHeight;
};

// The size text takes when word-wrapped within the screen (16 × 16 for empty text).
QSize MeasureCaptionText(const std::string& text, const TCaptionFont& font, int screenWidth, int screenHeight);

// Draws text centred and word-wrapped in font over black at 16 bits 5-5-5, outlined by a
// blur of radius Border; the bitmap takes the measured size.
void DrawCaptionBitmap(TMyDIB& bitmap, const std::string& text, const TCaptionFont& font);

// The shape of a 16-bit caption bitmap: one-row rectangles over every run of non-black
// pixels, assembled in batches of 400 rectangles.
QRegion BuildRegionFromBitmap(const TDIB& bitmap);
