// The film's own subtitle tracks as playbin exposes them: language, title and format from the
// container's tags, picture formats told apart by their caps.
#include "Platform/Media/MediaGraphImpl.h"

#include <cstring>

namespace {

std::string TagText(const GstTagList* tags, const char* tag)
{
    gchar* value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, tag, &value))
        return "";
    std::string text = value;
    g_free(value);
    return text;
}

// Names for the formats whose container gives none (Matroska tags no codec for its tracks).
std::string FormatName(const char* mediaType)
{
    static const std::pair<const char*, const char*> Names[] = {
        {"text/x-raw", "SubRip"},          {"application/x-ass", "ASS"}, {"application/x-ssa", "SSA"},
        {"application/x-subtitle-vtt", "WebVTT"}, {"subpicture/x-pgs", "PGS"}, {"subpicture/x-dvd", "VobSub"},
        {"subpicture/x-dvb", "DVB"},
    };
    for (auto [type, name] : Names)
        if (std::strcmp(type, mediaType) == 0)
            return name;
    return mediaType;
}

}  // namespace

std::vector<TSubtitleTrack> TMediaGraph::SubtitleTracks() const
{
    std::vector<TSubtitleTrack> tracks;
    GstElement* graph = Impl->Graph();
    if (!graph)
        return tracks;
    gint count = 0;
    g_object_get(graph, "n-text", &count, nullptr);
    for (gint i = 0; i < count; ++i) {
        TSubtitleTrack track;
        track.Index = i;
        GstTagList* found = nullptr;
        g_signal_emit_by_name(graph, "get-text-tags", i, &found);
        TTagsRef tags(found);
        track.Language = TagText(tags.get(), GST_TAG_LANGUAGE_CODE);
        if (track.Language == "und")  // the code for "undetermined"
            track.Language.clear();
        track.Title = TagText(tags.get(), GST_TAG_TITLE);
        track.Codec = TagText(tags.get(), GST_TAG_SUBTITLE_CODEC);
        GstPad* foundPad = nullptr;
        g_signal_emit_by_name(graph, "get-text-pad", i, &foundPad);
        TPadRef pad(foundPad);
        TCapsRef caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
        if (caps && !gst_caps_is_empty(caps.get())) {
            const char* type = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
            track.Picture = std::strncmp(type, "subpicture/", 11) == 0;
            if (track.Codec.empty())
                track.Codec = FormatName(type);
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}
