// TDShowPlayerFrame over the media graph.
#include "Player/Frame/PlayerFrame.h"
#include "Settings/TextIds.h"

#include "Settings/AudioDecoderSettings.h"
#include "Player/Window/FilterPropertiesDialog.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <cmath>

namespace {

// The state waits in Pause, Stop, PlayPause, RunGraph, Seek, StepTo and SetFrameSpeed give up
// after 10 seconds.
constexpr int StateTimeoutMs = 10000;
// Filter names in the filter list are cut to 128 characters.
constexpr int MaxFilterNameLength = 128;

// Colours are stored with red in the low byte and blue in the third byte. For example, 0x0000FF
// gives pure red and 0xFF0000 gives pure blue.
QColor ColorOf(uint32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Shows the hourglass for the lifetime of the object when asked to.
class THourglass {
public:
    // Qt stacks override cursors, so each one set here is paired with exactly one restore in the
    // destructor.
    explicit THourglass(bool show) : Shown(show)
    {
        if (Shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THourglass()
    {
        if (Shown)
            QApplication::restoreOverrideCursor();
    }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    bool Shown;
};

} // namespace

// A static, replaceable reporter for errors; by default it shows a critical message box with no
// parent window.
std::function<void(const std::string&)> TDShowPlayerFrame::ErrorBox = [](const std::string& text) {
    QMessageBox::critical(nullptr, QString::fromStdString(Language().GetText(Text::Error)), QString::fromStdString(text));
};

// The graph's video window: a native child window the sink draws into, or, where there is
// no native window system, a child that paints the pictures the graph hands over.
class TDShowPlayerFrame::TVideoWindow : public QWidget {
public:
    TVideoWindow(QWidget* parent, bool native) : QWidget(parent), Native(native)
    {
        // Mouse messages go to the frame: the drag and the click live there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMouseTracking(true);  // a disc menu follows the pointer
        if (Native) {
            setAttribute(Qt::WA_NativeWindow);
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
        }
        setAutoFillBackground(false);
        hide();
    }

    // A native window offers no paint engine, so Qt paints nothing over what the sink draws into
    // it.
    QPaintEngine* paintEngine() const override { return Native ? nullptr : QWidget::paintEngine(); }

    // Called on a streaming thread.
    void TakeFrame(const TVideoFrame& frame)
    {
        // The QImage only wraps the frame's buffer. The copy taken under the lock keeps the
        // picture after the sink reuses that buffer.
        QImage image(frame.Data, frame.Width, frame.Height, frame.Stride, QImage::Format_RGB32);
        {
            std::lock_guard<std::mutex> guard(Lock);
            Picture = image.copy();
        }
        // Widgets may be updated only on the GUI thread, so the repaint is queued there from the
        // streaming thread.
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }

    QImage LastPicture()
    {
        std::lock_guard<std::mutex> guard(Lock);
        // Returns a shared copy, so the painter draws without holding the lock.
        return Picture;
    }

    void ClearPicture()
    {
        std::lock_guard<std::mutex> guard(Lock);
        Picture = QImage();
    }

    const bool Native;
    std::function<void()> OnWinIdChange;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange && Native && OnWinIdChange)
            OnWinIdChange();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (Native)
            return;
        QPainter painter(this);
        QImage picture = LastPicture();
        // The window is black until the first picture arrives and again after ClearPicture.
        if (picture.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), picture);
    }

private:
    std::mutex Lock;
    QImage Picture;
};

TDShowPlayerFrame::TDShowPlayerFrame(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setMouseTracking(true);

    FLabel = new QLabel(this);
    FLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FLabel->setFont(QFont("Arial", 20));
    FLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLabel->hide();
    // The line height is measured once with the 20-point font; the text area is then sized in
    // whole lines of this height.
    FLineHeight = FLabel->sizeHint().height();
    FLabel->resize(width(), FLineHeight);

    // Native sink windows are used only on X11 (the "xcb" platform); on any other platform the
    // frames are painted by the widget.
    FVideo = new TVideoWindow(this, QGuiApplication::platformName() == "xcb");
    // The native window was re-created (a new parent, full screen): the sink follows it.
    FVideo->OnWinIdChange = [this] {
        if (HasVideoWindow())
            FGraph->SetWindowHandle(uintptr_t(FVideo->winId()));
        TraceFormat("[B]CMRecreateWnd. Handles: %lld = %lld ?", (long long)FVideo->winId(),
                    (long long)(Graph() ? FGraph->WindowHandle() : 0));
    };
    // The graph is given a poster that queues calls onto the GUI thread, so its event
    // notifications run there and can touch widgets.
    FGraph = std::make_unique<TMediaGraph>(
        [this](std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); });
    FGraph->SetEventNotify([this] { TakeGraphEvents(); });
    // The frame watches its parent's resizes so it can keep filling the parent while FAlignClient
    // is set.
    if (parent)
        parent->installEventFilter(this);
    ResetDVDFields();
}

TDShowPlayerFrame::~TDShowPlayerFrame()
{
    // The state callback is cleared first, so Close does not call back into an owner that is being
    // torn down.
    ChangedState = nullptr;
    Close();
}

void TDShowPlayerFrame::SetState(TState state)
{
    // Listeners are told only when the state actually changes.
    if (state == FState)
        return;
    FState = state;
    if (ChangedState)
        ChangedState(this);
}

bool TDShowPlayerFrame::NativeVideo() const
{
    return FVideo->Native;
}

QWidget* TDShowPlayerFrame::VideoWindow() const
{
    return HasVideoWindow() ? FVideo : nullptr;
}

void TDShowPlayerFrame::SetSinks(const std::string& videoSink, const std::string& audioSink)
{
    FVideoSink = videoSink;
    FAudioSink = audioSink;
}

TGraphOptions TDShowPlayerFrame::GraphOptions()
{
    TGraphOptions options;
    options.VideoSink = FVideoSink;
    options.AudioSink = FAudioSink;
    // With a named video sink, neither a window handle nor a frame callback is set; otherwise the
    // native window's id or the painting callback is passed. The callback runs on a streaming
    // thread.
    if (FVideoSink.empty()) {
        if (FVideo->Native)
            options.WindowHandle = uintptr_t(FVideo->winId());
        else
            options.OnFrame = [video = FVideo](const TVideoFrame& frame) { video->TakeFrame(frame); };
    }
    // The AC3 speaker mode is the value stored for the decoder, or the settings' channel count
    // when that value is negative.
    int mode = ReadDecoderValue(dvAudio);
    if (mode < 0 && FLinkSettings)
        mode = FLinkSettings->AC3AudioChannels();
    options.Ac3SpeakerMode = mode;
    return options;
}

// ---------------------------------------------------------------------------------------
// Playback

bool TDShowPlayerFrame::Open(const std::string& fileName, bool startPlaying)
{
    // An empty name forgets the file and fails, without closing whatever is already loaded.
    if (fileName.empty()) {
        FFileName.clear();
        return false;
    }
    Close();
    FFileName = fileName;
    return PlayMovieInWindow(fileName, startPlaying, true);
}

bool TDShowPlayerFrame::Play()
{
    // With a graph loaded, play resumes; otherwise the remembered file is rendered again and
    // started.
    if (Graph())
        return RunGraph(true);
    return PlayMovieInWindow(FFileName, true, true);
}

bool TDShowPlayerFrame::Pause()
{
    if (!Graph())
        return false;
    FGraph->Pause();
    TGraphState state;
    // The state changes to paused only when the graph actually reaches paused within the timeout.
    if (WaitForState(StateTimeoutMs, state) != srDone || state != gsPaused)
        return false;
    SetState(stPaused);
    return true;
}

// A stopped film waits at its start, a disc at its title's start. full: the film is about to
// be closed, and nothing is waited for.
bool TDShowPlayerFrame::Stop(bool full)
{
    if (!Graph())
        return true;
    // If stopping fails, false is returned and the frame's state is left as it was.
    if (FGraph->Stop() == srFailed)
        return false;
    if (!full && FGraphMode == gmDVD) {
        // A disc menu's still picture never settles into a state: nothing to wait for.
        FDVDTimePosition = 0;
        if (FDVDDomain == 4)
            FGraph->DvdPlayChapter(1);
    } else if (!full) {
        // A film is returned to its start and the call waits for the graph to settle. A full stop
        // skips both the seek and the wait.
        FGraph->SetPosition(0, false);
        TGraphState state;
        if (WaitForState(StateTimeoutMs, state) != srDone)
            return false;
    }
    SetState(stStopped);
    return true;
}

bool TDShowPlayerFrame::PlayPause()
{
    if (!Graph())
        return false;
    // Toggles the graph, then sets the frame's state from whichever state the graph reaches.
    if (IsPlaying())
        FGraph->Pause();
    else
        FGraph->Run();
    TGraphState state;
    if (WaitForState(StateTimeoutMs, state) != srDone)
        return false;
    if (state == gsRunning) {
        SetState(stPlaying);
        return true;
    }
    if (state == gsPaused) {
        SetState(stPaused);
        return true;
    }
    // Reaching any other state, such as stopped, returns false and leaves the frame's state
    // unchanged.
    return false;
}

void TDShowPlayerFrame::ReleaseGraph()
{
    // The last picture is cleared so a newly opened film does not show the old one. ReleaseGraph
    // leaves the frame's state alone; its callers set it.
    FVideo->hide();
    FVideo->ClearPicture();
    FFilterList.clear();
    FGraph->Abort();
    FDecoderFilter.clear();
    FWaveOutFilter = false;
    FFrameWidth = FFrameHeight = FAspectX = FAspectY = 0;
    ResetDVDFields();
}

void TDShowPlayerFrame::ResetDVDFields()
{
    FDVDTimePosition = 0;
    FDVDTitleId = 0;
    FDVDChapterId = 1;
    FDVDSubtitleId = -1;
    FSubpictureLanguages.clear();
    FDVDDomain = 0;
    FDVDAngles = FDVDAngle = 0;
    FDVDButtonHit = false;
    FDisc = {};
}

void TDShowPlayerFrame::Close()
{
    // Closing does not pause or stop first; ReleaseGraph frees the graph directly.
    FFilterList.clear();
    // Freeing the pipeline stops it; waiting for a pause first held the program for the
    // whole state timeout at a disc menu, whose still picture never settles.
    ReleaseGraph();
    SetState(stUninitialized);
}

TStateResult TDShowPlayerFrame::WaitForState(int timeoutMs, TGraphState& state)
{
    return FGraph->WaitForState(timeoutMs, state);
}

bool TDShowPlayerFrame::PlayMovieInWindow(const std::string& fileName, bool startPlaying, bool hourglass)
{
    Close();
    // The hourglass always shows while rendering; the hourglass argument only applies to starting
    // playback in RunGraph.
    THourglass cursor(true);
    // Close has already set stUninitialized, and SetState ignores an unchanged state, so listeners
    // are not told twice.
    SetState(stUninitialized);
    // Decoder settings are written before rendering, so the graph that is built picks them up.
    ApplyDecoderSettings();
    FRenderProblem = rpNone;
    // In DVD player mode the file name is ignored: the disc is played.
    TRenderResult render = FGraphMode == gmDVD ? RenderDisc() : FGraph->RenderFile(fileName, GraphOptions());
    FRenderProblem = render.Rendered() ? rpNone : render.Problem;
    if (std::string text = RenderErrorText(render); !text.empty())
        TraceLine("[TDShowPlayerFrame.PlayMovieInWindow] Error rendering file: " + text);
    // The frame size is zeroed first, so a failed render leaves no stale size behind for the
    // geometry code.
    FFrameWidth = FFrameHeight = 0;
    if (!render.Rendered())
        return false;

    FFrameWidth = FGraph->VideoWidth();
    FFrameHeight = FGraph->VideoHeight();
    FAspectX = FGraph->AspectX();
    FAspectY = FGraph->AspectY();
    if (FLinkSettings && FLinkSettings->DetectAC3AndSetWaveOut) {
        FDecoderFilter = FGraph->Ac3DecoderName();
        if (!FDecoderFilter.empty() && !ConnectInterVideoAudioDecoderToWaveOut())
            ErrorBox("ConnectInterVideoAudioDecoderToWaveOut failed!!!");
    }
    // The remembered volume is applied to the new graph.
    if (!SetAudioVolume(FVolume))
        TraceLine("[TDShowPlayerFrame.PlayMovieInWindow] DirectSound volume control disabled (SetAudioVolume failed)");
    if (HasVideoWindow()) {
        FVideo->show();
        Refit();
        UpdateFilterList();
    }
    SetState(stInitialized);
    // With a video window the film counts as opened even when starting it failed; audio-only
    // opening succeeds only if starting succeeds.
    bool result = startPlaying ? RunGraph(hourglass) : true;
    if (HasVideoWindow())
        result = true;
    return result;
}

bool TDShowPlayerFrame::RunGraph(bool hourglass)
{
    if (!Graph())
        return false;
    THourglass cursor(hourglass);
    TStateResult result = FGraph->Run();
    TGraphState state = gsStopped;
    // Run may finish at once, or report an intermediate state; in that case the call waits up to
    // the timeout for the graph to be running.
    if (result == srDone) {
        SetState(stPlaying);
        return true;
    }
    if (result == srIntermediate && WaitForState(StateTimeoutMs, state) == srDone && state == gsRunning) {
        SetState(stPlaying);
        return true;
    }
    return false;
}

double TDShowPlayerFrame::FilePosition() const
{
    if (!IsLoaded())
        return 0;
    // On a disc, the position comes from FDVDTimePosition, which the DVD events keep up to date; a
    // negative value reads as 0.
    if (FGraphMode == gmDVD)
        return FDVDTimePosition >= 0 ? FDVDTimePosition : 0;
    double position = 0;
    return Graph() && FGraph->GetPosition(position) ? position : 0;
}

std::function<double()> TDShowPlayerFrame::PositionSource() const
{
    // The closure holds the raw graph pointer, not the frame, so it must not be called after the
    // frame is destroyed. It also skips the disc and loaded checks that FilePosition makes.
    return [graph = FGraph.get()] {
        double position = 0;
        return graph->GetPosition(position) ? position : 0.0;
    };
}

bool TDShowPlayerFrame::Seek(bool fast, double seconds)
{
    // A NaN fails the comparison too, so it also becomes 0.
    if (!(seconds >= 0))  // negative (or not a number) seeks to the start
        seconds = 0;
    if (FGraphMode == gmDVD)
        return DVDSeek(seconds);
    if (!IsLoaded() || !Graph())
        return false;
    // Seeking to exactly the current position returns false, without seeking.
    if (seconds == FilePosition())
        return false;
    if (!FGraph->SetPosition(seconds, fast))
        return false;
    TGraphState state;
    // A fast seek does not wait for the graph to settle; a zero-timeout state query only checks
    // that the graph has not failed.
    if (fast)
        return FGraph->GetState(0, state) != srFailed;
    return WaitForState(StateTimeoutMs, state) == srDone;
}

bool TDShowPlayerFrame::StepTo(double seconds)
{
    if (FGraphMode == gmDVD)
        return DVDSeek(seconds >= 0 ? seconds : 0);
    if (!IsLoaded() || !Graph() || !FGraph->StepTo(seconds >= 0 ? seconds : 0))
        return false;
    TGraphState state;
    return WaitForState(StateTimeoutMs, state) == srDone;
}

double TDShowPlayerFrame::FileDuration() const
{
    // A disc's duration is the current title's length, or 0 when there is no current title.
    if (IsLoaded() && FGraphMode == gmDVD)
        return CurrentDVDTitle() ? CurrentDVDTitle()->Seconds : 0;
    if (!IsLoaded())
        return 0;
    double duration = 0;
    return Graph() && FGraph->GetDuration(duration) ? duration : 0;
}

bool TDShowPlayerFrame::PositionChangedSinceLast(double& position)
{
    position = FilePosition();
    // Positions are compared exactly. For example, reading 12.0 s twice in a row reports a change
    // only the first time.
    if (position == FLastReportedPosition)
        return false;
    FLastReportedPosition = position;
    return true;
}

double TDShowPlayerFrame::FrameSpeed() const
{
    // Returns -1 when nothing is loaded or there is no video window.
    return IsLoaded() && HasVideoWindow() ? FGraph->Rate() : -1;
}

bool TDShowPlayerFrame::SetFrameSpeed(double rate)
{
    bool result = false;
    // A rate of 0 or less is rejected. A running graph is paused around the rate change and run
    // again afterwards; a paused graph stays paused. The result is true only if both the rate
    // change and the restart succeed.
    if (IsLoaded() && HasVideoWindow() && rate > 0) {
        TGraphState state;
        WaitForState(StateTimeoutMs, state);
        bool pausedHere = state == gsRunning;
        if (pausedHere) {
            FGraph->Pause();
            WaitForState(StateTimeoutMs, state);
        }
        TraceLine("[TDShowPlayerFrame.SetFrameSpeed] pimp.put_Rate( Value)");
        result = FGraph->SetRate(rate);
        if (pausedHere)
            result = FGraph->Run() != srFailed && result;
    }
    if (!result)
        TraceLine("[TDShowPlayerFrame.SetFrameSpeed] warning: Result=False");
    return result;
}

double TDShowPlayerFrame::FrameRate() const
{
    if (FGraphMode == gmDVD) {
        const TDvdTitle* title = CurrentDVDTitle();
        return title ? title->FramesPerSecond : -1;
    }
    // The !(x > 0) form also rejects a NaN frame rate.
    if (!HasVideoWindow() || !(FGraph->FrameRate() > 0))
        return -1;
    return FGraph->FrameRate();
}

bool TDShowPlayerFrame::VideoRendererActive() const
{
    return HasVideoWindow();
}

bool TDShowPlayerFrame::SetAudioVolume(int volume)
{
    // The volume is capped only at 100, not at the bottom. It is stored even when there is no
    // audio, so the next graph gets it.
    volume = std::min(volume, 100);
    FVolume = volume;
    if (!HasBasicAudio())
        return false;
    long level = PanelVolumeToLevel(volume);
    if (!FGraph->SetVolume(level))
        return false;
    TraceFormat("[TDShowPlayerFrame.SetAudioVolume] Current Volume = %d (%ld)", volume, level);
    return true;
}

bool TDShowPlayerFrame::GetAudioVolume(int& volume)
{
    long level = 0;
    if (!HasBasicAudio() || !FGraph->GetVolume(level)) {
        volume = 0;
        return false;
    }
    // The level read back is converted to panel units and cached as the current volume.
    volume = LevelToPanelVolume(level);
    FVolume = volume;
    return true;
}

void TDShowPlayerFrame::TakeGraphEvents()
{
    TGraphEvent event;
    // Drains every queued event. Graph() is checked on each pass because handling an event can
    // release the graph.
    while (Graph() && FGraph->GetEvent(event)) {
        // Event codes in the DVD range go to the disc handler.
        if (event.Code >= evDvdDomainChange && event.Code <= evDvdTimeTick) {
            TakeDVDEvent(event);
            continue;
        }
        TraceFormat("TDShowPlayerFrame.WndProc] WM_GRAPHNOTIFY evCode = $%lx (Param1=%ld, Param2=%ld)", event.Code,
                    event.Param1, event.Param2);
        if (event.Code == evComplete) {
            // A film cut short (a broken download) ends long before the length its header gives.
            // A disc ends where its own program says, and its position is read in ticks.
            double duration = FileDuration(), position = FilePosition();
            TraceFormat("[TDShowPlayerFrame.WndProc] end of stream at %.2f of %.2f s", position, duration);
            // For example, with a 100 s duration, ending at 85 s (below 90) marks the film
            // damaged, while ending at 95 s does not. Durations of 1 s or less are never judged.
            if (FGraphMode != gmDVD && duration > 1 && position < duration * 0.9)
                FRenderProblem = rpDamaged;
            // Listeners see stopped, then uninitialized once the graph is released, and only after
            // that is EndPlaying called.
            SetState(stStopped);
            ReleaseGraph();
            SetState(stUninitialized);
            if (EndPlaying)
                EndPlaying(this);
            return;
        }
        if (event.Code == evErrorAbort) {
            // The graph stopped itself: close it cleanly, keeping the file for another try.
            TraceLine("[TDShowPlayerFrame.WndProc] playback error: " + event.Text);
            // An aborted graph is marked damaged and closed without calling EndPlaying, and the
            // file name is kept.
            FRenderProblem = rpDamaged;
            SetState(stStopped);
            ReleaseGraph();
            SetState(stUninitialized);
            return;
        }
    }
}

void TDShowPlayerFrame::FrameClick()
{
    // A click plays the film when it is ready, stopped or paused, pauses it when playing, and does
    // nothing in any other state.
    if (FState == stInitialized || FState == stStopped || FState == stPaused)
        Play();
    else if (FState == stPlaying)
        Pause();
}

// ---------------------------------------------------------------------------------------
// The label

std::string TDShowPlayerFrame::Text() const
{
    // The label stores line breaks as LF; they are turned back into CR so that Text returns what
    // SetText was given.
    return QString(FLabel->text()).replace('\n', '\r').toStdString();
}

void TDShowPlayerFrame::SetText(const std::string& text)
{
    // Caption lines are separated by CR; the label breaks lines at LF.
    FLabel->setText(QString::fromStdString(text).replace("\r\n", "\n").replace('\r', '\n'));
}

bool TDShowPlayerFrame::TextVisible() const
{
    return !FLabel->isHidden();
}

void TDShowPlayerFrame::SetTextVisible(bool visible)
{
    FLabel->setVisible(visible);
    // Showing or hiding the label changes the text area, so the video is refitted.
    UpdateOnwerHandle(true);
}

std::string TDShowPlayerFrame::TextFontName() const
{
    return FLabel->font().family().toStdString();
}

void TDShowPlayerFrame::SetTextFontName(const std::string& name)
{
    QFont font = FLabel->font();
    font.setFamily(QString::fromStdString(name));
    FLabel->setFont(font);
}

void TDShowPlayerFrame::SetTextFontColor(uint32_t color)
{
    FTextFontColor = color;
    QPalette palette = FLabel->palette();
    palette.setColor(QPalette::WindowText, ColorOf(color));
    FLabel->setPalette(palette);
}

void TDShowPlayerFrame::SetTextFontStyle(int style)
{
    FTextFontStyle = style;
    QFont font = FLabel->font();
    // Bit 1 of the style makes the text bold and bit 2 makes it italic.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    FLabel->setFont(font);
}

int TDShowPlayerFrame::TextFontHeight() const
{
    return FLabel->font().pointSize();
}

void TDShowPlayerFrame::SetTextFontHeight(int height)
{
    // The height is clamped to between 4 and 50 points.
    height = std::clamp(height, 4, 50);
    QFont font = FLabel->font();
    font.setPointSize(height);
    FLabel->setFont(font);
    QString caption = FLabel->text();
    // A one-line placeholder text is used to measure the new line height, so an empty or
    // multi-line caption cannot skew it. The caption is restored afterwards.
    FLabel->setText("   ");
    FLineHeight = FLabel->sizeHint().height();
    // The label is made at least one line tall.
    FLabel->resize(FLabel->width(), std::max(FTextLinesCount, 1) * FLineHeight);
    PlaceTextLabel(false);
    FLabel->setText(caption);
    UpdateOnwerHandle(true);
}

void TDShowPlayerFrame::SetTextLinesCount(int count)
{
    // While the text is hidden, the count is stored as given (even 0 or less) and nothing else
    // happens; only when visible is it raised to at least 1.
    if (count == FTextLinesCount)
        return;
    FTextLinesCount = count;
    if (!TextVisible())
        return;
    if (FTextLinesCount <= 0)
        FTextLinesCount = 1;
    // The label only grows here and is never shrunk.
    if (FLabel->height() < FTextLinesCount * FLineHeight)
        FLabel->resize(FLabel->width(), FTextLinesCount * FLineHeight);
    UpdateOnwerHandle(true);
    QThread::msleep(1);
    // The label is first forced under the video rectangle and then placed normally; the normal
    // placement wins unless the frame sits left of its parent.
    PlaceTextLabel(true);
    PlaceTextLabel(false);
}

bool TDShowPlayerFrame::TextWordWrap() const
{
    return FLabel->wordWrap();
}

void TDShowPlayerFrame::SetTextWordWrap(bool wrap)
{
    FLabel->setWordWrap(wrap);
}

void TDShowPlayerFrame::SetEnabledMouseDragWindow(bool enabled)
{
    FEnabledMouseDragWindow = enabled;
    // Disabling dragging also ends any drag already under way.
    if (!enabled)
        FDrag.End();
}

// ---------------------------------------------------------------------------------------
// Geometry

void TDShowPlayerFrame::Refit()
{
    TScreenProportion proportion = scDefault;
    // The owner may choose the proportion through OnChangeSize; otherwise scDefault is used.
    if (OnChangeSize)
        OnChangeSize(this, proportion);
    SetScreenProportion(proportion);
}

void TDShowPlayerFrame::UpdateOnwerHandle(bool refit)
{
    // The native window's id is handed to the graph again whenever it differs from the id the
    // graph holds.
    if (HasVideoWindow() && FVideo->Native && FGraph->WindowHandle() != uintptr_t(FVideo->winId()))
        FGraph->SetWindowHandle(uintptr_t(FVideo->winId()));
    if (refit)
        Refit();
    TraceFormat("[B]UpdateOnwerHandle. Handles: %lld = %lld ?", (long long)(FVideo->Native ? FVideo->winId() : 0),
                (long long)(Graph() ? FGraph->WindowHandle() : 0));
}

TVideoRect TDShowPlayerFrame::GetVideoWindowClientRect() const
{
    // The client area is the parent's full size, or the frame's own size when it has no parent.
    // VideoClientRect then takes off the text area.
    QWidget* area = parentWidget() ? parentWidget() : const_cast<TDShowPlayerFrame*>(this);
    TVideoRect client{0, 0, area->width(), area->height()};
    TraceFormat("[TDShowPlayerFrame.GetVideoWindowClientRect] Result: Left=%d, Top=%d, Width=%d, Height=%d", client.Left,
                client.Top, client.Width, client.Height);
    return VideoClientRect(client, {TextVisible(), FTextLinesCount, FLineHeight});
}

int TDShowPlayerFrame::TextAreaHeight() const
{
    return ::TextAreaHeight({TextVisible(), FTextLinesCount, FLineHeight}, height());
}

void TDShowPlayerFrame::SetScreenProportion(TScreenProportion mode)
{
    // The chosen mode is saved into the settings.
    if (FLinkSettings)
        FLinkSettings->ScreenProportionOnNewViewSize = uint8_t(mode);
    TraceFormat("[TDShowPlayerFrame.SetScreenProportion] Setting \"%s\" ScreenProportion mode",
                ScreenProportionName(mode));
    TVideoRect r = GetVideoWindowClientRect();
    // The default mode, or an unknown picture size, fills the whole client area.
    if (mode == scDefault || FFrameWidth <= 0 || FFrameHeight <= 0) {
        SetVideoWindowSize(r.Left, r.Top, false, r.Bottom(), r.Right());
        return;
    }
    // An empty client area leaves the video window as it is.
    if (r.Width <= 0 || r.Height <= 0)
        return;
    TVideoRect picture = FitPicture(mode, r.Width, r.Height, FFrameWidth, FFrameHeight);
    SetVideoWindowSize(picture.Left, picture.Top, false, picture.Height, picture.Width);
}

void TDShowPlayerFrame::ZoomPercent(int p)
{
    TVideoRect r = GetVideoWindowClientRect();
    // A percentage that is not allowed, or an unknown picture size, falls back to filling the
    // client area.
    if (!ZoomPercentAllowed(p) || FFrameWidth <= 0 || FFrameHeight <= 0) {
        SetVideoWindowSize(r.Left, r.Top, false, r.Bottom(), r.Right());
        return;
    }
    if (r.Width <= 0 || r.Height <= 0)
        return;
    TVideoRect picture =
        KeepTextAreaBelow(ZoomPercentRect(p, r.Width, r.Height, FFrameWidth, FFrameHeight), TextAreaHeight(), height());
    SetVideoWindowSize(picture.Left, picture.Top, false, picture.Height, picture.Width);
}

void TDShowPlayerFrame::ZoomBy(int pixels)
{
    // A step of 0 or more than 2000 pixels, or an unknown picture size, makes the frame follow its
    // parent's size instead.
    if (pixels == 0 || pixels > 2000 || FFrameWidth <= 0 || FFrameHeight <= 0) {
        SetAlignClient(true);
        return;
    }
    // Zooming starts from the current video rectangle, or from the frame's own rectangle when
    // there is no video window.
    TVideoRect start = HasVideoWindow() ? FVideoRect : TVideoRect{x(), y(), width(), height()};
    auto picture = ZoomByRect(pixels, start, TextVisible());
    if (!picture)
        return;
    TVideoRect placed = KeepTextAreaBelow(*picture, TextAreaHeight(), height());
    SetVideoWindowSize(placed.Left, placed.Top, false, placed.Height, placed.Width);
}

void TDShowPlayerFrame::WidenBy(int a)
{
    if (!HasVideoWindow())
        return;
    // Does nothing when WidenRect gives no rectangle.
    if (auto r = WidenRect(FVideoRect, a))
        SetVideoWindowSize(r->Left, r->Top, false, r->Height, r->Width);
}

void TDShowPlayerFrame::NarrowBy(int a)
{
    if (!HasVideoWindow())
        return;
    if (auto r = NarrowRect(FVideoRect, a))
        SetVideoWindowSize(r->Left, r->Top, false, r->Height, r->Width);
}

void TDShowPlayerFrame::HeightenBy(int a, bool transparentSubtitles)
{
    if (!HasVideoWindow())
        return;
    if (auto r = HeightenRect(FVideoRect, a, transparentSubtitles))
        SetVideoWindowSize(r->Left, r->Top, false, r->Height, r->Width);
}

void TDShowPlayerFrame::LowerBy(int a, bool transparentSubtitles)
{
    if (!HasVideoWindow())
        return;
    if (auto r = LowerRect(FVideoRect, a, transparentSubtitles))
        SetVideoWindowSize(r->Left, r->Top, false, r->Height, r->Width);
}

void TDShowPlayerFrame::SetVideoWindowSize(int left, int top, bool resizeFrame, int height, int width)
{
    TraceFormat("[TDShowPlayerFrame.SetVideoWindowSize] [A] Left=%d, Top=%d, Width=%d, Height=%d", left, top, width,
                height);
    // Any explicit size ends following the parent's size.
    FAlignClient = false;
    if (TextVisible()) {
        FLabelAlignedBottom = false;
        FLabel->clear();
        // With the text visible, the video is kept within the frame's height. For example, a frame
        // 480 high with top 300 and height 240 gets its top moved to 240.
        if (this->height() < top + height)
            top = this->height() - height;
    }
    // resizeFrame moves the frame itself, not the video window.
    if (resizeFrame) {
        setGeometry(left, top, width, height);
        return;
    }
    if (!HasVideoWindow())
        return;
    // resizeEvent skips Refit while FResizing is set.
    FResizing = true;
    TraceFormat("[TDShowPlayerFrame.SetVideoWindowSize] [B] Left=%d, Top=%d, Width=%d, Height=%d", left, top, width,
                height);
    FVideo->setGeometry(left, top, width, height);
    FVideoRect = {left, top, width, height};
    // The graph is told only after the window has its new geometry.
    FGraph->Expose();
    FResizing = false;
}

void TDShowPlayerFrame::PlaceTextLabel(bool force)
{
    if (!TextVisible())
        return;
    // When the frame sits left of its parent, or placement is forced, the label covers only the
    // visible width, just under the video. For example, x = -50 and width 900 put it at 50 with
    // width 800. Otherwise the label sits at the bottom at full width.
    if (x() < 0 || force) {
        FLabelAlignedBottom = false;
        FLabel->setGeometry(-x(), GetVideoWindowClientRect().Bottom() + 1, width() + 2 * x(), TextAreaHeight());
    } else {
        FLabelAlignedBottom = true;
        FLabel->setGeometry(0, height() - FLabel->height(), width(), FLabel->height());
    }
}

void TDShowPlayerFrame::SetAlignClient(bool align)
{
    FAlignClient = align;
    // Takes the parent's rectangle at once; eventFilter keeps it in step with later resizes.
    if (align && parentWidget())
        setGeometry(parentWidget()->rect());
}

bool TDShowPlayerFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Parent resizes are followed only while aligned, and the event is always passed on.
    if (watched == parentWidget() && event->type() == QEvent::Resize && FAlignClient)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TDShowPlayerFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A label aligned to the bottom follows the frame's new height.
    if (FLabelAlignedBottom && TextVisible())
        FLabel->setGeometry(0, height() - FLabel->height(), width(), FLabel->height());
    if (!FResizing)
        Refit();
    PlaceTextLabel(false);
}

// ---------------------------------------------------------------------------------------
// Mouse

void TDShowPlayerFrame::mousePressEvent(QMouseEvent* event)
{
    // Any earlier drag is ended. A new one starts only on the left button, when dragging is
    // enabled and there is a top-level window to move.
    FDrag.End();
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (event->button() == Qt::LeftButton && FEnabledMouseDragWindow && window)
        FDrag.Start(window, event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void TDShowPlayerFrame::mouseMoveEvent(QMouseEvent* event)
{
    // Pointer handling for a disc menu comes first and takes the move.
    if (DVDPointer(event, false))
        return;
    // The flag is static, so it is shared by every frame; it guards against a nested move arriving
    // while the window is being moved.
    static bool moving = false;  // moving the window can deliver another move first
    if (!moving) {
        moving = true;
        FDrag.Follow(event->globalPosition().toPoint());
        moving = false;
    }
    QWidget::mouseMoveEvent(event);
}

void TDShowPlayerFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // A left-button release that a disc menu takes ends any drag and is not treated as a click.
    if (event->button() == Qt::LeftButton && DVDPointer(event, true)) {
        FDrag.End();
        return;
    }
    bool moved = FDrag.Active() && FDrag.Moved();
    FDrag.End();
    // It counts as a click only if no drag actually moved and the release is inside the frame.
    // OnClick, when set, replaces the default play/pause toggle.
    if (event->button() == Qt::LeftButton && !moved && rect().contains(event->position().toPoint())) {
        if (OnClick)
            OnClick(this);
        else
            FrameClick();
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------
// Audio path

void TDShowPlayerFrame::ApplyDecoderSettings()
{
    if (!FLinkSettings)
        return;
    // The settings' AC3 channel count and karaoke value are written into the decoder values before
    // rendering.
    WriteDecoderValue(dvAudio, FLinkSettings->AC3AudioChannels(), true);
    WriteDecoderValue(dvKaraoke, FLinkSettings->AC3Karaoke(), true);
}

bool TDShowPlayerFrame::ConnectInterVideoAudioDecoderToWaveOut()
{
    if (!Graph() || FDecoderFilter.empty())
        return false;
    // If the audio is already rerouted, this returns true without rerouting again.
    if (FWaveOutFilter)
        return true;
    if (!FGraph->HasAudio())
        return false;
    FWaveOutFilter = FGraph->RerouteAudioToDirectSink();
    if (!FWaveOutFilter)
        ErrorBox("Cannot connect Wave Audio renderer");
    return FWaveOutFilter;
}

// ---------------------------------------------------------------------------------------
// Filters

bool TDShowPlayerFrame::UpdateFilterList()
{
    FFilterList.clear();
    if (!Graph())
        return false;
    // The list is rebuilt from the graph's current elements, with each element's
    // writable-properties flag.
    for (const auto& element : FGraph->Elements())
        FFilterList.push_back({element.Name.substr(0, MaxFilterNameLength), element.WritableProperties});
    return true;
}

void TDShowPlayerFrame::ShowFilterProperties(const std::string& name, QWidget* owner)
{
    if (!Graph()) {
        TraceLine("[TDShowPlayerFrame.ShowFilterProperties] Error = 80004005");
        return;
    }
    auto properties = FGraph->Properties(name);
    // An element with no properties gets no dialog.
    if (properties.empty()) {
        TraceLine("[TDShowPlayerFrame.ShowFilterProperties] Error = 80004005");
        return;
    }
    TFilterPropertiesDialog dialog(*FGraph, name, owner);
    // The dialog is modal and edits the graph's element directly.
    dialog.exec();
}
