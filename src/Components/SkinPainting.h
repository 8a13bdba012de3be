// How a skin strip becomes a control's picture and shape: frames cut from the strip, the
// nine-slice painting with its interior modes, and the shape built from the key colour.
#pragma once

#include "qlib/Rect.h"

#include <QImage>

#include <stdexcept>
#include <vector>

enum TSplitMode : uint8_t { spNone, spHorizontal, spVertical };
enum TInteriorArea : uint8_t { iaStretched, iaCentered, iaTiled, iaHorizontalTiled, iaTopStretch, iaTransparent };

// Magenta: pixels of this colour are cut out of a control's shape.
inline constexpr QRgb KeyColor = 0xFF00FF;
inline bool IsKeyColor(QRgb pixel) { return (pixel & 0xFFFFFF) == KeyColor; }

// The picture could not be painted (margins larger than the frame, an empty frame).
struct ESkinPaintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Frame number frame (1-based) of a strip of the given size cut into max(count, 1) frames.
TRect FrameRect(int stripWidth, int stripHeight, int count, int frame, TSplitMode split);

struct TNineSlice {
    int LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    TInteriorArea InteriorArea = iaStretched;
};

// Paints frame number frame (1-based) of strip into target at targetWidth x targetHeight
// (a negative size takes the frame's). On an impossible interior the target is filled red
// and ESkinPaintError is thrown.
void PaintBitmap(const QImage& strip, QImage& target, const TNineSlice& slice, int count, int frame,
                 TSplitMode split, int targetWidth, int targetHeight);

// The shape of a picture: one rectangle per run of non-magenta pixels in each row, rows top
// to bottom, half-open (right and bottom excluded). Empty when the picture is all magenta.
std::vector<TRect> GetNewRegion(const QImage& picture);

// target := a pixel-for-pixel copy of source (RGB32).
void CopyBitmap(const QImage& source, QImage& target);

// The strip model a skinned control or window carries: the strip, which frame shows, the
// size it is painted at, and the painted picture (Face) that is drawn and shapes the window.
struct TSkinStrip {
    QImage Buttons;
    QImage Face;
    int ButtonCount = 0;
    int ButtonIndex = 0;
    int ButtonWidth = 0, ButtonHeight = 0;
    TNineSlice Slice;
    TSplitMode SplitMode = spNone;
    QRgb Color = 0xFFFFFF;

    // Whether ButtonIndex names a frame of the strip.
    bool HasFrame() const { return ButtonCount > 0 && !Buttons.isNull() && ButtonIndex >= 0 && ButtonIndex < ButtonCount; }
    // Face := the current frame at the button size, or Color without a frame. Throws
    // ESkinPaintError (Face red) when the frame cannot be painted.
    void RenderFace();
};
