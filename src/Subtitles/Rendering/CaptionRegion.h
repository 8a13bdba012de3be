// A caption's bitmap and window shape, drawn ahead of time and handed to the subtitle window;
// these fill the rendering hooks of the caption list.
#pragma once

#include "Subtitles/Rendering/CaptionBitmap.h"
#include "Subtitles/TextCaptionList.h"

#include <QImage>
#include <QRegion>

#include <optional>
#include <vector>

// The drawing state of one caption, guarded by the caption's lock.
class TCaptionBitmapData : public TCaptionGraphics {
public:
    TCaptionBitmapData(int screenWidth, int screenHeight) : Bitmap(screenWidth, screenHeight) {}
    TMyDIB Bitmap;
    std::optional<QRegion> Region;       // none once handed to the window
    std::optional<QRegion> SpareRegion;
    std::vector<QRect> RegionData;       // kept with KeepRegionData, to hand out copies
};

// The screen size that bounds caption bitmaps (1920 × 1080 until set); set on the main thread.
void SetCaptionScreenSize(int width, int height);
QSize CaptionScreenSize();

// Draws the caption's bitmap in font (none: white Arial 24, border 1) and builds its region.
// Does nothing while another drawing of the caption runs, or when it has a region and force is
// false. A caption whose text changed during the drawing is left for the next one.
void PrepareBitmap(TFilmCaptionData& caption, bool force, const TCaptionFont* font);
// The caption's region, rebuilt from its region data when it was handed over; none when
// there is neither.
std::optional<QRegion> EnsureRegion(TFilmCaptionData& caption);
// A region for the window to own: with KeepRegionData a copy (the caption keeps its data),
// otherwise the caption's own region, which it then no longer has (RegionReady cleared).
std::optional<QRegion> TakeRegion(TFilmCaptionData& caption);
// Frees the regions (the region only when no drawing runs) and, with bitmapToo, the pixels;
// clears RegionReady.
void ReleaseRegions(TFilmCaptionData& caption, bool bitmapToo = false);
// A copy of the caption's picture; a null image when it has none.
QImage CaptionImage(const TFilmCaptionData& caption);
// The height of the caption's bitmap, 0 when it has none.
int CaptionBitmapHeight(const TFilmCaptionData& caption);

// Gives list its region thread and its drawing of single captions.
void InstallCaptionRendering(TFilmCaptionList& list);
