// TDiscNavigator over the disc bin's source, demuxer, selectors and subpicture renderer, and
// the graph's disc calls that go through it.
#include "Platform/Media/DiscNavigator.h"
#include "Platform/Media/DvdDisc.h"
#include "Platform/Media/ElementIntrospection.h"
#include "Platform/Media/MediaGraphImpl.h"

#include "qlib/Trace.h"

#include <gst/video/navigation.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// The disc bin feeds MPEG audio to its decoder as the disc's packs cut it, frames split
// across buffers and announced without their layer: no decoder takes such caps, and the
// ones taking "layer 2" decode nothing from split frames. A parser behind the demuxer
// frames the audio and names its format. Runs after the disc bin linked the pad.
void OnDemuxPad(GstElement* demuxer, GstPad* pad, gpointer)
{
    if (!std::string_view(GST_OBJECT_NAME(pad)).starts_with("audio_c"))
        return;
    TPadRef queueInput = PeerOf(pad);
    TGstRef<GstObject> bin(gst_object_get_parent(GST_OBJECT(demuxer)));
    TElementRef parser = queueInput && bin ? MakeElement("mpegaudioparse") : nullptr;
    if (!parser || !gst_bin_add(GST_BIN(bin.get()), parser.get()))
        return;
    TPadRef parserInput = StaticPad(parser.get(), "sink");
    TPadRef parserOutput = StaticPad(parser.get(), "src");
    gst_element_sync_state_with_parent(parser.get());
    gst_pad_unlink(pad, queueInput.get());
    if (gst_pad_link(pad, parserInput.get()) != GST_PAD_LINK_OK ||
        gst_pad_link(parserOutput.get(), queueInput.get()) != GST_PAD_LINK_OK)
        TraceLine("[TMediaGraph] the disc's MPEG audio could not be led through a parser");
}

// Sends caps on sendOn unless they are the caps that last passed passedOn.
void SendCapsIfChanged(GstCaps* caps, GstPad* sendOn, GstPad* passedOn)
{
    TCapsRef passed = CurrentCaps(passedOn);
    if (caps && (!passed || !gst_caps_is_equal(caps, passed.get())))
        gst_pad_push_event(sendOn, gst_event_new_caps(caps));
}

// The disc bin's audio selector forgets that a newly chosen input still has to announce
// its coding when a flush (a jump) reaches that input before its first data; the decoder
// then kept the old track's coding and got the other track's data (AC3 against MPEG).
// The chosen input repeats its caps whenever they differ from those the selector passed on.
GstPadProbeReturn OnAudioSelectorInput(GstPad* pad, GstPadProbeInfo*, gpointer selectorOutput)
{
    TGstRef<GstObject> selector(gst_pad_get_parent(pad));
    GstPad* active = nullptr;
    if (selector)
        g_object_get(selector.get(), "active-pad", &active, nullptr);
    TPadRef activeRef(active);
    if (active == pad)
        SendCapsIfChanged(CurrentCaps(pad).get(), GST_PAD(selectorOutput), GST_PAD(selectorOutput));
    return GST_PAD_PROBE_OK;
}

void OnAudioSelectorPad(GstElement* selector, GstPad* pad, gpointer)
{
    TPadRef output = StaticPad(selector, "src");
    if (GST_PAD_IS_SINK(pad) && output)
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnAudioSelectorInput, gst_object_ref(output.get()),
                          gst_object_unref);
}

// The disc bin's audio decoder holds one decoder per coding and takes the one that fits
// the caps; a decoder taken again did not repeat its output caps, and its samples went out
// under the other decoder's format (noise). Each decoder repeats them when they differ
// from those that last left the disc bin's decoder.
GstPadProbeReturn OnDiscDecoderOutput(GstPad* pad, GstPadProbeInfo*, gpointer discDecoderOutput)
{
    SendCapsIfChanged(CurrentCaps(pad).get(), pad, GST_PAD(discDecoderOutput));
    return GST_PAD_PROBE_OK;
}

// A decoder inside the disc bin's audio decoder ("auddec", which chooses among its children).
void WatchDiscAudioDecoder(GstElement* element)
{
    GstObject* chooser = GST_OBJECT_PARENT(element);
    GstObject* discDecoder = chooser ? GST_OBJECT_PARENT(chooser) : nullptr;
    if (!discDecoder || std::string_view(GST_OBJECT_NAME(discDecoder)) != "auddec")
        return;
    TPadRef output = StaticPad(element, "src");
    TPadRef discOutput = StaticPad(GST_ELEMENT(discDecoder), "src");
    if (output && discOutput)
        gst_pad_add_probe(output.get(), GST_PAD_PROBE_TYPE_BUFFER, OnDiscDecoderOutput,
                          gst_object_ref(discOutput.get()), gst_object_unref);
}

// The subpicture renderer passes the subpictures' stream start and tags on to its picture
// output. While a flush (a jump, a seek) has reached the picture but not the subpictures,
// that output refuses them; the renderer's subpicture input then fails, and the subtitle
// bin drops the renderer: the one it makes at the next caps never gets the disc's colour
// table, and its pictures stay invisible. The picture carries its own stream start and tags.
GstPadProbeReturn OnRendererSubpictureEvent(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
    return type == GST_EVENT_TAG || type == GST_EVENT_STREAM_START ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

bool IsSubpictureRenderer(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && std::string_view(GST_OBJECT_NAME(factory)) == "dvdspu";
}

void WatchSubpictureRenderer(GstElement* element)
{
    if (!IsSubpictureRenderer(element))
        return;
    if (TPadRef pad = StaticPad(element, "subpicture"))
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnRendererSubpictureEvent, nullptr, nullptr);
}

// Switches the disc bin's stream selector at once to the input fed by the demuxer's pad
// demuxPad (directly or through the multiqueue). Data already queued after it still plays.
bool SelectDiscInput(GstElement* pipeline, const char* selectorName, const std::string& demuxPad)
{
    TElementRef selector =
        FindInBin(pipeline, [&](GstElement* e) { return std::string_view(GST_OBJECT_NAME(e)) == selectorName; });
    if (!selector)
        return false;
    bool found = false;
    TIteratorRef pads(gst_element_iterate_sink_pads(selector.get()));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(pads.get(), &item) == GST_ITERATOR_OK) {
        GstPad* sink = GST_PAD(g_value_get_object(&item));
        TPadRef upstream = PeerOf(sink);
        TElementRef owner(upstream ? gst_pad_get_parent_element(upstream.get()) : nullptr);
        if (owner && std::string_view(GST_OBJECT_NAME(upstream.get())).starts_with("src_")) {
            // Through the multiqueue: its sink_N feeds src_N.
            std::string queueSink = "sink_" + std::string(GST_OBJECT_NAME(upstream.get())).substr(4);
            upstream = PeerOf(StaticPad(owner.get(), queueSink.c_str()).get());
        }
        if (upstream && demuxPad == GST_OBJECT_NAME(upstream.get())) {
            g_object_set(selector.get(), "active-pad", sink, nullptr);
            found = true;
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    return found;
}

// Tells the subpicture overlay at once whether to draw all pictures or the forced ones only.
void ShowSubpictures(GstElement* pipeline, bool shown)
{
    TElementRef overlay = FindInBin(pipeline, IsSubpictureRenderer);
    if (TPadRef pad = StaticPad(overlay.get(), "subpicture"))
        gst_pad_send_event(pad.get(), gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_OOB,
                                                           gst_structure_new("application/x-gst-dvd", "event",
                                                                             G_TYPE_STRING, "dvd-set-subpicture-track",
                                                                             "forced-only", G_TYPE_BOOLEAN, !shown,
                                                                             nullptr)));
}

// The probe passes replacement on in place of the event it holds.
void ReplaceProbedEvent(GstPadProbeInfo* info, GstEvent* replacement)
{
    TEventRef replaced(GST_PAD_PROBE_INFO_EVENT(info));
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
}

} // namespace

void TDiscNavigator::Begin(const std::string& device)
{
    Forget();
    Device = device;
    Active_ = true;
}

void TDiscNavigator::Forget()
{
    Active_ = false;
    Chapters.clear();
    PictureSink = nullptr;
    std::lock_guard<std::mutex> guard(Lock);
    Source.reset();
    Pending.clear();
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

void TDiscNavigator::SetupSource(GstElement* source)
{
    if (Active_ && g_object_class_find_property(G_OBJECT_GET_CLASS(source), "device"))
        g_object_set(source, "device", Device.c_str(), nullptr);
}

void TDiscNavigator::WatchElement(GstElement* element)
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
    TPadRef pad = StaticPad(element, "src");
    if (!pad)
        return;
    gst_pad_add_probe(pad.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      OnDiscData, this, nullptr);
    std::lock_guard<std::mutex> guard(Lock);
    if (!Source)
        Source = RefOf(element);
}

// The disc source names where it is in a title tag: "Title 2, Chapter 3" or "DVD Menu",
// delivered by the sinks as the picture gets there.
void TDiscNavigator::HandleTags(GstMessage* message)
{
    GstTagList* tagList = nullptr;
    gst_message_parse_tag(message, &tagList);
    TTagsRef tags(tagList);
    // Each stream carries the location to its sink at its own pace: the picture's counts.
    GstObject* from = GST_MESSAGE_SRC(message);
    bool picture =
        !PictureSink || from == GST_OBJECT(PictureSink) || gst_object_has_as_ancestor(from, GST_OBJECT(PictureSink));
    gchar* titleText = nullptr;
    if (!picture || !tags || !gst_tag_list_get_string(tags.get(), GST_TAG_TITLE, &titleText) || !titleText)
        return;
    TGText title(titleText);
    int titleNumber = 0, chapter = 0;
    bool menu = g_str_has_prefix(title.get(), "DVD Menu");
    bool inTitle = !menu && std::sscanf(title.get(), "Title %d, Chapter %d", &titleNumber, &chapter) == 2;
    std::vector<TGraphEvent> events;
    {
        std::lock_guard<std::mutex> guard(Lock);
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

void TDiscNavigator::HandleNavigation(GstMessage* message)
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

// On the disc's streaming thread: keeps the user's stream choices over the disc's own,
// sends new choices ahead of the next block and paces the time events.
GstPadProbeReturn TDiscNavigator::OnDiscData(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<TDiscNavigator*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        std::vector<TEventRef> pending;
        bool tick = false;
        {
            std::lock_guard<std::mutex> guard(self->Lock);
            self->SourceStill = false;
            pending.swap(self->Pending);
            auto now = std::chrono::steady_clock::now();
            if (now - self->LastTick >= std::chrono::milliseconds(250)) {
                self->LastTick = now;
                tick = true;
            }
        }
        if (!pending.empty()) {
            // Events the pad cannot take are released with the list.
            if (TPadRef peer = PeerOf(pad))
                for (TEventRef& event : pending)
                    gst_pad_send_event(peer.get(), event.release());
        }
        if (tick)
            TEventQueue::Push(self->Queue, {evDvdTimeTick, 0, 0, {}});
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event)
        self->NoteSourceEvent(event);
    const GstStructure* structure = event ? gst_event_get_structure(event) : nullptr;
    if (structure && gst_structure_has_name(structure, "application/x-gst-dvd"))
        self->TakeDiscEvent(info, structure);
    return GST_PAD_PROBE_OK;
}

// The disc's own stream tables and choices, as its source announces them.
void TDiscNavigator::TakeDiscEvent(GstPadProbeInfo* info, const GstStructure* structure)
{
    const char* kind = gst_structure_get_string(structure, "event");
    if (!kind)
        return;
    std::lock_guard<std::mutex> guard(Lock);
    if (std::string_view(kind) == "dvd-lang-codes") {
        for (int i = 0; i < 8; ++i) {
            std::string field = "audio-" + std::to_string(i) + "-stream";
            gst_structure_get_int(structure, field.c_str(), &AudioMap[i]);
            field = "audio-" + std::to_string(i) + "-format";
            gst_structure_get_int(structure, field.c_str(), &AudioFormat[i]);
        }
        for (int i = 0; i < 32; ++i) {
            std::string field = "subpicture-" + std::to_string(i) + "-stream";
            if (!gst_structure_get_int(structure, field.c_str(), &SubpictureMap[i]))
                SubpictureMap[i] = i;
        }
    } else if (std::string_view(kind) == "dvd-set-audio-track") {
        // The demuxer takes the logical number in the "physical-id" field.
        int logical = 0;
        gst_structure_get_int(structure, "logical-id", &logical);
        if (AudioChoice >= 0 && AudioChoice != logical) {
            ReplaceProbedEvent(info, AudioEvent(AudioChoice));
            logical = AudioChoice;
        }
        AudioNow = logical;
    } else if (std::string_view(kind) == "dvd-set-subpicture-track") {
        int logical = 0;
        gboolean forced = FALSE;
        gst_structure_get_int(structure, "logical-id", &logical);
        gst_structure_get_boolean(structure, "forced-only", &forced);
        if (logical < 0 || logical > 31)  // the disc has chosen no stream (menus, display off)
            logical = -1;
        int wanted = SubpictureChoice >= 0 ? SubpictureChoice : logical;
        bool shown = ShownChoice >= 0 ? ShownChoice == 1 : !forced;
        if (wanted >= 0 && (wanted != logical || shown == bool(forced))) {
            ReplaceProbedEvent(info, SubpictureEvent(wanted, shown));
        }
        SubpictureNow = wanted;
        SubpictureShownNow = shown;
    }
}

void TDiscNavigator::NoteSourceEvent(GstEvent* event)
{
    gboolean still = FALSE;
    std::lock_guard<std::mutex> guard(Lock);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
        ++SourceFlushes;
    else if (gst_video_event_parse_still_frame(event, &still))
        SourceStill = still;
}

// The disc library keeps waiting at a still picture (every still menu has one) through a
// jump to a title, and the disc then held the new title's first picture for ever. Calling
// a menu ends that wait, as a menu button does; the jump follows at once.
void TDiscNavigator::EndStillBeforeJump()
{
    int flushes;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (!SourceStill)
            return;
        flushes = SourceFlushes;
    }
    for (GstNavigationCommand menu : {GST_NAVIGATION_COMMAND_DVD_TITLE_MENU, GST_NAVIGATION_COMMAND_DVD_ROOT_MENU}) {
        Send(gst_navigation_event_new_command(menu));
        // The source flushes at once, on this thread, when it takes the call.
        std::lock_guard<std::mutex> guard(Lock);
        if (SourceFlushes != flushes)
            return;
    }
}

// Called with Lock held.
GstEvent* TDiscNavigator::AudioEvent(int logical)
{
    return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM,
                                gst_structure_new("application/x-gst-dvd", "event", G_TYPE_STRING,
                                                  "dvd-set-audio-track", "logical-id", G_TYPE_INT, logical,
                                                  "physical-id", G_TYPE_INT, logical, nullptr));
}

// Called with Lock held.
GstEvent* TDiscNavigator::SubpictureEvent(int logical, bool shown)
{
    int physical = logical >= 0 && logical < 32 ? SubpictureMap[logical] : logical;
    return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM,
                                gst_structure_new("application/x-gst-dvd", "event", G_TYPE_STRING,
                                                  "dvd-set-subpicture-track", "logical-id", G_TYPE_INT, logical,
                                                  "physical-id", G_TYPE_INT, physical, "forced-only",
                                                  G_TYPE_BOOLEAN, !shown, nullptr));
}

// The demuxer's pad for a logical stream ("audio_80", "subpicture_21").
std::string TDiscNavigator::AudioPadName(int logical)
{
    std::lock_guard<std::mutex> guard(Lock);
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

std::string TDiscNavigator::SubpicturePadName(int logical)
{
    std::lock_guard<std::mutex> guard(Lock);
    char name[32];
    std::snprintf(name, sizeof name, "subpicture_%02x", 0x20 + SubpictureMap[logical & 31]);
    return name;
}

// Through the sinks an upstream event would arrive once per stream.
bool TDiscNavigator::Send(GstEvent* event)
{
    TEventRef owned(event);
    TElementRef source;
    {
        std::lock_guard<std::mutex> guard(Lock);
        source = RefOf(Source.get());
    }
    if (!source)
        return false;
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK)
        return gst_element_send_event(source.get(), owned.release());
    TPadRef pad = StaticPad(source.get(), "src");
    return pad && gst_pad_send_event(pad.get(), owned.release());
}

bool TDiscNavigator::Jump(const char* unit, int number)
{
    GstFormat format = gst_format_get_by_nick(unit);
    if (number < 1 || format == GST_FORMAT_UNDEFINED)
        return false;
    return Send(gst_event_new_seek(1.0, format, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, number, GST_SEEK_TYPE_NONE, -1));
}

bool TDiscNavigator::PlayTitle(int title)
{
    // The disc library takes a jump to a title without chapters and stays where it is.
    if (!Chapters.empty() && (title < 1 || title > int(Chapters.size()) || Chapters[title - 1] == 0))
        return false;
    EndStillBeforeJump();
    return Jump("title", title);
}

bool TDiscNavigator::SelectAudio(GstElement* pipeline, int stream)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        AudioChoice = stream;
        AudioNow = stream;
        Pending.emplace_back(AudioEvent(stream));
    }
    SelectDiscInput(pipeline, "audioselect", AudioPadName(stream));
    return true;
}

bool TDiscNavigator::SelectSubpicture(GstElement* pipeline, int stream, bool shown)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        SubpictureChoice = stream;
        ShownChoice = shown ? 1 : 0;
        SubpictureNow = stream;
        SubpictureShownNow = shown;
        Pending.emplace_back(SubpictureEvent(stream, shown));
    }
    SelectDiscInput(pipeline, "subpselect", SubpicturePadName(stream));
    ShowSubpictures(pipeline, shown);
    return true;
}

bool TDiscNavigator::Location(int& title, int& chapter) const
{
    std::lock_guard<std::mutex> guard(Lock);
    if (!Active_ || TitleNow < 0)
        return false;
    title = TitleNow;
    chapter = ChapterNow;
    return true;
}

void TDiscNavigator::Subpicture(int& stream, bool& shown) const
{
    std::lock_guard<std::mutex> guard(Lock);
    stream = SubpictureNow;
    shown = SubpictureShownNow;
}

int TDiscNavigator::Audio() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return AudioNow;
}

// ---------------------------------------------------------------------------------------
// The graph's disc calls

TRenderResult TMediaGraph::RenderDisc(const TDvdDiscInfo& disc, const TGraphOptions& options)
{
    Abort();
    Impl->Disc.Begin(disc.Root);
    TRenderResult result = RenderUri("dvd://", options, {});
    if (!result.Rendered()) {
        Impl->Disc.Forget();
        if (result.Problem == rpNotMedia)
            result.Problem = rpDamaged;
        return result;
    }
    std::vector<int> chapters;
    for (const TDvdTitle& title : disc.Titles)
        chapters.push_back(title.Chapters);
    Impl->Disc.SetChapters(std::move(chapters));
    return result;
}

bool TMediaGraph::DiscLoaded() const
{
    return Impl->Pipeline && Impl->Disc.Active();
}

bool TMediaGraph::DvdShowMenu(int menu)
{
    static const GstNavigationCommand Menus[] = {
        GST_NAVIGATION_COMMAND_DVD_TITLE_MENU, GST_NAVIGATION_COMMAND_DVD_ROOT_MENU,
        GST_NAVIGATION_COMMAND_DVD_SUBPICTURE_MENU, GST_NAVIGATION_COMMAND_DVD_AUDIO_MENU,
        GST_NAVIGATION_COMMAND_DVD_ANGLE_MENU, GST_NAVIGATION_COMMAND_DVD_CHAPTER_MENU};
    if (menu < 2 || menu > 7)
        return false;
    return Impl->Disc.Send(gst_navigation_event_new_command(Menus[menu - 2]));
}

bool TMediaGraph::DvdNavigate(const std::string& key)
{
    static const std::pair<const char*, GstNavigationCommand> Keys[] = {
        {"Left", GST_NAVIGATION_COMMAND_LEFT}, {"Right", GST_NAVIGATION_COMMAND_RIGHT},
        {"Up", GST_NAVIGATION_COMMAND_UP},     {"Down", GST_NAVIGATION_COMMAND_DOWN},
        {"Return", GST_NAVIGATION_COMMAND_ACTIVATE}};
    for (const auto& [name, command] : Keys)
        if (key == name)
            return Impl->Disc.Send(gst_navigation_event_new_command(command));
    return false;
}

bool TMediaGraph::DvdPointerMove(double x, double y)
{
    return Impl->Disc.Send(gst_navigation_event_new_mouse_move(x, y, GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdPointerRelease(double x, double y)
{
    return Impl->Disc.Send(gst_navigation_event_new_mouse_button_release(1, x, y, GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdPlayTitle(int title)
{
    return DiscLoaded() && Impl->Disc.PlayTitle(title);
}

bool TMediaGraph::DvdPlayChapter(int chapter)
{
    return Impl->Disc.Jump("chapter", chapter);
}

bool TMediaGraph::DvdSeek(double seconds)
{
    if (!DiscLoaded() || !std::isfinite(seconds))
        return false;
    return Impl->Disc.Send(gst_event_new_seek(1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                                              gint64(std::max(seconds, 0.0) * GST_SECOND), GST_SEEK_TYPE_NONE, -1));
}

bool TMediaGraph::DvdNextChapter()
{
    return Impl->Disc.Send(gst_navigation_event_new_key_press("period", GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdPreviousChapter()
{
    return Impl->Disc.Send(gst_navigation_event_new_key_press("comma", GST_NAVIGATION_MODIFIER_NONE));
}

bool TMediaGraph::DvdNextAngle()
{
    return Impl->Disc.Send(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_NEXT_ANGLE));
}

bool TMediaGraph::DvdPreviousAngle()
{
    return Impl->Disc.Send(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_PREV_ANGLE));
}

bool TMediaGraph::DvdSelectAudio(int stream)
{
    return DiscLoaded() && stream >= 0 && stream <= 7 && Impl->Disc.SelectAudio(Impl->Pipeline.get(), stream);
}

bool TMediaGraph::DvdSelectSubpicture(int stream, bool shown)
{
    return DiscLoaded() && stream >= 0 && stream <= 31 &&
           Impl->Disc.SelectSubpicture(Impl->Pipeline.get(), stream, shown);
}

bool TMediaGraph::DvdLocation(int& title, int& chapter) const
{
    return Impl->Disc.Location(title, chapter);
}

void TMediaGraph::DvdSubpicture(int& stream, bool& shown) const
{
    Impl->Disc.Subpicture(stream, shown);
}

int TMediaGraph::DvdAudio() const
{
    return Impl->Disc.Audio();
}
