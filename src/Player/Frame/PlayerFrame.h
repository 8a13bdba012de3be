// TDShowPlayerFrame: the child window that plays one medium through the media graph, hosts
// its video window, keeps the picture geometry and shows the simple subtitle label.
#pragma once

#include "Platform/Media/DvdDisc.h"
#include "Platform/Media/MediaGraph.h"
#include "Player/Frame/PlayerTools.h"
#include "Components/Widgets/WindowDrag.h"
#include "Player/Frame/VideoGeometry.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class TSettings;

// A disc time: hours, minutes, seconds and frames.
struct TDVDHMSFTimeCode {
    uint8_t bHours = 0, bMinutes = 0, bSeconds = 0, bFrames = 0;
};

// The same time digit by digit, with the frame rate code (1 = 25, 3 = 30 frames a second).
struct TDVDTimeCode {
    int Hours10 = 0, Hours1 = 0, Minutes10 = 0, Minutes1 = 0, Seconds10 = 0, Seconds1 = 0;
    int Frames10 = 0, Frames1 = 0, FrameRateCode = 0;
};

// One entry of the frame's filter list: an element and its number of editable properties.
struct TFilterEntry {
    std::string Name;
    int PropertyCount = 0;
};

class TDShowPlayerFrame : public QWidget {
public:
    explicit TDShowPlayerFrame(QWidget* parent = nullptr);
    ~TDShowPlayerFrame() override;

    // Playback.
    bool Open(const std::string& fileName, bool startPlaying);
    bool Play();
    bool Pause();
    bool Stop(bool full);
    bool PlayPause();
    void Close();
    bool PlayMovieInWindow(const std::string& fileName, bool startPlaying, bool hourglass);
    bool RunGraph(bool hourglass);
    // Polls the graph state in 50 ms slices until no change is in flight or timeoutMs pass.
    TStateResult WaitForState(int timeoutMs, TGraphState& state);

    bool IsLoaded() const { return FState != stUninitialized; }
    // Why the last file failed to open or play (rpNone while it opened and plays well).
    TRenderProblem RenderProblem() const { return FRenderProblem; }
    bool IsPlaying() const { return FState == stPlaying; }
    bool IsPaused() const { return FState == stPaused; }
    bool IsStopped() const { return FState == stStopped; }
    bool CanPause() const { return FState == stInitialized || FState == stPlaying; }
    bool CanStop() const { return FState == stPaused || FState == stPlaying; }
    TState State() const { return FState; }

    // Position and duration in seconds.
    double FilePosition() const;
    void SetFilePosition(double seconds) { Seek(false, seconds); }
    void SetFilePositionFast(double seconds) { Seek(true, seconds); }
    bool Seek(bool fast, double seconds);
    // A step of the keys and the Rewind/Forward commands: never lands on the wrong side of seconds.
    bool StepTo(double seconds);
    void SeekBy(double seconds) { SetFilePosition(FilePosition() + seconds); }
    double FileDuration() const;
    bool PositionChangedSinceLast(double& position);
    // FilePosition for other threads (the caption pacing); valid while the frame exists.
    std::function<double()> PositionSource() const;

    // Rate: -1 without a video window.
    double FrameSpeed() const;
    bool SetFrameSpeed(double rate);
    double FrameRate() const;
    int FrameWidth() const { return FFrameWidth; }
    int FrameHeight() const { return FFrameHeight; }
    int AspectX() const { return FAspectX; }
    int AspectY() const { return FAspectY; }
    bool VideoRendererActive() const;

    // Volume 0-100 as the panel shows it: decibels above silence, 100 full, 0 at -100 dB.
    static long PanelVolumeToLevel(int volume) { return long(volume) * 100 - 10000; }
    static int LevelToPanelVolume(long hundredthsDb) { return int(std::lround(hundredthsDb / 100.0)) + 100; }
    bool SetAudioVolume(int volume);
    bool GetAudioVolume(int& volume);
    bool HasVolumeControl() const { return HasBasicAudio(); }
    int Volume() const { return FVolume; }

    // The subtitle label.
    std::string Text() const;
    void SetText(const std::string& text);
    bool TextVisible() const;
    void SetTextVisible(bool visible);
    std::string TextFontName() const;
    void SetTextFontName(const std::string& name);
    int TextFontCharset() const { return FTextFontCharset; }
    void SetTextFontCharset(int charset) { FTextFontCharset = charset; }
    uint32_t TextFontColor() const { return FTextFontColor; }  // 0x00BBGGRR
    void SetTextFontColor(uint32_t color);
    int TextFontStyle() const { return FTextFontStyle; }      // bold 1, italic 2
    void SetTextFontStyle(int style);
    int TextFontHeight() const;
    void SetTextFontHeight(int height);
    int TextLinesCount() const { return FTextLinesCount; }
    void SetTextLinesCount(int count);
    bool TextWordWrap() const;
    void SetTextWordWrap(bool wrap);
    int LineHeight() const { return FLineHeight; }
    QLabel* laText() const { return FLabel; }

    TGraphMode GraphMode() const { return FGraphMode; }
    void SetGraphMode(TGraphMode mode) { FGraphMode = mode; }
    const std::string& FileName() const { return FFileName; }
    const std::string& File_Name() const { return FFileName; }
    TSettings* LinkSettings() const { return FLinkSettings; }
    void SetLinkSettings(TSettings* settings) { FLinkSettings = settings; }
    bool EnabledMouseDragWindow() const { return FEnabledMouseDragWindow; }
    void SetEnabledMouseDragWindow(bool enabled);

    // Picture geometry.
    void SetScreenProportion(TScreenProportion mode);
    void ZoomPercent(int p);
    void ZoomBy(int pixels);
    void WidenBy(int a);
    void NarrowBy(int a);
    void HeightenBy(int a, bool transparentSubtitles);
    void LowerBy(int a, bool transparentSubtitles);
    void SetVideoWindowSize(int left, int top, bool resizeFrame, int height, int width);
    TVideoRect GetVideoWindowClientRect() const;
    int TextAreaHeight() const;
    void PlaceTextLabel(bool force);
    void UpdateOnwerHandle(bool refit);
    TVideoRect VideoRect() const { return FVideoRect; }
    // The frame fills its parent while aligned (switched off by explicit placements).
    bool AlignClient() const { return FAlignClient; }
    void SetAlignClient(bool align);

    // Audio path: decoder settings and the move to the direct sound device.
    void ApplyDecoderSettings();
    bool ConnectInterVideoAudioDecoderToWaveOut();
    bool IsRerouted() const { return !FDecoderFilter.empty() && FWaveOutFilter; }
    bool HasDecoderFilter() const { return !FDecoderFilter.empty(); }

    // Filter inventory.
    bool UpdateFilterList();
    const std::vector<TFilterEntry>& FilterList() const { return FFilterList; }
    void ShowFilterProperties(const std::string& name, QWidget* owner);

    // The graph while one is built (nullptr otherwise), for the property windows.
    TMediaGraph* Graph() const { return FGraph && FGraph->Loaded() ? FGraph.get() : nullptr; }
    // Sinks for the next graphs in gst-launch syntax ("" = the desktop's own).
    void SetSinks(const std::string& videoSink, const std::string& audioSink);
    // Whether the picture goes into a native window (false: drawn by the frame).
    bool NativeVideo() const;
    QWidget* VideoWindow() const;

    // DVD (GraphMode gmDVD): every member does nothing or answers its neutral value otherwise.
    // The disc played: a device, an ISO image or a disc folder.
    const std::string& DVDDevice() const { return FDVDDevice; }
    void SetDVDDevice(const std::string& path) { FDVDDevice = path; }
    // Why the last disc could not be played ("" when it plays).
    const std::string& DVDError() const { return FDVDError; }
    int DVDNumberOfTitles() const;
    int DVDNumberOfChapters() const;   // of the current title, at most 100
    int DVDTitleId() const;
    void SetDVDTitleId(int title);     // plays title max(title, 1)
    int DVDChapterId() const;
    void SetDVDChapterId(int chapter); // plays chapter max(chapter, 1) of the current title
    int DVDMenuId() const { return -1; }
    void SetDVDMenuId(int menu);       // 2 title, 3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter menu
    int DVDSubtitleId() const;         // language id of the subpicture shown, -1 when none shows
    void SetDVDSubtitleId(int languageId);
    bool SubpictureShown() const;
    void SetSubpictureShown(bool on);
    int DefaultSubpictureLanguage() const;
    const std::vector<int>& SubpictureLanguages() const { return FSubpictureLanguages; }
    int AudioStreamCount() const;
    int CurrentAudioStream() const;
    int AudioStreamLanguage(int stream) const;
    void SelectAudioStream(int stream);
    int AngleCount() const;
    int CurrentAngle() const;          // from 0; -1 when unknown
    void SelectAngle(int angle);       // from 1
    void PreviousChapter();
    void NextChapter();
    bool ChapterPlayAllowed() const;
    // A disc menu is on screen (its buttons take the mouse and the arrow keys).
    bool DVDMenuShown() const;
    // Arrow keys and Enter on a disc menu; false when the key is not for the disc.
    bool DVDNavigateKey(int key);

    // Events.
    std::function<void(TDShowPlayerFrame*, int hours, int minutes, int seconds, int frames, int rate)> OnDVDCurrentTime;
    std::function<void(TDShowPlayerFrame*, const TDVDHMSFTimeCode&, const TDVDTimeCode&)> OnDVDCurrentHMSFTime;
    std::function<void(TDShowPlayerFrame*, int title)> OnDVDTitleChange;
    std::function<void(TDShowPlayerFrame*, int chapter)> OnDVDChapterStart;
    std::function<void(TDShowPlayerFrame*, int stream, int languageId, const std::string& language)> OnDVDAudioStreamChange;
    std::function<void(TDShowPlayerFrame*, int stream, int languageId, const std::string& language)> OnDVDSubpictureStreamChange;
    std::function<void(TDShowPlayerFrame*, int angles, int current)> OnDVDAngleChange;
    std::function<void(TDShowPlayerFrame*, int buttons, int current)> OnDVDButtonChange;
    std::function<void(TDShowPlayerFrame*)> OnDVDChapterAutoStop;
    std::function<void(TDShowPlayerFrame*)> OnDVDDomainFirstPlay, OnDVDDomainVideoManagerMenu,
        OnDVDDomainVideoTitleSetMenu, OnDVDDomainTitle, OnDVDDomainStop;

    std::function<void(TDShowPlayerFrame*)> ChangedState;
    std::function<void(TDShowPlayerFrame*)> EndPlaying;
    std::function<void(TDShowPlayerFrame*, TScreenProportion&)> OnChangeSize;
    // Replaces FrameClick (the video window sets its own).
    std::function<void(TDShowPlayerFrame*)> OnClick;
    // Shows an error box; replaceable where no one can answer one.
    static std::function<void(const std::string& text)> ErrorBox;

    void FrameClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TVideoWindow;

    std::unique_ptr<TMediaGraph> FGraph;
    TVideoWindow* FVideo = nullptr;
    QLabel* FLabel = nullptr;
    TSettings* FLinkSettings = nullptr;
    TGraphMode FGraphMode = gmDVD;
    TState FState = stUninitialized;
    std::string FFileName;
    std::string FVideoSink, FAudioSink;
    std::string FDecoderFilter;   // name of the AC3 decoder element ("" when none)
    bool FWaveOutFilter = false;  // the direct sound device sink is in the graph
    std::vector<TFilterEntry> FFilterList;
    int FFrameWidth = 0, FFrameHeight = 0, FAspectX = 0, FAspectY = 0;
    double FLastReportedPosition = -1.0;
    int FTextLinesCount = 1;
    int FLineHeight = 0;
    int FVolume = 100;
    int FTextFontCharset = 1;
    uint32_t FTextFontColor = 0;
    int FTextFontStyle = 0;
    bool FEnabledMouseDragWindow = true;
    TWindowDrag FDrag;
    TRenderProblem FRenderProblem = rpNone;
    bool FResizing = false;
    bool FAlignClient = false;
    bool FLabelAlignedBottom = true;
    TVideoRect FVideoRect;
    double FDVDTimePosition = 0;
    int FDVDTitleId = 0, FDVDChapterId = 1, FDVDSubtitleId = -1;
    std::string FDVDDevice, FDVDError;
    TDvdDiscInfo FDisc;
    std::vector<int> FSubpictureLanguages;
    int FDVDDomain = 0;               // 2 menu, 4 title, 5 stopped (0 before the disc says)
    int FDVDAngles = 0, FDVDAngle = 0;
    bool FDVDButtonHit = false;       // the pointer is over a disc menu button

    void SetState(TState state);
    bool HasVideoWindow() const { return Graph() && FGraph->HasVideo(); }
    bool HasBasicAudio() const { return Graph() && FGraph->HasAudio(); }
    void TakeGraphEvents();
    void ReleaseGraph();
    void ResetDVDFields();
    TRenderResult RenderDisc();
    void TakeDVDEvent(const TGraphEvent& event);
    bool DVDSeek(double seconds);
    void DVDTimeTick();
    void ReportDVDStreams();
    const TDvdTitle* CurrentDVDTitle() const;
    bool DVDPointer(QMouseEvent* event, bool release);
    void Refit();
    TGraphOptions GraphOptions();
};
