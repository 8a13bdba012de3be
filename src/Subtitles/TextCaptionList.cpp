// The caption list: loading, saving, editing and the lookup by play position.
#include "Subtitles/TextCaptionList.h"

#include "Subtitles/SubTools.h"
#include "Subtitles/Formats/SubtitleWriter.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace {

// AddCaption receives start and end in days; they are stored in seconds.
constexpr double SecondsPerDay = 86400.0;

// How long GetTextAt keeps a caption's text, whatever its duration.
constexpr double FlatTextSeconds = 4.0;

using TGuard = std::lock_guard<TCaptionLock>;

} // namespace

// --- TFilmCaptionData ----------------------------------------------------------------------

TFilmCaptionData::TFilmCaptionData(const std::string& text, TCaptionLock* lock, double duration, double start)
    : FOwnLock(lock ? nullptr : std::make_unique<TQCSSync>("FCD")),
      FLock(lock ? lock : FOwnLock.get()),
      FStartTime(start),
      FDuration(duration)
{
    SetText(text);
}

// Splits text at '\r' and strips each line's style codes through AppendLineText, which carries the
// running style from line to line. The lines are joined again with '\r'.
void TFilmCaptionData::SetText(const std::string& text)
{
    std::vector<std::pair<uint32_t, uint32_t>> styles;
    TLineStyle running;
    std::string joined;
    joined.reserve(text.size());
    int count = 0;
    if (!text.empty()) {
        // The break skips this ++count, so the ++count after the loop counts the last line. Empty
        // text gives 0 lines.
        for (size_t begin = 0;; ++count) {
            size_t end = text.find('\r', begin);
            std::string_view line = std::string_view(text).substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            if (count > 0)
                joined += '\r';
            auto style = AppendLineText(line, running, joined);
            bool styled = style.first || style.second;
            // FLineStyles stays empty while no line is styled. At the first styled line, zero
            // pairs fill the slots of the plain lines before it. Example: plain, styled, plain
            // gives resize(1), then two pushes, for 3 entries.
            if (styled && styles.empty())
                styles.resize(size_t(count));  // the plain lines before this one
            if (styled || !styles.empty())
                styles.push_back(style);
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
        ++count;
    }
    styles.shrink_to_fit();
    // Shrinks only when more than 16 bytes were left unused by removed codes.
    if (joined.capacity() > joined.size() + 16)  // style codes were taken out
        joined.shrink_to_fit();
    // All parsing is done unlocked; the caption's lock is held only while the results are stored.
    TGuard guard(*FLock);
    FLineStyles = std::move(styles);
    FLineCount = count;
    FText = std::move(joined);
}

std::string TFilmCaptionData::GetText() const
{
    TGuard guard(*FLock);
    return FText;
}

std::vector<TFilmCaptionLine> TFilmCaptionData::GetLines() const
{
    TGuard guard(*FLock);
    std::vector<TFilmCaptionLine> lines;
    lines.reserve(size_t(FLineCount));
    // Cuts FText at each '\r', once per counted line. Lines get default Flags and Colour when
    // FLineStyles is empty.
    for (size_t begin = 0; int(lines.size()) < FLineCount;) {
        size_t end = FText.find('\r', begin);
        TFilmCaptionLine& line = lines.emplace_back();
        line.Text = FText.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!FLineStyles.empty())
            std::tie(line.Flags, line.Colour) = FLineStyles[lines.size() - 1];
        begin = end == std::string::npos ? FText.size() : end + 1;
    }
    return lines;
}

int TFilmCaptionData::LineCount() const
{
    TGuard guard(*FLock);
    return FLineCount;
}

double TFilmCaptionData::StartTime() const
{
    TGuard guard(*FLock);
    return FStartTime;
}

void TFilmCaptionData::SetStartTime(double seconds)
{
    TGuard guard(*FLock);
    FStartTime = seconds;
    // Touch bumps the list version, so the list's cached start times are rebuilt. SetDuration does
    // not call it, because only starts are cached.
    Touch();
}

double TFilmCaptionData::Duration() const
{
    TGuard guard(*FLock);
    return FDuration;
}

void TFilmCaptionData::SetDuration(double seconds)
{
    TGuard guard(*FLock);
    FDuration = seconds;
}

void TFilmCaptionData::AssignFrom(const TFilmCaptionData& other)
{
    // The two locks are never held at the same time. The copy is taken under other's lock and
    // stored under this one, so this works even when both captions use the same lock.
    if (&other == this)
        return;
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> styles;
    int lineCount;
    double start, duration;
    {
        TGuard guard(*other.FLock);
        text = other.FText;
        styles = other.FLineStyles;
        lineCount = other.FLineCount;
        start = other.FStartTime;
        duration = other.FDuration;
    }
    TGuard guard(*FLock);
    FText = std::move(text);
    FLineStyles = std::move(styles);
    FLineCount = lineCount;
    FStartTime = start;
    FDuration = duration;
    // Drops the region-ready and on-screen marks, so the region worker treats the new text as not
    // yet drawn.
    FState &= ~(csRegionReady | csOnScreen);
    // The drawing showed the old text; a drawing under way notices the change itself.
    Graphics.reset();
    NeedsRebuild = false;
    Touch();
}

uint32_t TFilmCaptionData::State() const
{
    TGuard guard(*FLock);
    return FState;
}

void TFilmCaptionData::SetState(uint32_t bits)
{
    TGuard guard(*FLock);
    FState |= bits;
}

void TFilmCaptionData::ClearState(uint32_t bits)
{
    TGuard guard(*FLock);
    FState &= ~bits;
}

void TFilmCaptionData::Touch()
{
    // FListVersion is null for captions not stored in a list, such as SwapItems' temporary.
    if (FListVersion)
        ++*FListVersion;
}

// --- TFilmCaptionList ----------------------------------------------------------------------

TFilmCaptionList::TFilmCaptionList(const TCaptionFont* font)
{
    if (font)
        CaptionFont = *font;
}

TFilmCaptionList::~TFilmCaptionList()
{
    Clear();
}

void TFilmCaptionList::Clear()
{
    // Stopped before FLock is taken here.
    StopRegionThread();
    TGuard guard(FLock);
    FRegionWorker.reset();  // only when another one was started meanwhile
    // FRemovals rises only when captions were actually removed.
    if (!FCaptions.empty())
        ++FRemovals;
    FCaptions.clear();
    FLastQueued = nullptr;
    FLastStart = -1;
    FLastIndex = 0;
    MaxLineCount = 0;
    MaxBitmapHeight = 0;
    Changed();
}

int TFilmCaptionList::Count() const
{
    TGuard guard(FLock);
    return int(FCaptions.size());
}

TFilmCaptionData* TFilmCaptionList::Get(int index) const
{
    TGuard guard(FLock);
    return index >= 0 && size_t(index) < FCaptions.size() ? FCaptions[index].get() : nullptr;
}

int TFilmCaptionList::Insert(int index, const TFilmCaptionData* caption)
{
    if (!caption)
        return -1;
    TGuard guard(FLock);
    index = std::clamp(index, 0, int(FCaptions.size()));
    // The list stores its own copy, with a lock taken from the pool by index. The caller keeps its
    // caption.
    auto copy = std::make_unique<TFilmCaptionData>(std::string(), &FPool.GetCriticalSection(uint32_t(index)), 0, 0);
    copy->AssignFrom(*caption);
    copy->FListVersion = &FVersion;
    FCaptions.insert(FCaptions.begin() + index, std::move(copy));
    Changed();
    return index;
}

bool TFilmCaptionList::Delete(int index)
{
    TGuard guard(FLock);
    if (index < 0 || size_t(index) >= FCaptions.size())
        return false;
    // So FLastQueued is never left pointing at the caption freed below.
    if (FLastQueued == FCaptions[index].get())
        FLastQueued = nullptr;
    ++FRemovals;
    FCaptions.erase(FCaptions.begin() + index);
    Changed();
    return true;
}

bool TFilmCaptionList::AddCaption(const std::string& text, double end, double start)
{
    if (text.find("http://") != std::string::npos)
        return false;
    // Example: end - start of 3 s expressed in days gives 3 seconds. Zero, negative or NaN
    // durations all fail the test below and take DefaultDuration.
    double duration = end > start ? (end - start) * SecondsPerDay : 0;
    if (!(duration > 0))
        duration = DefaultDuration;
    // a caption over before the film starts would never be shown
    if (start < 0 && !(start * SecondsPerDay + duration > 0))
        return false;
    TGuard guard(FLock);
    auto caption = std::make_unique<TFilmCaptionData>(text, &FPool.GetCriticalSection(uint32_t(FCaptions.size())), duration,
                                                      start * SecondsPerDay);
    caption->FListVersion = &FVersion;
    FCaptions.push_back(std::move(caption));
    Modified = true;
    Changed();
    return true;
}

bool TFilmCaptionList::LoadFromFile(const std::string& path, bool sort, double defaultDuration, double mediaFrameRate,
                                    const std::function<bool(double)>& progress)
{
    bool result = false;
    // Stopped before the list lock is taken; Clear below stops it again if needed.
    StopRegionThread();
    {
        TGuard guard(FLock);
        Clear();
        if (FileExists(path)) {
            // Only a finite media frame rate of at least 1 is used; otherwise DefaultFrameRate.
            FrameRate = std::isfinite(mediaFrameRate) && mediaFrameRate >= 1 ? mediaFrameRate : DefaultFrameRate;
            DefaultDuration = defaultDuration;
            FileName = path;
            try {
                std::string text;
                TTextEncoding encoding;
                std::string extension = UpperCase(ExtractFileExt(path));
                std::optional<TSubtitleFormat> format;
                bool read = LoadSubtitleBytes(path, text, encoding);
                TSubtitleLines lines(text);
                if (read)
                    format = DetectSubtitleFormat(lines, extension);
                if (format) {
                    Format = *format;
                    Encoding = encoding;
                    // The loop does not break, so the last matching extension sets ExtensionIndex.
                    for (size_t i = 0; i < SubtitleExtensions.size(); ++i)
                        if (extension == SubtitleExtensions[i])
                            ExtensionIndex = int(i);
                    TLoadSubtitles context;
                    context.FrameRate = FrameRate;
                    // Each parsed caption goes through AddCaption, so refused captions are skipped
                    // while parsing goes on.
                    context.OnCaption = [this](const std::string& caption, double end, double start) {
                        AddCaption(caption, end, start);
                        return true;
                    };
                    context.OnProgress = progress;
                    ParseSubtitleLines(context, lines, *format);
                }
            } catch (const std::exception& error) {
                TraceFormat("[TFilmCaptionList.LoadFromFile] %s", error.what());
            }
            // Loading counts as successful only when at least one caption was added; a parse error
            // only traces.
            result = !FCaptions.empty();
        }
        if (sort)
            Sort();
    }
    UpdateMaxLineCount();
    // The region thread starts after the list lock is released.
    if (result && Transparent)
        StartRegionThread();
    return result;
}

bool TFilmCaptionList::SaveToFile(const std::string& path, TSubtitleFormat format)
{
    if (path.empty())
        return false;
    // A format that cannot be written falls back to TMPlayer.
    if (!CanWriteSubtitleFormat(format))
        format = sfTMPlayer;
    std::vector<TWrittenCaption> captions;
    TTextEncoding encoding;
    double frameRate;
    {
        TGuard guard(FLock);
        encoding = Encoding;
        frameRate = FrameRate;
        captions.reserve(FCaptions.size());
        for (const auto& caption : FCaptions)
            captions.push_back({caption->StartTime(), caption->Duration(), caption->GetLines()});
    }
    std::string text = WriteSubtitleText(captions, format, frameRate);
    bool fits = true;
    std::string bytes = EncodeText(text, encoding, &fits);
    // Text the file's own encoding cannot hold is saved as UTF-8 instead.
    if (!fits)
        bytes = EncodeText(text, TTextEncoding::teUtf8);
    if (!WriteFileAtomic(path, bytes))
        return false;
    // FileName and Format change only after a successful write.
    FileName = path;
    Format = format;
    return true;
}

void TFilmCaptionList::RefreshStarts()
{
    // The start cache is rebuilt only when the list version has changed since the last build. Any
    // NaN start or any descent marks it unsorted. Example: starts 1, 3, 2 give FSorted false.
    uint64_t version = FVersion;
    if (FStartsVersion == version)
        return;
    FStarts.resize(FCaptions.size());
    FSorted = true;
    for (size_t i = 0; i < FCaptions.size(); ++i) {
        FStarts[i] = FCaptions[i]->StartTime();
        if (std::isnan(FStarts[i]) || (i > 0 && FStarts[i] < FStarts[i - 1]))
            FSorted = false;
    }
    FStartsVersion = version;
}

int TFilmCaptionList::FindCurrent(double position, int& examined)
{
    examined = -1;
    int count = int(FCaptions.size());
    if (count == 0)
        return -1;
    RefreshStarts();
    // A hint from before a change of the list may point anywhere: start over then.
    bool hintValid = FLastStart >= 0 && FLastStart <= position && FHintVersion == FStartsVersion && FLastIndex < count;
    int i = hintValid ? FLastIndex : 0;
    const std::vector<double>& start = FStarts;
    if (FSorted) {
        // the same caption the walk below would reach, found by halving instead of stepping
        bool stillCurrent = position >= start[i] && (i + 1 == count || position < start[i + 1]);
        if (!stillCurrent) {
            // Example: starts 0, 2, 5, 9, hint i = 1, position 6. 6 is not below 5, so upper_bound
            // from index 1 finds 9 at index 3, and i becomes 2.
            auto after = std::upper_bound(start.begin() + i, start.end(), position);
            i = std::max(i, int(after - start.begin()) - 1);
        }
    } else {
        // Unsorted lists step forward while the next start is also reached. The walk stops at the
        // first start that is later than position, or that is NaN.
        while (i + 1 < count && position >= start[i] && position >= start[i + 1])
            ++i;
    }
    examined = i;
    // examined is kept even when no caption has started, so FeedRegionWorker can still prepare the
    // first caption ahead of time.
    if (!(position >= start[i]))
        return -1;
    FLastIndex = i;
    FLastStart = start[i];
    FHintVersion = FStartsVersion;
    return i;
}

void TFilmCaptionList::FeedRegionWorker(int examined, bool showing)
{
    if (!FRegionWorker || examined < 0)
        return;
    // A requested rebuild restarts the worker at the examined caption, or at the one after it
    // while that caption is showing.
    if (RebuildRequested) {
        RebuildRequested = false;
        FRegionWorker->Restart(examined + (showing ? 1 : 0), true, -1);
        return;
    }
    TFilmCaptionData* caption = FCaptions[examined].get();
    // When the examined caption is already drawn, the next one is queued. Otherwise the examined
    // one is queued. The queued and in-work marks keep any caption from being queued twice.
    if (caption->State() & (csRegionReady | csOnScreen)) {
        if (size_t(examined) + 1 < FCaptions.size()) {
            TFilmCaptionData* next = FCaptions[examined + 1].get();
            if (!(next->State() & (csRegionReady | csQueued | csInWork))) {
                next->SetState(csQueued);
                FRegionWorker->Wake(examined);
            }
        }
    } else if (!(caption->State() & (csQueued | csInWork))) {
        caption->SetState(csQueued);
        FRegionWorker->Wake(examined);
        FLastQueued = caption;
    }
}

TFilmCaptionData* TFilmCaptionList::GetCaptionAt(double position)
{
    TGuard guard(FLock);
    int examined;
    int current = FindCurrent(position, examined);
    TFilmCaptionData* result = nullptr;
    if (current >= 0) {
        TFilmCaptionData* caption = FCaptions[current].get();
        // A caption is returned only within its start plus duration; in the gap before the next
        // caption the result is nullptr.
        if (position < caption->StartTime() + caption->Duration())
            result = caption;
    }
    FeedRegionWorker(examined, result != nullptr);
    return result;
}

std::string TFilmCaptionList::GetTextAt(double position)
{
    TGuard guard(FLock);
    int examined;
    int current = FindCurrent(position, examined);
    if (current < 0)
        return std::string();
    TFilmCaptionData* caption = FCaptions[current].get();
    // The text is kept for 4 s after the start, whatever the caption's duration.
    return position < caption->StartTime() + FlatTextSeconds ? caption->GetText() : std::string();
}

void TFilmCaptionList::Sort()
{
    TGuard guard(FLock);
    // A stable sort orders exactly as the pairwise swapping of neighbours would, without its
    // quadratic time; starts that are not numbers go last.
    std::vector<std::pair<double, std::unique_ptr<TFilmCaptionData>>> keyed;
    keyed.reserve(FCaptions.size());
    for (auto& caption : FCaptions) {
        double start = caption->StartTime();
        keyed.emplace_back(start, std::move(caption));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // NaN is never less than anything, and every number is less than NaN. This keeps a strict
        // weak ordering, so stable_sort puts NaN starts last and keeps equal starts in file order.
        return std::isnan(b.first) ? !std::isnan(a.first) : a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        FCaptions[i] = std::move(keyed[i].second);
    Changed();
}

void TFilmCaptionList::Shift(double offset)
{
    if (!std::isfinite(offset))
        return;
    TGuard guard(FLock);
    for (auto& caption : FCaptions)
        caption->SetStartTime(caption->StartTime() + offset);
    // Each SetStartTime bumps the version through Touch; resetting FLastStart also voids the
    // lookup hint at once.
    FLastStart = -1;
}

void TFilmCaptionList::SwapItems(int a, int b)
{
    TGuard guard(FLock);
    TFilmCaptionData* first = Get(a);
    TFilmCaptionData* second = Get(b);
    if (!first || !second)
        throw std::out_of_range("Invalid operation on TFilmCaptionList.SwapItems");
    // The captions swap contents, not places: each pointer stays at its index. The temporary uses
    // its own lock.
    TFilmCaptionData temporary(std::string(), nullptr, 0, 0);
    temporary.AssignFrom(*first);
    first->AssignFrom(*second);
    second->AssignFrom(temporary);
}

void TFilmCaptionList::UpdateMaxLineCount()
{
    TGuard guard(FLock);
    int largest = 0;
    for (const auto& caption : FCaptions)
        largest = std::max(largest, caption->LineCount());
    MaxLineCount = largest;
}

void TFilmCaptionList::StartRegionThread()
{
    TGuard guard(FLock);
    if (FCaptions.empty())
        return;
    // A running worker is restarted from the first caption instead of being replaced.
    if (FRegionWorker && FRegionWorker->Running()) {
        FRegionWorker->Restart(0, false);
        return;
    }
    FRegionWorker.reset();  // it has ended: nothing to wait for
    if (CreateRegionWorker)
        FRegionWorker = CreateRegionWorker(*this);
}

void TFilmCaptionList::StopRegionThread()
{
    std::unique_ptr<TCaptionRegionWorker> worker;
    {
        TGuard guard(FLock);
        worker = std::move(FRegionWorker);
    }
    // The thread takes the list lock in its rounds; it gives up waiting for it once told to
    // stop, so this works also for a caller that holds the lock.
    worker.reset();
}

bool TFilmCaptionList::RegionThreadRunning() const
{
    TGuard guard(FLock);
    return FRegionWorker && FRegionWorker->Running();
}

void TFilmCaptionList::SetFont(const TCaptionFont& font)
{
    TGuard guard(FLock);
    // A smaller font lowers the cached height by 16 per step of size, never below 0. Example: size
    // 20 to 18 gives 32, so 100 becomes 68. A larger font leaves the height as it is.
    if (font.Size < CaptionFont.Size) {
        int lower = (CaptionFont.Size - font.Size) * 16;
        int height = MaxBitmapHeight.load();
        // A compare-and-swap loop, because GetMaxBitmapHeight reads MaxBitmapHeight without the
        // list lock.
        while (!MaxBitmapHeight.compare_exchange_weak(height, std::max(0, height - lower)))
            ;
    }
    CaptionFont = font;
    if (FRegionWorker)
        FRegionWorker->SetFont(font);
}

TCaptionFont TFilmCaptionList::GetFont() const
{
    TGuard guard(FLock);
    return CaptionFont;
}

void TFilmCaptionList::SetTransparent(bool on)
{
    bool start;
    {
        TGuard guard(FLock);
        // The region thread starts only when transparency goes from off to on, and outside the
        // lock.
        start = on && !Transparent;
        Transparent = on;
    }
    if (start)
        StartRegionThread();
}

void TFilmCaptionList::RebuildCaption(int index, bool force)
{
    TGuard guard(FLock);
    TFilmCaptionData* caption = Get(index);
    // PrepareCaption runs with the list lock held.
    if (caption && PrepareCaption)
        PrepareCaption(*caption, force, CaptionFont);
}

int TFilmCaptionList::GetMaxBitmapHeight() const
{
    int height = MaxBitmapHeight.load();
    if (height > 0)
        return height;
    // Without a cached height, gives an estimate from line count and font size. Example: no
    // captions and font size 24 give 24.
    TGuard guard(FLock);
    return std::max(MaxLineCount, 1) * CaptionFont.Size;
}
