// The overlay probe on the video sink's input: segment and caps from the events, the frame's
// film time from its timestamp, the picture blended in with GStreamer's overlay composition.
#include "Platform/Media/PictureOverlayProbe.h"

#include <cstring>

TPictureOverlayProbe::TPictureOverlayProbe()
{
    // A TIME segment lets timestamps convert even before the first segment event arrives.
    gst_segment_init(&FSegment, GST_FORMAT_TIME);
    gst_video_info_init(&FInfo);
}

TPictureOverlayProbe::~TPictureOverlayProbe()
{
    // The probe holds one reference on the cached composition.
    if (FLastComposition)
        gst_video_overlay_composition_unref(FLastComposition);
}

void TPictureOverlayProbe::Attach(const std::shared_ptr<TPictureOverlayProbe>& probe, GstElement* videoSink)
{
    GstPad* pad = videoSink ? gst_element_get_static_pad(videoSink, "sink") : nullptr;
    if (!pad)
        return;
    auto mask = GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
    // The pad holds a heap copy of the shared_ptr; the destroy callback deletes it when the probe
    // is removed, which keeps the object alive meanwhile.
    gst_pad_add_probe(pad, mask, OnPadData, new std::shared_ptr<TPictureOverlayProbe>(probe),
                      [](gpointer data) { delete static_cast<std::shared_ptr<TPictureOverlayProbe>*>(data); });
    gst_object_unref(pad);
}

void TPictureOverlayProbe::SetOverlay(TPictureOverlay overlay)
{
    std::lock_guard<std::mutex> guard(FLock);
    FOverlay = std::move(overlay);
}

std::vector<TFontAttachment> TPictureOverlayProbe::Fonts() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FFonts;
}

GstPadProbeReturn TPictureOverlayProbe::OnPadData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    TPictureOverlayProbe& probe = **static_cast<std::shared_ptr<TPictureOverlayProbe>*>(data);
    // Replacing the info's data lets Draw hand on a different, writable buffer downstream.
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
        GST_PAD_PROBE_INFO_DATA(info) = probe.Draw(GST_PAD_PROBE_INFO_BUFFER(info));
    else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info))
        probe.TakeEvent(event);
    // OK passes every buffer and event on.
    return GST_PAD_PROBE_OK;
}

void TPictureOverlayProbe::TakeEvent(GstEvent* event)
{
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment)
            gst_segment_copy_into(segment, &FSegment);
        break;
    }
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        // Caps that do not parse as video turn drawing off until usable caps come.
        FHasInfo = caps && gst_video_info_from_caps(&FInfo, caps);
        break;
    }
    case GST_EVENT_TAG: {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        if (tags)
            TakeFonts(tags);
        break;
    }
    default:
        break;
    }
}

void TPictureOverlayProbe::TakeFonts(const GstTagList* tags)
{
    // One tag list can carry several attachments under the same tag.
    guint count = gst_tag_list_get_tag_size(tags, GST_TAG_ATTACHMENT);
    for (guint i = 0; i < count; ++i) {
        GstSample* sample = nullptr;
        if (!gst_tag_list_get_sample_index(tags, GST_TAG_ATTACHMENT, i, &sample))
            continue;
        const GstStructure* facts = gst_sample_get_info(sample);
        GstCaps* caps = gst_sample_get_caps(sample);
        // With no caps the type is an empty string, so the strstr below stays valid.
        const char* type = caps && !gst_caps_is_empty(caps) ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
        const char* name = facts ? gst_structure_get_string(facts, "filename") : nullptr;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // Matroska names fonts by several types, and many files by none but the extension.
        std::string fileName = name ? name : "";
        // E.g. "application/x-truetype-font" matches by its type; "Arial.ttf" with no caps matches
        // by its extension.
        bool font = std::strstr(type, "font") || fileName.ends_with(".ttf") || fileName.ends_with(".otf") ||
                    fileName.ends_with(".TTF") || fileName.ends_with(".OTF");
        GstMapInfo map;
        if (font && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            std::lock_guard<std::mutex> guard(FLock);
            bool known = false;
            // Fonts are kept once per file name; the first one seen wins.
            for (const auto& existing : FFonts)
                known = known || existing.FileName == fileName;
            if (!known)
                FFonts.push_back({fileName, std::string(reinterpret_cast<const char*>(map.data), map.size)});
            gst_buffer_unmap(buffer, &map);
        }
        // The sample came with a reference, released here whether or not it was a font.
        gst_sample_unref(sample);
    }
}

GstBuffer* TPictureOverlayProbe::Draw(GstBuffer* buffer)
{
    TPictureOverlay overlay;
    {
        std::lock_guard<std::mutex> guard(FLock);
        // The overlay is copied under the lock and called without it, so SetOverlay never waits on
        // a drawing frame.
        overlay = FOverlay;
    }
    if (!overlay || !FHasInfo || !GST_BUFFER_PTS_IS_VALID(buffer))
        return buffer;
    // E.g. segment start 10 s, time 0, PTS 12 s → 2 s of film.
    guint64 streamTime = gst_segment_to_stream_time(&FSegment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (streamTime == GST_CLOCK_TIME_NONE)
        return buffer;
    std::shared_ptr<const TOverlayImage> image =
        overlay(double(streamTime) / GST_SECOND, GST_VIDEO_INFO_WIDTH(&FInfo), GST_VIDEO_INFO_HEIGHT(&FInfo));
    if (!image || image->Width <= 0 || image->Height <= 0)
        return buffer;
    // Compared by pointer: the same shared_ptr reuses the composition, so changes made inside the
    // same image object are not noticed.
    if (image != FLastImage) {
        if (FLastComposition)
            gst_video_overlay_composition_unref(FLastComposition);
        // The pixels are copied, so the image may be freed after this.
        GstBuffer* pixels = gst_buffer_new_memdup(image->Pixels.data(), image->Pixels.size() * sizeof(uint32_t));
        gst_buffer_add_video_meta(pixels, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB,
                                  image->Width, image->Height);
        GstVideoOverlayRectangle* rectangle = gst_video_overlay_rectangle_new_raw(
            pixels, image->X, image->Y, guint(image->Width), guint(image->Height),
            GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA);
        // The rectangle holds its own reference on the pixels.
        gst_buffer_unref(pixels);
        FLastComposition = gst_video_overlay_composition_new(rectangle);
        gst_video_overlay_rectangle_unref(rectangle);
        FLastImage = image;
    }
    // make_writable may copy a shared buffer; the returned buffer replaces the original.
    buffer = gst_buffer_make_writable(buffer);
    GstVideoFrame frame;
    // When mapping fails the frame passes on undrawn.
    if (gst_video_frame_map(&frame, &FInfo, buffer, GST_MAP_READWRITE)) {
        gst_video_overlay_composition_blend(FLastComposition, &frame);
        gst_video_frame_unmap(&frame);
    }
    return buffer;
}
