// TQorvaPlayer: opening media into the frame, the playlist commands, the end of a medium and
// keeping the controls and the video window current.
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Settings/TextIds.h"

#include "Playlist/M3UFile.h"
#include "Playlist/PlayListTools.h"
#include "Platform/System.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Subtitles/SubTools.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

// The containers and audio files films and music come in today, which the player plays as
// well as the types it was designed with: the dialogs, folders and drops take them too.
constexpr const char* NewerFilmExtensions[] = {".MP4", ".M4V", ".MKV", ".WEBM", ".TS", ".M2TS", ".MTS",
                                               ".OGV", ".OGM", ".FLV", ".3GP", ".DIVX", ".VOB"};
// These lists add to the older extension lists used by the dialog filter, the folder scan and file
// drops.
constexpr const char* NewerAudioExtensions[] = {".FLAC", ".OPUS", ".M4A", ".AAC", ".OGA", ".OGG", ".MKA", ".AC3", ".WAV"};

// ";*.MP4;*.M4V…" for the filter's pattern lists.
template <size_t N>
std::string Patterns(const char* const (&extensions)[N])
{
    // For example, {".MP4", ".M4V"} gives ";*.MP4;*.M4V". The leading semicolon lets the result be
    // appended straight after an existing pattern list.
    std::string result;
    for (const char* extension : extensions)
        result += std::string(";*") + extension;
    return result;
}

bool IsNewerMediaExtension(const std::string& extension)
{
    // The comparison ignores letter case, but the extension must carry the leading dot, as the
    // tables do.
    auto same = [&](const char* known) { return SameText(extension, known); };
    return std::any_of(std::begin(NewerFilmExtensions), std::end(NewerFilmExtensions), same) ||
           std::any_of(std::begin(NewerAudioExtensions), std::end(NewerAudioExtensions), same);
}

} // namespace

std::string TQorvaPlayer::MediaFileFilter()
{
    const std::string film = Patterns(NewerFilmExtensions), audio = Patterns(NewerAudioExtensions);
    // The filter is a series of "label|patterns" pairs joined by "|". Only the first three
    // entries, all media, films and audio, get the newer patterns appended; the narrower entries
    // keep the old types only.
    return FormatText(
        "%s |*.MPG;*.MPEG;*.MPE;*.AVI;*.MOV;*.DAT;*.ASF;*.WMV;*.RMVB;*.M1V;*.MP2V;*.DIVX;*.VOB;*.QT;*.MP3;*.MP2;*.MP1;*.WAV;*.M3U;*.AC3;*.OGG%s%s|"
        "%s |*.MPG;*.MPEG;*.MPE;*.AVI;*.MOV;*.DAT;*.ASF;*.WMV;*.RMVB;*.M1V;*.MP2V;*.DIVX;*.VOB;*.QT%s|"
        "%s |*.MP3;*.MP2;*.MP1;*.WAV;*.M3U;*.AC3;*.OGG%s|%s (*.M3U)|*.M3U|"
        "%s (*.MPG,*.MPEG,*.MPEG)|*.MPG;*.MPEG;*.MPEG|%s (*.AVI)|*.AVI|%s (*.MOV)|*.MOV|%s (*.DAT)|*.DAT|"
        "%s (*.ASF)|*.ASF|%s (*.WMV)|*.WMV|%s (*.MP3,*.MP2,*.MP1)|*.MP3;*.MP2;*.MP1|%s (*.WAV)|*.WAV|%s (*.*)|*.*",
        GetText(Text::MediaFiles).c_str(), film.c_str(), audio.c_str(), GetText(Text::FilmFiles).c_str(), film.c_str(), GetText(Text::AudioFiles).c_str(),
        audio.c_str(), GetText(Text::PlaylistFiles).c_str(), GetText(Text::MPEGFiles).c_str(), GetText(Text::AVIFiles).c_str(), GetText(Text::QuickTimeFiles).c_str(),
        GetText(Text::DATFiles).c_str(), GetText(Text::ASFFiles).c_str(), GetText(Text::WindowsMediaVideoFiles).c_str(), GetText(Text::MPEGAudioFiles).c_str(), GetText(Text::WaveAudioFiles).c_str(),
        GetText(Text::AllFiles176).c_str());
}

std::string TQorvaPlayer::MediaDialogFolder() const
{
    // The folder of the last film chosen; before the first choice the user's videos, not the
    // folder the program was installed in.
    std::string folder = Settings->MediaPath();
    // The saved path is skipped when it is empty, when it is the executable's folder, or when it
    // no longer exists.
    if (!folder.empty() && folder != ExecutableFolder() && DirectoryExists(folder))
        return folder;
    std::string videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString();
    // The home folder is used when there is no videos folder on this system.
    return DirectoryExists(videos) ? videos : QDir::homePath().toStdString();
}

void TQorvaPlayer::OpenMedia(const std::string& fileName)
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // The captions of the film before must not run on under this one.
    if ((CaptionList && CaptionList->Count() > 0) || SubtitlesLoading())
        ClearSubtitles();
    // Whether the open succeeded decides CurrentFileName. On failure it is emptied, but the label
    // still shows the name that was asked for.
    bool opened = frame->Open(fileName, false);
    CurrentFileName = opened ? frame->FileName() : std::string();
    if (Panel)
        Panel->SetFileNameLabel(ExtractFileName(opened ? CurrentFileName : fileName));
    // The duration is stored under the requested name, the key the playlist knows the file by.
    if (opened)
        FPlayList->SetDuration(fileName, frame->FileDuration());
    // The audio track, media info and title are refreshed whether or not the open succeeded.
    ChooseAudioTrack();
    UpdateMediaInfo(true);
    UpdateTitle(fileName);

    if (opened && Settings->LoadSubtitles) {
        // A subtitle file the playlist names for this film (the command line, the user's own
        // choice) wins over the loader's best guess.
        std::string subtitle;
        int position = FPlayList->IndexOfFile(fileName);
        // A subtitle name from the playlist is used only if that file still exists.
        if (TPlayListItem* entry = FPlayList->Entry(position); entry && FileExists(entry->SubtitleName))
            subtitle = entry->SubtitleName;
        // The loader's search always runs with the film's frame rate and length; its current pick
        // is used only when the playlist named no subtitle.
        SubtitleLoader->Search(CurrentFileName, frame->FrameRate(), frame->FileDuration());
        if (subtitle.empty())
            subtitle = SubtitleLoader->Current();
        if (!subtitle.empty())
            LoadSubtitleFile(subtitle);
    }
    UpdateViewVisibility();
}

void TQorvaPlayer::ApplyAutoStart()
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame || !frame->IsLoaded())
        return;
    // With AutoPlay off the file stays paused; with AutoPlay and auto full screen on, playback
    // starts through the full-screen toggle.
    if (!Settings->AutoPlay)
        frame->Pause();
    else if (Settings->AutoFullScreen)
        ToggleFullScreenAndPlay();
    else
        frame->Play();
}

void TQorvaPlayer::PlaySelected(bool skipAutoStart)
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // The panel's volume is applied before opening, so the new file never starts at the frame's
    // old level.
    frame->SetAudioVolume(GetVolume());
    TPlayListItem* selected = FPlayList->Current();
    // With no selected entry an empty name is opened and auto-start is skipped.
    OpenMedia(selected ? selected->FileName : std::string());
    // A caller that starts playback itself skips both auto-start and the panel's reset to position
    // 0.
    if (skipAutoStart) {
        UpdateControls();
        return;
    }
    if (selected)
        ApplyAutoStart();
    UpdateControls();
    PlayerViewChangedPositionEvent(0);
}

void TQorvaPlayer::LoadFilms()
{
    if (IsDvdMode())
        return;
    auto files = OpenFilesDialog(MediaDialogFolder(), MediaFileFilter(), true);
    if (files.empty())
        return;
    // Loading replaces the list: the current media is closed, adding still in progress is
    // cancelled, and the list is cleared before the new names are queued.
    CloseMedia();
    CancelAdding();
    FPlayList->Clear();
    Settings->SetMediaPath(ExtractFilePath(files.front()));
    QueueNames(files, false);  // the first film plays once added
}

void TQorvaPlayer::AddFilms()
{
    if (IsDvdMode())
        return;
    auto files = OpenFilesDialog(MediaDialogFolder(), MediaFileFilter(), true);
    if (files.empty())
        return;
    Settings->SetMediaPath(ExtractFilePath(files.front()));
    QueueNames(files, false);  // into an empty list: the first film plays once added
}

std::vector<std::string> TQorvaPlayer::CollectDirectoryFiles(const std::string& folder, bool recursive)
{
    // The folder scan accepts this older list plus the newer extensions.
    static const char* const Extensions[] = {".MPG", ".MPEG", ".AVI", ".MOV", ".DAT", ".ASF", ".WMV", ".MP3", ".MP2", ".MP1"};
    std::vector<std::string> result;
    std::vector<std::string> pending{folder};
    // The pending list works as a stack, giving a depth-first scan. Each folder's files are sorted
    // and added before the files of its subfolders.
    while (!pending.empty()) {
        std::string current = pending.back();
        pending.pop_back();
        TraceFormat("Searching directory \"%s\"", current.c_str());
        std::vector<std::string> found, folders;
        std::error_code error;
        // With the error_code forms an unreadable folder ends its own listing without throwing;
        // files already found are kept.
        for (std::filesystem::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            std::string path = it->path().string();
            if (it->is_directory(error)) {
                // Symlinked folders are not entered, so a link back to a parent cannot loop the
                // scan.
                if (recursive && !it->is_symlink(error))
                    folders.push_back(path);
                continue;
            }
            std::string ext = ExtractFileExt(path);
            if (std::any_of(std::begin(Extensions), std::end(Extensions),
                            [&](const char* known) { return SameText(ext, known); }) ||
                IsNewerMediaExtension(ext))
                found.push_back(path);
        }
        TraceFormat(" * Found %d files", int(found.size()));
        std::sort(found.begin(), found.end());
        result.insert(result.end(), found.begin(), found.end());
        // Subfolders are pushed in descending order, so the alphabetically first is popped next;
        // for subfolders A and B, A is scanned before B.
        std::sort(folders.rbegin(), folders.rend());
        pending.insert(pending.end(), folders.begin(), folders.end());
    }
    return result;
}

void TQorvaPlayer::AddDirectory()
{
    if (IsDvdMode())
        return;
    bool recursive = false;
    // The dialog sets recursive through its reference parameter.
    std::string folder = FolderDialog(Settings->GetMediaDirPath(), recursive);
    if (folder.empty())
        return;
    // The scan runs on this thread, so a wait cursor covers it and is restored before the names
    // are queued.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> files = CollectDirectoryFiles(folder, recursive);
    QApplication::restoreOverrideCursor();
    Settings->SetMediaDirPath(folder);
    QueueNames(files, false);
}

void TQorvaPlayer::SavePlaylist()
{
    // An empty playlist offers no save.
    if (FPlayList->Count() == 0)
        return;
    std::string filter = FormatText("%s (*.M3U)|*.M3U|", GetText(Text::PlaylistFiles).c_str());
    std::string name = SaveFileDialog(Settings->MediaPath(), filter);
    if (name.empty())
        return;
    // ".m3u" is added only when the chosen name has no extension at all.
    if (ExtractFileExt(name).empty())
        name += ".m3u";
    std::vector<std::string> files;
    for (int i = 0; i < FPlayList->Count(); ++i)
        files.push_back(FPlayList->Entry(i)->FileName);
    // The file name is included in the message so the user sees which file could not be written.
    if (!WriteM3UFile(name, files))
        MessageBox(FormatText("%s: %s", GetText(Text::Error).c_str(), name.c_str()), GetText(Text::Error), mbError);
}

bool TQorvaPlayer::IsDroppableFile(const std::string& fileName)
{
    static const char* const Extensions[] = {".AVI", ".MOV", ".MPG", ".MPEG", ".WMV", ".AC3",
                                             ".DAT", ".ASF", ".MP3", ".MP2", ".MP1", ".WAV"};
    // The extension is upper-cased because the lookup here is an exact match; the file must also
    // exist to count.
    std::string ext = UpperCase(ExtractFileExt(fileName));
    return (std::find(std::begin(Extensions), std::end(Extensions), ext) != std::end(Extensions) ||
            IsNewerMediaExtension(ext)) &&
           FileExists(fileName);
}

void TQorvaPlayer::PlayListItemActivated(int position)
{
    // The current media is closed before the new position is selected and played.
    CloseMedia();
    FPlayList->SelectPosition(position);
    PlaySelected(false);
}

void TQorvaPlayer::PlayFile(const std::string& fileName)
{
    TDShowPlayerFrame* frame = Frame();
    // The subtitle timer is stopped while the file opens; UpdateControls turns it back on once the
    // frame is loaded.
    SetSubtitleTimerActive(false);
    OpenMedia(fileName);
    frame->Play();
    // CurrentFileName is read again after Play.
    CurrentFileName = frame->FileName();
    UpdateControls();
    // In full screen the cursor is shown again for the new file.
    if (IsFullScreen())
        SetCursorHidden(false, true);
}

void TQorvaPlayer::MediaEnded()
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // A file that cannot be opened is passed over (each once), as a user would pass it.
    std::string next = FPlayList->NextFile(frame->FileName());
    // The tries are capped at the playlist's count, so a list of files that cannot be opened, or a
    // wrapping list, still ends. Each file that fails to load is skipped for the one after it.
    for (int tries = FPlayList->Count(); !next.empty() && tries > 0; --tries) {
        PlayFile(next);
        if (frame->IsLoaded())
            return;
        next = FPlayList->NextFile(next);
    }
    // Nothing further plays: full screen is left, the display is brought up to date, and then the
    // player either exits or shows its panel again, as the settings ask.
    SetFullScreen(false);
    UpdateTitle(frame->FileName());
    UpdateMediaInfo(false);
    RefreshPosition();
    UpdateControls();
    UpdateViewVisibility();
    if (Settings->ExitOnMediaFinished || Settings->ExitOnMediaFinishedNow)
        ExitPlayer();
    else if (Settings->HidePanelIfAutoPlay && Panel && !Panel->isVisible())
        Panel->show();
}

void TQorvaPlayer::CloseMedia()
{
    if (TDShowPlayerFrame* frame = Frame()) {
        frame->Stop(true);
        frame->Close();
    }
    CurrentFileName.clear();
    ClearSubtitles();
    UpdateControls();
    UpdateTitle("");
}

// ---------------------------------------------------------------------------------------
// Controls, position and visibility

void TQorvaPlayer::UpdateControls()
{
    TDShowPlayerFrame* frame = Frame();
    // InUpdate blocks re-entry, because panel updates can call back into this method and into
    // position updates.
    if (InUpdate || !frame)
        return;
    {
        std::lock_guard guard(Sync);
        InUpdate = true;
        UpdatePanelControls();
        SetSubtitleTimerActive(frame->IsLoaded());
        // Once a loaded file lacks volume control the flag is cleared, and this method never sets
        // it back; lowering the film's sound then does nothing.
        if (frame->IsLoaded() && !frame->HasVolumeControl())
            VolumeControlAvailable = false;
        InUpdate = false;
    }
    // The menu state and banners are updated after the lock is released.
    FView->UpdateMenuState();
    FollowFullScreenWithBanners();
}

void TQorvaPlayer::UpdateMediaInfo(bool withRange)
{
    UpdatePanelMediaInfo(withRange);
    RefreshPosition();
}

std::string RenderProblemText(TRenderProblem problem)
{
    // Problems with no entry here, rpNone among them, give an empty reason, and the title then
    // shows none.
    static const std::map<TRenderProblem, int> ReasonTexts = {
        {rpCannotOpen, 3100}, {rpNotMedia, 3101}, {rpDamaged, 3102}, {rpUnsupported, 3103}};
    auto reason = ReasonTexts.find(problem);
    return reason == ReasonTexts.end() ? std::string() : GetText(reason->second);
}

void TQorvaPlayer::UpdateTitle(const std::string& fileName)
{
    if (!FView)
        return;
    // The render error itself goes to the log only; the title says in a few words why nothing
    // shows (the logo alone gives no sign).
    std::string title = PlayerTitle;
    // For example, "film.mkv - " followed by the player title; with a render problem the reason
    // goes first, as "<reason> - film.mkv - ...".
    if (!fileName.empty())
        title = std::filesystem::path(fileName).filename().string() + " - " + title;
    TDShowPlayerFrame* frame = Frame();
    if (std::string reason = RenderProblemText(frame ? frame->RenderProblem() : rpNone);
        !fileName.empty() && !reason.empty())
        title = reason + " - " + title;
    FView->setWindowTitle(QString::fromStdString(title));
}

void TQorvaPlayer::RefreshPosition()
{
    // Every position refresh stops the Lector, so seeks, chapter starts and DVD time ticks all cut
    // off the current speech.
    FLector->Stop();
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    double position = frame->IsLoaded() ? frame->FilePosition() : 0;
    PlayerViewChangedPositionEvent(position);
}

void TQorvaPlayer::PlayerViewChangedPositionEvent(double position)
{
    if (InUpdate || !Panel || !Frame())
        return;
    TraceFormat("[TQorvaPlayer.PlayerViewChangedPositionEvent] FilePosition = %f", position);
    // The lock is held across the panel update. If it throws, InUpdate is cleared before the
    // rethrow so later updates are not shut out.
    std::lock_guard guard(Sync);
    InUpdate = true;
    try {
        UpdatePanelPosition(position);
    } catch (...) {
        InUpdate = false;
        throw;
    }
    InUpdate = false;
}

void TQorvaPlayer::UpdateViewVisibility()
{
    if (Terminating || !FView)
        return;
    bool minimized = FView->isMinimized();
    // With the setting off, the window is shown unless it is minimised. With it on, the window
    // hides whenever it is minimised or no video is rendered (an audio file), leaving full screen
    // first.
    switch (Settings->HideVideoWindowForAudioFile ? 1 : 0) {
    case 0:
        if (!FView->isVisible() && !minimized)
            FView->show();
        break;
    case 1:
        if (minimized || !Frame()->VideoRendererActive()) {
            if (IsFullScreen())
                SetFullScreen(false);
            FView->hide();
        } else {
            FView->show();
        }
        break;
    }
}

void TQorvaPlayer::RestoreFromMinimized()
{
    // Put away in the tray the window is hidden, and the window manager may have dropped its
    // minimised state meanwhile: hidden counts as minimised.
    if (!FView || (!FView->isMinimized() && FView->isVisible()))
        return;
    FView->showNormal();
    // Visibility is checked again after restoring, so with hiding for audio files on, an
    // audio-only file hides the window again.
    UpdateViewVisibility();
    FView->raise();
    FView->activateWindow();
}
