/*
 * Decodes one audio track of a file through a playbin whose audio sink converts it to 8 kHz mono
 * 16-bit samples and hands each buffer to a voice detector, with sync off so decoding is not paced
 * by the clock. The file is first prerolled to PAUSED within a 15-second limit, the requested
 * track is chosen, and then it plays while the calling thread polls the bus every 100 ms for end
 * or error, reporting progress and checking for cancellation. The time spent inside the detector
 * is summed per buffer and subtracted from the total, which splits the wall time into decoding and
 * detecting.
 */
#include "Platform/Media/SpeechActivity.h"

#include "Platform/Media/VoiceDetector.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int GstPlayFlagAudio = 0x2;  // playbin decodes the audio only
constexpr GstClockTime PrerollTimeout = 15 * GST_SECOND;

struct TUnref {
    void operator()(GstElement* element) const { gst_object_unref(element); }
    void operator()(GstBus* bus) const { gst_object_unref(bus); }
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
template <typename T>
using TOwned = std::unique_ptr<T, TUnref>;

struct TDetection {
    TVoiceDetector Detector;
    TClock::duration Spent{};
};

// Runs on the streaming thread. map.size is in bytes, so 160 bytes give 80 samples, 10 ms at 8
// kHz.
void TakeSamples(GstElement*, GstBuffer* buffer, GstPad*, gpointer data)
{
    auto* detection = static_cast<TDetection*>(data);
    auto started = TClock::now();
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    detection->Detector.Feed(reinterpret_cast<const int16_t*>(map.data), map.size / sizeof(int16_t));
    gst_buffer_unmap(buffer, &map);
    detection->Spent += TClock::now() - started;
}

std::string ErrorText(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// The first error waiting on the bus, else empty.
std::string PendingError(GstBus* bus)
{
    // Pops without waiting.
    TOwned<GstMessage> message(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
    return message ? ErrorText(message.get()) : std::string();
}

double Seconds(TClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

TSpeechActivity ReadSpeechActivity(const std::string& fileName, int audioTrack, const std::function<void(double)>& progress,
                                   const std::atomic<bool>* cancel)
{
    TSpeechActivity result;
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        result.Error = error ? error->message : "GStreamer does not start";
        g_clear_error(&error);
        return result;
    }
    gchar* uri = gst_filename_to_uri(fileName.c_str(), &error);
    if (!uri) {
        result.Error = error ? error->message : "not a file name";
        g_clear_error(&error);
        return result;
    }
    TOwned<GstElement> pipeline(gst_element_factory_make("playbin", nullptr));
    GstElement* audioSink = gst_parse_bin_from_description(
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=8000 ! "
        "fakesink name=samples signal-handoffs=true sync=false",
        TRUE, &error);
    if (!pipeline || !audioSink) {
        result.Error = error ? error->message : "GStreamer's playbin is missing";
        g_clear_error(&error);
        g_free(uri);
        return result;
    }
    // Sinks playbin's floating reference, so the single unref in TOwned is balanced.
    gst_object_ref_sink(pipeline.get());
    // with the picture switched off playbin still makes a picture sink of its own choosing
    g_object_set(pipeline.get(), "uri", uri, "flags", GstPlayFlagAudio, "audio-sink", audioSink, "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);

    TDetection detection;
    TOwned<GstElement> fakesink(gst_bin_get_by_name(GST_BIN(audioSink), "samples"));
    g_signal_connect(fakesink.get(), "handoff", G_CALLBACK(TakeSamples), &detection);
    TOwned<GstBus> bus(gst_element_get_bus(pipeline.get()));

    auto started = TClock::now();
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    GstStateChangeReturn preroll = gst_element_get_state(pipeline.get(), nullptr, nullptr, PrerollTimeout);
    gint audioTracks = 0;
    g_object_get(pipeline.get(), "n-audio", &audioTracks, nullptr);
    result.HasAudio = audioTracks > 0;
    // NO_PREROLL counts as opened too.
    result.Opened = preroll == GST_STATE_CHANGE_SUCCESS || preroll == GST_STATE_CHANGE_NO_PREROLL;
    if (!result.Opened || !result.HasAudio) {
        std::string pending = PendingError(bus.get());
        if (result.Opened)
            result.Error = "the film has no audio";
        else if (preroll == GST_STATE_CHANGE_ASYNC)
            result.Error = "the film did not open in time";
        else
            result.Error = pending.empty() ? "the film cannot be opened" : pending;
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return result;
    }
    // Track 0 and tracks out of range keep playbin's default.
    if (audioTrack > 0 && audioTrack < audioTracks) {
        g_object_set(pipeline.get(), "current-audio", audioTrack, nullptr);
        // the samples queued from the first track go: start again at the beginning
        gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH), 0);
        gst_element_get_state(pipeline.get(), nullptr, nullptr, PrerollTimeout);
        detection.Detector = TVoiceDetector();
    }
    gint64 duration = -1;
    // An unknown duration stays -1, and then no progress is reported.
    gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);

    for (;;) {
        if (cancel && cancel->load()) {
            result.Error = "cancelled";
            break;
        }
        TOwned<GstMessage> message(gst_bus_timed_pop_filtered(
            bus.get(), 100 * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            result.Error = ErrorText(message.get());
            break;
        }
        // The only other message let through is EOS, which means the audio was read to its end.
        if (message) {
            result.Read = true;
            break;
        }
        gint64 position = -1;
        if (progress && duration > 0 && gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &position))
            progress(std::clamp(double(position) / double(duration), 0.0, 1.0));
    }
    // NULL stops the streaming thread, so detection is no longer fed once it is read below.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (result.Read && progress)
        progress(1.0);

    auto detectStarted = TClock::now();
    if (result.Read)
        result.Speech = detection.Detector.Speech();
    // Time spent in Speech() counts as detection too.
    result.DetectSeconds = Seconds(detection.Spent + (TClock::now() - detectStarted));
    // Decoding is the wall time from the start to the end of reading, minus the detector's time
    // inside the handoffs.
    result.DecodeSeconds = Seconds(detectStarted - started) - Seconds(detection.Spent);
    return result;
}
