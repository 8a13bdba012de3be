// TMediaGraph over GStreamer's playbin: the pipeline core (render, state, position, rate,
// volume, window, events). The disc calls, the sinks and the introspection have their own files.
#include "Platform/Media/MediaGraph.h"
#include "Platform/Media/ElementIntrospection.h"
#include "Platform/Media/MediaGraphImpl.h"
#include "Platform/Media/MediaSinks.h"

#include "qlib/FileTools.h"
#include "qlib/TimeCounter.h"
#include "qlib/Trace.h"

#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int StateSliceMs = 50;
constexpr int StepSettleMs = 2000;
constexpr double StepToleranceSeconds = 0.001;
constexpr guint PlayFlagText = 1u << 2;  // playbin's "text": draw a subtitle stream over the picture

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

} // namespace

// A handler that drops a message releases it itself: each one kept holds its source, and
// the pipeline's state messages held the whole pipeline, its buses and their sockets.
GstBusSyncReply TMediaGraph::TImpl::OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    static_cast<TImpl*>(data)->HandleMessage(message);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void TMediaGraph::TImpl::HandleMessage(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (Disc.Active())
            TEventQueue::Push(Queue, {evDvdDomainChange, 5, 0, {}});
        TEventQueue::Push(Queue, {evComplete, 0, 0, {}});
        break;
    case GST_MESSAGE_TAG:
        if (Disc.Active())
            Disc.HandleTags(message);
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
        else if (Disc.Active())
            Disc.HandleNavigation(message);
        break;
    default:
        break;
    }
}

void TMediaGraph::TImpl::HandleError(GstMessage* message)
{
    GError* parsed = nullptr;
    gchar* debugText = nullptr;
    gst_message_parse_error(message, &parsed, &debugText);
    TGErrorRef error(parsed);
    TGText debug(debugText);
    std::string text = error ? error->message : "unknown error";
    bool missing = error && (g_error_matches(error.get(), GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) ||
                             g_error_matches(error.get(), GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND));
    bool notMedia = error && (g_error_matches(error.get(), GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND) ||
                              g_error_matches(error.get(), GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE));
    TraceFormat("[TMediaGraph] error from %s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), text.c_str(),
                debug ? debug.get() : "");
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

// The pipeline passes through states on its way (paused on the way to playing and back):
// the queue hears of a state once, when it differs from the one reported before.
void TMediaGraph::TImpl::HandleStateChange(GstMessage* message)
{
    if (GST_MESSAGE_SRC(message) != GST_OBJECT(Pipeline.get()))
        return;
    GstState oldState, newState, pending;
    gst_message_parse_state_changed(message, &oldState, &newState, &pending);
    long state = newState == GST_STATE_PLAYING ? gsRunning : newState == GST_STATE_PAUSED ? gsPaused : gsStopped;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Rendering || state == ReportedState)
            return;
        ReportedState = state;
    }
    TEventQueue::Push(Queue, {evStateChange, state, 0, {}});
}

void TMediaGraph::TImpl::HandleMissingPlugin(GstMessage* message)
{
    const GstStructure* structure = gst_message_get_structure(message);
    std::string caps;
    if (const GValue* detail = gst_structure_get_value(structure, "detail"); detail && GST_VALUE_HOLDS_CAPS(detail)) {
        const GstCaps* value = gst_value_get_caps(detail);
        if (gst_caps_get_size(value) > 0)
            caps = gst_structure_get_name(gst_caps_get_structure(value, 0));
    }
    TGText description(gst_missing_plugin_message_get_description(message));
    TraceFormat("[TMediaGraph] missing plugin: %s", description ? description.get() : caps.c_str());
    std::lock_guard<std::mutex> guard(Lock);
    MissingCaps.push_back(caps);
}

void TMediaGraph::TImpl::HandlePrepareWindow(GstMessage* message)
{
    uintptr_t window = Window.load();
    if (!window)
        return;
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)), window);
    std::lock_guard<std::mutex> guard(Lock);
    Overlay = RefOf(GST_ELEMENT(GST_MESSAGE_SRC(message)));
}

void TMediaGraph::TImpl::OnSourceSetup(GstElement*, GstElement* source, gpointer data)
{
    static_cast<TImpl*>(data)->Disc.SetupSource(source);
}

void TMediaGraph::TImpl::OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    static_cast<TImpl*>(data)->Disc.WatchElement(element);
}

void TMediaGraph::TImpl::OnElementSetup(GstElement*, GstElement* element, gpointer data)
{
    int mode = static_cast<TImpl*>(data)->Ac3Mode.load();
    if (mode >= 0 && IsAc3Decoder(element))
        ApplySpeakerMode(element, mode);
}

GstStateChangeReturn TMediaGraph::TImpl::Preroll(int timeoutMs)
{
    SetRendering(true);
    GstStateChangeReturn change = gst_element_set_state(Graph(), GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_ASYNC)
        change = WaitSettled(timeoutMs);
    if (change == GST_STATE_CHANGE_FAILURE)
        AwaitError();
    SetRendering(false);
    return change;
}

GstStateChangeReturn TMediaGraph::TImpl::WaitSettled(int timeoutMs)
{
    TTimeCounter counter;
    counter.Start();
    while (true) {
        GstStateChangeReturn result = gst_element_get_state(Graph(), nullptr, nullptr, StateSliceMs * GST_MSECOND);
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

void TMediaGraph::TImpl::AwaitError()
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

// The orientation tag can pass the flip element after the first picture (a fast decoder):
// that picture went out unturned and the size read from it is the stored one. The turn the
// tags ask for is then set outright and the first picture made again.
void TMediaGraph::TImpl::SettleOrientation(int timeoutMs)
{
    if (!Orientation)
        return;
    GstTagList* found = nullptr;
    g_signal_emit_by_name(Graph(), "get-video-tags", 0, &found);
    TTagsRef tags(found);
    GstVideoOrientationMethod method = GST_VIDEO_ORIENTATION_IDENTITY;
    if (!tags || !gst_video_orientation_from_tag(tags.get(), &method) || method == GST_VIDEO_ORIENTATION_IDENTITY)
        return;
    g_object_set(Orientation.get(), "video-direction", method, nullptr);
    if (gst_element_seek_simple(Graph(), GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0))
        gst_element_get_state(Graph(), nullptr, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
}

void TMediaGraph::TImpl::SetRendering(bool rendering)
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

void TMediaGraph::TImpl::Free()
{
    if (!Pipeline)
        return;
    gst_element_set_state(Graph(), GST_STATE_NULL);
    TGstRef<GstBus> bus(gst_element_get_bus(Graph()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    TElementRef pipeline;
    {
        std::lock_guard<std::mutex> guard(PipelineLock);
        pipeline = std::move(Pipeline);
    }
    pipeline.reset();
    Orientation.reset();
    Disc.Forget();
    std::lock_guard<std::mutex> guard(Lock);
    Overlay.reset();
    ReportedState = -1;
    std::lock_guard<std::mutex> queueGuard(Queue->Lock);
    Queue->Events.clear();
}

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
    GError* uriError = nullptr;
    TGText uri(gst_filename_to_uri(fileName.c_str(), &uriError));
    TGErrorRef error(uriError);
    if (!uri) {
        result.Problem = rpCannotOpen;
        result.Message = error ? error->message : "invalid file name";
        return result;
    }
    return RenderUri(uri.get(), options, fileName);
}

TRenderResult TMediaGraph::RenderUri(const std::string& uri, const TGraphOptions& options, const std::string& fileName)
{
    TRenderResult result;
    TElementRef pipeline = MakeElement("playbin");
    if (!pipeline) {
        result.Problem = rpUnsupported;
        result.Message = "The media framework has no playbin element.";
        return result;
    }
    GstElement* graph = pipeline.get();
    {
        std::lock_guard<std::mutex> guard(Impl->PipelineLock);
        Impl->Pipeline = std::move(pipeline);
    }
    g_object_set(graph, "uri", uri.c_str(), nullptr);
    // A file's subtitle streams are the player's to draw, in its own caption style; a disc's
    // subpictures go through the same path and stay.
    if (!uri.starts_with("dvd:")) {
        guint flags = 0;
        g_object_get(graph, "flags", &flags, nullptr);
        g_object_set(graph, "flags", flags & ~PlayFlagText, nullptr);
    }
    g_signal_connect(graph, "deep-element-added", G_CALLBACK(TImpl::OnElementAdded), Impl.get());
    g_signal_connect(graph, "source-setup", G_CALLBACK(TImpl::OnSourceSetup), Impl.get());

    Impl->OnFrame = options.OnFrame;
    Impl->Window = options.WindowHandle;
    Impl->Ac3Mode = options.Ac3SpeakerMode;
    if (TElementRef videoSink = MakeVideoSink(options, &Impl->OnFrame)) {
        g_object_set(graph, "video-sink", videoSink.get(), nullptr);
        Impl->Disc.SetPictureSink(videoSink.get());
        Impl->PictureProbe = std::make_shared<TPictureOverlayProbe>();
        TPictureOverlayProbe::Attach(Impl->PictureProbe, videoSink.get());
    }
    if (TElementRef audioSink = MakeAudioSink(options))
        g_object_set(graph, "audio-sink", audioSink.get(), nullptr);
    if ((Impl->Orientation = MakeElement("videoflip"))) {
        gst_util_set_object_arg(G_OBJECT(Impl->Orientation.get()), "video-direction", "auto");
        g_object_set(graph, "video-filter", Impl->Orientation.get(), nullptr);
    }
    g_signal_connect(graph, "element-setup", G_CALLBACK(TImpl::OnElementSetup), Impl.get());
    TGstRef<GstBus> bus(gst_element_get_bus(graph));
    gst_bus_set_sync_handler(bus.get(), TImpl::OnBusMessage, Impl.get(), nullptr);

    GstStateChangeReturn change = Impl->Preroll(options.RenderTimeoutMs);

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
    Impl->SettleOrientation(options.RenderTimeoutMs);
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

void TMediaGraph::ReadStreamInfo()
{
    gint videos = 0, audios = 0;
    g_object_get(Impl->Graph(), "n-video", &videos, "n-audio", &audios, nullptr);
    HasVideo_ = videos > 0;
    HasAudio_ = audios > 0;
    VideoWidth_ = VideoHeight_ = AspectX_ = AspectY_ = 0;
    FrameRate_ = 0;
    if (!HasVideo_)
        return;
    // The size as shown: a picture turned by a quarter swaps its width and height.
    TPadRef pad = StaticPad(Impl->Orientation.get(), "src");
    TCapsRef caps = CurrentCaps(pad.get());
    if (!caps) {
        GstPad* videoPad = nullptr;
        g_signal_emit_by_name(Impl->Graph(), "get-video-pad", 0, &videoPad);
        pad.reset(videoPad);
        caps = CurrentCaps(pad.get());
    }
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps.get()))
        return;
    VideoWidth_ = GST_VIDEO_INFO_WIDTH(&info);
    VideoHeight_ = GST_VIDEO_INFO_HEIGHT(&info);
    AspectX_ = GST_VIDEO_INFO_PAR_N(&info);
    AspectY_ = GST_VIDEO_INFO_PAR_D(&info);
    if (GST_VIDEO_INFO_FPS_D(&info) > 0)
        FrameRate_ = double(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info);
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
    switch (gst_element_set_state(Impl->Graph(), GstState(gstState))) {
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
        gst_element_get_state(Impl->Graph(), &current, nullptr, GstClockTime(std::max(timeoutMs, 0)) * GST_MSECOND);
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
    TElementRef pipeline;
    {
        // Other threads ask too (the caption pacing); the reference keeps a pipeline freed
        // meanwhile alive until the answer is in.
        std::lock_guard<std::mutex> guard(Impl->PipelineLock);
        pipeline = RefOf(Impl->Graph());
    }
    if (!pipeline)
        return false;
    gint64 position = 0;
    bool known = gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &position) && position >= 0;
    if (known)
        seconds = double(position) / GST_SECOND;
    return known;
}

bool TMediaGraph::GetDuration(double& seconds) const
{
    gint64 duration = 0;
    if (!Impl->Pipeline || !gst_element_query_duration(Impl->Graph(), GST_FORMAT_TIME, &duration) || duration < 0)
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
    return gst_element_seek(Impl->Graph(), Rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, target,
                            GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

bool TMediaGraph::StepTo(double seconds)
{
    double now = 0;
    if (!Impl->Pipeline || !std::isfinite(seconds) || !GetPosition(now))
        return false;
    seconds = std::max(seconds, 0.0);
    bool forward = seconds > now;
    auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT |
                              (forward ? GST_SEEK_FLAG_SNAP_AFTER : GST_SEEK_FLAG_SNAP_BEFORE));
    gint64 target = gint64(seconds * GST_SECOND);
    double landed = 0;
    if (gst_element_seek(Impl->Graph(), Rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, target, GST_SEEK_TYPE_NONE,
                         GST_CLOCK_TIME_NONE) &&
        gst_element_get_state(Impl->Graph(), nullptr, nullptr, StepSettleMs * GST_MSECOND) != GST_STATE_CHANGE_FAILURE &&
        GetPosition(landed)) {
        // A demuxer without a key frame on that side keeps to the one on the other side.
        double past = forward ? landed - seconds : seconds - landed;
        if (past > -StepToleranceSeconds && past <= FarKeyFrameSeconds)
            return true;
    }
    return SetPosition(seconds, false);
}

bool TMediaGraph::SetRate(double rate)
{
    if (!Impl->Pipeline || !(rate > 0) || !std::isfinite(rate))
        return false;
    gint64 position = 0;
    gst_element_query_position(Impl->Graph(), GST_FORMAT_TIME, &position);
    if (!gst_element_seek(Impl->Graph(), rate, GST_FORMAT_TIME,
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
    g_object_set(Impl->Graph(), "volume", VolumeToLinear(hundredthsDb), nullptr);
    return true;
}

bool TMediaGraph::GetVolume(long& hundredthsDb) const
{
    if (!Impl->Pipeline || !HasAudio_)
        return false;
    gdouble linear = 0;
    g_object_get(Impl->Graph(), "volume", &linear, nullptr);
    hundredthsDb = LinearToVolume(linear);
    return true;
}

void TMediaGraph::SetWindowHandle(uintptr_t handle)
{
    Impl->Window = handle;
    std::lock_guard<std::mutex> guard(Impl->Lock);
    if (Impl->Overlay && handle)
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(Impl->Overlay.get()), handle);
}

uintptr_t TMediaGraph::WindowHandle() const
{
    return Impl->Window.load();
}

void TMediaGraph::Expose()
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    if (Impl->Overlay)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(Impl->Overlay.get()));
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

std::vector<TElementInfo> TMediaGraph::Elements() const
{
    return ListElements(Impl->Graph());
}

std::vector<TPropertyInfo> TMediaGraph::Properties(const std::string& elementName) const
{
    return ListProperties(Impl->Graph(), elementName);
}

bool TMediaGraph::SetProperty(const std::string& elementName, const std::string& property, const std::string& value)
{
    return SetElementProperty(Impl->Graph(), elementName, property, value);
}

void TMediaGraph::SetPictureOverlay(TPictureOverlay overlay)
{
    Impl->PictureProbe->SetOverlay(std::move(overlay));
}

std::vector<TFontAttachment> TMediaGraph::FontAttachments() const
{
    return Impl->PictureProbe->Fonts();
}
