// Owning handles for GStreamer and GLib objects: each releases its object once, on every path
// out of the code that holds it. Only for the media graph's own sources.
#pragma once

#include <gst/gst.h>

#include <memory>

struct TGstObjectRelease {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct TGstMiniObjectRelease {
    void operator()(gpointer object) const { gst_mini_object_unref(GST_MINI_OBJECT_CAST(object)); }
};
struct TGFreeRelease {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct TGErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
struct TGstIteratorRelease {
    void operator()(GstIterator* iterator) const { gst_iterator_free(iterator); }
};

// An element, pad, bus or other GstObject: one reference of its own.
template <class T>
using TGstRef = std::unique_ptr<T, TGstObjectRelease>;
using TElementRef = TGstRef<GstElement>;
using TPadRef = TGstRef<GstPad>;

using TCapsRef = std::unique_ptr<GstCaps, TGstMiniObjectRelease>;
using TEventRef = std::unique_ptr<GstEvent, TGstMiniObjectRelease>;
using TTagsRef = std::unique_ptr<GstTagList, TGstMiniObjectRelease>;
using TSampleRef = std::unique_ptr<GstSample, TGstMiniObjectRelease>;
using TGText = std::unique_ptr<gchar, TGFreeRelease>;
using TGErrorRef = std::unique_ptr<GError, TGErrorRelease>;
using TIteratorRef = std::unique_ptr<GstIterator, TGstIteratorRelease>;

// Takes a new reference of object (nullptr stays nullptr).
template <class T>
TGstRef<T> RefOf(T* object)
{
    return TGstRef<T>(object ? static_cast<T*>(gst_object_ref(object)) : nullptr);
}

// Takes ownership of a newly made object, sinking its floating reference.
template <class T>
TGstRef<T> Adopt(T* object)
{
    return TGstRef<T>(object ? static_cast<T*>(gst_object_ref_sink(object)) : nullptr);
}

inline TElementRef MakeElement(const char* factory, const char* name = nullptr)
{
    return Adopt(gst_element_factory_make(factory, name));
}

inline TPadRef StaticPad(GstElement* element, const char* name)
{
    return TPadRef(element ? gst_element_get_static_pad(element, name) : nullptr);
}

inline TPadRef PeerOf(GstPad* pad)
{
    return TPadRef(pad ? gst_pad_get_peer(pad) : nullptr);
}

inline TCapsRef CurrentCaps(GstPad* pad)
{
    return TCapsRef(pad ? gst_pad_get_current_caps(pad) : nullptr);
}
