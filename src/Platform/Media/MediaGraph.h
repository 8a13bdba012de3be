// TMediaGraph: one GStreamer playbin pipeline playing one file, driven with graph-style calls
// (render, run, pause, stop, state with a timeout, seeks, rate, volume, events, elements).
#pragma once

#include "Platform/Media/PictureOverlay.h"
#include "qlib/Thread/CallLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How a render went: partial renders still play (some stream had no decoder).
enum TRenderStatus { rsSuccess, rsPartialRender, rsUnsupported, rsFailure };

// Why a render failed, in the user's terms.
enum TRenderProblem {
    rpNone,
    rpCannotOpen,   // missing, unreadable or not a file name
    rpNotMedia,     // empty, or nothing in it is recognised as a medium
    rpDamaged,      // recognised, but its contents cannot be read
    rpUnsupported,  // no decoder or element for its format
};

struct TRenderResult {
    TRenderStatus Status = rsFailure;
    TRenderProblem Problem = rpNone;  // set whenever the render failed
    bool VideoMissing = false;  // a video stream found no decoder
    bool AudioMissing = false;  // an audio stream found no decoder
    std::string Message;        // the library's own error text on failure

    bool Rendered() const { return Status == rsSuccess || Status == rsPartialRender; }
};

// The player's render error text for a result ("" when there is nothing to report).
std::string RenderErrorText(const TRenderResult& result);

enum TGraphState { gsStopped, gsPaused, gsRunning };

// Answer of a state query or a state change.
enum TStateResult {
    srDone,          // the graph is in the state given
    srIntermediate,  // a change is still in flight
    srFailed
};

// Event codes of the queue.
constexpr long evComplete = 1;       // end of stream
constexpr long evErrorAbort = 3;     // playback stopped by an error; Text says why
constexpr long evStateChange = 0x32; // Param1 = new TGraphState
// Disc events (a disc rendered with RenderDisc).
constexpr long evDvdDomainChange = 0x101;  // Param1: 2 a disc menu, 4 a title, 5 stopped
constexpr long evDvdTitleChange = 0x102;   // Param1: title number (from 1)
constexpr long evDvdChapterStart = 0x103;  // Param1: chapter number (from 1)
constexpr long evDvdAngleChange = 0x106;   // Param1: angles available, Param2: current angle (from 1)
constexpr long evDvdButtonChange = 0x107;  // Param1: 1 while the pointer is over a menu button, else 0
constexpr long evDvdTimeTick = 0x10B;      // the disc moved on: read its time with GetPosition

struct TGraphEvent {
    long Code = 0;
    long Param1 = 0;
    long Param2 = 0;
    std::string Text;
};

// One picture of the drawn fallback: 32-bit BGRx rows, valid only during the callback.
struct TVideoFrame {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    const uint8_t* Data = nullptr;
};

// An element of the pipeline as the filter list shows it.
struct TElementInfo {
    std::string Name;            // readable and unique: "long name (object name)", a repeated
                                 // object name qualified by its bin: "(abin/sink)"
    int WritableProperties = 0;  // properties that can be changed after construction
};

// One property of an element, for the generic property editor.
struct TPropertyInfo {
    std::string Name;
    std::string Description;
    std::string TypeName;
    std::string Value;               // current value as text
    bool Writable = false;
    std::vector<std::string> Choices; // for enumerations and booleans: the accepted texts
};

// The kinds of elementary stream a file holds.
enum TStreamKind { skVideo, skAudio, skText };

// One elementary stream of a file as its tags name it.
struct TStreamInfo {
    int Index = 0;         // from 0, among the streams of its kind
    std::string Language;  // as IsoLanguageCode gives it ("pl"); "" when not given
    std::string Title;     // the stream's own name ("Director's commentary"); "" when not given
};

// A language code in ISO 639-1 where it has one ("pol", "ger", "PL" -> "pl", "de", "pl"), else
// as given in lower case.
std::string IsoLanguageCode(const std::string& code);

struct TGraphOptions {
    // Sink descriptions in gst-launch syntax ("fakesink sync=true"); empty = automatic.
    std::string VideoSink;
    std::string AudioSink;
    // X11 window the picture is drawn into (0 = none).
    uintptr_t WindowHandle = 0;
    // Drawn fallback when there is no native window; called on a streaming thread.
    std::function<void(const TVideoFrame&)> OnFrame;
    // Speaker mode for the AC3 decoder (0 mono ... 6 S/PDIF); -1 leaves the decoder's default.
    int Ac3SpeakerMode = -1;
    // Milliseconds allowed for building the graph.
    int RenderTimeoutMs = 10000;
};

// A subtitle track of the film itself.
struct TSubtitleTrack {
    int Index = 0;         // among the film's subtitle tracks, from 0
    std::string Language;  // as the container tags it ("pl", "en"), "" when untagged
    std::string Title;
    std::string Codec;     // the format's name ("SubRip", "ASS", "3GPP timed text", "PGS", ...)
    bool Picture = false;  // drawn pictures (PGS, VobSub, DVB), not text
};

struct TDvdDiscInfo;

class TMediaGraph {
public:
    explicit TMediaGraph(TDispatcher dispatcher = nullptr);
    ~TMediaGraph();
    TMediaGraph(const TMediaGraph&) = delete;
    TMediaGraph& operator=(const TMediaGraph&) = delete;

    // Called through the dispatcher when events wait in the queue (drain them with GetEvent).
    void SetEventNotify(std::function<void()> notify);

    // Builds the pipeline for a file and waits (bounded) until it is ready to play, paused
    // at the start. A failed render leaves no pipeline behind.
    TRenderResult RenderFile(const std::string& fileName, const TGraphOptions& options);
    bool Loaded() const;

    // Builds the pipeline for a DVD-Video disc read beforehand (ReadDvdDisc: a device, an ISO
    // image or a disc folder) and waits (bounded) until its first picture is ready, paused.
    TRenderResult RenderDisc(const TDvdDiscInfo& disc, const TGraphOptions& options);
    bool DiscLoaded() const;
    // Disc navigation; false without a disc or when the disc refuses.
    bool DvdShowMenu(int menu);                     // 2 title, 3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter
    bool DvdNavigate(const std::string& key);       // "Left", "Right", "Up", "Down", "Return"
    bool DvdPointerMove(double x, double y);        // in picture pixels
    bool DvdPointerRelease(double x, double y);     // activates the button there
    bool DvdPlayTitle(int title);                   // from 1; false for a title without chapters
    bool DvdPlayChapter(int chapter);               // from 1, in the current title
    bool DvdSeek(double seconds);                   // to a time within the current title
    bool DvdNextChapter();
    bool DvdPreviousChapter();
    bool DvdNextAngle();
    bool DvdPreviousAngle();
    bool DvdSelectAudio(int stream);                // from 0
    // Shows subpicture stream (from 0) or, with shown false, only the disc's forced pictures.
    bool DvdSelectSubpicture(int stream, bool shown);
    // Where the disc is: title 0 means a menu. False while unknown.
    bool DvdLocation(int& title, int& chapter) const;
    // The subpicture stream shown (-1 before the disc chose one) and whether all its pictures show.
    void DvdSubpicture(int& stream, bool& shown) const;
    int DvdAudio() const;  // the audio stream played (from 0), -1 before the disc chose one
    // The file's streams of a kind in the file's order (none for a disc, whose streams are
    // the disc's own: DvdSelectAudio, DvdSelectSubpicture).
    std::vector<TStreamInfo> Streams(TStreamKind kind) const;
    int CurrentAudioTrack() const;         // the audio stream that plays (from 0), -1 without
    bool SelectAudioTrack(int index);      // false for no such stream
    // Stops and frees the pipeline; events not yet taken are dropped.
    void Abort();

    TStateResult Run();
    TStateResult Pause();
    // The pipeline pauses where it is; the graph then reports gsStopped until run again.
    TStateResult Stop();
    // Waits up to timeoutMs for a change in flight; srIntermediate when it is still going.
    TStateResult GetState(int timeoutMs, TGraphState& state);
    // Asks in 50 ms slices until no change is in flight or timeoutMs have passed.
    TStateResult WaitForState(int timeoutMs, TGraphState& state);

    // From any thread.
    bool GetPosition(double& seconds) const;
    bool GetDuration(double& seconds) const;
    // Flushing seek: fast = to a key frame, else to the exact time.
    bool SetPosition(double seconds, bool fast);
    // A step from the current position: forward it lands at or after seconds, backward at or
    // before, on the nearest key frame on that side when it lies within FarKeyFrameSeconds,
    // else exactly at seconds. Waits (bounded) for the landing.
    bool StepTo(double seconds);
    static constexpr double FarKeyFrameSeconds = 5.0;
    double Rate() const { return Rate_; }
    // A rate seek at the current position; rate must be above 0.
    bool SetRate(double rate);

    // Volume in hundredths of a decibel: 0 full, -10000 silent. False without an audio stream.
    bool SetVolume(long hundredthsDb);
    bool GetVolume(long& hundredthsDb) const;

    bool HasVideo() const { return HasVideo_; }
    bool HasAudio() const { return HasAudio_; }
    int VideoWidth() const { return VideoWidth_; }
    int VideoHeight() const { return VideoHeight_; }
    int AspectX() const { return AspectX_; }   // pixel aspect numerator (0 when unknown)
    int AspectY() const { return AspectY_; }
    double FrameRate() const { return FrameRate_; }  // frames per second, 0 when unknown

    // Moves the picture to another native window (the owner's window was re-created).
    void SetWindowHandle(uintptr_t handle);
    uintptr_t WindowHandle() const;
    // Asks the window sink to redraw (after the owner moved or resized the window).
    void Expose();

    // Lays overlay over every frame of the film rendered now (owner's thread); an empty one
    // stops, and so does the next render. A paused picture changes at the next frame drawn.
    void SetPictureOverlay(TPictureOverlay overlay);
    // The fonts attached to the film rendered (known once it prerolled).
    std::vector<TFontAttachment> FontAttachments() const;

    // The film's own subtitle tracks, in their order.
    std::vector<TSubtitleTrack> SubtitleTracks() const;

    // Takes one event without waiting; false when the queue is empty.
    bool GetEvent(TGraphEvent& event);

    // Every element of the pipeline, descending into bins.
    std::vector<TElementInfo> Elements() const;
    std::vector<TPropertyInfo> Properties(const std::string& elementName) const;
    // Sets a writable property from its text form; false when the name or value is refused.
    bool SetProperty(const std::string& elementName, const std::string& property, const std::string& value);

    // Name (as Elements gives it) of the AC3 decoder element, "" when the graph has none.
    std::string Ac3DecoderName() const;
    // Applies a speaker mode (0-6) to the AC3 decoder; false without one.
    bool SetAc3SpeakerMode(int mode);
    // Moves the audio output to a direct ALSA device sink (QORVA_ALSA_DEVICE or the default
    // device), keeping position and state; false (nothing changed) when that sink cannot open.
    bool RerouteAudioToDirectSink();
    bool AudioRerouted() const { return Rerouted_; }
    // Name of the sink the audio goes to ("" without audio).
    std::string AudioSinkName() const;

    // hundredths of a decibel <-> linear amplitude factor.
    static double VolumeToLinear(long hundredthsDb);
    static long LinearToVolume(double linear);

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl;
    double Rate_ = 1.0;
    bool HasVideo_ = false;
    bool HasAudio_ = false;
    bool Stopped_ = false;
    bool Rerouted_ = false;
    int VideoWidth_ = 0;
    int VideoHeight_ = 0;
    int AspectX_ = 0;
    int AspectY_ = 0;
    double FrameRate_ = 0;

    void ReadStreamInfo();
    TRenderResult RenderUri(const std::string& uri, const TGraphOptions& options, const std::string& fileName);
    TStateResult ChangeState(int gstState);
};
