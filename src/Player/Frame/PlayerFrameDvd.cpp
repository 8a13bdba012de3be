// TDShowPlayerFrame in DVD player mode: the disc's facts, navigation, streams and events.
#include "Player/Frame/PlayerFrame.h"

#include "qlib/Trace.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxChapterItems = 100;

// The chapter playing at a position; a jump may land a little before its chapter's start.
int ChapterAt(const std::vector<double>& starts, double position)
{
    // Counts the starts at or before position plus 0.25 s, which is the 1-based chapter number, so
    // starts must be in ascending order. With starts {0, 300, 600}, position 299.8 gives 2 because
    // 300 ≤ 300.05, and 100 gives 1. A position before the first start gives 0, which DVDTimeTick
    // ignores.
    return int(std::upper_bound(starts.begin(), starts.end(), position + 0.25) - starts.begin());
}

} // namespace

TRenderResult TDShowPlayerFrame::RenderDisc()
{
    // Cleared first so that a previous disc's failure is not reported for this one.
    FDVDError.clear();
    TRenderResult result;
    // An empty device setting means the first optical drive.
    FDisc = ReadDvdDisc(FDVDDevice.empty() ? FirstOpticalDrive() : FDVDDevice);
    if (!FDisc.Valid()) {
        static const TRenderProblem Problems[] = {rpNone,         rpCannotOpen, rpNotMedia,
                                                  rpCannotOpen,   rpDamaged,    rpDamaged};
        // FDisc.Problem indexes this six-entry table, so it must lie in 0–5.
        result.Problem = Problems[FDisc.Problem];
        result.Message = FDisc.Message.empty() ? "No disc found." : FDisc.Message;
        FDVDError = result.Message;
        return result;
    }
    // The graph is built only after the disc was read and found valid; the graph's own failure
    // message, or a general one, becomes FDVDError.
    result = FGraph->RenderDisc(FDisc, GraphOptions());
    if (!result.Rendered())
        FDVDError = result.Message.empty() ? "The disc cannot be played." : result.Message;
    return result;
}

const TDvdTitle* TDShowPlayerFrame::CurrentDVDTitle() const
{
    // FDVDTitleId is 1-based and must name one of the disc's titles; outside DVD mode there is
    // never a current title.
    if (FGraphMode != gmDVD || FDVDTitleId < 1 || FDVDTitleId > int(FDisc.Titles.size()))
        return nullptr;
    return &FDisc.Titles[FDVDTitleId - 1];
}

void TDShowPlayerFrame::TakeDVDEvent(const TGraphEvent& event)
{
    switch (event.Code) {
    case evDvdDomainChange: {
        // Domains 1 to 5 pick the matching handler in the table below by index domain−1; other
        // values are stored but call nothing.
        FDVDDomain = int(event.Param1);
        using TDomainEvent = std::function<void(TDShowPlayerFrame*)> TDShowPlayerFrame::*;
        static const TDomainEvent Domains[] = {
            &TDShowPlayerFrame::OnDVDDomainFirstPlay, &TDShowPlayerFrame::OnDVDDomainVideoManagerMenu,
            &TDShowPlayerFrame::OnDVDDomainVideoTitleSetMenu, &TDShowPlayerFrame::OnDVDDomainTitle,
            &TDShowPlayerFrame::OnDVDDomainStop};
        // A handler is called only when it is set, so an empty std::function is never invoked.
        if (FDVDDomain >= 1 && FDVDDomain <= 5 && this->*Domains[FDVDDomain - 1])
            (this->*Domains[FDVDDomain - 1])(this);
        // Domain 2 is the one DVDMenuShown treats as the menu; on leaving it, the pointing-hand
        // cursor a button had set is dropped.
        if (FDVDDomain != 2 && FDVDButtonHit) {
            FDVDButtonHit = false;
            unsetCursor();
        }
        break;
    }
    case evDvdTitleChange: {
        FDVDTitleId = int(event.Param1);
        // The list is rebuilt for each title: negative language ids are skipped and at most 32 are
        // kept.
        FSubpictureLanguages.clear();
        if (const TDvdTitle* title = CurrentDVDTitle()) {
            for (int language : title->Subpictures)
                if (language >= 0 && FSubpictureLanguages.size() < 32)
                    FSubpictureLanguages.push_back(language);
            FDVDAngles = title->Angles;
            // A new title starts at angle 1 (angles are stored 1-based), with that title's own
            // angle count.
            FDVDAngle = 1;
        }
        if (OnDVDTitleChange)
            OnDVDTitleChange(this, FDVDTitleId);
        // Reported after the title id is stored, so CurrentDVDTitle already gives the new title's
        // audio and subpicture streams.
        ReportDVDStreams();
        break;
    }
    case evDvdChapterStart:
        FDVDChapterId = int(event.Param1);
        if (OnDVDChapterStart)
            OnDVDChapterStart(this, FDVDChapterId);
        break;
    case evDvdAngleChange:
        // Param1 carries the angle count and Param2 the current 1-based angle; SelectAngle steps
        // from this stored angle.
        FDVDAngles = int(event.Param1);
        FDVDAngle = int(event.Param2);
        if (OnDVDAngleChange)
            OnDVDAngleChange(this, FDVDAngles, FDVDAngle);
        break;
    case evDvdButtonChange:
        TraceFormat("[TDShowPlayerFrame] disc button under the pointer: %ld", event.Param1);
        // A non-zero button number means a button lies under the pointer; DVDPointer returns this
        // flag on pointer moves.
        FDVDButtonHit = event.Param1 != 0;
        if (FDVDButtonHit)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        if (OnDVDButtonChange)
            OnDVDButtonChange(this, int(event.Param1), int(event.Param2));
        break;
    case evDvdTimeTick:
        DVDTimeTick();
        break;
    default:
        break;
    }
}

// The disc announces no stream changes of its own: the title's current choices are told
// when a title starts and whenever the user changes them.
void TDShowPlayerFrame::ReportDVDStreams()
{
    if (OnDVDAudioStreamChange && AudioStreamCount() > 0) {
        int stream = CurrentAudioStream();
        int language = AudioStreamLanguage(stream);
        OnDVDAudioStreamChange(this, stream, language, DvdLanguageName(language));
    }
    int stream = -1;
    bool shown = false;
    // The subpicture stream and its shown state are read back from the graph, not taken from
    // FDVDSubtitleId.
    FGraph->DvdSubpicture(stream, shown);
    const TDvdTitle* title = CurrentDVDTitle();
    stream = std::max(stream, 0);  // before the disc names one, its first stream is the one
    // A stream past the title's list, or one with a negative language id, reports nothing and
    // leaves FDVDSubtitleId as it was.
    if (title && stream < int(title->Subpictures.size()) && title->Subpictures[stream] >= 0) {
        FDVDSubtitleId = title->Subpictures[stream];
        if (OnDVDSubpictureStreamChange)
            OnDVDSubpictureStreamChange(this, stream, FDVDSubtitleId, DvdLanguageName(FDVDSubtitleId));
    }
}

// Only a title has a time to go to; a menu stays where it is.
bool TDShowPlayerFrame::DVDSeek(double seconds)
{
    // Domain 4 maps to OnDVDDomainTitle in the domain table; the stored position changes only when
    // the graph accepts the seek.
    if (!IsLoaded() || !Graph() || FDVDDomain != 4 || !FGraph->DvdSeek(seconds))
        return false;
    FDVDTimePosition = seconds;
    return true;
}

void TDShowPlayerFrame::DVDTimeTick()
{
    double position = 0;
    if (!Graph() || !FGraph->GetPosition(position))
        return;
    FDVDTimePosition = position;
    const TDvdTitle* title = CurrentDVDTitle();
    // Without a title, the frame count assumes 25 frames per second.
    const int framesPerSecond = title ? title->FramesPerSecond : 25;
    // The disc source tells chapters only when it jumps; while a title plays on, the
    // position says when the next chapter starts.
    if (title && FDVDDomain == 4)
        if (int chapter = ChapterAt(title->ChapterStarts, position); chapter > 0 && chapter != FDVDChapterId) {
            // Only a changed, non-zero chapter is announced, so ticks within one chapter raise
            // nothing.
            FDVDChapterId = chapter;
            if (OnDVDChapterStart)
                OnDVDChapterStart(this, chapter);
        }
    int whole = int(position);
    int hours = whole / 3600, minutes = whole / 60 % 60, seconds = whole % 60;
    // For example, position 3725.48 at 25 fps gives whole 3725, which is 1 h 2 min 5 s, and frames
    // int(0.48 × 25) = 12.
    int frames = int((position - whole) * framesPerSecond);
    TraceFormat("TDShowPlayerFrame.WndProc] WM_GRAPHNOTIFY evCode = EC_DVD_CURRENT_TIME (HH:MM:SS = %.2d:%.2d:%.2d, "
                "FDVDTimePosition=%f",
                hours, minutes, seconds, FDVDTimePosition);
    if (OnDVDCurrentTime)
        OnDVDCurrentTime(this, hours, minutes, seconds, frames, framesPerSecond);
    if (OnDVDCurrentHMSFTime) {
        TDVDHMSFTimeCode hmsf{uint8_t(hours), uint8_t(minutes), uint8_t(seconds), uint8_t(frames)};
        // Each field is split into its tens and units digits, and hours keep only two digits:
        // 01:02:05:12 gives 0,1 0,2 0,5 1,2.
        TDVDTimeCode code{hours / 10 % 10, hours % 10, minutes / 10, minutes % 10, seconds / 10, seconds % 10,
                          frames / 10, frames % 10, framesPerSecond == 25 ? 1 : 3};
        OnDVDCurrentHMSFTime(this, hmsf, code);
    }
}

int TDShowPlayerFrame::DVDNumberOfTitles() const
{
    return FGraphMode == gmDVD ? int(FDisc.Titles.size()) : 0;
}

int TDShowPlayerFrame::DVDNumberOfChapters() const
{
    const TDvdTitle* title = CurrentDVDTitle();
    return title ? std::min(title->Chapters, MaxChapterItems) : 0;
}

int TDShowPlayerFrame::DVDTitleId() const
{
    return FGraphMode == gmDVD ? FDVDTitleId : 0;
}

void TDShowPlayerFrame::SetDVDTitleId(int title)
{
    // Title numbers below 1 go to title 1. The stored id changes later with evDvdTitleChange, not
    // in this call.
    if (FGraphMode == gmDVD && Graph())
        FGraph->DvdPlayTitle(std::max(title, 1));
}

int TDShowPlayerFrame::DVDChapterId() const
{
    // Outside DVD mode the chapter reads as 1, while the title id reads as 0.
    return FGraphMode == gmDVD ? FDVDChapterId : 1;
}

void TDShowPlayerFrame::SetDVDChapterId(int chapter)
{
    if (FGraphMode == gmDVD && Graph())
        FGraph->DvdPlayChapter(std::max(chapter, 1));
}

void TDShowPlayerFrame::SetDVDMenuId(int menu)
{
    if (FGraphMode == gmDVD && Graph() && menu >= 0 && menu <= 7)
        FGraph->DvdShowMenu(menu);
}

int TDShowPlayerFrame::DVDSubtitleId() const
{
    // Reads −1 while subpictures are hidden, even though the last chosen language stays in
    // FDVDSubtitleId.
    return FGraphMode == gmDVD && FDVDSubtitleId >= 0 && SubpictureShown() ? FDVDSubtitleId : -1;
}

// The items carry language ids; the disc selects by stream number: the language's place in
// the title's subpicture streams.
void TDShowPlayerFrame::SetDVDSubtitleId(int languageId)
{
    const TDvdTitle* title = CurrentDVDTitle();
    if (!title || !Graph())
        return;
    // When a language appears in more than one stream, the first of those streams is chosen.
    auto found = std::find(title->Subpictures.begin(), title->Subpictures.end(), languageId);
    if (found == title->Subpictures.end())
        return;
    int stream = int(found - title->Subpictures.begin());
    // When the graph refuses the stream, neither FDVDSubtitleId nor the listeners change.
    if (!FGraph->DvdSelectSubpicture(stream, true))
        return;
    FDVDSubtitleId = languageId;
    if (OnDVDSubpictureStreamChange)
        OnDVDSubpictureStreamChange(this, stream, languageId, DvdLanguageName(languageId));
}

bool TDShowPlayerFrame::SubpictureShown() const
{
    if (FGraphMode != gmDVD || !Graph())
        return false;
    int stream = -1;
    bool shown = false;
    FGraph->DvdSubpicture(stream, shown);
    return shown;
}

void TDShowPlayerFrame::SetSubpictureShown(bool on)
{
    if (FGraphMode != gmDVD || !Graph())
        return;
    int stream = -1;
    bool shown = false;
    FGraph->DvdSubpicture(stream, shown);
    // Keeps the current stream and only switches its display; before the disc names a stream,
    // stream 0 is used.
    FGraph->DvdSelectSubpicture(std::max(stream, 0), on);
}

int TDShowPlayerFrame::DefaultSubpictureLanguage() const
{
    const TDvdTitle* title = CurrentDVDTitle();
    return title && !title->Subpictures.empty() ? title->Subpictures.front() : -1;
}

int TDShowPlayerFrame::AudioStreamCount() const
{
    const TDvdTitle* title = CurrentDVDTitle();
    return title ? int(title->Audio.size()) : 0;
}

int TDShowPlayerFrame::CurrentAudioStream() const
{
    if (!CurrentDVDTitle() || !Graph())
        return 0;
    return std::max(FGraph->DvdAudio(), 0);
}

int TDShowPlayerFrame::AudioStreamLanguage(int stream) const
{
    const TDvdTitle* title = CurrentDVDTitle();
    return title && stream >= 0 && stream < int(title->Audio.size()) ? title->Audio[stream].Language : -1;
}

void TDShowPlayerFrame::SelectAudioStream(int stream)
{
    if (stream < 0 || stream >= AudioStreamCount() || !FGraph->DvdSelectAudio(stream))
        return;
    if (OnDVDAudioStreamChange)
        OnDVDAudioStreamChange(this, stream, AudioStreamLanguage(stream), DvdLanguageName(AudioStreamLanguage(stream)));
}

int TDShowPlayerFrame::AngleCount() const
{
    return FGraphMode == gmDVD && Graph() ? FDVDAngles : 0;
}

int TDShowPlayerFrame::CurrentAngle() const
{
    // The stored 1-based angle is returned 0-based, or −1 before any angle is known; SelectAngle
    // takes a 1-based angle.
    return FGraphMode == gmDVD && Graph() && FDVDAngle > 0 ? FDVDAngle - 1 : -1;
}

// The disc source steps through the angles one at a time.
void TDShowPlayerFrame::SelectAngle(int angle)
{
    if (FGraphMode != gmDVD || !Graph() || angle < 1 || angle > FDVDAngles || FDVDAngle < 1)
        return;
    // The graph is stepped once for each angle between the stored angle and the wanted one: from
    // angle 2 to angle 4 it steps next twice. FDVDAngle itself changes only when evDvdAngleChange
    // arrives.
    for (int step = FDVDAngle; step < angle; ++step)
        FGraph->DvdNextAngle();
    for (int step = FDVDAngle; step > angle; --step)
        FGraph->DvdPreviousAngle();
}

void TDShowPlayerFrame::PreviousChapter()
{
    if (FGraphMode == gmDVD && Graph())
        FGraph->DvdPreviousChapter();
}

void TDShowPlayerFrame::NextChapter()
{
    if (FGraphMode == gmDVD && Graph())
        FGraph->DvdNextChapter();
}

bool TDShowPlayerFrame::ChapterPlayAllowed() const
{
    if (FGraphMode != gmDVD || !Graph() || !FGraph->DiscLoaded())
        return false;
    const TDvdTitle* title = CurrentDVDTitle();
    // Chapter play needs a loaded disc and a current title that does not forbid it.
    return title && !title->ChapterPlayForbidden;
}

bool TDShowPlayerFrame::DVDMenuShown() const
{
    return FGraphMode == gmDVD && Graph() && FGraph->DiscLoaded() && FDVDDomain == 2;
}

bool TDShowPlayerFrame::DVDNavigateKey(int key)
{
    // Keys go to the disc only while its menu is shown; returning false lets the caller handle
    // them.
    if (!DVDMenuShown())
        return false;
    switch (key) {
    case Qt::Key_Left: return FGraph->DvdNavigate("Left");
    case Qt::Key_Right: return FGraph->DvdNavigate("Right");
    case Qt::Key_Up: return FGraph->DvdNavigate("Up");
    case Qt::Key_Down: return FGraph->DvdNavigate("Down");
    case Qt::Key_Return:
    case Qt::Key_Enter: return FGraph->DvdNavigate("Return");
    default: return false;
    }
}

// On a disc menu the pointer selects the button under it and a release over a button
// activates it; elsewhere the mouse keeps its usual meaning (drag, click).
bool TDShowPlayerFrame::DVDPointer(QMouseEvent* event, bool release)
{
    // Guards the divisions below: with no menu, or no known frame or picture size, the mouse keeps
    // its usual handling.
    if (!DVDMenuShown() || FFrameWidth <= 0 || FFrameHeight <= 0 || FVideoRect.Width <= 0 || FVideoRect.Height <= 0)
        return false;
    QPoint at = event->position().toPoint();
    // Maps widget pixels to the video frame's pixels. With the picture at Left 40, 640 wide, for a
    // 720-pixel frame, x 360 gives (360−40)×720/640 = 360.
    double x = double(at.x() - FVideoRect.Left) * FFrameWidth / FVideoRect.Width;
    double y = double(at.y() - FVideoRect.Top) * FFrameHeight / FVideoRect.Height;
    if (x < 0 || y < 0 || x >= FFrameWidth || y >= FFrameHeight)
        return false;
    if (!release) {
        FGraph->DvdPointerMove(x, y);
        // A move returns whether the last evDvdButtonChange reported a button under the pointer.
        return FDVDButtonHit;
    }
    TraceFormat("[TDShowPlayerFrame.MouseUp] A) X = %d, Y = %d", at.x(), at.y());
    TraceFormat("[TDShowPlayerFrame.MouseUp] B) ptMouse = (%d, %d)", int(x), int(y));
    // The disc decides whether a button is there; a click on a menu never pauses it.
    FGraph->DvdPointerMove(x, y);
    // The move first selects whatever button lies under the release point, and the release then
    // activates it; returning true consumes the click either way.
    FGraph->DvdPointerRelease(x, y);
    return true;
}
