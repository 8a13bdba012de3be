// Where transparent captions stand over the picture and how large they are drawn: the bottom
// line kept at a margin, lines wrapped within the picture, the size following its height.
#pragma once

// The area the captions are shown over: the film window's or, in full screen, the screen's.
struct TCaptionArea {
    int Width = 0, Height = 0;
    bool FullScreen = false;
};

// The picture height at which the configured caption size is drawn as it is.
constexpr int CaptionReferenceHeight = 480;
constexpr int MinScaledCaptionSize = 8;

// Room kept below the bottom line and beside the widest one: 10 px in a window, a twentieth of
// the height in full screen, where the screen's edge may be out of sight.
int CaptionMargin(const TCaptionArea& area);

// The font size for a picture height: size itself when it does not follow the picture,
// else size scaled from CaptionReferenceHeight, never below MinScaledCaptionSize.
int CaptionFontSize(int size, int pictureHeight, bool followPicture);

// The width the captions wrap at: the picture's less a margin on each side, at least 1.
int CaptionWrapWidth(const TCaptionArea& area, int pictureWidth);

// Where the captions' bottom line ends, from the area's top: the tallest caption's top moves
// from the area's top (0 %) to its bottom margin (100 %), and every caption ends where the
// tallest does, so a single line sits where the last of two would.
int CaptionBottom(const TCaptionArea& area, int tallestHeight, int verticalPercent);
