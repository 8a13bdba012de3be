// The playlist model: the ordered media files with their subtitle files and durations, no
// duplicates, the current entry, next/previous in order or at random, repeat, sorting.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

struct TPlayListItem {
    std::string FileName;      // full path of the media file
    std::string SubtitleName;  // path of its subtitle file, or empty
    double Duration = -1;      // seconds; negative = unknown

    // File-name part of FileName, else of SubtitleName, else "???".
    std::string DisplayName() const;
    // "h:mm:ss" (hours modulo 24) or "0:mm:ss"; empty when the duration is unknown.
    std::string DurationText() const;
};

// Owns its entries in playlist order. Descendants mirror the list through the two hooks.
class TMediaPlayList {
public:
    TMediaPlayList() = default;
    TMediaPlayList(const TMediaPlayList&) = delete;
    TMediaPlayList& operator=(const TMediaPlayList&) = delete;
    virtual ~TMediaPlayList() = default;

    int Count() const { return int(Items.size()); }
    TPlayListItem* Entry(int position) const;  // nullptr outside 0..Count-1

    // The new entry, or nullptr when an entry with exactly this FileName exists (letter case
    // counts) or both names are empty.
    TPlayListItem* AddEntry(const std::string& fileName, const std::string& subtitleName, double duration);
    int IndexOfFile(const std::string& fileName) const;  // first exact match, or -1
    bool DeleteEntry(int position);                      // false for a bad position
    void Clear();                                        // from the last entry to the first
    // Sorts by FileName ignoring the case of ASCII letters (entries equal so compared keep
    // no particular order).
    void SortByName();

protected:
    virtual void EntryAppended(int position) {}
    virtual void EntryRemoving(int position) {}
    virtual void EntryRemoved(int position) {}
    virtual void EntriesSorted() {}
    virtual void EntriesCleared() {}

private:
    std::vector<std::unique_ptr<TPlayListItem>> Items;
    std::unordered_set<std::string> FileNames;  // keeps the duplicate test cheap for long lists
};

// What a list view showing the playlist is told; the playlist window implements it. Rows are
// entry positions; their texts come from TListViewPlayList::RowNumberText and the entry.
class TPlayListView {
public:
    virtual ~TPlayListView() = default;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    virtual void RowAppended(int row) {}
    virtual void RowRemoving(int row) {}
    virtual void RowRemoved(int row) {}       // the entry is gone; later rows moved up
    virtual void RowChanged(int row) {}        // its duration text changed
    virtual void RowsRefilled() {}             // every row, after sorting
    virtual void Cleared() {}                  // no rows left; column widths go to 0
    virtual void CurrentChanged(int row) {}    // -1: none (repaint), else bring the row into view
};

// The player's playlist: the model plus the current entry, repeat and shuffle, shown in a
// list view (not owned; may be none).
class TListViewPlayList : public TMediaPlayList {
public:
    explicit TListViewPlayList(TPlayListView* view = nullptr) : View(view) {}

    // The list view the entries show in (none: nullptr); not owned.
    void SetView(TPlayListView* view) { View = view; }
    TPlayListView* ListView() const { return View; }

    bool RepeatList = false;
    bool Shuffle = false;

    // Adds each name (expanded to a full path; ".m3u" files are read as lists), with the
    // subtitle given in subtitleNames[i] or, when findSubtitles, the one found beside the
    // media file. True when at least one name was processed. Throws EPlayListError for a
    // list that cannot be read (entries added before stay).
    bool AddFiles(const std::vector<std::string>& fileNames, const std::vector<std::string>* subtitleNames,
                  bool findSubtitles, bool clearFirst);

    // The file after fileName (the first for an unknown name), wrapping with RepeatList, or a
    // random one with Shuffle; it becomes Current. Empty (and no Current) after the last
    // entry without repeat.
    std::string NextFile(const std::string& fileName);
    std::string NextFile();
    // The file before fileName, wrapping with RepeatList; empty at the first entry without
    // repeat (Current unchanged).
    std::string PreviousFile(const std::string& fileName);
    std::string PreviousFile();

    TPlayListItem* Current() const { return CurrentItem; }
    int CurrentPosition() const;  // -1 without Current
    bool SelectFile(const std::string& fileName);
    bool SelectPosition(int position);
    void ClearCurrent();

    // Clears the list as one update of the list view.
    void Clear();

    bool SetSubtitle(const std::string& fileName, const std::string& subtitleName);
    bool SetDuration(const std::string& fileName, double duration);

    // All file names (or subtitle names) joined with a CR between entries.
    std::string AllFileNames() const;
    std::string AllSubtitleNames() const;

    static std::string RowNumberText(int row);  // "01" for the first row

protected:
    void EntryAppended(int position) override;
    void EntryRemoving(int position) override;
    void EntryRemoved(int position) override;
    void EntriesSorted() override;
    void EntriesCleared() override;

private:
    void SetCurrent(TPlayListItem* item);
    std::string RandomFile();
    std::string JoinedNames(std::string TPlayListItem::*name) const;

    TPlayListView* View;
    TPlayListItem* CurrentItem = nullptr;
    std::mt19937 Random{std::random_device{}()};
};
