// Strip painting works on RGB32 pixels with its own nearest-pixel stretch, so every result
// is exact and the same on any platform.
#include "Components/SkinPainting.h"

#include <algorithm>

namespace {

// Half-open rectangle: Right and Bottom are excluded. It is used for source areas and target areas
// alike.
struct TPixelRect {
    int Left, Top, Right, Bottom;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// Reads outside the image give opaque black. Every caller passes a 32-bit image, since PaintBitmap
// and GetNewRegion convert to RGB32 first.
QRgb SourcePixel(const QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0xFF000000;
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// Writes outside the target are dropped. Alpha is forced to 0xFF.
void PutPixel(QImage& image, int x, int y, QRgb pixel)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = pixel | 0xFF000000;
}

// Maps source onto destination, each axis scaled on its own, nearest pixel (no blending).
void Stretch(const QImage& source, const TPixelRect& from, QImage& target, const TPixelRect& to)
{
    // Each target pixel takes source index from.Left + offset * fromWidth / toWidth, using integer
    // division in 64 bits. For example, a source width of 4 stretched onto a width of 8 maps
    // offsets 0..7 to 0,0,1,1,2,2,3,3. Target rows and columns are clipped to the image first.
    if (from.Width() <= 0 || from.Height() <= 0 || to.Width() <= 0 || to.Height() <= 0)
        return;
    for (int y = std::max(to.Top, 0); y < std::min(to.Bottom, target.height()); ++y) {
        int sy = from.Top + int(int64_t(y - to.Top) * from.Height() / to.Height());
        for (int x = std::max(to.Left, 0); x < std::min(to.Right, target.width()); ++x) {
            int sx = from.Left + int(int64_t(x - to.Left) * from.Width() / to.Width());
            PutPixel(target, x, y, SourcePixel(source, sx, sy));
        }
    }
}

// Copies from 1:1 with its top-left corner at (x, y); magenta is skipped when keyed.
void CopyAt(const QImage& source, const TPixelRect& from, QImage& target, int x, int y, bool keyed = false)
{
    for (int row = 0; row < from.Height(); ++row)
        for (int column = 0; column < from.Width(); ++column) {
            QRgb pixel = SourcePixel(source, from.Left + column, from.Top + row);
            if (!keyed || !IsKeyColor(pixel))
                PutPixel(target, x + column, y + row, pixel);
        }
}

// Repeats from 1:1 starting at (x, y) while x < endX (across) and while y < endY (down).
void Tile(const QImage& source, const TPixelRect& from, QImage& target, int x, int y, int endX, int endY)
{
    // Without this check, an empty tile would never advance the loop. The last tile may run past
    // endX or endY; only the target border clips it. Passing endX = x + 1 (or endY = y + 1) gives
    // a single column (or row) of tiles.
    if (from.Width() <= 0 || from.Height() <= 0)
        return;
    for (int ty = y; ty < endY; ty += from.Height())
        for (int tx = x; tx < endX; tx += from.Width())
            CopyAt(source, from, target, tx, ty);
}

void Fill(QImage& target, const TPixelRect& area, QRgb colour)
{
    for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, target.height()); ++y)
        for (int x = std::max(area.Left, 0); x < std::min(area.Right, target.width()); ++x)
            PutPixel(target, x, y, colour);
}

}  // namespace

// Frames are equal slices along the split axis, sized by integer division, so leftover pixels at
// the end go unused. For example, a strip 50 high with count 4 and spHorizontal gives frame 2 the
// rows 12..24. Frame is not range-checked, and spNone returns the whole strip.
TRect FrameRect(int stripWidth, int stripHeight, int count, int frame, TSplitMode split)
{
    int n = std::max(count, 1);
    switch (split) {
    case spHorizontal:
        return {0, stripHeight / n * (frame - 1), stripWidth, stripHeight / n * frame};
    case spVertical:
        return {stripWidth / n * (frame - 1), 0, stripWidth / n * frame, stripHeight};
    case spNone:
    default:
        return {0, 0, stripWidth, stripHeight};
    }
}

// Order matters. The interior is painted first, then the four sides, then the four corners. Each
// later pass covers whatever an earlier one spilled into the margins, since tiling runs out to the
// target's full size.
void PaintBitmap(const QImage& stripImage, QImage& target, const TNineSlice& slice, int count, int frame,
                 TSplitMode split, int tw, int th)
{
    QImage strip = stripImage.format() == QImage::Format_RGB32 ? stripImage
                                                               : stripImage.convertToFormat(QImage::Format_RGB32);
    const int a = slice.LeftMargin, t = slice.TopMargin, r = slice.RightMargin, g = slice.BottomMargin;
    TRect f = FrameRect(strip.width(), strip.height(), count, frame, split);
    TPixelRect F{f.Left, f.Top, f.Right, f.Bottom};
    // S is the frame's interior: the frame inset by the four margins.
    TPixelRect S{F.Left + a, F.Top + t, F.Right - r, F.Bottom - g};
    auto ensureTarget = [&](int width, int height) {
        if (target.width() != width || target.height() != height || target.format() != QImage::Format_RGB32)
            target = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    };
    // Margins that meet or cross leave no interior. For example, a frame 20 wide with left 12 and
    // right 10 gives S.Left 12 >= S.Right 10. The target is sized only if it is null, then filled
    // red before the throw.
    if (S.Right < 0 || S.Bottom < 0 || S.Top >= S.Bottom || S.Left >= S.Right) {
        if (target.isNull())
            ensureTarget(tw < 0 ? F.Width() : tw, th < 0 ? F.Height() : th);
        target.fill(qRgb(255, 0, 0));
        throw ESkinPaintError("[PaintBitmap] CheckError returned True");
    }
    // Every mode except centred resizes the target to the requested size or the frame size. The
    // centred mode keeps the target's current size and draws over its existing pixels.
    if (slice.InteriorArea != iaCentered) {
        if (tw < 0)
            tw = F.Width();
        if (th < 0)
            th = F.Height();
        ensureTarget(tw, th);
    } else {
        if (tw < 0)
            tw = target.width();
        if (th < 0)
            th = target.height();
    }

    const TPixelRect interior{a, t, tw - r, th - g};
    switch (slice.InteriorArea) {
    case iaStretched:
        Stretch(strip, S, target, interior);
        break;
    case iaTopStretch:
        // Source rows run from S.Top to S.Top + th - g, ignoring S.Bottom. For example, with th
        // 40, g 4, t 4 and S.Top 4, source rows 4..40 are squeezed onto target rows 4..36.
        Stretch(strip, {S.Left, S.Top, S.Right, S.Top + th - g}, target, interior);
        break;
    case iaCentered:
        // For example, tw 30 and an interior 10 wide put it at x = 10. A negative offset is
        // clipped by PutPixel, and magenta pixels are left out.
        CopyAt(strip, S, target, (tw - S.Width()) / 2, (th - S.Height()) / 2, true);
        break;
    case iaTiled:
        Tile(strip, S, target, a, t, tw, th);
        break;
    // The interior is stretched once to the interior height, then that tile repeats across in a
    // single row.
    case iaHorizontalTiled: {
        int tileHeight = th - g - t;
        if (tileHeight > 0) {
            QImage tile(S.Width(), tileHeight, QImage::Format_RGB32);
            Stretch(strip, S, tile, {0, 0, S.Width(), tileHeight});
            Tile(tile, {0, 0, S.Width(), tileHeight}, target, a, t, tw, t + 1);
        }
        break;
    }
    case iaTransparent:
        // Magenta here makes GetNewRegion cut the interior out of the shape.
        Fill(target, interior, KeyColor);
        break;
    }

    // All other modes tile these margins from the frame's own edge pieces instead of stretching
    // them.
    const bool sidesStretched = slice.InteriorArea == iaStretched || slice.InteriorArea == iaHorizontalTiled ||
                                slice.InteriorArea == iaTransparent;
    const bool topStretched = slice.InteriorArea == iaStretched || slice.InteriorArea == iaTransparent;
    // A tiled side repeats downward in one column to th, or across in one row to tw. The overrun
    // into the corners is covered by the corner copies that follow.
    auto side = [&](const TPixelRect& from, const TPixelRect& to, bool stretched, bool downward) {
        if (stretched)
            Stretch(strip, from, target, to);
        else if (downward)
            Tile(strip, from, target, to.Left, to.Top, to.Left + 1, th);
        else
            Tile(strip, from, target, to.Left, to.Top, tw, to.Top + 1);
    };
    if (a != 0)
        side({F.Left, F.Top + t, F.Left + a, F.Bottom - g}, {0, t, a, th - g}, sidesStretched, true);
    if (r != 0)
        side({F.Right - r, F.Top + t, F.Right, F.Bottom - g}, {tw - r, t, tw, th - g}, sidesStretched, true);
    if (t != 0)
        side({F.Left + a, F.Top, F.Right - r, F.Top + t}, {a, 0, tw - r, t}, topStretched, false);
    if (g != 0)
        side({F.Left + a, F.Bottom - g, F.Right - r, F.Bottom}, {a, th - g, tw - r, th}, topStretched, false);

    // Corners are copied 1:1 and never scaled, so they keep their exact pixels at any target size.
    if (a != 0 && t != 0)
        CopyAt(strip, {F.Left, F.Top, F.Left + a, F.Top + t}, target, 0, 0);
    if (r != 0 && t != 0)
        CopyAt(strip, {F.Right - r, F.Top, F.Right, F.Top + t}, target, tw - r, 0);
    if (a != 0 && g != 0)
        CopyAt(strip, {F.Left, F.Bottom - g, F.Left + a, F.Bottom}, target, 0, th - g);
    if (r != 0 && g != 0)
        CopyAt(strip, {F.Right - r, F.Bottom - g, F.Right, F.Bottom}, target, tw - r, th - g);
}

// Runs are not merged across rows. For example, a row reading magenta, A, A, magenta, B gives
// {1,y,3,y+1} and {4,y,5,y+1}. IsKeyColor ignores alpha.
std::vector<TRect> GetNewRegion(const QImage& pictureImage)
{
    QImage picture = pictureImage.format() == QImage::Format_RGB32 ? pictureImage
                                                                   : pictureImage.convertToFormat(QImage::Format_RGB32);
    std::vector<TRect> rectangles;
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int x = 0;
        while (x < width) {
            while (x < width && IsKeyColor(row[x]))
                ++x;
            if (x == width)
                break;
            int start = x;
            while (x < width && !IsKeyColor(row[x]))
                ++x;
            rectangles.push_back({start, y, x, y + 1});
        }
    }
    return rectangles;
}

void CopyBitmap(const QImage& source, QImage& target)
{
    target = source.convertToFormat(QImage::Format_RGB32);
    // convertToFormat may share the pixel data when source is already RGB32, so detach gives
    // target its own copy.
    target.detach();
}

// Face is reallocated only when its size or format differs; otherwise it is painted in place.
// ButtonIndex is 0-based and is turned into PaintBitmap's 1-based frame number, so index 0 paints
// frame 1.
void TSkinStrip::RenderFace()
{
    if (Face.width() != ButtonWidth || Face.height() != ButtonHeight || Face.format() != QImage::Format_RGB32)
        Face = QImage(std::max(ButtonWidth, 0), std::max(ButtonHeight, 0), QImage::Format_RGB32);
    if (!HasFrame()) {
        Face.fill(Color);
        return;
    }
    PaintBitmap(Buttons, Face, Slice, ButtonCount, ButtonIndex + 1, SplitMode, ButtonWidth, ButtonHeight);
}
