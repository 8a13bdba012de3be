// TPlaylist: the borderless skinned window that shows the playlist and lets the user play,
// remove, crop, select, sort, shuffle and repeat entries, add files and drop them on it.
#pragma once

#include "Playlist/PlayListTools.h"
#include "Components/Widgets/WindowDrag.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QProgressBar;
class QTableView;
class TPlaylistRows;
class TRegionedButton;

class TPlaylist : public QWidget, public TPlayListView {
public:
    // Shows model (which must outlive the window) and becomes its list view. owner: the main
    // window the playlist stays with.
    TPlaylist(TListViewPlayList& model, QWidget* owner);
    ~TPlaylist() override;

    TListViewPlayList& Model() const { return FModel; }
    QTableView* ListView() const { return FListView; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    bool Shuffle() const { return FModel.Shuffle; }
    void SetShuffle(bool on);
    bool RepeatList() const { return FModel.RepeatList; }
    void SetRepeatList(bool on);

    // The current entry's file; without one, the next file of the empty name (which makes the
    // first entry, or a random one when shuffling, current).
    std::string CurrentFile();
    std::string CurrentSubtitle() const;
    std::string AllFileNames() const { return FModel.AllFileNames(); }
    std::string AllSubtitleNames() const { return FModel.AllSubtitleNames(); }
    // Captions and hints in the current language.
    void ApplyLanguage();
    // First start (no stored place): 308 x 394 near the screen's centre; else the stored place,
    // at least 70 x 60, kept on the screen.
    void PlaceOnScreen(bool layoutUnset, QRect stored);

    // The user's commands (buttons, menu, keys).
    void PlaySelectedItem();
    void RemoveSelected();
    void Crop();
    void ClearList();
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    void SortByName();
    void ToggleShuffle();
    void ToggleRepeat();
    void PlayPrevious();
    void PlayNext();
    // Rows selected in the list view, top first.
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);

    // Work in progress (adding many files): done of total; total 0 hides the bar.
    void ShowProgress(int done, int total);

    // The button of a name ("rbShuffle", ...), or nullptr.
    TRegionedButton* Button(const char* name) const;
    // The menu item of a name ("MenuPlayItems", ...), or nullptr.
    QAction* MenuItem(const char* name) const;

    // Events for the controller.
    std::function<void(TPlayListItem* entry)> OnPlayItem;
    std::function<void()> OnAddFile;
    std::function<void()> OnAddDir;
    std::function<void()> OnSaveList;
    std::function<void(const std::vector<std::string>& files)> OnDropFiles;
    // A key no item of the window took; true when the controller used it.
    std::function<bool(QKeyEvent* event)> OnShortCut;
    // The window was shown or hidden (also by its own hide button).
    std::function<void(bool visible)> OnVisibleChanged;

    static constexpr int DropInterval = 111;  // ms, a drop is handed on after this
    static constexpr int MaxDroppedNameLength = 512;

    // TPlayListView
    void BeginUpdate() override;
    void EndUpdate() override;
    void RowAppended(int row) override;
    void RowRemoving(int row) override;
    void RowRemoved(int row) override;
    void RowChanged(int row) override;
    void RowsRefilled() override;
    void Cleared() override;
    void CurrentChanged(int row) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TButtonPlace {
        TRegionedButton* Button;
        int X, Y;  // negative: from the right or bottom edge
    };

    TRegionedButton* NewButton(const char* name, int x, int y, int w, int h, std::function<void()> action);
    QAction* NewItem(const char* name, QKeySequence shortcut, std::function<void()> action);
    void BuildMenu();
    void Layout();
    void UpdateColumnWidths();
    void RefreshButtons();
    // Removes the rows whose selection equals removeSelected, top to bottom.
    void RemoveRows(bool removeSelected);
    void DropTimerFired();

    TListViewPlayList& FModel;
    QImage FBackground;
    QTableView* FListView = nullptr;
    TPlaylistRows* FRows = nullptr;
    QProgressBar* FProgress = nullptr;
    QMenu* FPopupMenu = nullptr;
    std::vector<TButtonPlace> FButtons;
    std::vector<QAction*> FItems;
    QTimer FDropTimer;  // `Timer` of the form
    std::vector<std::string> FDroppedFiles;
    TWindowDrag FDrag;
};
