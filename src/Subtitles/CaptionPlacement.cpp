// Where transparent captions stand over the picture and how large they are drawn.
#include "Subtitles/CaptionPlacement.h"

#include <algorithm>
#include <cmath>

int CaptionMargin(const TCaptionArea& area)
{
    return area.FullScreen ? std::max(10, area.Height / 20) : 10;
}

int CaptionFontSize(int size, int pictureHeight, bool followPicture)
{
    if (!followPicture || pictureHeight <= 0)
        return size;
    return std::max(MinScaledCaptionSize, int(std::lround(double(size) * pictureHeight / CaptionReferenceHeight)));
}

int CaptionWrapWidth(const TCaptionArea& area, int pictureWidth)
{
    int width = pictureWidth > 0 ? std::min(pictureWidth, area.Width) : area.Width;
    return std::max(1, width - 2 * CaptionMargin(area));
}

int CaptionBottom(const TCaptionArea& area, int tallestHeight, int verticalPercent)
{
    int available = std::max(0, area.Height - CaptionMargin(area));
    int tallest = std::max(0, tallestHeight);
    int percent = std::clamp(verticalPercent, 0, 100);
    // A caption taller than the picture keeps its top in the picture, not above it.
    int top = std::max(0, (available - tallest) * percent / 100);
    return std::min(top + tallest, available);
}
