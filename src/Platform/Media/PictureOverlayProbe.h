// Lays the picture overlay over every frame that reaches the video sink, and collects the fonts
// the film carries, from the sink's input pad.
#pragma once

#include "Platform/Media/PictureOverlay.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <memory>
#include <mutex>
#include <vector>

class TPictureOverlayProbe {
public:
    TPictureOverlayProbe();
    ~TPictureOverlayProbe();
    TPictureOverlayProbe(const TPictureOverlayProbe&) = delete;
    TPictureOverlayProbe& operator=(const TPictureOverlayProbe&) = delete;

    // Watches the sink's input; the probe stays alive while the pad holds it.
    static void Attach(const std::shared_ptr<TPictureOverlayProbe>& probe, GstElement* videoSink);

    // Any thread; an empty overlay stops the drawing.
    void SetOverlay(TPictureOverlay overlay);
    std::vector<TFontAttachment> Fonts() const;

private:
    static GstPadProbeReturn OnPadData(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    void TakeEvent(GstEvent* event);
    void TakeFonts(const GstTagList* tags);
    // Streaming thread: the frame, made writable and drawn on when the overlay has a picture.
    GstBuffer* Draw(GstBuffer* buffer);

    mutable std::mutex FLock;  // guards the overlay and the fonts
    TPictureOverlay FOverlay;
    std::vector<TFontAttachment> FFonts;
    // Streaming thread only.
    GstSegment FSegment;
    GstVideoInfo FInfo;
    bool FHasInfo = false;
    std::shared_ptr<const TOverlayImage> FLastImage;
    GstVideoOverlayComposition* FLastComposition = nullptr;
};
