// The file's elementary streams as the graph lists them, and the choice of the audio stream
// that plays.
#include "Platform/Media/MediaGraph.h"
#include "Platform/Media/MediaGraphImpl.h"

#include "qlib/TextTools.h"

#include <gst/tag/tag.h>

namespace {

const char* StreamCountProperty(TStreamKind kind)
{
    // Any kind other than video or audio maps to the text properties.
    return kind == skVideo ? "n-video" : kind == skAudio ? "n-audio" : "n-text";
}

const char* StreamTagsSignal(TStreamKind kind)
{
    return kind == skVideo ? "get-video-tags" : kind == skAudio ? "get-audio-tags" : "get-text-tags";
}

std::string TagText(const GstTagList* tags, const char* tag)
{
    gchar* value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, tag, &value))
        return {};
    TGText owned(value);
    return owned.get();
}

} // namespace

std::string IsoLanguageCode(const std::string& code)
{
    // A three-letter code becomes two letters when GStreamer knows it, e.g. "fre" → "fr";
    // otherwise the code comes back lowercased. An empty code skips the lookup and stays empty.
    const gchar* twoLetters = code.empty() ? nullptr : gst_tag_get_language_code_iso_639_1(code.c_str());
    return twoLetters ? twoLetters : LowerCase(code);
}

std::vector<TStreamInfo> TMediaGraph::Streams(TStreamKind kind) const
{
    std::vector<TStreamInfo> streams;
    // While a disc is active no streams are listed.
    if (!Impl->Pipeline || Impl->Disc.Active())
        return streams;
    gint count = 0;
    g_object_get(Impl->Graph(), StreamCountProperty(kind), &count, nullptr);
    for (gint index = 0; index < count; ++index) {
        GstTagList* found = nullptr;
        // The signal returns a new tag list or null; TTagsRef releases it, and null tags give
        // empty fields.
        g_signal_emit_by_name(Impl->Graph(), StreamTagsSignal(kind), index, &found);
        TTagsRef tags(found);
        TStreamInfo stream;
        stream.Index = index;
        stream.Language = IsoLanguageCode(TagText(tags.get(), GST_TAG_LANGUAGE_CODE));
        if (stream.Language == "und")  // "undetermined"
            stream.Language.clear();
        stream.Title = TagText(tags.get(), GST_TAG_TITLE);
        streams.push_back(std::move(stream));
    }
    return streams;
}

int TMediaGraph::CurrentAudioTrack() const
{
    if (!Impl->Pipeline || !HasAudio_ || Impl->Disc.Active())
        return -1;
    gint current = -1;
    // Stays -1 when the graph reports nothing.
    g_object_get(Impl->Graph(), "current-audio", &current, nullptr);
    return current;
}

bool TMediaGraph::SelectAudioTrack(int index)
{
    if (!Impl->Pipeline || !HasAudio_ || Impl->Disc.Active())
        return false;
    gint count = 0;
    g_object_get(Impl->Graph(), "n-audio", &count, nullptr);
    // The index is checked against n-audio, so one out of range returns false and leaves the graph
    // untouched.
    if (index < 0 || index >= count)
        return false;
    g_object_set(Impl->Graph(), "current-audio", index, nullptr);
    return true;
}
