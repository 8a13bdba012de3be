// Timing corrections of a caption list.
#include "Subtitles/SubtitleIntellect.h"

#include "Subtitles/TextCaptionList.h"
#include "qlib/TextCodec.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A caption as the steps see it. The steps delete only the caption at the walk's position or
// the one after it, so each step is one pass that copies the survivors: no step costs more
// than linear time, whatever the list holds.
struct TWorkCaption {
    std::string Text;
    int Lines = 0;
    double Len = 0;     // characters, the CR between lines included
    double Start = 0;
    double Duration = 0;
    int Origin = 0;     // index in the list before Analyse
    std::shared_ptr<TFilmCaptionData> Joined;  // the text and lines after joining, if joined
};

void TakeText(TWorkCaption& caption, const TFilmCaptionData& data)
{
    caption.Text = data.GetText();
    caption.Lines = data.LineCount();
    caption.Len = double(Utf8Length(caption.Text));
}

using TOptions = TSubtitleIntellectOptions;

double TextDuration(const TWorkCaption& c, const TOptions& o)
{
    double duration = c.Len * o.SingleCharDuration;
    if (duration < o.MinTextDuration)
        return o.MinTextDuration;
    return std::min(duration, c.Lines * o.DefaultTextDuration);
}

// {1}
void SetReadingDurations(std::vector<TWorkCaption>& captions, const TOptions& o)
{
    TraceLine("[TSubtitleIntellect.Analyse] {1} Calculating Text Duration for all subtitles");
    for (auto& c : captions)
        c.Duration = TextDuration(c, o);
}

// {2}: the most lines a kept caption has.
int DropDuplicatesAndCutOverlaps(std::vector<TWorkCaption>& captions)
{
    int maxLines = 0;
    std::vector<TWorkCaption> kept;
    kept.reserve(captions.size());
    for (size_t k = 0; k + 1 < captions.size(); ++k) {
        TWorkCaption& c = captions[k];
        const TWorkCaption& n = captions[k + 1];
        const int i = int(kept.size());
        if ((c.Start == n.Start && c.Text == n.Text) || c.Text.empty()) {
            TraceFormat("[TSubtitleIntellect.Analyse] {2} Deleting subtitle %d) \"%s\"", i, c.Text.c_str());
            continue;
        }
        maxLines = std::max(maxLines, c.Lines);
        if (c.Start + c.Duration > n.Start) {
            double old = c.Duration;
            c.Duration = n.Start - c.Start;
            TraceFormat("[TSubtitleIntellect.Analyse] {2} Updating Caption Duration %d) %.2f->%.2f \"%s\"", i, old,
                        c.Duration, c.Text.c_str());
        }
        kept.push_back(std::move(c));
    }
    kept.push_back(std::move(captions.back()));
    captions = std::move(kept);
    return maxLines;
}

// {3} for a file's own times: a caption too short to read gets what room there is before the next.
void LengthenUnreadableCaptions(std::vector<TWorkCaption>& captions, const TOptions& o)
{
    for (size_t i = 0; i < captions.size(); ++i) {
        TWorkCaption& c = captions[i];
        double room = i + 1 < captions.size() ? captions[i + 1].Start - c.Start : TextDuration(c, o);
        double wanted = std::min(o.CalculateTextDuration ? TextDuration(c, o) : o.MinTextDuration, room);
        if (c.Duration >= wanted)
            continue;
        TraceFormat("[TSubtitleIntellect.Analyse] {3} Updating Caption Duration %d) %.2f->%.2f \"%s\"", int(i),
                    c.Duration, wanted, c.Text.c_str());
        c.Duration = wanted;
    }
}

// {3}
void LengthenShortCaptions(std::vector<TWorkCaption>& captions, const TOptions& o)
{
    for (size_t i = 0; i + 1 < captions.size(); ++i) {
        TWorkCaption& c = captions[i];
        if (c.Duration >= o.MinTextDuration)
            continue;
        double gap = captions[i + 1].Start - c.Start;
        double old = c.Duration;
        c.Duration = gap <= o.DefaultTextDuration ? gap : TextDuration(c, o);
        TraceFormat("[TSubtitleIntellect.Analyse] {3} Updating Caption Duration %d) %.2f->%.2f \"%s\"", int(i), old,
                    c.Duration, c.Text.c_str());
    }
}

// {4}/{5}: c is the caption at position j (held aside while it may still absorb its
// successor); the output so far holds positions 0..j-1.
void JoinAndShift(std::vector<TWorkCaption>& captions, const TOptions& o, int maxLines)
{
    std::vector<TWorkCaption> out;
    out.reserve(captions.size());
    TWorkCaption c = std::move(captions[0]);
    for (size_t k = 1; k < captions.size(); ++k) {
        TWorkCaption& n = captions[k];
        const TWorkCaption* after = k + 1 < captions.size() ? &captions[k + 1] : nullptr;
        const int j = int(out.size());
        bool skip = c.Duration >= o.MinTextDuration &&
                    (!o.CalculateTextDuration || c.Duration >= c.Len * o.SingleCharDuration ||
                     maxLines + 1 < c.Lines + n.Lines);
        if (!skip && o.AllowedTextConcat && maxLines >= c.Lines + n.Lines && c.Len < o.AllowedCharLengthForConcat &&
            n.Len < o.AllowedCharLengthForConcat) {
            double old = c.Duration;
            auto joined = std::make_shared<TFilmCaptionData>(c.Text + "\r" + n.Text, nullptr, 0.0, 0.0);
            TakeText(c, *joined);
            c.Joined = std::move(joined);
            c.Duration = n.Start + n.Duration - c.Start;
            TraceFormat("[TSubtitleIntellect.Analyse] {4} Concated Captions %d+%d) %.2f->%.2f \"%s\"", j, j + 1, old,
                        c.Duration, c.Text.c_str());
            continue;  // the same j again, with the caption after n
        }
        if (!skip && o.AllowedTextShift) {
            double free = after ? after->Start - (n.Start + n.Duration) : 2 * o.DefaultTextDuration;
            if (free > 0) {
                if (!(n.Duration > o.MinTextDuration))
                    free /= 2;
                free = std::min(free, o.MaxTextShiftOffset);
                double old = c.Duration;
                c.Duration = std::min(c.Duration + free, o.DefaultTextDuration);
                TraceFormat("[TSubtitleIntellect.Analyse] {5} Updated Duration %d) %.2f->%.2f \"%s\"", j, old,
                            c.Duration, c.Text.c_str());
                if (c.Start + c.Duration > n.Start) {
                    double oldStart = n.Start;
                    n.Start = c.Start + c.Duration;
                    TraceFormat("[TSubtitleIntellect.Analyse] {5} Subtitle shifted %d) %.2f->%.2f \"%s\"", j + 1,
                                oldStart, n.Start, n.Text.c_str());
                }
            }
        }
        out.push_back(std::move(c));
        c = std::move(n);
    }
    out.push_back(std::move(c));
    captions = std::move(out);
}

// {6}
void KeepPauses(std::vector<TWorkCaption>& captions, const TOptions& o)
{
    for (size_t k = 0; k + 1 < captions.size(); ++k) {
        TWorkCaption& c = captions[k];
        double gap = captions[k + 1].Start - (c.Start + c.Duration);
        if (gap < o.TextPauseDelay && c.Duration - (o.TextPauseDelay - gap) > o.MinTextDuration) {
            double old = c.Duration;
            c.Duration -= o.TextPauseDelay - gap;
            TraceFormat("[TSubtitleIntellect.Analyse] {6} Updated Duration %d) %.2f->%.2f \"%s\"", int(k), old,
                        c.Duration, c.Text.c_str());
        }
    }
}

// Back into the list: survivors move down to their new positions (a caption only ever moves
// towards the front), then the surplus is cut off the end.
void WriteBack(TFilmCaptionList& list, const std::vector<TWorkCaption>& captions)
{
    for (size_t i = 0; i < captions.size(); ++i) {
        const TWorkCaption& c = captions[i];
        TFilmCaptionData* target = list.Get(int(i));
        if (c.Origin != int(i))
            target->AssignFrom(*list.Get(c.Origin));
        if (c.Joined)
            target->AssignFrom(*c.Joined);
        target->SetStartTime(c.Start);
        target->SetDuration(c.Duration);
    }
    for (int i = list.Count() - 1; i >= int(captions.size()); --i)
        list.Delete(i);
    list.UpdateMaxLineCount();
}

} // namespace

bool TSubtitleIntellect::Analyse()
{
    std::lock_guard guard(Lock);
    if (!List)
        return false;
    List->Lock();
    struct Unlocker {
        TFilmCaptionList* List;
        ~Unlocker() { List->Unlock(); }
    } unlocker{List};
    const int count = List->Count();
    if (count == 0)
        return false;

    std::vector<TWorkCaption> captions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TFilmCaptionData* data = List->Get(i);
        TakeText(captions[size_t(i)], *data);
        captions[size_t(i)].Start = data->StartTime();
        captions[size_t(i)].Duration = data->Duration();
        captions[size_t(i)].Origin = i;
    }
    // A file that gives every caption its end was timed by someone: its times stay, and only
    // what is broken in them (duplicates, overlaps, captions too short to read) is repaired.
    const TOptions& options = *this;
    if (SubtitleFormatTable[List->Format].EndTimes) {
        DropDuplicatesAndCutOverlaps(captions);
        LengthenUnreadableCaptions(captions, options);
    } else {
        if (CalculateTextDuration)
            SetReadingDurations(captions, options);
        int maxLines = DropDuplicatesAndCutOverlaps(captions);
        LengthenShortCaptions(captions, options);
        JoinAndShift(captions, options, std::min(maxLines, MaxTextLineCountForConcat));
        KeepPauses(captions, options);
    }
    WriteBack(*List, captions);
    return false;
}
