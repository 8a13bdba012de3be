// libass behind TStyledSubtitleRenderer: the images of a frame are blended into one premultiplied
// picture covering them all, which the media graph lays over the frame.
#include "Subtitles/StyledSubtitleRenderer.h"

#include <ass/ass.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// libass colours are RGBA with the alpha byte counting transparency.
void BlendImage(const ASS_Image& image, TOverlayImage& picture)
{
    // The top three bytes carry the colour. The low byte counts transparency, so 0x80 there gives
    // an opacity of 127.
    uint32_t red = image.color >> 24, green = (image.color >> 16) & 0xFF, blue = (image.color >> 8) & 0xFF;
    uint32_t opacity = 255 - (image.color & 0xFF);
    for (int y = 0; y < image.h; ++y) {
        const unsigned char* coverage = image.bitmap + y * image.stride;
        // The picture is the union of all the images' rectangles, so offsets relative to its
        // corner stay inside it.
        uint32_t* row = picture.Pixels.data() + (image.dst_y - picture.Y + y) * picture.Width + (image.dst_x - picture.X);
        for (int x = 0; x < image.w; ++x) {
            // Coverage is scaled by opacity: full coverage at opacity 127 gives alpha 127.
            uint32_t alpha = coverage[x] * opacity / 255;
            if (alpha == 0)
                continue;
            uint32_t below = row[x];
            uint32_t keep = 255 - alpha;
            auto channel = [&](uint32_t value, int shift) {
                // This is the "over" operator on premultiplied pixels: source × alpha + below ×
                // (255 − alpha), divided by 255. Alpha itself uses 255 as its source value, so it
                // builds up where images overlap.
                return (value * alpha + ((below >> shift) & 0xFF) * keep) / 255;
            };
            row[x] = (channel(255, 24) << 24) | (channel(red, 16) << 16) | (channel(green, 8) << 8) | channel(blue, 0);
        }
    }
}

}  // namespace

TStyledSubtitleRenderer::TStyledSubtitleRenderer()
    : FLibrary(ass_library_init())
{
    if (FLibrary) {
        // libass messages are discarded.
        ass_set_message_cb(FLibrary, [](int, const char*, va_list, void*) {}, nullptr);
        // The renderer exists only when the library does. Every other method checks FRenderer or
        // FTrack before calling libass.
        FRenderer = ass_renderer_init(FLibrary);
    }
}

TStyledSubtitleRenderer::~TStyledSubtitleRenderer()
{
    if (FTrack)
        ass_free_track(FTrack);
    if (FRenderer)
        ass_renderer_done(FRenderer);
    if (FLibrary)
        ass_library_done(FLibrary);
}

bool TStyledSubtitleRenderer::LoadScript(const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FTrack)
        ass_free_track(FTrack);
    // The old script and cached picture go before anything else, so a failed load leaves nothing
    // loaded.
    FTrack = nullptr;
    FLast.reset();
    if (!FRenderer)
        return false;
    // libass reads the text in place.
    std::string copy = text;
    FTrack = ass_read_memory(FLibrary, copy.data(), copy.size(), nullptr);
    // A track without events counts as a failed load.
    if (FTrack && FTrack->n_events == 0) {
        ass_free_track(FTrack);
        FTrack = nullptr;
    }
    // A font change still pending takes effect when a script is loaded.
    ApplyFonts();
    return FTrack != nullptr;
}

bool TStyledSubtitleRenderer::Loaded() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FTrack != nullptr;
}

void TStyledSubtitleRenderer::AddFont(const std::string& fileName, const std::string& data)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (!FLibrary || data.empty())
        return;
    ass_add_font(FLibrary, fileName.c_str(), data.data(), int(data.size()));
    // Setting the flag makes ApplyFonts rebuild the font choice. Without it, the new font would
    // not be used.
    FFontsChanged = true;
    ApplyFonts();
}

void TStyledSubtitleRenderer::ApplyFonts()
{
    // Memory fonts join the font choice when the fonts are set; fontconfig's scan happens here,
    // off the streaming thread.
    if (!FRenderer || !FFontsChanged)
        return;
    // The fallback family is "sans-serif", the provider is autodetected, and the final 1 asks for
    // the fontconfig update.
    ass_set_fonts(FRenderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    FFontsChanged = false;
}

std::shared_ptr<const TOverlayImage> TStyledSubtitleRenderer::Render(double seconds, int width, int height)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (!FTrack || width <= 0 || height <= 0)
        return nullptr;
    // libass is told the size only when it changes. The cached picture belongs to the old size, so
    // it is dropped.
    if (width != FWidth || height != FHeight) {
        ass_set_frame_size(FRenderer, width, height);
        ass_set_storage_size(FRenderer, width, height);
        FWidth = width;
        FHeight = height;
        FLast.reset();
    }
    int change = 0;
    // The time is rounded to milliseconds: 1.2345 s becomes 1235. A change of 0 means the images
    // equal those of the previous call.
    ASS_Image* images = ass_render_frame(FRenderer, FTrack, (long long)(seconds * 1000 + 0.5), &change);
    // The cached picture is reused only if one exists; after an empty frame FLast is null, so the
    // images are examined again.
    if (change == 0 && FLast)
        return FLast;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (ASS_Image* image = images; image; image = image->next) {
        if (image->w <= 0 || image->h <= 0)
            continue;
        left = std::min(left, image->dst_x);
        top = std::min(top, image->dst_y);
        right = std::max(right, image->dst_x + image->w);
        bottom = std::max(bottom, image->dst_y + image->h);
    }
    // No image with an area means nothing shows, and the cache is cleared to match.
    if (left >= right || top >= bottom) {
        FLast.reset();
        return nullptr;
    }
    auto picture = std::make_shared<TOverlayImage>();
    picture->X = left;
    picture->Y = top;
    picture->Width = right - left;
    picture->Height = bottom - top;
    // Zero is a fully transparent premultiplied pixel.
    picture->Pixels.assign(size_t(picture->Width) * picture->Height, 0);
    for (ASS_Image* image = images; image; image = image->next)
        if (image->w > 0 && image->h > 0)
            BlendImage(*image, *picture);
    FLast = picture;
    return FLast;
}
