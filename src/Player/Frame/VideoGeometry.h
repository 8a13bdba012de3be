// Rectangle arithmetic that places the picture inside the playback frame: fitting modes,
// percentage and step zooms, and the room kept for the subtitle label under the picture.
#pragma once

#include "Player/Frame/PlayerTools.h"

#include <optional>

// A placement of the picture (or an area): position and size.
struct TVideoRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool operator==(const TVideoRect&) const = default;
};

// The label's lines: visible, how many (non-positive counts as 1) and the height of one.
struct TTextArea {
    bool Visible = false;
    int LinesCount = 1;
    int LineHeight = 0;
    int Lines() const { return LinesCount > 0 ? LinesCount : 1; }
};

// The area the picture may use: client minus the label's lines at the bottom.
TVideoRect VideoClientRect(TVideoRect client, const TTextArea& text);

// Height kept for the label: 0 when hidden or when the lines do not fit the frame.
int TextAreaHeight(const TTextArea& text, int frameHeight);

// Picture for a fitting mode other than scDefault in a width x height area at the origin,
// for a source of sourceWidth x sourceHeight (both known).
TVideoRect FitPicture(TScreenProportion mode, int width, int height, int sourceWidth, int sourceHeight);

// True when ZoomPercent takes p (10-190); other values fill the area.
bool ZoomPercentAllowed(int p);
// The source-size picture centred in the area and scaled by p percent about its centre.
TVideoRect ZoomPercentRect(int p, int width, int height, int sourceWidth, int sourceHeight);

// The window's client size for a source shown at p percent: the picture plus the label's area
// below it, shrunk at the source's aspect to fit maxWidth x maxHeight. Percent is the share of
// the source that fits (p itself when nothing was shrunk).
struct TZoomWindowSize {
    int Width = 0, Height = 0, Percent = 0;
};
TZoomWindowSize ZoomPercentWindowSize(int p, int sourceWidth, int sourceHeight, int textAreaHeight, int maxWidth,
                                      int maxHeight);

// The picture grown by a pixels of width at its aspect; nullopt when the new width leaves
// 50-2000 or the start is empty.
std::optional<TVideoRect> ZoomByRect(int a, TVideoRect start, bool textVisible);

// Moves the picture up so that the label's area still fits below it inside the frame.
TVideoRect KeepTextAreaBelow(TVideoRect rect, int textAreaHeight, int frameHeight);

// The step commands; nullopt when the command does nothing.
std::optional<TVideoRect> WidenRect(TVideoRect rect, int a);
std::optional<TVideoRect> NarrowRect(TVideoRect rect, int a);
std::optional<TVideoRect> HeightenRect(TVideoRect rect, int a, bool transparentSubtitles);
std::optional<TVideoRect> LowerRect(TVideoRect rect, int a, bool transparentSubtitles);
