/*
 * Edits a caption list in place for the subtitle editor: moving a caption whose start changed,
 * inserting an empty one, shifting starts, and converting text for the one-line edit. Moves rotate
 * contents between slots, so the caption objects stay put and only their data travels. Every
 * change to the list ends with the list's Edited.
 */
#include "Subtitles/CaptionEditing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double NewCaptionDuration = 4.0;  // seconds, when the list names no default

}  // namespace

// Scans away from index towards the new start. With starts [1,3,5,7], index 3 and seconds 4, it
// goes backward: 5 > 4, then 3 <= 4, so 2. With index 0 and seconds 6, it goes forward: 3 and 5 <
// 6, then 7 >= 6, so 2. An index out of range comes back unchanged.
int IndexForStart(const TFilmCaptionList& list, int index, double seconds)
{
    list.Lock();
    const int count = list.Count();
    int result = index;
    if (index >= 0 && index < count) {
        if (seconds < list.Get(index)->StartTime()) {
            result = 0;
            for (int i = index - 1; i >= 0; --i)
                if (list.Get(i)->StartTime() <= seconds) {
                    result = i + 1;
                    break;
                }
        } else {
            result = count - 1;
            for (int i = index + 1; i < count; ++i)
                if (list.Get(i)->StartTime() >= seconds) {
                    result = i - 1;
                    break;
                }
        }
    }
    list.Unlock();
    return result;
}

int MoveCaptionTo(TFilmCaptionList& list, int index, double seconds)
{
    if (!std::isfinite(seconds))
        return -1;
    list.Lock();
    if (index < 0 || index >= list.Count()) {
        list.Unlock();
        return -1;
    }
    const int target = IndexForStart(list, index, seconds);
    if (target == index) {
        list.Get(index)->SetStartTime(seconds);
    } else {
        // The content is copied aside first because the shift below overwrites its slot. With
        // index 3 and target 1, slot 3 takes slot 2, slot 2 takes slot 1, and slot 1 takes the
        // copy.
        TFilmCaptionData moved(std::string(), nullptr, 0, 0);
        moved.AssignFrom(*list.Get(index));
        moved.SetStartTime(seconds);
        if (target < index)
            for (int i = index; i > target; --i)
                list.Get(i)->AssignFrom(*list.Get(i - 1));
        else
            for (int i = index; i < target; ++i)
                list.Get(i)->AssignFrom(*list.Get(i + 1));
        list.Get(target)->AssignFrom(moved);
    }
    list.Edited();
    list.Unlock();
    return target;
}

int InsertEmptyCaption(TFilmCaptionList& list, int index, double seconds)
{
    const double duration = list.DefaultDuration > 0 ? list.DefaultDuration : NewCaptionDuration;
    TFilmCaptionData caption(std::string(), nullptr, duration, std::max(0.0, seconds));
    int result = list.Insert(index, &caption);
    list.Edited();
    return result;
}

void OffsetCaptions(TFilmCaptionList& list, double seconds, TOffsetRange range, int selected)
{
    if (!std::isfinite(seconds))
        return;
    list.Lock();
    const int count = list.Count();
    int first = 0, last = count - 1;
    // A negative selected gives last -1, and a selected past the end puts first beyond last, so
    // nothing moves in either case; captions are not re-sorted here.
    if (range == orUpToSelected)
        last = std::min(selected, count - 1);
    else if (range == orFromSelected)
        first = std::max(selected, 0);
    for (int i = first; i <= last; ++i) {
        TFilmCaptionData* caption = list.Get(i);
        caption->SetStartTime(std::max(0.0, caption->StartTime() + seconds));
    }
    list.Edited();
    list.Unlock();
}

std::string TextForEdit(const std::string& text)
{
    std::string result = text;
    std::replace(result.begin(), result.end(), '\r', '|');
    return result;
}

std::string TextFromEdit(const std::string& edited)
{
    std::string result = edited;
    std::replace(result.begin(), result.end(), '|', '\r');
    return result;
}
