// A caption's bitmap and window shape, drawn ahead of time and handed to the subtitle window.
#include "Subtitles/Rendering/CaptionRegion.h"

#include "Subtitles/Rendering/MakeRegionThread.h"

#include <atomic>
#include <mutex>

namespace {

// Atomic because it is set on the main thread and read by the region thread when it sizes a new
// bitmap.
std::atomic<int> ScreenWidth{1920}, ScreenHeight{1080};

// Region data above this size is not kept (rectangles of 16 bytes after a 32-byte header).
constexpr size_t MaxRegionDataBytes = 1000000;

using TCaptionGuard = std::lock_guard<TCaptionLock>;

// Assumes the caption's Graphics holds a TCaptionBitmapData, the type PrepareBitmap stores there.
TCaptionBitmapData* DataOf(const TFilmCaptionData& caption)
{
    return static_cast<TCaptionBitmapData*>(caption.Graphics.get());
}

QRegion RegionFromData(const std::vector<QRect>& rects)
{
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace

void SetCaptionScreenSize(int width, int height)
{
    // A zero or negative size is ignored, and the last size stays.
    if (width > 0 && height > 0) {
        ScreenWidth = width;
        ScreenHeight = height;
    }
}

QSize CaptionScreenSize()
{
    return QSize(ScreenWidth.load(), ScreenHeight.load());
}

void PrepareBitmap(TFilmCaptionData& caption, bool force, const TCaptionFont* font)
{
    std::string text;
    std::vector<TFilmCaptionLine> lines;
    bool keepData;
    {
        TCaptionGuard guard(caption.CaptionLock());
        TCaptionBitmapData* data = DataOf(caption);
        // Building keeps a second drawing of the same caption out. Every path out of the function
        // after this point clears it again.
        if (caption.Building || (data && data->Region && !force))
            return;
        caption.Building = true;
        caption.NeedsRebuild = false;
        caption.ClearState(csRegionReady);
        text = caption.GetText();
        lines = caption.GetLines();
        keepData = caption.KeepRegionData;
    }
    TCaptionFont defaultFont;
    defaultFont.Color = 0xFFFFFF;
    defaultFont.Style = 0;
    QSize screen = CaptionScreenSize();
    auto data = std::make_unique<TCaptionBitmapData>(screen.width(), screen.height());
    // The caption lock is not held while drawing, so the caption may change meanwhile. On failure,
    // Building is cleared before rethrowing; otherwise the caption could never be drawn again.
    try {
        DrawCaptionBitmap(data->Bitmap, lines, font ? *font : defaultFont);
        data->Region = BuildRegionFromBitmap(data->Bitmap);
    } catch (...) {
        TCaptionGuard guard(caption.CaptionLock());
        caption.Building = false;
        throw;
    }
    if (keepData) {
        std::vector<QRect> rects(data->Region->begin(), data->Region->end());
        // For example, 62,500 rectangles make 1,000,032 bytes and are not kept, and an empty
        // region keeps no data either.
        size_t bytes = 32 + rects.size() * 16;
        if (!rects.empty() && bytes < MaxRegionDataBytes)
            data->RegionData = std::move(rects);
    }
    TCaptionGuard guard(caption.CaptionLock());
    caption.Building = false;
    // The text was edited during the drawing, so the new data is dropped and NeedsRebuild asks for
    // another drawing.
    if (caption.GetText() != text) {
        caption.NeedsRebuild = true;
        return;
    }
    caption.Graphics = std::move(data);
    caption.SetState(csRegionReady);
    // The caption is now ready and no longer waits for the region thread.
    caption.ClearState(csQueued);
}

std::optional<QRegion> EnsureRegion(TFilmCaptionData& caption)
{
    TCaptionGuard guard(caption.CaptionLock());
    TCaptionBitmapData* data = DataOf(caption);
    if (!data)
        return std::nullopt;
    // After TakeRegion has handed the region over, the kept rectangles give a new one.
    if (!data->Region && !data->RegionData.empty())
        data->Region = RegionFromData(data->RegionData);
    return data->Region;
}

std::optional<QRegion> TakeRegion(TFilmCaptionData& caption)
{
    TCaptionGuard guard(caption.CaptionLock());
    TCaptionBitmapData* data = DataOf(caption);
    if (!data)
        return std::nullopt;
    if (caption.KeepRegionData) {
        if (!data->RegionData.empty())
            return RegionFromData(data->RegionData);
        return data->Region;
    }
    // EnsureRegion takes the caption lock again, so this needs TCaptionLock to be re-entrant.
    std::optional<QRegion> region = EnsureRegion(caption);
    data->Region.reset();
    caption.ClearState(csRegionReady);
    return region;
}

void ReleaseRegions(TFilmCaptionData& caption, bool bitmapToo)
{
    TCaptionGuard guard(caption.CaptionLock());
    caption.ClearState(csRegionReady);
    TCaptionBitmapData* data = DataOf(caption);
    if (!data)
        return;
    data->SpareRegion.reset();
    // While a drawing runs, the region and the pixels stay until it ends.
    if (caption.Building)
        return;
    data->Region.reset();
    // A caption far behind the play position is drawn again when it is wanted again, so its
    // pixels need not stay: a long film would otherwise keep every caption's bitmap.
    if (bitmapToo && data->RegionData.empty())
        caption.Graphics.reset();
}

QImage CaptionImage(const TFilmCaptionData& caption)
{
    TCaptionGuard guard(caption.CaptionLock());
    const TCaptionBitmapData* data = DataOf(caption);
    if (!data || data->Bitmap.Empty() || data->Bitmap.BitCount() != 16)
        return QImage();
    const TDIB& bitmap = data->Bitmap;
    // The image only points at the bitmap's rows; copy lets it outlive the lock and the freeing of
    // the bitmap.
    return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.WidthBytes(), QImage::Format_RGB555).copy();
}

int CaptionBitmapHeight(const TFilmCaptionData& caption)
{
    TCaptionGuard guard(caption.CaptionLock());
    const TCaptionBitmapData* data = DataOf(caption);
    return data ? data->Bitmap.Height() : 0;
}

void InstallCaptionRendering(TFilmCaptionList& list)
{
    // The thread copies the list's font when it is created; later fonts reach it through SetFont.
    list.CreateRegionWorker = [](TFilmCaptionList& owner) -> std::unique_ptr<TCaptionRegionWorker> {
        return std::make_unique<TRegionWorker>(owner, owner.CaptionFont);
    };
    list.PrepareCaption = [](TFilmCaptionData& caption, bool force, const TCaptionFont& font) {
        PrepareBitmap(caption, force, &font);
    };
}
