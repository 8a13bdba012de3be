// Pictures laid over the film's frames before they are shown (styled subtitles): the hook the
// media graph calls for every frame, and the fonts a film carries for them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One picture to lay over a frame, at X, Y in frame pixels.
struct TOverlayImage {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    // Width × Height premultiplied ARGB, one 32-bit word a pixel (alpha in the top byte).
    std::vector<uint32_t> Pixels;
};

// Called on a streaming thread for each frame: seconds of the film, the frame's size. Returns
// nullptr when nothing is to be laid over; returning the same picture as for the frame before
// lets the graph reuse what it prepared.
using TPictureOverlay = std::function<std::shared_ptr<const TOverlayImage>(double seconds, int width, int height)>;

// A font attached to the film (Matroska attachments).
struct TFontAttachment {
    std::string FileName;
    std::string Data;
};
