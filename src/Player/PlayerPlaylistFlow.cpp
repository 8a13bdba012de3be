// TQorvaPlayer: the playlist window — its creation and wiring, showing and hiding it, its
// keys, dropped files added a slice at a time, and its place stored at exit.
#include "Player/QorvaPlayerApp.h"
#include "Settings/TextIds.h"

#include "Player/Window/PlayerControlWindow.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Playlist/M3UFile.h"
#include "Playlist/Window/PlayListWindow.h"
#include "Settings/Languages.h"
#include "Subtitles/SubTools.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

// What waits to be added: dropped names (media types only), chosen files or a folder's, and
// the entries of the lists among them.
struct TPlaylistAddJob {
    struct TItem {
        std::string Name;
        double Duration = -1;
        bool Listed = false;  // an entry of an M3U list: added as written
    };
    std::vector<TItem> Names;
    size_t Next = 0;
    bool Dropped = false;
    bool WasEmpty = false;
    int Added = 0;
    TSubtitleFolderCache Folders;  // dropped files usually share a folder
};

namespace {

// Lists up to this long are added at once; longer ones a slice per turn of the event loop,
// each slice at most SliceTime long, with the count shown in the playlist window.
constexpr size_t AtOnceNames = 256;
constexpr qint64 SliceTime = 25;  // ms

} // namespace

void TQorvaPlayer::CreatePlaylistWindow()
{
    PlaylistWindow = new TPlaylist(*FPlayList, FView);
    TPlaylist& window = *PlaylistWindow;
    window.setAcceptDrops(Settings->DragAcceptFiles);
    int x = 0, y = 0, width = 0, height = 0;
    Settings->GetPlayListPosition(x, y);
    Settings->GetPlayListSize(width, height);
    window.PlaceOnScreen(Settings->WindowLayoutUnset, QRect(x, y, width, height));
    window.SetShuffle(Settings->PlayListShuffle);
    window.SetRepeatList(Settings->PlayListRepeatMedia);
    window.OnVisibleChanged = [this](bool visible) {
        if (!Terminating)
            Settings->PlayListVisible = visible;
    };
    window.OnShortCut = [this](QKeyEvent* event) { return PlaylistShortCut(event); };
    if (IsDvdMode())
        return;
    window.OnPlayItem = [this](TPlayListItem* entry) { PlayListItemActivated(FPlayList->IndexOfFile(entry->FileName)); };
    window.OnAddFile = [this] { AddFilms(); };
    window.OnAddDir = [this] { AddDirectory(); };
    window.OnSaveList = [this] { SavePlaylist(); };
    window.OnDropFiles = [this](const std::vector<std::string>& files) { DropFiles(files); };
    ShowPlaylist(Settings->PlayListVisible);
}

bool TQorvaPlayer::PlaylistShortCut(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        TraceLine("[TQorvaPlayer.FormShortCut] VK_F4 shortcur handled");
        if (Settings->CloseApplicationOnAltF4)
            ExitPlayer();
        return true;
    }
    return FView && FView->HandleKey(event);
}

void TQorvaPlayer::ShowPlaylist(bool visible)
{
    Settings->PlayListVisible = visible;
    if (!PlaylistWindow)
        return;
    bool hadFocus = PlaylistWindow->isActiveWindow();
    PlaylistWindow->setVisible(visible);
    if (visible) {
        PlaylistWindow->raise();
        return;
    }
    // The keys go on working: the focus moves to the panel, else to the main window.
    if (hadFocus || (Panel && !Panel->isActiveWindow() && !FView->isActiveWindow())) {
        if (Panel && Panel->isEnabled() && Panel->isVisible())
            Panel->activateWindow();
        else if (FView->isEnabled())
            FView->activateWindow();
    }
}

void TQorvaPlayer::StorePlaylistSettings()
{
    if (!PlaylistWindow)
        return;
    QRect bounds = PlaylistWindow->geometry();
    Settings->PlayListPositionX = bounds.x();
    Settings->PlayListPositionY = bounds.y();
    Settings->PlayListWidth = bounds.width();
    Settings->PlayListHeight = bounds.height();
    Settings->PlayListShuffle = PlaylistWindow->Shuffle();
    Settings->PlayListRepeatMedia = PlaylistWindow->RepeatList();
}

void TQorvaPlayer::FreePlaylistWindow()
{
    StorePlaylistSettings();
    FAddTimer.reset();
    FAddJob.reset();
    if (PlaylistWindow)
        PlaylistWindow->OnVisibleChanged = nullptr;  // going away at exit is no choice of the user
    delete PlaylistWindow.data();
}

// ---------------------------------------------------------------------------------------
// Adding many names without stopping the window

void TQorvaPlayer::DropFiles(const std::vector<std::string>& files)
{
    if (IsDvdMode())
        return;
    QueueNames(files, true);
}

void TQorvaPlayer::QueueNames(const std::vector<std::string>& names, bool dropped, bool playFirst)
{
    // Lists are read now and their entries join the queue, so a long list is added in steps too.
    std::vector<TPlaylistAddJob::TItem> items;
    for (const std::string& name : names) {
        std::string path = dropped ? name : ExpandFileName(name);
        if (dropped || !IsM3UFile(path)) {
            items.push_back({name});
            continue;
        }
        try {
            for (TM3UEntry& entry : ReadM3UFile(path))
                items.push_back({std::move(entry.FileName), entry.Duration, true});
        } catch (const std::exception& error) {
            MessageBox(error.what(), GetText(Text::Error), mbError);
        }
    }
    // A second list while one is being added joins the first in its turn.
    if (FAddJob && FAddJob->Dropped == dropped) {
        FAddJob->Names.insert(FAddJob->Names.end(), items.begin(), items.end());
        return;
    }
    if (FAddJob)
        FinishAddJob();
    FAddJob = std::make_shared<TPlaylistAddJob>();
    FAddJob->Names = std::move(items);
    FAddJob->Dropped = dropped;
    FAddJob->WasEmpty = playFirst && FPlayList->Count() == 0;
    if (FAddJob->Names.size() <= AtOnceNames) {
        FinishAddJob();
        return;
    }
    if (!playFirst)
        AddJobNames(AtOnceNames);  // the caller starts a film among the first
    if (!FAddTimer) {
        FAddTimer = std::make_unique<QTimer>();
        FAddTimer->setInterval(0);
        connect(FAddTimer.get(), &QTimer::timeout, this, [this] { AddJobSlice(); });
    }
    FAddTimer->start();
}

void TQorvaPlayer::AddJobNames(size_t count)
{
    TPlaylistAddJob& job = *FAddJob;
    size_t end = std::min(job.Names.size(), job.Next + count);
    int before = FPlayList->Count();
    if (job.Dropped) {
        for (; job.Next < end; ++job.Next) {
            const std::string& name = job.Names[job.Next].Name;
            if (!IsDroppableFile(name) || FPlayList->IndexOfFile(name) >= 0)
                continue;
            std::string subtitle;
            if (Settings->AutoLoadText)
                subtitle = FindSubtitleFile("", name, job.Folders).value_or("");
            FPlayList->AddEntry(name, subtitle, -1);
        }
    } else {
        std::vector<std::string> files;  // taken together: one update of the list view
        auto addFiles = [&] {
            if (files.empty())
                return;
            FPlayList->AddFiles(files, nullptr, Settings->AutoLoadText, false);
            files.clear();
        };
        for (; job.Next < end; ++job.Next) {
            TPlaylistAddJob::TItem& item = job.Names[job.Next];
            if (!item.Listed) {
                files.push_back(item.Name);
                continue;
            }
            addFiles();
            FPlayList->AddEntry(item.Name, "", item.Duration);
        }
        addFiles();
    }
    job.Added += FPlayList->Count() - before;
}

void TQorvaPlayer::AddJobSlice()
{
    if (!FAddJob) {
        FAddTimer->stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (FAddJob->Next < FAddJob->Names.size() && clock.elapsed() < SliceTime)
        AddJobNames(64);
    if (FAddJob->Next < FAddJob->Names.size()) {
        if (PlaylistWindow)
            PlaylistWindow->ShowProgress(int(FAddJob->Next), int(FAddJob->Names.size()));
        return;
    }
    FinishAddJob();
}

void TQorvaPlayer::CancelAdding()
{
    if (FAddTimer)
        FAddTimer->stop();
    FAddJob.reset();
    if (PlaylistWindow)
        PlaylistWindow->ShowProgress(0, 0);
}

void TQorvaPlayer::FinishAddJob()
{
    if (FAddTimer)
        FAddTimer->stop();
    AddJobNames(FAddJob->Names.size());
    std::shared_ptr<TPlaylistAddJob> job = std::move(FAddJob);
    if (PlaylistWindow)
        PlaylistWindow->ShowProgress(0, 0);
    if (job->Added == 0 || !job->WasEmpty)
        return;
    FPlayList->SelectPosition(0);
    if (!job->Dropped) {
        PlaySelected(false);
        return;
    }
    OpenMedia(FPlayList->Current()->FileName);
    if (CurrentFileName.empty())
        return;
    ApplyAutoStart();
    UpdateControls();
    PlayerViewChangedPositionEvent(0);
}
