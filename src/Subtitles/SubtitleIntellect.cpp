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
    const bool fileTimes = SubtitleFormatTable[List->Format].EndTimes;
    auto textDuration = [this](const TWorkCaption& c) {
        double duration = c.Len * SingleCharDuration;
        if (duration < MinTextDuration)
            return MinTextDuration;
        return std::min(duration, c.Lines * DefaultTextDuration);
    };

    // {1}
    if (CalculateTextDuration && !fileTimes) {
        TraceLine("[TSubtitleIntellect.Analyse] {1} Calculating Text Duration for all subtitles");
        for (auto& c : captions)
            c.Duration = textDuration(c);
    }

    // {2}
    int maxLines = 0;
    {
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
    }

    // {3}
    if (fileTimes) {
        for (size_t i = 0; i < captions.size(); ++i) {
            TWorkCaption& c = captions[i];
            double room = i + 1 < captions.size() ? captions[i + 1].Start - c.Start : textDuration(c);
            double wanted = std::min(CalculateTextDuration ? textDuration(c) : MinTextDuration, room);
            if (c.Duration >= wanted)
                continue;
            TraceFormat("[TSubtitleIntellect.Analyse] {3} Updating Caption Duration %d) %.2f->%.2f \"%s\"", int(i),
                        c.Duration, wanted, c.Text.c_str());
            c.Duration = wanted;
        }
    }
    for (size_t i = 0; i + 1 < captions.size() && !fileTimes; ++i) {
        TWorkCaption& c = captions[i];
        if (c.Duration >= MinTextDuration)
            continue;
        double gap = captions[i + 1].Start - c.Start;
        double old = c.Duration;
        c.Duration = gap <= DefaultTextDuration ? gap : textDuration(c);
        TraceFormat("[TSubtitleIntellect.Analyse] {3} Updating Caption Duration %d) %.2f->%.2f \"%s\"", int(i), old,
                    c.Duration, c.Text.c_str());
    }
    maxLines = std::min(maxLines, MaxTextLineCountForConcat);

    // {4}/{5}: c is the caption at position j (held aside while it may still absorb its
    // successor); the output so far holds positions 0..j-1.
    if (!fileTimes) {
        std::vector<TWorkCaption> out;
        out.reserve(captions.size());
        TWorkCaption c = std::move(captions[0]);
        for (size_t k = 1; k < captions.size(); ++k) {
            TWorkCaption& n = captions[k];
            const TWorkCaption* after = k + 1 < captions.size() ? &captions[k + 1] : nullptr;
            const int j = int(out.size());
            bool skip = c.Duration >= MinTextDuration &&
                        (!CalculateTextDuration || c.Duration >= c.Len * SingleCharDuration ||
                         maxLines + 1 < c.Lines + n.Lines);
            if (!skip && AllowedTextConcat && maxLines >= c.Lines + n.Lines && c.Len < AllowedCharLengthForConcat &&
                n.Len < AllowedCharLengthForConcat) {
                double old = c.Duration;
                auto joined = std::make_shared<TFilmCaptionData>(c.Text + "\r" + n.Text, nullptr, 0.0, 0.0);
                TakeText(c, *joined);
                c.Joined = std::move(joined);
                c.Duration = n.Start + n.Duration - c.Start;
                TraceFormat("[TSubtitleIntellect.Analyse] {4} Concated Captions %d+%d) %.2f->%.2f \"%s\"", j, j + 1, old,
                            c.Duration, c.Text.c_str());
                continue;  // the same j again, with the caption after n
            }
            if (!skip && AllowedTextShift) {
                double free = after ? after->Start - (n.Start + n.Duration) : 2 * DefaultTextDuration;
                if (free > 0) {
                    if (!(n.Duration > MinTextDuration))
                        free /= 2;
                    free = std::min(free, MaxTextShiftOffset);
                    double old = c.Duration;
                    c.Duration = std::min(c.Duration + free, DefaultTextDuration);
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
    for (size_t k = 0; k + 1 < captions.size() && !fileTimes; ++k) {
        TWorkCaption& c = captions[k];
        double gap = captions[k + 1].Start - (c.Start + c.Duration);
        if (gap < TextPauseDelay && c.Duration - (TextPauseDelay - gap) > MinTextDuration) {
            double old = c.Duration;
            c.Duration -= TextPauseDelay - gap;
            TraceFormat("[TSubtitleIntellect.Analyse] {6} Updated Duration %d) %.2f->%.2f \"%s\"", int(k), old,
                        c.Duration, c.Text.c_str());
        }
    }

    // Back into the list: survivors move down to their new positions (a caption only ever
    // moves towards the front), then the surplus is cut off the end.
    for (size_t i = 0; i < captions.size(); ++i) {
        const TWorkCaption& c = captions[i];
        TFilmCaptionData* target = List->Get(int(i));
        if (c.Origin != int(i))
            target->AssignFrom(*List->Get(c.Origin));
        if (c.Joined)
            target->AssignFrom(*c.Joined);
        target->SetStartTime(c.Start);
        target->SetDuration(c.Duration);
    }
    for (int i = List->Count() - 1; i >= int(captions.size()); --i)
        List->Delete(i);
    List->UpdateMaxLineCount();
    return false;
}
