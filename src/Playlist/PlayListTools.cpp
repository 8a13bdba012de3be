// The playlist model.
#include "Playlist/PlayListTools.h"

#include "Playlist/M3UFile.h"
#include "Subtitles/SubTools.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cstdio>

std::string TPlayListItem::DisplayName() const
{
    // Falls back to the subtitle's name for an entry that was added with only a subtitle.
    std::string name = ExtractFileName(FileName);
    if (name.empty())
        name = ExtractFileName(SubtitleName);
    return name.empty() ? "???" : name;
}

std::string TPlayListItem::DurationText() const
{
    return Duration < 0 ? std::string() : FormatPlayTime(Duration);
}

TPlayListItem* TMediaPlayList::Entry(int position) const
{
    return position >= 0 && position < Count() ? Items[size_t(position)].get() : nullptr;
}

TPlayListItem* TMediaPlayList::AddEntry(const std::string& fileName, const std::string& subtitleName, double duration)
{
    // The set is tested rather than the vector, so the duplicate check does not scan the list. An
    // empty FileName with a subtitle is accepted once; the empty name then enters the set and
    // blocks a second such entry.
    if ((fileName.empty() && subtitleName.empty()) || FileNames.contains(fileName))
        return nullptr;
    Items.push_back(std::make_unique<TPlayListItem>(TPlayListItem{fileName, subtitleName, duration}));
    FileNames.insert(fileName);
    // The hook runs after the entry and its name are stored, so the view can already read the new
    // row.
    EntryAppended(Count() - 1);
    return Items.back().get();
}

int TMediaPlayList::IndexOfFile(const std::string& fileName) const
{
    // The set answers a miss without scanning; a hit still needs the linear scan to find the
    // position.
    if (!FileNames.contains(fileName))
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (Items[size_t(i)]->FileName == fileName)
            return i;
    return -1;
}

bool TMediaPlayList::DeleteEntry(int position)
{
    if (!Entry(position))
        return false;
    // EntryRemoving runs while the entry still exists, so a descendant can compare it with its
    // current entry before the item is freed.
    EntryRemoving(position);
    FileNames.erase(Items[size_t(position)]->FileName);
    Items.erase(Items.begin() + position);
    EntryRemoved(position);
    return true;
}

void TMediaPlayList::Clear()
{
    // Going from the end, each erase takes the last element and no positions shift between calls.
    // Each deletion still runs its own hooks, and EntriesCleared comes once afterwards.
    for (int i = Count() - 1; i >= 0; --i)
        DeleteEntry(i);
    EntriesCleared();
}

void TMediaPlayList::SortByName()
{
    // The names are folded once into one buffer and sorted as views of it: comparing the
    // entries themselves reached each name through two pointers and folded it anew every
    // time, which took seconds for a million entries.
    std::string folded;
    std::vector<size_t> starts;
    starts.reserve(Items.size() + 1);
    for (const auto& item : Items) {
        starts.push_back(folded.size());
        folded += item->FileName;
    }
    starts.push_back(folded.size());
    // Only ASCII letters are folded. Bytes of other letters are compared as they are, byte by
    // byte.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    // Each key is a view into folded plus the entry's old index. folded must not change while the
    // keys exist, because the views point into it. std::sort is not stable, which is why equal
    // names keep no particular order.
    std::vector<std::pair<std::string_view, size_t>> keys(Items.size());
    for (size_t i = 0; i < Items.size(); ++i)
        keys[i] = {std::string_view(folded).substr(starts[i], starts[i + 1] - starts[i]), i};
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::unique_ptr<TPlayListItem>> sorted;
    sorted.reserve(Items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(Items[key.second]));
    // Only the owning pointers move, so the items keep their addresses and a current-entry pointer
    // held elsewhere stays valid across a sort.
    Items = std::move(sorted);
    EntriesSorted();
}

bool TListViewPlayList::AddFiles(const std::vector<std::string>& fileNames,
                                 const std::vector<std::string>* subtitleNames, bool findSubtitles, bool clearFirst)
{
    struct UpdateGuard {
        TPlayListView* View;
        // The guard pairs BeginUpdate with EndUpdate even when ReadM3UFile throws, so the view
        // never stays inside an update.
        explicit UpdateGuard(TPlayListView* view) : View(view) { if (View) View->BeginUpdate(); }
        ~UpdateGuard() { if (View) View->EndUpdate(); }
    } guard(View);
    if (clearFirst)
        Clear();
    bool processed = false;
    TSubtitleFolderCache folders;  // many names usually share a few folders
    for (size_t i = 0; i < fileNames.size(); ++i) {
        // Set for any name at all, even one refused as a duplicate, so the result only says that
        // fileNames was not empty.
        processed = true;
        std::string path = ExpandFileName(fileNames[i]);
        if (IsM3UFile(path)) {
            // Entries read from a list get no subtitle and no search for one.
            for (const TM3UEntry& entry : ReadM3UFile(path))
                AddEntry(entry.FileName, "", entry.Duration);
            continue;
        }
        std::string subtitle;
        if (subtitleNames && i < subtitleNames->size())
            subtitle = (*subtitleNames)[i];
        // An empty subtitle name given for i counts as none and allows the search.
        if (subtitle.empty() && findSubtitles)
            subtitle = FindSubtitleFile("", path, folders).value_or("");
        AddEntry(path, subtitle, -1);
    }
    return processed;
}

std::string TListViewPlayList::RandomFile()
{
    // Needs at least one entry; both callers return early on an empty list.
    std::uniform_int_distribution<int> pick(0, Count() - 1);
    SetCurrent(Entry(pick(Random)));
    return CurrentItem->FileName;
}

std::string TListViewPlayList::NextFile(const std::string& fileName)
{
    if (Count() == 0)
        return {};
    if (Shuffle)
        return RandomFile();
    // An unknown name gives −1 + 1 = 0, the first entry. Example with 3 entries: after position 2,
    // p is 3. With RepeatList it wraps to 0; without it the current entry is cleared.
    int p = IndexOfFile(fileName) + 1;
    if (p >= Count()) {
        if (!RepeatList) {
            SetCurrent(nullptr);
            return {};
        }
        p = 0;
    }
    SetCurrent(Entry(p));
    return CurrentItem->FileName;
}

std::string TListViewPlayList::NextFile()
{
    return NextFile(CurrentItem ? CurrentItem->FileName : std::string());
}

std::string TListViewPlayList::PreviousFile(const std::string& fileName)
{
    if (Count() == 0)
        return {};
    if (Shuffle)
        return RandomFile();
    // An unknown name gives −1 and is treated like the first entry. With RepeatList, p becomes
    // Count and the last entry is chosen; without it nothing changes.
    int p = IndexOfFile(fileName);
    if (p <= 0) {
        if (!RepeatList)
            return {};
        p = Count();
    }
    SetCurrent(Entry(p - 1));
    return CurrentItem->FileName;
}

std::string TListViewPlayList::PreviousFile()
{
    return PreviousFile(CurrentItem ? CurrentItem->FileName : std::string());
}

int TListViewPlayList::CurrentPosition() const
{
    // A linear search by pointer. A null CurrentItem ends the loop at once.
    for (int i = 0; CurrentItem && i < Count(); ++i)
        if (Entry(i) == CurrentItem)
            return i;
    return -1;
}

bool TListViewPlayList::SelectFile(const std::string& fileName)
{
    return SelectPosition(IndexOfFile(fileName));
}

bool TListViewPlayList::SelectPosition(int position)
{
    TPlayListItem* item = Entry(position);
    if (!item)
        return false;
    SetCurrent(item);
    return true;
}

void TListViewPlayList::ClearCurrent()
{
    SetCurrent(nullptr);
}

void TListViewPlayList::SetCurrent(TPlayListItem* item)
{
    // Every change of the current entry passes through here, so the view hears of each one.
    CurrentItem = item;
    if (View)
        View->CurrentChanged(CurrentPosition());
}

void TListViewPlayList::Clear()
{
    if (View)
        View->BeginUpdate();
    TMediaPlayList::Clear();
    if (View)
        View->EndUpdate();
}

bool TListViewPlayList::SetSubtitle(const std::string& fileName, const std::string& subtitleName)
{
    // Entry(−1) is nullptr, so an unknown name just returns false. The view is not told of the
    // change.
    TPlayListItem* item = Entry(IndexOfFile(fileName));
    if (item)
        item->SubtitleName = subtitleName;
    return item != nullptr;
}

bool TListViewPlayList::SetDuration(const std::string& fileName, double duration)
{
    int position = IndexOfFile(fileName);
    TPlayListItem* item = Entry(position);
    if (!item)
        return false;
    item->Duration = duration;
    // Tells the view so that the row's duration text is redrawn.
    if (View)
        View->RowChanged(position);
    return true;
}

std::string TListViewPlayList::JoinedNames(std::string TPlayListItem::*name) const
{
    std::string text;
    for (int i = 0; i < Count(); ++i)
        text += (i ? "\r" : "") + Entry(i)->*name;
    return text;
}

std::string TListViewPlayList::AllFileNames() const
{
    return JoinedNames(&TPlayListItem::FileName);
}

std::string TListViewPlayList::AllSubtitleNames() const
{
    return JoinedNames(&TPlayListItem::SubtitleName);
}

std::string TListViewPlayList::RowNumberText(int row)
{
    char buffer[16];
    // %.2d pads to at least two digits: row 0 gives "01" and row 99 gives "100". The buffer is
    // large enough for any int.
    std::snprintf(buffer, sizeof buffer, "%.2d", row + 1);
    return buffer;
}

void TListViewPlayList::EntryAppended(int position)
{
    if (View)
        View->RowAppended(position);
}

void TListViewPlayList::EntryRemoving(int position)
{
    // The current pointer is dropped before the entry goes, so CurrentItem never points at a
    // deleted item.
    if (Entry(position) == CurrentItem)
        SetCurrent(nullptr);
    if (View)
        View->RowRemoving(position);
}

void TListViewPlayList::EntryRemoved(int position)
{
    if (View)
        View->RowRemoved(position);
}

void TListViewPlayList::EntriesSorted()
{
    if (View)
        View->RowsRefilled();
}

void TListViewPlayList::EntriesCleared()
{
    if (View)
        View->Cleared();
}
