// The sinks of the media graph and its AC3 path.
#include "Platform/Media/MediaSinks.h"
#include "Platform/Media/AudioSink.h"
#include "Platform/Media/ElementIntrospection.h"
#include "Platform/Media/MediaGraphImpl.h"

#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <gst/video/video.h>

#include <cstdlib>
#include <cstring>

namespace {

// Opening the device first: a sink that cannot reach it is no choice.
bool SinkOpens(GstElement* sink)
{
    // Going to READY is what makes an audio sink open its device; any result but FAILURE, ASYNC
    // included, counts as opening.
    bool opens = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Back to NULL releases the device again, so the caller gets an element that holds nothing
    // open.
    gst_element_set_state(sink, GST_STATE_NULL);
    return opens;
}

bool SoundCardPresent()
{
    // A missing or unreadable file reads as empty and so counts as no card.
    std::string cards = ReadFileBytes("/proc/asound/cards").value_or("");
    return !cards.empty() && cards.find("no soundcards") == std::string::npos;
}

GstFlowReturn Draw(GstElement* sink, const char* pull, gpointer data)
{
    // data is the pointer connected in MakeVideoSink, pointing at a caller-owned std::function
    // that may be empty (checked before the call).
    auto* onFrame = static_cast<const std::function<void(const TVideoFrame&)>*>(data);
    GstSample* pulled = nullptr;
    // The action signal hands back a new sample reference; TSampleRef adopts it so it is released
    // on every return.
    g_signal_emit_by_name(sink, pull, &pulled);
    TSampleRef sample(pulled);
    // No sample means the appsink has nothing more, and EOS tells it to stop.
    if (!sample)
        return GST_FLOW_EOS;
    GstVideoInfo info;
    GstVideoFrame frame;
    // The caps ask for packed BGRx, so plane 0 holds the whole picture. When the caps or the
    // mapping fail, the frame is dropped but OK is still returned.
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ)) {
        TVideoFrame picture;
        picture.Width = GST_VIDEO_FRAME_WIDTH(&frame);
        picture.Height = GST_VIDEO_FRAME_HEIGHT(&frame);
        // The stride can exceed Width × 4 when rows are padded, so readers must step by Stride.
        picture.Stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        // Data points into the mapped buffer and is valid only during the callback, because the
        // frame is unmapped right after it.
        picture.Data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        if (*onFrame)
            (*onFrame)(picture);
        gst_video_frame_unmap(&frame);
    }
    return GST_FLOW_OK;
}

GstFlowReturn OnNewSample(GstElement* sink, gpointer data) { return Draw(sink, "pull-sample", data); }
// Handling preroll too lets a paused graph show its first frame.
GstFlowReturn OnNewPreroll(GstElement* sink, gpointer data) { return Draw(sink, "pull-preroll", data); }

// The first window sink that reaches its display.
TElementRef MakeWindowSink()
{
    // Tried in this order; the first that reaches READY is returned.
    for (const char* name : {"xvimagesink", "ximagesink"}) {
        TElementRef sink = MakeElement(name);
        if (!sink || gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            if (sink)
                gst_element_set_state(sink.get(), GST_STATE_NULL);
            continue;
        }
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        // The property is looked up first because not every sink has it; FALSE lets the picture
        // fill the window.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "force-aspect-ratio"))
            g_object_set(sink.get(), "force-aspect-ratio", FALSE, nullptr);
        return sink;
    }
    return nullptr;
}

} // namespace

// The desktop's sound server when one answers, else the ALSA device when the machine has a
// sound card, else a clock-keeping sink that plays nothing. Left to itself playbin tries every
// sink it knows (OpenAL, JACK, OSS, ...), and each one without a device prints its complaints.
GstElement* MakeDefaultAudioSink()
{
    // pulsesink is kept only if it connects; release() hands the reference to the caller.
    if (TElementRef server = MakeElement("pulsesink"); server && SinkOpens(server.get()))
        return server.release();
    // alsasink is made only when a card is listed, and is not test-opened here.
    TElementRef sink = SoundCardPresent() ? MakeElement("alsasink") : nullptr;
    if (!sink) {
        TraceLine("[TMediaGraph] no sound server or sound card: the sound is not played");
        // sync=TRUE makes fakesink consume buffers at clock pace, so playback still keeps time
        // without sound.
        if ((sink = MakeElement("fakesink")))
            g_object_set(sink.get(), "sync", TRUE, nullptr);
    }
    // The result can be nullptr when even fakesink cannot be made.
    return sink.release();
}

TElementRef MakeSink(const std::string& description)
{
    GError* parseError = nullptr;
    // TRUE ghosts the unlinked pads, so the bin gets a sink pad of its own.
    TElementRef sink = Adopt(gst_parse_bin_from_description(description.c_str(), TRUE, &parseError));
    // On a parse error the element is discarded and the error freed by its wrapper.
    if (TGErrorRef error{parseError}) {
        TraceFormat("[TMediaGraph.MakeSink] \"%s\": %s", description.c_str(), error->message);
        return nullptr;
    }
    // A single element needs no bin around it.
    if (GST_BIN_NUMCHILDREN(sink.get()) == 1) {
        // A reference is taken before gst_bin_remove drops the bin's; the emptied bin is released
        // when sink goes out of scope.
        TElementRef only = RefOf(GST_ELEMENT(GST_BIN_CHILDREN(sink.get())->data));
        gst_bin_remove(GST_BIN(sink.get()), only.get());
        return only;
    }
    return sink;
}

TElementRef MakeVideoSink(const TGraphOptions& options, const std::function<void(const TVideoFrame&)>* onFrame)
{
    // Order of choice: the caller's description, then a window sink when a window handle is set,
    // then a drawn sink when there is a frame callback, else nullptr.
    if (!options.VideoSink.empty())
        return MakeSink(options.VideoSink);
    if (options.WindowHandle)
        return MakeWindowSink();
    if (!options.OnFrame)
        return nullptr;
    // BGRx gives one packed plane of 4 bytes a pixel; max-buffers=2 with drop=true throws away old
    // frames when the callback lags.
    TElementRef bin = MakeSink("videoconvert ! video/x-raw,format=BGRx ! "
                               "appsink name=drawsink sync=true max-buffers=2 drop=true emit-signals=true");
    if (!bin)
        return nullptr;
    // The named lookup returns a reference released when this returns; the bin keeps the appsink
    // alive.
    TElementRef appsink(gst_bin_get_by_name(GST_BIN(bin.get()), "drawsink"));
    // The callback is passed as a raw pointer, so the std::function must outlive the sink.
    g_signal_connect(appsink.get(), "new-sample", G_CALLBACK(OnNewSample), const_cast<void*>(static_cast<const void*>(onFrame)));
    g_signal_connect(appsink.get(), "new-preroll", G_CALLBACK(OnNewPreroll), const_cast<void*>(static_cast<const void*>(onFrame)));
    return bin;
}

TElementRef MakeAudioSink(const TGraphOptions& options)
{
    if (options.AudioSink.empty())
        return TElementRef(MakeDefaultAudioSink());
    return MakeSink(options.AudioSink);
}

TElementRef OpenDirectAlsaSink()
{
    TElementRef direct = MakeElement("alsasink", "WaveOut");
    if (!direct)
        return nullptr;
    // The environment variable overrides the device only when it is set and not empty.
    if (const char* device = getenv("QORVA_ALSA_DEVICE"); device && *device)
        g_object_set(direct.get(), "device", device, nullptr);
    // SinkOpens leaves the sink back in NULL on success.
    if (!SinkOpens(direct.get())) {
        TraceLine("[TMediaGraph.RerouteAudioToDirectSink] the ALSA device does not open");
        return nullptr;
    }
    return direct;
}

bool IsAc3Decoder(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return false;
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    // The class metadata must name both Decoder and Audio, as in "Codec/Decoder/Audio".
    if (!klass || !strstr(klass, "Decoder") || !strstr(klass, "Audio"))
        return false;
    TCapsRef ac3(gst_caps_from_string("audio/x-ac3"));
    // Only factories whose sink templates accept audio/x-ac3 qualify.
    return gst_element_factory_can_sink_any_caps(factory, ac3.get());
}

bool ApplySpeakerMode(GstElement* decoder, int mode)
{
    // Indexed by mode: 1 and 3 both give "stereo", 5 and 6 both "3f2r". Mode 5 gives "3f2r" with
    // lfe on; mode 4 gives "2f2r" with lfe off.
    static const char* const Modes[] = {"mono", "stereo", "dolby", "stereo", "2f2r", "3f2r", "3f2r"};
    if (mode < 0 || mode > 6 || !g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "mode"))
        return false;
    // The string is parsed into the property's own type, so a decoder with an enum "mode" takes
    // the nick.
    gst_util_set_object_arg(G_OBJECT(decoder), "mode", Modes[mode]);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "lfe"))
        g_object_set(decoder, "lfe", mode >= 5, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------
// The graph's sound path

std::string TMediaGraph::Ac3DecoderName() const
{
    // The first element in the graph that passes IsAc3Decoder; an empty name when there is none.
    TElementRef decoder = FindInBin(Impl->Graph(), IsAc3Decoder);
    return decoder ? ElementName(Impl->Graph(), decoder.get()) : std::string();
}

bool TMediaGraph::SetAc3SpeakerMode(int mode)
{
    // The mode is stored before the search, so it is kept even when no decoder takes it and the
    // call returns false.
    Impl->Ac3Mode = mode;
    TElementRef decoder = FindInBin(Impl->Graph(), IsAc3Decoder);
    return decoder && ApplySpeakerMode(decoder.get(), mode);
}

std::string TMediaGraph::AudioSinkName() const
{
    if (!Impl->Pipeline || !HasAudio_)
        return {};
    GstElement* sink = nullptr;
    // g_object_get hands back a new reference, which owned releases.
    g_object_get(Impl->Graph(), "audio-sink", &sink, nullptr);
    TElementRef owned(sink);
    return owned ? ElementName(Impl->Graph(), sink) : std::string();
}

bool TMediaGraph::RerouteAudioToDirectSink()
{
    // Once rerouted, repeated calls succeed without rebuilding.
    if (Rerouted_)
        return true;
    // Rerouting is done only when an AC3 decoder sits in the graph.
    if (!Impl->Pipeline || !HasAudio_ || Ac3DecoderName().empty())
        return false;
    // Opening the device first keeps the graph untouched when there is no such device.
    TElementRef direct = OpenDirectAlsaSink();
    if (!direct)
        return false;
    // Position, state, the stopped flag and the old sink are taken now because going to READY
    // loses them.
    double position = 0;
    GetPosition(position);
    TGraphState state;
    GetState(0, state);
    bool stopped = Stopped_;
    GstElement* previousSink = nullptr;
    g_object_get(Impl->Graph(), "audio-sink", &previousSink, nullptr);
    TElementRef previous(previousSink);

    // READY, a wait of up to 10 s, the sink swap, then a preroll; NO_PREROLL counts as success as
    // well.
    auto rebuild = [&](GstElement* sink) {
        gst_element_set_state(Impl->Graph(), GST_STATE_READY);
        gst_element_get_state(Impl->Graph(), nullptr, nullptr, 10 * GST_SECOND);
        g_object_set(Impl->Graph(), "audio-sink", sink, nullptr);
        GstStateChangeReturn change = Impl->Preroll(10000);
        return change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL;
    };
    bool done = rebuild(direct.get());
    // On failure the previous sink goes back in; the result of that rebuild is not checked, and
    // done stays false.
    if (!done)
        rebuild(previous.get());
    // The rebuilt graph may list its streams differently, so they are read again.
    ReadStreamInfo();
    SetPosition(position, false);  // carries the rate as well
    gst_element_get_state(Impl->Graph(), nullptr, nullptr, 10 * GST_SECOND);
    // Playing resumes only if the graph was running before.
    if (state == gsRunning)
        Run();
    // The stopped flag comes back only when the graph was not running.
    Stopped_ = stopped && state != gsRunning;
    Rerouted_ = done;
    return done;
}
