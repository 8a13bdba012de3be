// TMediaGraph over GStreamer's playbin.
#include "Platform/Media/MediaGraph.h"
#include "Platform/Media/AudioSink.h"
#include "Platform/Media/DvdDisc.h"

#include "qlib/FileTools.h"
#include "qlib/TimeCounter.h"
#include "qlib/Trace.h"

#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>
#include <gst/video/navigation.h>
#include <gst/video/videooverlay.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int StateSliceMs = 50;

// GLib's and GStreamer's own warnings go to the trace, not to the user's terminal.
void TraceLibraryMessage(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer)
{
    TraceFormat("[%s] %s", domain ? domain : "GLib", message ? message : "");
}

void InitGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_default_handler(TraceLibraryMessage, nullptr);
        gst_init(nullptr, nullptr);
    });
}

bool SinkOpens(GstElement* sink)
{
    bool opens = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink, GST_STATE_NULL);
    return opens;
}

bool SoundCardPresent()
{
    std::string cards = ReadFileBytes("/proc/asound/cards").value_or("");
    return !cards.empty() && cards.find("no soundcards") == std::string::npos;
}

} // namespace

// The desktop's sound server when one answers, else the ALSA device when the machine has a
// sound card, else a clock-keeping sink that plays nothing; a reference of the caller's own. Left to itself playbin tries every
// sink it knows (OpenAL, JACK, OSS, ...), and each one without a device prints its complaints.
GstElement* MakeDefaultAudioSink()
{
    if (GstElement* server = gst_element_factory_make("pulsesink", nullptr)) {
        gst_object_ref_sink(server);
        if (SinkOpens(server))
            return server;
        gst_object_unref(server);
    }
    GstElement* sink = SoundCardPresent() ? gst_element_factory_make("alsasink", nullptr) : nullptr;
    if (!sink) {
        TraceLine("[TMediaGraph] no sound server or sound card: the sound is not played");
        if ((sink = gst_element_factory_make("fakesink", nullptr)))
            g_object_set(sink, "sync", TRUE, nullptr);
    }
    return sink ? GST_ELEMENT(gst_object_ref_sink(sink)) : nullptr;
}

namespace {

// The queue outlives the graph while calls posted through the dispatcher are pending.
struct TEventQueue {
    std::mutex Lock;
    std::deque<TGraphEvent> Events;
    std::function<void()> Notify;
    TDispatcher Dispatcher;
    bool Posted = false;
    bool Closed = false;

    static void Deliver(const std::shared_ptr<TEventQueue>& queue)
    {
        std::function<void()> notify;
        {
            std::lock_guard<std::mutex> guard(queue->Lock);
            queue->Posted = false;
            if (queue->Closed || queue->Events.empty())
                return;
            notify = queue->Notify;
        }
        if (notify)
            notify();
    }

    static void Push(const std::shared_ptr<TEventQueue>& queue, TGraphEvent event)
    {
        TDispatcher dispatcher;
        {
            std::lock_guard<std::mutex> guard(queue->Lock);
            if (queue->Closed)
                return;
            queue->Events.push_back(std::move(event));
            if (queue->Posted || !queue->Dispatcher)
                return;
            queue->Posted = true;
            dispatcher = queue->Dispatcher;
        }
        dispatcher([queue] { Deliver(queue); });
    }
};

// Properties every object has that are no setting of the element itself.
bool IsOwnProperty(const GParamSpec* param)
{
    return std::string_view(param->name) != "name" && std::string_view(param->name) != "parent";
}

bool IsEditable(const GParamSpec* param)
{
    return (param->flags & G_PARAM_WRITABLE) && !(param->flags & G_PARAM_CONSTRUCT_ONLY) && IsOwnProperty(param);
}

std::string ValueText(const GValue* value)
{
    if (G_VALUE_HOLDS_STRING(value))
        return g_value_get_string(value) ? g_value_get_string(value) : "";
    if (G_VALUE_HOLDS_ENUM(value)) {
        GEnumClass* enumClass = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(value)));
        GEnumValue* entry = g_enum_get_value(enumClass, g_value_get_enum(value));
        std::string text = entry ? entry->value_nick : std::to_string(g_value_get_enum(value));
        g_type_class_unref(enumClass);
        return text;
    }
    if (G_VALUE_HOLDS_BOOLEAN(value))
        return g_value_get_boolean(value) ? "true" : "false";
    gchar* text = G_VALUE_HOLDS_OBJECT(value) || G_VALUE_HOLDS_POINTER(value) || G_VALUE_HOLDS_BOXED(value)
                      ? g_strdup_value_contents(value)
                      : gst_value_serialize(value);
    if (!text)
        text = g_strdup_value_contents(value);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

bool IsAc3Decoder(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return false;
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!klass || !strstr(klass, "Decoder") || !strstr(klass, "Audio"))
        return false;
    GstCaps* ac3 = gst_caps_from_string("audio/x-ac3");
    bool accepts = gst_element_factory_can_sink_any_caps(factory, ac3);
    gst_caps_unref(ac3);
    return accepts;
}

bool ApplySpeakerMode(GstElement* decoder, int mode)
{
    static const char* const Modes[] = {"mono", "stereo", "dolby", "stereo", "2f2r", "3f2r", "3f2r"};
    if (mode < 0 || mode > 6 || !g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "mode"))
        return false;
    gst_util_set_object_arg(G_OBJECT(decoder), "mode", Modes[mode]);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "lfe"))
        g_object_set(decoder, "lfe", mode >= 5, nullptr);
    return true;
}

// Visits every element below bin (depth first); stops when visit returns true.
GstElement* FindInBin(GstElement* bin, const std::function<bool(GstElement*)>& visit)
{
    if (!bin || !GST_IS_BIN(bin))
        return nullptr;
    GstElement* found = nullptr;
    GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(iterator, &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (visit(element)) {
                found = GST_ELEMENT(gst_object_ref(element));
                done = true;
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(iterator);
            break;
        default:
            done = true;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
    return found;
}

GstElement* MakeSink(const std::string& description)
{
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) {
        TraceFormat("[TMediaGraph.MakeSink] \"%s\": %s", description.c_str(), error->message);
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    // A single element needs no bin around it.
    if (GST_BIN_NUMCHILDREN(sink) == 1) {
        GstElement* only = GST_ELEMENT(gst_object_ref(GST_BIN_CHILDREN(sink)->data));
        gst_bin_remove(GST_BIN(sink), only);
        gst_object_unref(sink);
        return only;
    }
    return sink;
}

} // namespace

struct TMediaGraph::TImpl {
    GstElement* Pipeline = nullptr;  // set and cleared on the owner's thread under PipelineLock
    mutable std::mutex PipelineLock;
    std::shared_ptr<TEventQueue> Queue = std::make_shared<TEventQueue>();
    std::function<void(const TVideoFrame&)> OnFrame;
    std::atomic<uintptr_t> Window{0};
    std::atomic<int> Ac3Mode{-1};

    std::mutex Lock;          // guards the fields below
    GstElement* Overlay = nullptr;
    bool Rendering = false;   // errors belong to the render result, not the queue
    std::string Error;
    bool NotMediaError = false;  // the first error said the type is unknown or wrong
    bool MissingPluginError = false;
    std::vector<std::string> MissingCaps;

    std::atomic<bool> Disc{false};          // the pipeline plays a disc
    GstElement* VideoSink = nullptr;        // the sink we gave playbin (compared only, not owned)
    std::string DiscDevice;                 // what the disc source reads
    std::vector<int> DiscChapters;          // each title's chapters (from title 1); empty when unknown
    // The disc source, while a disc plays (a reference of our own).
    GstElement* DiscSource = nullptr;
    std::mutex DiscLock;                    // guards the disc fields below
    std::vector<GstEvent*> DiscPending;     // stream choices sent before the next block
    int AudioMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};          // logical stream -> the disc's stream
    int AudioFormat[8] = {};
    int SubpictureMap[32] = {};
    int AudioChoice = -1, SubpictureChoice = -1, ShownChoice = -1;  // the user's (-1: the disc's)
    int AudioNow = -1, SubpictureNow = -1;
    bool SubpictureShownNow = false;
    int TitleNow = -1, ChapterNow = -1, DomainNow = 0;
    bool SourceStill = false;  // the disc source waits at a still picture
    int SourceFlushes = 0;     // flushes that left the disc source
    std::chrono::steady_clock::time_point LastTick;

    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        static_cast<TImpl*>(data)->HandleMessage(message);
        return GST_BUS_DROP;
    }

    void HandleMessage(GstMessage* message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            if (Disc)
                TEventQueue::Push(Queue, {evDvdDomainChange, 5, 0, {}});
            TEventQueue::Push(Queue, {evComplete, 0, 0, {}});
            break;
        case GST_MESSAGE_TAG:
            if (Disc)
                HandleDiscTags(message);
            break;
        case GST_MESSAGE_ERROR:
            HandleError(message);
            break;
        case GST_MESSAGE_STATE_CHANGED:
            HandleStateChange(message);
            break;
        case GST_MESSAGE_ELEMENT:
            if (gst_is_missing_plugin_message(message))
                HandleMissingPlugin(message);
            else if (gst_is_video_overlay_prepare_window_handle_message(message))
                HandlePrepareWindow(message);
            else if (Disc)
                HandleDiscNavigation(message);
            break;
        default:
            break;
        }
    }

    void HandleError(GstMessage* message)
    {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        std::string text = error ? error->message : "unknown error";
        bool missing = error && (g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) ||
                                 g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND));
        bool notMedia = error && (g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND) ||
                                  g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE));
        TraceFormat("[TMediaGraph] error from %s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), text.c_str(),
                    debug ? debug : "");
        g_clear_error(&error);
        g_free(debug);
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Rendering) {
                if (Error.empty()) {
                    Error = text;
                    NotMediaError = notMedia;
                }
                MissingPluginError = MissingPluginError || missing;
                return;
            }
        }
        TEventQueue::Push(Queue, {evErrorAbort, 0, 0, text});
    }

    void HandleStateChange(GstMessage* message)
    {
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(Pipeline))
            return;
        GstState oldState, newState, pending;
        gst_message_parse_state_changed(message, &oldState, &newState, &pending);
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Rendering)
                return;
        }
        long state = newState == GST_STATE_PLAYING ? gsRunning : newState == GST_STATE_PAUSED ? gsPaused : gsStopped;
        TEventQueue::Push(Queue, {evStateChange, state, 0, {}});
    }

    // The disc source names where it is in a title tag: "Title 2, Chapter 3" or "DVD Menu",
    // delivered by the sinks as the picture gets there.
    void HandleDiscTags(GstMessage* message)
    {
        GstTagList* tags = nullptr;
        gst_message_parse_tag(message, &tags);
        gchar* title = nullptr;
        // Each stream carries the location to its sink at its own pace: the picture's counts.
        GstObject* from = GST_MESSAGE_SRC(message);
        bool picture = !VideoSink || from == GST_OBJECT(VideoSink) || gst_object_has_as_ancestor(from, GST_OBJECT(VideoSink));
        if (picture && tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &title) && title) {
            int titleNumber = 0, chapter = 0;
            bool menu = g_str_has_prefix(title, "DVD Menu");
            bool inTitle = !menu && std::sscanf(title, "Title %d, Chapter %d", &titleNumber, &chapter) == 2;
            std::vector<TGraphEvent> events;
            {
                std::lock_guard<std::mutex> guard(DiscLock);
                int domain = menu ? 2 : inTitle ? 4 : 0;
                if (domain && domain != DomainNow) {
                    DomainNow = domain;
                    events.push_back({evDvdDomainChange, domain, 0, {}});
                }
                if (menu)
                    TitleNow = 0, ChapterNow = 0;
                if (inTitle && titleNumber != TitleNow) {
                    TitleNow = titleNumber;
                    ChapterNow = -1;
                    events.push_back({evDvdTitleChange, titleNumber, 0, {}});
                }
                if (inTitle && chapter != ChapterNow) {
                    ChapterNow = chapter;
                    events.push_back({evDvdChapterStart, chapter, 0, {}});
                }
            }
            for (auto& event : events)
                TEventQueue::Push(Queue, std::move(event));
        }
        g_free(title);
        if (tags)
            gst_tag_list_unref(tags);
    }

    void HandleDiscNavigation(GstMessage* message)
    {
        switch (gst_navigation_message_get_type(message)) {
        case GST_NAVIGATION_MESSAGE_MOUSE_OVER: {
            gboolean over = FALSE;
            gst_navigation_message_parse_mouse_over(message, &over);
            TEventQueue::Push(Queue, {evDvdButtonChange, over ? 1 : 0, 0, {}});
            break;
        }
        case GST_NAVIGATION_MESSAGE_ANGLES_CHANGED: {
            guint current = 0, angles = 0;
            gst_navigation_message_parse_angles_changed(message, &current, &angles);
            TEventQueue::Push(Queue, {evDvdAngleChange, long(angles), long(current), {}});
            break;
        }
        default:
            break;
        }
    }

    static void OnSourceSetup(GstElement*, GstElement* source, gpointer data)
    {
        auto* impl = static_cast<TImpl*>(data);
        if (impl->Disc && g_object_class_find_property(G_OBJECT_GET_CLASS(source), "device"))
            g_object_set(source, "device", impl->DiscDevice.c_str(), nullptr);
    }

    // The disc bin feeds MPEG audio to its decoder as the disc's packs cut it, frames split
    // across buffers and announced without their layer: no decoder takes such caps, and the
    // ones taking "layer 2" decode nothing from split frames. A parser behind the demuxer
    // frames the audio and names its format. Runs after the disc bin linked the pad.
    static void OnDemuxPad(GstElement* demuxer, GstPad* pad, gpointer)
    {
        if (!std::string_view(GST_OBJECT_NAME(pad)).starts_with("audio_c"))
            return;
        GstPad* queueInput = gst_pad_get_peer(pad);
        GstObject* bin = gst_object_get_parent(GST_OBJECT(demuxer));
        GstElement* parser = queueInput && bin ? gst_element_factory_make("mpegaudioparse", nullptr) : nullptr;
        if (parser && gst_bin_add(GST_BIN(bin), parser)) {
            GstPad* parserInput = gst_element_get_static_pad(parser, "sink");
            GstPad* parserOutput = gst_element_get_static_pad(parser, "src");
            gst_element_sync_state_with_parent(parser);
            gst_pad_unlink(pad, queueInput);
            if (gst_pad_link(pad, parserInput) != GST_PAD_LINK_OK || gst_pad_link(parserOutput, queueInput) != GST_PAD_LINK_OK)
                TraceLine("[TMediaGraph] the disc's MPEG audio could not be led through a parser");
            gst_object_unref(parserInput);
            gst_object_unref(parserOutput);
        } else if (parser) {
            gst_object_unref(parser);
        }
        if (queueInput)
            gst_object_unref(queueInput);
        if (bin)
            gst_object_unref(bin);
    }

    // Sends caps on sendOn unless they are the caps that last passed passedOn.
    static void SendCapsIfChanged(GstCaps* caps, GstPad* sendOn, GstPad* passedOn)
    {
        GstCaps* passed = gst_pad_get_current_caps(passedOn);
        if (caps && (!passed || !gst_caps_is_equal(caps, passed)))
            gst_pad_push_event(sendOn, gst_event_new_caps(caps));
        if (passed)
            gst_caps_unref(passed);
    }

    // The disc bin's audio selector forgets that a newly chosen input still has to announce
    // its coding when a flush (a jump) reaches that input before its first data; the decoder
    // then kept the old track's coding and got the other track's data (AC3 against MPEG).
    // The chosen input repeats its caps whenever they differ from those the selector passed on.
    static GstPadProbeReturn OnAudioSelectorInput(GstPad* pad, GstPadProbeInfo*, gpointer selectorOutput)
    {
        GstObject* selector = gst_pad_get_parent(pad);
        GstPad* active = nullptr;
        if (selector)
            g_object_get(selector, "active-pad", &active, nullptr);
        if (active == pad) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            SendCapsIfChanged(caps, GST_PAD(selectorOutput), GST_PAD(selectorOutput));
            if (caps)
                gst_caps_unref(caps);
        }
        if (active)
            gst_object_unref(active);
        if (selector)
            gst_object_unref(selector);
        return GST_PAD_PROBE_OK;
    }

    static void OnAudioSelectorPad(GstElement* selector, GstPad* pad, gpointer)
    {
        GstPad* output = gst_element_get_static_pad(selector, "src");
        if (GST_PAD_IS_SINK(pad) && output)
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnAudioSelectorInput, gst_object_ref(output),
                              gst_object_unref);
        if (output)
            gst_object_unref(output);
    }

    // The disc bin's audio decoder holds one decoder per coding and takes the one that fits
    // the caps; a decoder taken again did not repeat its output caps, and its samples went out
    // under the other decoder's format (noise). Each decoder repeats them when they differ
    // from those that last left the disc bin's decoder.
    static GstPadProbeReturn OnDiscDecoderOutput(GstPad* pad, GstPadProbeInfo*, gpointer discDecoderOutput)
    {
        GstCaps* caps = gst_pad_get_current_caps(pad);
        SendCapsIfChanged(caps, pad, GST_PAD(discDecoderOutput));
        if (caps)
            gst_caps_unref(caps);
        return GST_PAD_PROBE_OK;
    }

    // A decoder inside the disc bin's audio decoder ("auddec", which chooses among its children).
    static void WatchDiscAudioDecoder(GstElement* element)
    {
        GstObject* chooser = GST_OBJECT_PARENT(element);
        GstObject* discDecoder = chooser ? GST_OBJECT_PARENT(chooser) : nullptr;
        if (!discDecoder || std::string_view(GST_OBJECT_NAME(discDecoder)) != "auddec")
            return;
        GstPad* output = gst_element_get_static_pad(element, "src");
        GstPad* discOutput = gst_element_get_static_pad(GST_ELEMENT(discDecoder), "src");
        if (output && discOutput)
            gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_BUFFER, OnDiscDecoderOutput, gst_object_ref(discOutput),
                              gst_object_unref);
        if (output)
            gst_object_unref(output);
        if (discOutput)
            gst_object_unref(discOutput);
    }

    // The subpicture renderer passes the subpictures' stream start and tags on to its picture
    // output. While a flush (a jump, a seek) has reached the picture but not the subpictures,
    // that output refuses them; the renderer's subpicture input then fails, and the subtitle
    // bin drops the renderer: the one it makes at the next caps never gets the disc's colour
    // table, and its pictures stay invisible. The picture carries its own stream start and tags.
    static GstPadProbeReturn OnRendererSubpictureEvent(GstPad*, GstPadProbeInfo* info, gpointer)
    {
        GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
        return type == GST_EVENT_TAG || type == GST_EVENT_STREAM_START ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }

    static void WatchSubpictureRenderer(GstElement* element)
    {
        GstElementFactory* factory = gst_element_get_factory(element);
        if (!factory || std::string_view(GST_OBJECT_NAME(factory)) != "dvdspu")
            return;
        if (GstPad* pad = gst_element_get_static_pad(element, "subpicture")) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnRendererSubpictureEvent, nullptr, nullptr);
            gst_object_unref(pad);
        }
    }

    static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
    {
        WatchDiscAudioDecoder(element);
        WatchSubpictureRenderer(element);
        if (std::string_view(GST_OBJECT_NAME(element)) == "dvddemux")
            g_signal_connect_after(element, "pad-added", G_CALLBACK(OnDemuxPad), nullptr);
        if (std::string_view(GST_OBJECT_NAME(element)) == "audioselect")
            g_signal_connect(element, "pad-added", G_CALLBACK(OnAudioSelectorPad), nullptr);
        // The disc bin makes its source without a factory: known by its type.
        if (std::string_view(G_OBJECT_TYPE_NAME(element)) != "resinDvdSrc")
            return;
        auto* impl = static_cast<TImpl*>(data);
        GstPad* pad = gst_element_get_static_pad(element, "src");
        if (!pad)
            return;
        gst_pad_add_probe(pad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                          GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          OnDiscData, impl, nullptr);
        gst_object_unref(pad);
        std::lock_guard<std::mutex> guard(impl->DiscLock);
        if (!impl->DiscSource)
            impl->DiscSource = GST_ELEMENT(gst_object_ref(element));
    }

    // On the disc's streaming thread: keeps the user's stream choices over the disc's own,
    // sends new choices ahead of the next block and paces the time events.
    static GstPadProbeReturn OnDiscData(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* impl = static_cast<TImpl*>(data);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            std::vector<GstEvent*> pending;
            bool tick = false;
            {
                std::lock_guard<std::mutex> guard(impl->DiscLock);
                impl->SourceStill = false;
                pending.swap(impl->DiscPending);
                auto now = std::chrono::steady_clock::now();
                if (now - impl->LastTick >= std::chrono::milliseconds(250)) {
                    impl->LastTick = now;
                    tick = true;
                }
            }
            if (!pending.empty()) {
                GstPad* peer = gst_pad_get_peer(pad);
                for (GstEvent* event : pending)
                    peer ? (void)gst_pad_send_event(peer, event) : gst_event_unref(event);
                if (peer)
                    gst_object_unref(peer);
            }
            if (tick)
                TEventQueue::Push(impl->Queue, {evDvdTimeTick, 0, 0, {}});
            return GST_PAD_PROBE_OK;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (event)
            impl->NoteSourceEvent(event);
        const GstStructure* structure = event ? gst_event_get_structure(event) : nullptr;
        if (!structure || !gst_structure_has_name(structure, "application/x-gst-dvd"))
            return GST_PAD_PROBE_OK;
        const char* kind = gst_structure_get_string(structure, "event");
        if (!kind)
            return GST_PAD_PROBE_OK;
        std::lock_guard<std::mutex> guard(impl->DiscLock);
        if (std::string_view(kind) == "dvd-lang-codes") {
            for (int i = 0; i < 8; ++i) {
                std::string field = "audio-" + std::to_string(i) + "-stream";
                gst_structure_get_int(structure, field.c_str(), &impl->AudioMap[i]);
                field = "audio-" + std::to_string(i) + "-format";
                gst_structure_get_int(structure, field.c_str(), &impl->AudioFormat[i]);
            }
            for (int i = 0; i < 32; ++i) {
                std::string field = "subpicture-" + std::to_string(i) + "-stream";
                if (!gst_structure_get_int(structure, field.c_str(), &impl->SubpictureMap[i]))
                    impl->SubpictureMap[i] = i;
            }
        } else if (std::string_view(kind) == "dvd-set-audio-track") {
            // The demuxer takes the logical number in the "physical-id" field.
            int logical = 0;
            gst_structure_get_int(structure, "logical-id", &logical);
            if (impl->AudioChoice >= 0 && impl->AudioChoice != logical) {
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = impl->AudioEvent(impl->AudioChoice);
                logical = impl->AudioChoice;
            }
            impl->AudioNow = logical;
        } else if (std::string_view(kind) == "dvd-set-subpicture-track") {
            int logical = 0;
            gboolean forced = FALSE;
            gst_structure_get_int(structure, "logical-id", &logical);
            gst_structure_get_boolean(structure, "forced-only", &forced);
            if (logical < 0 || logical > 31)  // the disc has chosen no stream (menus, display off)
                logical = -1;
            int wanted = impl->SubpictureChoice >= 0 ? impl->SubpictureChoice : logical;
            bool shown = impl->ShownChoice >= 0 ? impl->ShownChoice == 1 : !forced;
            if (wanted >= 0 && (wanted != logical || shown == bool(forced))) {
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = impl->SubpictureEvent(wanted, shown);
            }
            impl->SubpictureNow = wanted;
            impl->SubpictureShownNow = shown;
        }
        return GST_PAD_PROBE_OK;
    }

    void NoteSourceEvent(GstEvent* event)
    {
        gboolean still = FALSE;
        std::lock_guard<std::mutex> guard(DiscLock);
        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
            ++SourceFlushes;
        else if (gst_video_event_parse_still_frame(event, &still))
            SourceStill = still;
    }

    // The disc library keeps waiting at a still picture (every still menu has one) through a
    // jump to a title, and the disc then held the new title's first picture for ever. Calling
    // a menu ends that wait, as a menu button does; the jump follows at once.
    void EndStillBeforeJump()
    {
        int flushes;
        {
            std::lock_guard<std::mutex> guard(DiscLock);
            if (!SourceStill)
                return;
            flushes = SourceFlushes;
        }
        for (GstNavigationCommand menu : {GST_NAVIGATION_COMMAND_DVD_TITLE_MENU, GST_NAVIGATION_COMMAND_DVD_ROOT_MENU}) {
            SendToDisc(gst_navigation_event_new_command(menu));
            // The source flushes at once, on this thread, when it takes the call.
            std::lock_guard<std::mutex> guard(DiscLock);
            if (SourceFlushes != flushes)
                return;
        }
    }

    // Called with DiscLock held.
    GstEvent* AudioEvent(int logical)
    {
        return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM,
                                    gst_structure_new("application/x-gst-dvd", "event", G_TYPE_STRING,
                                                      "dvd-set-audio-track", "logical-id", G_TYPE_INT, logical,
                                                      "physical-id", G_TYPE_INT, logical, nullptr));
    }

    GstEvent* SubpictureEvent(int logical, bool shown)
    {
        int physical = logical >= 0 && logical < 32 ? SubpictureMap[logical] : logical;
        return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM,
                                    gst_structure_new("application/x-gst-dvd", "event", G_TYPE_STRING,
                                                      "dvd-set-subpicture-track", "logical-id", G_TYPE_INT, logical,
                                                      "physical-id", G_TYPE_INT, physical, "forced-only",
                                                      G_TYPE_BOOLEAN, !shown, nullptr));
    }

    // The demuxer's pad for a logical stream ("audio_80", "subpicture_21").
    std::string AudioPadName(int logical)
    {
        std::lock_guard<std::mutex> guard(DiscLock);
        int physical = AudioMap[logical & 7], base = 0x80;
        switch (AudioFormat[logical & 7]) {
        case 2:
        case 3: base = 0xC0; break;
        case 4: base = 0xA0; break;
        case 6: base = 0x88; break;
        }
        char name[32];
        std::snprintf(name, sizeof name, "audio_%02x", base + physical);
        return name;
    }

    std::string SubpicturePadName(int logical)
    {
        std::lock_guard<std::mutex> guard(DiscLock);
        char name[32];
        std::snprintf(name, sizeof name, "subpicture_%02x", 0x20 + SubpictureMap[logical & 31]);
        return name;
    }

    // Switches the disc bin's stream selector at once to the input fed by the demuxer's pad
    // demuxPad (directly or through the multiqueue). Data already queued after it still plays.
    bool SelectDiscInput(const char* selectorName, const std::string& demuxPad)
    {
        GstElement* selector = FindInBin(Pipeline, [&](GstElement* e) { return std::string_view(GST_OBJECT_NAME(e)) == selectorName; });
        if (!selector)
            return false;
        bool found = false;
        GstIterator* pads = gst_element_iterate_sink_pads(selector);
        GValue item = G_VALUE_INIT;
        while (!found && gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
            GstPad* sink = GST_PAD(g_value_get_object(&item));
            GstPad* upstream = gst_pad_get_peer(sink);
            GstElement* owner = upstream ? gst_pad_get_parent_element(upstream) : nullptr;
            if (owner && std::string_view(GST_OBJECT_NAME(upstream)).starts_with("src_")) {
                // Through the multiqueue: its sink_N feeds src_N.
                std::string queueSink = "sink_" + std::string(GST_OBJECT_NAME(upstream)).substr(4);
                GstPad* queuePad = gst_element_get_static_pad(owner, queueSink.c_str());
                gst_object_unref(upstream);
                upstream = queuePad ? gst_pad_get_peer(queuePad) : nullptr;
                if (queuePad)
                    gst_object_unref(queuePad);
            }
            if (upstream && demuxPad == GST_OBJECT_NAME(upstream)) {
                g_object_set(selector, "active-pad", sink, nullptr);
                found = true;
            }
            if (upstream)
                gst_object_unref(upstream);
            if (owner)
                gst_object_unref(owner);
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(pads);
        gst_object_unref(selector);
        return found;
    }

    // Tells the subpicture overlay at once whether to draw all pictures or the forced ones only.
    void ShowSubpictures(bool shown)
    {
        GstElement* overlay = FindInBin(Pipeline, [](GstElement* e) {
            GstElementFactory* factory = gst_element_get_factory(e);
            return factory && std::string_view(GST_OBJECT_NAME(factory)) == "dvdspu";
        });
        if (!overlay)
            return;
        if (GstPad* pad = gst_element_get_static_pad(overlay, "subpicture")) {
            gst_pad_send_event(pad, gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_OOB,
                                                         gst_structure_new("application/x-gst-dvd", "event", G_TYPE_STRING,
                                                                           "dvd-set-subpicture-track", "forced-only",
                                                                           G_TYPE_BOOLEAN, !shown, nullptr)));
            gst_object_unref(pad);
        }
        gst_object_unref(overlay);
    }

    // Sends an upstream event to the disc source itself: through the sinks it would arrive
    // once per stream.
    bool SendToDisc(GstEvent* event)
    {
        GstElement* source = nullptr;
        {
            std::lock_guard<std::mutex> guard(DiscLock);
            if (DiscSource)
                source = GST_ELEMENT(gst_object_ref(DiscSource));
        }
        if (!source) {
            gst_event_unref(event);
            return false;
        }
        bool sent;
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
            sent = gst_element_send_event(source, event);
        } else {
            GstPad* pad = gst_element_get_static_pad(source, "src");
            sent = pad && gst_pad_send_event(pad, event);
            if (pad)
                gst_object_unref(pad);
        }
        gst_object_unref(source);
        return sent;
    }

    void ForgetDisc()
    {
        Disc = false;
        DiscChapters.clear();
        VideoSink = nullptr;
        std::lock_guard<std::mutex> guard(DiscLock);
        if (DiscSource)
            gst_object_unref(DiscSource);
        DiscSource = nullptr;
        for (GstEvent* event : DiscPending)
            gst_event_unref(event);
        DiscPending.clear();
        for (int i = 0; i < 8; ++i)
            AudioMap[i] = i;
        for (int i = 0; i < 32; ++i)
            SubpictureMap[i] = i;
        AudioChoice = SubpictureChoice = ShownChoice = -1;
        AudioNow = SubpictureNow = -1;
        SubpictureShownNow = false;
        TitleNow = ChapterNow = -1;
        DomainNow = 0;
        SourceStill = false;
        SourceFlushes = 0;
    }

    void HandleMissingPlugin(GstMessage* message)
    {
        const GstStructure* structure = gst_message_get_structure(message);
        std::string caps;
        if (const GValue* detail = gst_structure_get_value(structure, "detail"); detail && GST_VALUE_HOLDS_CAPS(detail)) {
            const GstCaps* value = gst_value_get_caps(detail);
            if (gst_caps_get_size(value) > 0)
                caps = gst_structure_get_name(gst_caps_get_structure(value, 0));
        }
        gchar* description = gst_missing_plugin_message_get_description(message);
        TraceFormat("[TMediaGraph] missing plugin: %s", description ? description : caps.c_str());
        g_free(description);
        std::lock_guard<std::mutex> guard(Lock);
        MissingCaps.push_back(caps);
    }

    void HandlePrepareWindow(GstMessage* message)
    {
        uintptr_t window = Window.load();
        if (!window)
            return;
        GstVideoOverlay* overlay = GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message));
        gst_video_overlay_set_window_handle(overlay, window);
        std::lock_guard<std::mutex> guard(Lock);
        if (Overlay)
            gst_object_unref(Overlay);
        Overlay = GST_ELEMENT(gst_object_ref(GST_MESSAGE_SRC(message)));
    }

    static void OnElementSetup(GstElement*, GstElement* element, gpointer data)
    {
        auto* impl = static_cast<TImpl*>(data);
        int mode = impl->Ac3Mode.load();
        if (mode >= 0 && IsAc3Decoder(element))
            ApplySpeakerMode(element, mode);
    }

    static GstFlowReturn OnNewSample(GstElement* sink, gpointer data) { return Draw(sink, "pull-sample", data); }
    static GstFlowReturn OnNewPreroll(GstElement* sink, gpointer data) { return Draw(sink, "pull-preroll", data); }

    static GstFlowReturn Draw(GstElement* sink, const char* pull, gpointer data)
    {
        auto* impl = static_cast<TImpl*>(data);
        GstSample* sample = nullptr;
        g_signal_emit_by_name(sink, pull, &sample);
        if (!sample)
            return GST_FLOW_EOS;
        GstVideoInfo info;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
            gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            TVideoFrame picture;
            picture.Width = GST_VIDEO_FRAME_WIDTH(&frame);
            picture.Height = GST_VIDEO_FRAME_HEIGHT(&frame);
            picture.Stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            picture.Data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            if (impl->OnFrame)
                impl->OnFrame(picture);
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    GstElement* MakeVideoSink(const TGraphOptions& options)
    {
        if (!options.VideoSink.empty())
            return MakeSink(options.VideoSink);
        if (options.WindowHandle) {
            for (const char* name : {"xvimagesink", "ximagesink"}) {
                GstElement* sink = gst_element_factory_make(name, nullptr);
                if (!sink)
                    continue;
                // The sink must reach its display before we trust it.
                if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
                    gst_element_set_state(sink, GST_STATE_NULL);
                    gst_object_unref(sink);
                    continue;
                }
                gst_element_set_state(sink, GST_STATE_NULL);
                if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "force-aspect-ratio"))
                    g_object_set(sink, "force-aspect-ratio", FALSE, nullptr);
                return sink;
            }
            return nullptr;
        }
        if (options.OnFrame) {
            GstElement* bin = MakeSink("videoconvert ! video/x-raw,format=BGRx ! "
                                       "appsink name=drawsink sync=true max-buffers=2 drop=true emit-signals=true");
            if (!bin)
                return nullptr;
            GstElement* appsink = gst_bin_get_by_name(GST_BIN(bin), "drawsink");
            g_signal_connect(appsink, "new-sample", G_CALLBACK(OnNewSample), this);
            g_signal_connect(appsink, "new-preroll", G_CALLBACK(OnNewPreroll), this);
            gst_object_unref(appsink);
            return bin;
        }
        return nullptr;
    }

    // Waits until the pipeline settles, an error arrives or timeoutMs pass.
    GstStateChangeReturn WaitSettled(int timeoutMs)
    {
        TTimeCounter counter;
        counter.Start();
        while (true) {
            GstStateChangeReturn result = gst_element_get_state(Pipeline, nullptr, nullptr, StateSliceMs * GST_MSECOND);
            if (result != GST_STATE_CHANGE_ASYNC)
                return result;
            {
                std::lock_guard<std::mutex> guard(Lock);
                if (!Error.empty())
                    return GST_STATE_CHANGE_FAILURE;
            }
            counter.Stop();
            if (counter.Elapsed > timeoutMs)
                return GST_STATE_CHANGE_ASYNC;
        }
    }

    // A failed state change can be reported before the error message that explains it.
    void AwaitError()
    {
        for (int slice = 0; slice < 50; ++slice) {
            {
                std::lock_guard<std::mutex> guard(Lock);
                if (!Error.empty())
                    return;
            }
            g_usleep(10000);
        }
    }

    void SetRendering(bool rendering)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Rendering = rendering;
        if (rendering) {
            Error.clear();
            NotMediaError = false;
            MissingPluginError = false;
            MissingCaps.clear();
        }
    }

    void Free()
    {
        if (!Pipeline)
            return;
        gst_element_set_state(Pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(Pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        GstElement* pipeline = Pipeline;
        {
            std::lock_guard<std::mutex> guard(PipelineLock);
            Pipeline = nullptr;
        }
        gst_object_unref(pipeline);
        ForgetDisc();
        std::lock_guard<std::mutex> guard(Lock);
        if (Overlay)
            gst_object_unref(Overlay);
        Overlay = nullptr;
        std::lock_guard<std::mutex> queueGuard(Queue->Lock);
        Queue->Events.clear();
    }
};

std::string RenderErrorText(const TRenderResult& result)
{
    switch (result.Status) {
    case rsSuccess:
        return {};
    case rsPartialRender:
        if (result.VideoMissing && !result.AudioMissing)
            return "Cannot play back the video stream: could not find a suitable renderer.";
        if (result.AudioMissing && !result.VideoMissing)
            return "Cannot play back the audio stream: could not find a suitable renderer.";
        return "Some of the streams in this movie are in an unsupported format.";
    case rsUnsupported:
        return "Unsupported stream";
    case rsFailure:
        return result.Message;
    }
    return {};
}

TMediaGraph::TMediaGraph(TDispatcher dispatcher) : Impl(std::make_unique<TImpl>())
{
    InitGStreamer();
    Impl->Queue->Dispatcher = std::move(dispatcher);
}

TMediaGraph::~TMediaGraph()
{
    Abort();
    std::lock_guard<std::mutex> guard(Impl->Queue->Lock);
    Impl->Queue->Closed = true;
    Impl->Queue->Notify = nullptr;
}

void TMediaGraph::SetEventNotify(std::function<void()> notify)
{
    std::lock_guard<std::mutex> guard(Impl->Queue->Lock);
    Impl->Queue->Notify = std::move(notify);
}

bool TMediaGraph::Loaded() const
{
    return Impl->Pipeline != nullptr;
}

TRenderResult TMediaGraph::RenderFile(const std::string& fileName, const TGraphOptions& options)
{
    Abort();
    TRenderResult result;
    result.Problem = rpCannotOpen;
    if (DirectoryExists(fileName)) {
        result.Message = "\"" + fileName + "\" is a folder, not a media file.";
        return result;
    }
    if (!FileExists(fileName)) {
        result.Message = "File not found: " + fileName;
        return result;
    }
    if (access(fileName.c_str(), R_OK) != 0) {
        result.Message = "Cannot read " + fileName;
        return result;
    }
    result.Problem = rpNone;
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(fileName.c_str(), &error);
    if (!uri) {
        result.Problem = rpCannotOpen;
        result.Message = error ? error->message : "invalid file name";
        g_clear_error(&error);
        return result;
    }
    TRenderResult rendered = RenderUri(uri, options, fileName);
    g_free(uri);
    return rendered;
}

TRenderResult TMediaGraph::RenderUri(const std::string& uri, const TGraphOptions& options, const std::string& fileName)
{
    TRenderResult result;
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline) {
        result.Problem = rpUnsupported;
        result.Message = "The media framework has no playbin element.";
        return result;
    }
    gst_object_ref_sink(pipeline);
    {
        std::lock_guard<std::mutex> guard(Impl->PipelineLock);
        Impl->Pipeline = pipeline;
    }
    g_object_set(Impl->Pipeline, "uri", uri.c_str(), nullptr);
    g_signal_connect(Impl->Pipeline, "deep-element-added", G_CALLBACK(TImpl::OnElementAdded), Impl.get());
    g_signal_connect(Impl->Pipeline, "source-setup", G_CALLBACK(TImpl::OnSourceSetup), Impl.get());

    Impl->OnFrame = options.OnFrame;
    Impl->Window = options.WindowHandle;
    Impl->Ac3Mode = options.Ac3SpeakerMode;
    Impl->VideoSink = Impl->MakeVideoSink(options);
    if (Impl->VideoSink)
        g_object_set(Impl->Pipeline, "video-sink", Impl->VideoSink, nullptr);
    if (options.AudioSink.empty()) {
        if (GstElement* sink = MakeDefaultAudioSink()) {
            g_object_set(Impl->Pipeline, "audio-sink", sink, nullptr);
            gst_object_unref(sink);
        }
    } else if (GstElement* sink = MakeSink(options.AudioSink)) {
        g_object_set(Impl->Pipeline, "audio-sink", sink, nullptr);
    }
    g_signal_connect(Impl->Pipeline, "element-setup", G_CALLBACK(TImpl::OnElementSetup), Impl.get());
    GstBus* bus = gst_element_get_bus(Impl->Pipeline);
    gst_bus_set_sync_handler(bus, TImpl::OnBusMessage, Impl.get(), nullptr);
    gst_object_unref(bus);

    Impl->SetRendering(true);
    GstStateChangeReturn change = gst_element_set_state(Impl->Pipeline, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_ASYNC)
        change = Impl->WaitSettled(options.RenderTimeoutMs);
    if (change == GST_STATE_CHANGE_FAILURE)
        Impl->AwaitError();
    Impl->SetRendering(false);

    bool videoMissing = false, audioMissing = false, missingError, notMedia;
    std::string errorText;
    {
        std::lock_guard<std::mutex> guard(Impl->Lock);
        for (const auto& caps : Impl->MissingCaps) {
            videoMissing = videoMissing || caps.starts_with("video/") || caps.starts_with("image/");
            audioMissing = audioMissing || caps.starts_with("audio/");
        }
        missingError = Impl->MissingPluginError || !Impl->MissingCaps.empty();
        errorText = Impl->Error;
        notMedia = Impl->NotMediaError;
    }
    result.VideoMissing = videoMissing;
    result.AudioMissing = audioMissing;
    if (change == GST_STATE_CHANGE_FAILURE || change == GST_STATE_CHANGE_ASYNC) {
        result.Status = missingError ? rsUnsupported : rsFailure;
        bool empty = !fileName.empty() && FileSize(fileName).value_or(0) == 0;
        result.Problem = missingError ? rpUnsupported : notMedia || empty ? rpNotMedia : rpDamaged;
        result.Message = change == GST_STATE_CHANGE_ASYNC && errorText.empty() ? "Timed out building the graph."
                                                                               : errorText;
        Impl->Free();
        return result;
    }
    Rate_ = 1.0;
    Stopped_ = false;
    Rerouted_ = false;
    ReadStreamInfo();
    if (!HasVideo_ && !HasAudio_) {
        result.Status = missingError ? rsUnsupported : rsFailure;
        result.Problem = missingError ? rpUnsupported : rpNotMedia;
        result.Message = "No stream of the file can be played.";
        Impl->Free();
        return result;
    }
    result.Status = videoMissing || audioMissing || missingError ? rsPartialRender : rsSuccess;
    return result;
}

TRenderResult TMediaGraph::RenderDisc(const TDvdDiscInfo& disc, const TGraphOptions& options)
{
    Abort();
    Impl->DiscDevice = disc.Root;
    Impl->Disc = true;
    TRenderResult result = RenderUri("dvd://", options, {});
    if (!result.Rendered()) {
        Impl->Disc = false;
        if (result.Problem == rpNotMedia)
            result.Problem = rpDamaged;
        return result;
    }
    for (const TDvdTitle& title : disc.Titles)
        Impl->DiscChapters.push_back(title.Chapters);
    return result;
}

bool TMediaGraph::DiscLoaded() const
{
    return Impl->Pipeline && Impl->Disc;
}

bool TMediaGraph::DvdShowMenu(int menu)
{
    static const GstNavigationCommand Menus[] = {
        GST_NAVIGATION_COMMAND_DVD_TITLE_MENU, GST_NAVIGATION_COMMAND_DVD_ROOT_MENU,
        GST_NAVIGATION_COMMAND_DVD_SUBPICTURE_MENU, GST_NAVIGATION_COMMAND_DVD_AUDIO_MENU,
        GST_NAVIGATION_COMMAND_DVD_ANGLE_MENU, GST_NAVIGATION_COMMAND_DVD_CHAPTER_MENU};
    if (menu < 2 || menu > 7)
        return false;
    return Impl->SendToDisc(gst_navigation_event_new_command(Menus[menu - 2]));
}

bool TMediaGraph::DvdNavigate(const std::string& key)
{
    static const std::pair<const char*, GstNavigationCommand> Keys[] = {
        {"Left", GST_NAVIGATION_COMMAND_LEFT}, {"Right", GST_NAVIGATION_COMMAND_RIGHT},
        {"Up", GST_NAVIGATION_COMMAND_UP},     {"Down", GST_NAVIGATION_COMMAND_DOWN},
        {"Return", GST_NAVIGATION_COMMAND_ACTIVATE}};
    for (const auto& [name, command] : Keys)
        if (key == name)
            return Impl->SendToDisc(gst_navigation_event_new_command(command));
    return false;
}

bool TMediaGraph::DvdPointerMove(double x, double y)
{
    return Impl->SendToDisc(gst_navigation_event_new_mouse_move(x, y, GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdPointerRelease(double x, double y)
{
    return Impl->SendToDisc(gst_navigation_event_new_mouse_button_release(1, x, y, GST_NAVIGATION_MODIFIER_NONE));
}

// A jump in the disc source's own "title" or "chapter" units (numbers from 1).
bool TMediaGraph::DvdJump(const char* unit, int number)
{
    GstFormat format = gst_format_get_by_nick(unit);
    if (number < 1 || format == GST_FORMAT_UNDEFINED)
        return false;
    return Impl->SendToDisc(gst_event_new_seek(1.0, format, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, number,
                                               GST_SEEK_TYPE_NONE, -1));
}

bool TMediaGraph::DvdPlayTitle(int title)
{
    if (!DiscLoaded())
        return false;
    // The disc library takes a jump to a title without chapters and stays where it is.
    const std::vector<int>& chapters = Impl->DiscChapters;
    if (!chapters.empty() && (title < 1 || title > int(chapters.size()) || chapters[title - 1] == 0))
        return false;
    Impl->EndStillBeforeJump();
    return DvdJump("title", title);
}

bool TMediaGraph::DvdPlayChapter(int chapter)
{
    return DvdJump("chapter", chapter);
}

bool TMediaGraph::DvdNextChapter()
{
    return Impl->SendToDisc(gst_navigation_event_new_key_press("period", GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdPreviousChapter()
{
    return Impl->SendToDisc(gst_navigation_event_new_key_press("comma", GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdNextAngle()
{
    return Impl->SendToDisc(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_NEXT_ANGLE));
}

bool TMediaGraph::DvdPreviousAngle()
{
    return Impl->SendToDisc(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_PREV_ANGLE));
}

bool TMediaGraph::DvdSelectAudio(int stream)
{
    if (!DiscLoaded() || stream < 0 || stream > 7)
        return false;
    {
        std::lock_guard<std::mutex> guard(Impl->DiscLock);
        Impl->AudioChoice = stream;
        Impl->AudioNow = stream;
        Impl->DiscPending.push_back(Impl->AudioEvent(stream));
    }
    Impl->SelectDiscInput("audioselect", Impl->AudioPadName(stream));
    return true;
}

bool TMediaGraph::DvdSelectSubpicture(int stream, bool shown)
{
    if (!DiscLoaded() || stream < 0 || stream > 31)
        return false;
    {
        std::lock_guard<std::mutex> guard(Impl->DiscLock);
        Impl->SubpictureChoice = stream;
        Impl->ShownChoice = shown ? 1 : 0;
        Impl->SubpictureNow = stream;
        Impl->SubpictureShownNow = shown;
        Impl->DiscPending.push_back(Impl->SubpictureEvent(stream, shown));
    }
    Impl->SelectDiscInput("subpselect", Impl->SubpicturePadName(stream));
    Impl->ShowSubpictures(shown);
    return true;
}

bool TMediaGraph::DvdLocation(int& title, int& chapter) const
{
    std::lock_guard<std::mutex> guard(Impl->DiscLock);
    if (!Impl->Disc || Impl->TitleNow < 0)
        return false;
    title = Impl->TitleNow;
    chapter = Impl->ChapterNow;
    return true;
}

void TMediaGraph::DvdSubpicture(int& stream, bool& shown) const
{
    std::lock_guard<std::mutex> guard(Impl->DiscLock);
    stream = Impl->SubpictureNow;
    shown = Impl->SubpictureShownNow;
}

int TMediaGraph::DvdAudio() const
{
    std::lock_guard<std::mutex> guard(Impl->DiscLock);
    return Impl->AudioNow;
}

void TMediaGraph::ReadStreamInfo()
{
    gint videos = 0, audios = 0;
    g_object_get(Impl->Pipeline, "n-video", &videos, "n-audio", &audios, nullptr);
    HasVideo_ = videos > 0;
    HasAudio_ = audios > 0;
    VideoWidth_ = VideoHeight_ = AspectX_ = AspectY_ = 0;
    FrameRate_ = 0;
    if (!HasVideo_)
        return;
    GstPad* pad = nullptr;
    g_signal_emit_by_name(Impl->Pipeline, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps)) {
            VideoWidth_ = GST_VIDEO_INFO_WIDTH(&info);
            VideoHeight_ = GST_VIDEO_INFO_HEIGHT(&info);
            AspectX_ = GST_VIDEO_INFO_PAR_N(&info);
            AspectY_ = GST_VIDEO_INFO_PAR_D(&info);
            if (GST_VIDEO_INFO_FPS_D(&info) > 0)
                FrameRate_ = double(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info);
        }
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

void TMediaGraph::Abort()
{
    Impl->Free();
    HasVideo_ = HasAudio_ = Stopped_ = Rerouted_ = false;
    VideoWidth_ = VideoHeight_ = AspectX_ = AspectY_ = 0;
    FrameRate_ = 0;
    Rate_ = 1.0;
}

TStateResult TMediaGraph::ChangeState(int gstState)
{
    if (!Impl->Pipeline)
        return srFailed;
    switch (gst_element_set_state(Impl->Pipeline, GstState(gstState))) {
    case GST_STATE_CHANGE_FAILURE:
        return srFailed;
    case GST_STATE_CHANGE_ASYNC:
        return srIntermediate;
    default:
        return srDone;
    }
}

TStateResult TMediaGraph::Run()
{
    Stopped_ = false;
    return ChangeState(GST_STATE_PLAYING);
}

TStateResult TMediaGraph::Pause()
{
    Stopped_ = false;
    return ChangeState(GST_STATE_PAUSED);
}

TStateResult TMediaGraph::Stop()
{
    TStateResult result = ChangeState(GST_STATE_PAUSED);
    Stopped_ = result != srFailed;
    return result;
}

TStateResult TMediaGraph::GetState(int timeoutMs, TGraphState& state)
{
    state = gsStopped;
    if (!Impl->Pipeline)
        return srFailed;
    GstState current = GST_STATE_NULL;
    GstStateChangeReturn result =
        gst_element_get_state(Impl->Pipeline, &current, nullptr, GstClockTime(std::max(timeoutMs, 0)) * GST_MSECOND);
    if (result == GST_STATE_CHANGE_FAILURE)
        return srFailed;
    state = current == GST_STATE_PLAYING ? gsRunning
            : current == GST_STATE_PAUSED ? (Stopped_ ? gsStopped : gsPaused)
                                          : gsStopped;
    return result == GST_STATE_CHANGE_ASYNC ? srIntermediate : srDone;
}

TStateResult TMediaGraph::WaitForState(int timeoutMs, TGraphState& state)
{
    TTimeCounter counter;
    counter.Start();
    TStateResult result;
    do {
        result = GetState(std::min(timeoutMs, StateSliceMs), state);
        counter.Stop();
    } while (result == srIntermediate && counter.Elapsed <= timeoutMs);
    return result;
}

bool TMediaGraph::GetPosition(double& seconds) const
{
    GstElement* pipeline = nullptr;
    {
        // Other threads ask too (the caption pacing); the reference keeps a pipeline freed
        // meanwhile alive until the answer is in.
        std::lock_guard<std::mutex> guard(Impl->PipelineLock);
        if (Impl->Pipeline)
            pipeline = GST_ELEMENT(gst_object_ref(Impl->Pipeline));
    }
    if (!pipeline)
        return false;
    gint64 position = 0;
    bool known = gst_element_query_position(pipeline, GST_FORMAT_TIME, &position) && position >= 0;
    gst_object_unref(pipeline);
    if (known)
        seconds = double(position) / GST_SECOND;
    return known;
}

bool TMediaGraph::GetDuration(double& seconds) const
{
    gint64 duration = 0;
    if (!Impl->Pipeline || !gst_element_query_duration(Impl->Pipeline, GST_FORMAT_TIME, &duration) || duration < 0)
        return false;
    seconds = double(duration) / GST_SECOND;
    return true;
}

bool TMediaGraph::SetPosition(double seconds, bool fast)
{
    if (!Impl->Pipeline || !std::isfinite(seconds))
        return false;
    auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | (fast ? GST_SEEK_FLAG_KEY_UNIT : GST_SEEK_FLAG_ACCURATE));
    gint64 target = gint64(std::max(seconds, 0.0) * GST_SECOND);
    return gst_element_seek(Impl->Pipeline, Rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, target,
                            GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

bool TMediaGraph::SetRate(double rate)
{
    if (!Impl->Pipeline || !(rate > 0) || !std::isfinite(rate))
        return false;
    gint64 position = 0;
    gst_element_query_position(Impl->Pipeline, GST_FORMAT_TIME, &position);
    if (!gst_element_seek(Impl->Pipeline, rate, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                          std::max<gint64>(position, 0), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    Rate_ = rate;
    return true;
}

double TMediaGraph::VolumeToLinear(long hundredthsDb)
{
    if (hundredthsDb <= -10000)
        return 0.0;
    return std::pow(10.0, std::min(hundredthsDb, 0L) / 2000.0);
}

long TMediaGraph::LinearToVolume(double linear)
{
    if (!(linear > 0))
        return -10000;
    return std::clamp(std::lround(2000.0 * std::log10(linear)), -10000L, 0L);
}

bool TMediaGraph::SetVolume(long hundredthsDb)
{
    if (!Impl->Pipeline || !HasAudio_ || hundredthsDb > 0 || hundredthsDb < -10000)
        return false;
    g_object_set(Impl->Pipeline, "volume", VolumeToLinear(hundredthsDb), nullptr);
    return true;
}

bool TMediaGraph::GetVolume(long& hundredthsDb) const
{
    if (!Impl->Pipeline || !HasAudio_)
        return false;
    gdouble linear = 0;
    g_object_get(Impl->Pipeline, "volume", &linear, nullptr);
    hundredthsDb = LinearToVolume(linear);
    return true;
}

void TMediaGraph::SetWindowHandle(uintptr_t handle)
{
    Impl->Window = handle;
    std::lock_guard<std::mutex> guard(Impl->Lock);
    if (Impl->Overlay && handle)
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(Impl->Overlay), handle);
}

uintptr_t TMediaGraph::WindowHandle() const
{
    return Impl->Window.load();
}

void TMediaGraph::Expose()
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    if (Impl->Overlay)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(Impl->Overlay));
}

bool TMediaGraph::GetEvent(TGraphEvent& event)
{
    std::lock_guard<std::mutex> guard(Impl->Queue->Lock);
    if (Impl->Queue->Events.empty())
        return false;
    event = std::move(Impl->Queue->Events.front());
    Impl->Queue->Events.pop_front();
    return true;
}

namespace {

// Every element below the pipeline with its readable name; an object name used twice is
// qualified by the name of its parent bin.
std::vector<std::pair<GstElement*, std::string>> NamedElements(GstElement* pipeline)
{
    std::vector<GstElement*> elements;
    FindInBin(pipeline, [&](GstElement* element) {
        elements.push_back(GST_ELEMENT(gst_object_ref(element)));
        return false;
    });
    std::map<std::string, int> uses;
    for (auto* element : elements)
        ++uses[GST_OBJECT_NAME(element)];
    std::vector<std::pair<GstElement*, std::string>> named;
    for (auto* element : elements) {
        std::string name = GST_OBJECT_NAME(element);
        GstObject* parent = GST_OBJECT_PARENT(element);
        if (uses[name] > 1 && parent)
            name = std::string(GST_OBJECT_NAME(parent)) + "/" + name;
        GstElementFactory* factory = gst_element_get_factory(element);
        const char* longName =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME) : nullptr;
        named.emplace_back(element, std::string(longName ? longName : G_OBJECT_TYPE_NAME(element)) + " (" + name + ")");
    }
    return named;
}

void Release(std::vector<std::pair<GstElement*, std::string>>& named)
{
    for (auto& entry : named)
        gst_object_unref(entry.first);
    named.clear();
}

// The element with that readable name, with a reference the caller drops.
GstElement* FindByName(GstElement* pipeline, const std::string& name)
{
    auto named = NamedElements(pipeline);
    GstElement* found = nullptr;
    for (auto& entry : named)
        if (!found && entry.second == name)
            found = GST_ELEMENT(gst_object_ref(entry.first));
    Release(named);
    return found;
}

std::string NameOf(GstElement* pipeline, GstElement* element)
{
    auto named = NamedElements(pipeline);
    std::string name;
    for (auto& entry : named)
        if (entry.first == element)
            name = entry.second;
    Release(named);
    return name;
}

} // namespace

std::vector<TElementInfo> TMediaGraph::Elements() const
{
    std::vector<TElementInfo> elements;
    auto named = NamedElements(Impl->Pipeline);
    for (auto& [element, name] : named) {
        guint count = 0;
        GParamSpec** paramSpecs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
        int writable = 0;
        for (guint i = 0; i < count; ++i)
            writable += IsEditable(paramSpecs[i]);
        g_free(paramSpecs);
        elements.push_back({name, writable});
    }
    Release(named);
    return elements;
}

std::vector<TPropertyInfo> TMediaGraph::Properties(const std::string& elementName) const
{
    std::vector<TPropertyInfo> properties;
    GstElement* element = FindByName(Impl->Pipeline, elementName);
    if (!element)
        return properties;
    guint count = 0;
    GParamSpec** paramSpecs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec* param = paramSpecs[i];
        if (!IsOwnProperty(param) || !(param->flags & G_PARAM_READABLE))
            continue;
        TPropertyInfo info;
        info.Name = param->name;
        info.Description = g_param_spec_get_blurb(param) ? g_param_spec_get_blurb(param) : "";
        info.TypeName = g_type_name(param->value_type);
        info.Writable = IsEditable(param);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        g_object_get_property(G_OBJECT(element), param->name, &value);
        info.Value = ValueText(&value);
        g_value_unset(&value);
        if (G_IS_PARAM_SPEC_ENUM(param)) {
            GEnumClass* enumClass = G_PARAM_SPEC_ENUM(param)->enum_class;
            for (guint k = 0; k < enumClass->n_values; ++k)
                info.Choices.push_back(enumClass->values[k].value_nick);
        } else if (G_IS_PARAM_SPEC_BOOLEAN(param)) {
            info.Choices = {"false", "true"};
        }
        properties.push_back(std::move(info));
    }
    g_free(paramSpecs);
    gst_object_unref(element);
    return properties;
}

bool TMediaGraph::SetProperty(const std::string& elementName, const std::string& property, const std::string& text)
{
    GstElement* element = FindByName(Impl->Pipeline, elementName);
    if (!element)
        return false;
    bool done = false;
    GParamSpec* param = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property.c_str());
    if (param && IsEditable(param) && !G_TYPE_IS_OBJECT(param->value_type)) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        // g_param_value_validate answers true when it had to change the value: out of range.
        if (gst_value_deserialize(&value, text.c_str()) && !g_param_value_validate(param, &value)) {
            g_object_set_property(G_OBJECT(element), param->name, &value);
            done = true;
        }
        g_value_unset(&value);
    }
    gst_object_unref(element);
    return done;
}

std::string TMediaGraph::Ac3DecoderName() const
{
    GstElement* decoder = FindInBin(Impl->Pipeline, IsAc3Decoder);
    if (!decoder)
        return {};
    std::string name = NameOf(Impl->Pipeline, decoder);
    gst_object_unref(decoder);
    return name;
}

bool TMediaGraph::SetAc3SpeakerMode(int mode)
{
    Impl->Ac3Mode = mode;
    GstElement* decoder = FindInBin(Impl->Pipeline, IsAc3Decoder);
    if (!decoder)
        return false;
    bool done = ApplySpeakerMode(decoder, mode);
    gst_object_unref(decoder);
    return done;
}

std::string TMediaGraph::AudioSinkName() const
{
    if (!Impl->Pipeline || !HasAudio_)
        return {};
    GstElement* sink = nullptr;
    g_object_get(Impl->Pipeline, "audio-sink", &sink, nullptr);
    if (!sink)
        return {};
    std::string name = NameOf(Impl->Pipeline, sink);
    gst_object_unref(sink);
    return name;
}

bool TMediaGraph::RerouteAudioToDirectSink()
{
    if (Rerouted_)
        return true;
    if (!Impl->Pipeline || !HasAudio_ || Ac3DecoderName().empty())
        return false;
    GstElement* direct = gst_element_factory_make("alsasink", "WaveOut");
    if (!direct)
        return false;
    gst_object_ref_sink(direct);
    if (const char* device = getenv("QORVA_ALSA_DEVICE"); device && *device)
        g_object_set(direct, "device", device, nullptr);
    // Opening the device first keeps the graph untouched when there is no such device.
    bool opens = gst_element_set_state(direct, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(direct, GST_STATE_NULL);
    if (!opens) {
        TraceLine("[TMediaGraph.RerouteAudioToDirectSink] the ALSA device does not open");
        gst_object_unref(direct);
        return false;
    }
    double position = 0;
    GetPosition(position);
    TGraphState state;
    GetState(0, state);
    bool stopped = Stopped_;
    GstElement* previous = nullptr;
    g_object_get(Impl->Pipeline, "audio-sink", &previous, nullptr);

    auto rebuild = [&](GstElement* sink) {
        gst_element_set_state(Impl->Pipeline, GST_STATE_READY);
        gst_element_get_state(Impl->Pipeline, nullptr, nullptr, 10 * GST_SECOND);
        g_object_set(Impl->Pipeline, "audio-sink", sink, nullptr);
        Impl->SetRendering(true);
        GstStateChangeReturn change = gst_element_set_state(Impl->Pipeline, GST_STATE_PAUSED);
        if (change == GST_STATE_CHANGE_ASYNC)
            change = Impl->WaitSettled(10000);
        Impl->SetRendering(false);
        return change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL;
    };
    bool done = rebuild(direct);
    if (!done)
        rebuild(previous);
    gst_object_unref(direct);
    if (previous)
        gst_object_unref(previous);
    ReadStreamInfo();
    SetPosition(position, false);  // carries the rate as well
    gst_element_get_state(Impl->Pipeline, nullptr, nullptr, 10 * GST_SECOND);
    if (state == gsRunning)
        Run();
    Stopped_ = stopped && state != gsRunning;
    Rerouted_ = done;
    return done;
}
