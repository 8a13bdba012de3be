/*
 * Plays mono 16-bit samples through a GStreamer pipeline built for each call: appsrc, then
 * audioconvert, audioresample and a sink. The sink comes from a launch description given at
 * construction, or the default audio sink when that is empty. Play pushes all samples as one
 * buffer, ends the stream, starts playing and polls the bus until end of stream, an error, a
 * cancel or a time limit. TPipeline takes the pipeline to NULL and releases it on every return
 * path.
 */
#include "Platform/Speech/SpeechOutput.h"

#include "Platform/Media/AudioSink.h"
#include "qlib/Trace.h"

#include <gst/gst.h>

#include <chrono>
#include <cstring>

namespace {

// Owns a pipeline and takes it to NULL when done.
struct TPipeline {
    GstElement* Element = nullptr;
    ~TPipeline()
    {
        // Elements must reach the NULL state before the last reference goes, or streaming threads
        // may still be running.
        if (Element) {
            gst_element_set_state(Element, GST_STATE_NULL);
            gst_object_unref(Element);
        }
    }
};

GstElement* MakeSpeechSink(const std::string& description)
{
    if (description.empty())
        return MakeDefaultAudioSink();
    GError* error = nullptr;
    // TRUE ghosts the bin's unlinked pads, so the parsed bin links like one element.
    GstElement* sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) {
        TraceFormat("[TSpeechOutput] \"%s\": %s", description.c_str(), error->message);
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    // The parsed bin comes with a floating reference; sinking it gives the caller a plain one,
    // which Play drops once the bin holds its own.
    return GST_ELEMENT(gst_object_ref_sink(sink));
}

}  // namespace

TSpeechOutput::TSpeechOutput(std::string sinkDescription) : FSinkDescription(std::move(sinkDescription))
{
    // gst_init runs only once per process here; later outputs reuse it.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

TSpeechOutput::~TSpeechOutput() = default;

bool TSpeechOutput::Play(const std::vector<int16_t>& samples, int rate, const std::atomic<bool>& cancel)
{
    // Nothing to play counts as success.
    if (samples.empty() || rate <= 0)
        return true;
    TPipeline pipeline{gst_pipeline_new("speech")};
    GstElement* source = gst_element_factory_make("appsrc", "voice");
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = MakeSpeechSink(FSinkDescription);
    if (!pipeline.Element || !source || !convert || !resample || !sink) {
        TraceLine("[TSpeechOutput.Play] Error: the speech pipeline cannot be built");
        // Elements not yet added to the bin belong to no one, so each is sunk and released here.
        for (GstElement* e : {source, convert, resample, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return false;
    }
    gst_bin_add_many(GST_BIN(pipeline.Element), source, convert, resample, sink, nullptr);
    gst_object_unref(sink);  // the bin holds it now
    if (!gst_element_link_many(source, convert, resample, sink, nullptr)) {
        TraceLine("[TSpeechOutput.Play] Error: the speech pipeline cannot be linked");
        // The elements already sit in the bin, so the pipeline's destructor frees them.
        return false;
    }
    // The caps match what Synthesize yields: signed 16-bit little-endian mono at the given rate.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, rate,
                                        "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);

    const gsize bytes = samples.size() * sizeof(int16_t);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, samples.data(), bytes);
    GST_BUFFER_PTS(buffer) = 0;
    // The duration is samples over rate in nanoseconds: 22050 samples at 22050 Hz give one second.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(samples.size(), GST_SECOND, guint64(rate));
    GstFlowReturn pushed = GST_FLOW_OK;
    g_signal_emit_by_name(source, "push-buffer", buffer, &pushed);
    gst_buffer_unref(buffer);
    // The whole text is queued with end-of-stream before playing, so EOS on the bus means the last
    // sample was played.
    g_signal_emit_by_name(source, "end-of-stream", &pushed);

    if (gst_element_set_state(pipeline.Element, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        TraceLine("[TSpeechOutput.Play] Error: the sound sink does not start");
        return false;
    }
    GstBus* bus = gst_element_get_bus(pipeline.Element);
    bool finished = false;
    // Until the end, an error or a cancel; the bus is looked at every 20 ms for the cancel.
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(2000 + 2000 * samples.size() / size_t(rate));
    while (!cancel.load() && std::chrono::steady_clock::now() < limit) {
        GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message)
            continue;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            TraceFormat("[TSpeechOutput.Play] Error: %s", error ? error->message : "?");
            if (error)
                g_error_free(error);
        } else {
            finished = true;
        }
        gst_message_unref(message);
        // Both error and EOS end the wait; only EOS counts as finished, while a cancel or timeout
        // also returns false.
        break;
    }
    gst_object_unref(bus);
    return finished;
}
