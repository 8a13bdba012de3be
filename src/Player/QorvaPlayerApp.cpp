// TQorvaPlayer: construction, start-up, bookmarks, language, exit and destruction.
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Player/SpeechSyncFlow.h"
#include "Settings/TextIds.h"

#include "Irc/Window/ActionAssignmentsForm.h"
#include "Player/CommandLine.h"

#include "Avi/Window/AviFixWindow.h"
#include "Irc/IrcCommandList.h"
#include "Platform/DBus/MprisService.h"
#include "Player/InterfaceLocale.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Playlist/M3UFile.h"
#include "Playlist/PlayListTools.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/Window/SpeechSyncBar.h"
#include "Player/Window/Tray.h"
#include "Playlist/Window/PlayListWindow.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Subtitles/SubtitleLoadRun.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/MainThreadCall.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "Updater/BannerManager.h"
#include "Updater/UpdateManager.h"
#include "Updater/Window/UpdaterForm.h"
#include "Subtitles/Window/TextEditorWindow.h"
#include "Platform/Registry.h"
#include "Platform/Shell.h"
#include "Platform/System.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <cassert>
#include <cmath>
#include <filesystem>
#include <future>

namespace {

// The process's one controller: set by QorvaPlayer or CreateQorvaPlayer and cleared by
// FreeQorvaPlayer.
TQorvaPlayer* ThePlayer = nullptr;

} // namespace

TPlayerStartMode StartModeFromName(const std::string& name)
{
    // An index in this array is the TPlayerStartMode value. An empty or unknown name gives
    // psmDivX.
    static const char* const Names[] = {"DivX", "DVD", "AviDoctor", "Update", "TextEditor"};
    for (int mode = 0; mode < 5; ++mode)
        if (SameText(name, Names[mode]))
            return TPlayerStartMode(mode);
    return psmDivX;
}

std::string StartModeSwitch(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Accepts a switch of at least 10 characters that starts with '/' or '-'. "-startmode DVD"
        // takes the next argument, and "-startmode=DVD" or "/startmode:DVD" give "DVD". Other text
        // after the name skips the argument, and a last bare switch gives an empty name.
        if (argument.size() < 10 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        if (!SameText(argument.substr(1, 9), "startmode"))
            continue;
        if (argument.size() == 10)
            return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        if (argument[10] == '=' || argument[10] == ':')
            return argument.substr(11);
    }
    return {};
}

int SliderToVolume(int slider)
{
    slider = std::clamp(slider, 0, 100);
    // A logarithmic curve: slider 0 gives 0, 100 gives 100 log10(10) = 100, and 50 gives 100
    // log10(5.5), about 74.
    return int(std::lround(100 * std::log10(1 + 0.09 * slider)));
}

int VolumeToSlider(int volume)
{
    volume = std::clamp(volume, 0, 100);
    // The inverse of SliderToVolume: volume 74 gives (10^0.74 - 1) x 100 / 9, about 50.
    return int(std::lround((std::pow(10.0, volume / 100.0) - 1) * 100 / 9));
}

int VolumeStep(int volume)
{
    // The step is 10 for volumes 0..9, 1 for 90..99 and 0 at 100.
    return 10 - volume / 10;
}

std::string VideoInfoText(int width, int height, double rate, const std::string& framesPerSecond)
{
    if (rate <= 0)
        return FormatText("%d x %d", width, height);
    // The rounded value uses integer division, so the rate is compared with a whole number. 25
    // prints with no decimals, while 23.976 (compared with 24) prints with three.
    bool whole = std::fabs(rate - double(std::lround(rate * 10) / 10)) < 0.001;
    return FormatText(whole ? "%d x %d, %1.0f " : "%d x %d, %1.3f ", width, height, rate) + framesPerSecond;
}

// ---------------------------------------------------------------------------------------

namespace {

// Every entry Save writes, as one text to compare.
std::string SettingsText(const TSettings& settings)
{
    // One "section, key=value" pair per entry. The text is used only to compare against the last
    // one written.
    std::string text;
    for (const auto& entry : settings.SaveEntries())
        text += entry.Section + "\n" + entry.Key + "=" + SettingValueText(entry.Value) + "\n";
    return text;
}

// The write of a copy of the settings, off the window's thread: a rewrite with its flush to
// the disk can take longer than a caption may wait. One at a time, and always over before
// the exit's own Save.
std::future<void> RunningSettingsWrite;

bool SettingsWriteRunning()
{
    // Only a started write that is not yet done counts as running; no write yet means not running.
    return RunningSettingsWrite.valid() &&
           RunningSettingsWrite.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

} // namespace

TQorvaPlayer::TQorvaPlayer(std::vector<std::string> arguments, std::string settingsFileName)
    : CommandLine(std::move(arguments)), MessageBox(ShowMessageBox), OpenFilesDialog(ChooseOpenFiles), SaveFileDialog(ChooseSaveFile),
      FolderDialog(ChooseFolder)
{
    // DVD mode comes from the start-mode switch alone.
    StartMode = StartModeFromName(StartModeSwitch(CommandLine));
    FDvdMode = StartMode == psmDVD;
    // Nothing to initialise for COM here; ComInitialized stays false.
    FirstStart = true;

    // An empty settings file name means the default file.
    Settings = std::make_unique<TSettings>(settingsFileName.empty() ? TSettings::DefaultSettingsFileName()
                                                                    : settingsFileName);
    // A false Load is only traced and a thrown error is shown; the controller goes on in both
    // cases with whatever was read.
    try {
        if (!Settings->Load())
            TraceLine("[TQorvaPlayer.Create] a bookmark of the settings file could not be read");
    } catch (const std::exception& error) {
        MessageBox(error.what(), GetText(Text::Error), mbError);
    }
    if (!Settings->DamageNotice().empty())
        MessageBox(Settings->DamageNotice(), GetText(Text::Error), mbError);
    // A damaged hive may be read on any thread: the user hears of it from the main thread.
    SetRegistryDamageHandler([this](const std::string& message) {
        // Queued to this object, so the message box opens on the main thread whichever thread
        // reported the damage.
        QMetaObject::invokeMethod(this, [this, message] { MessageBox(message, GetText(Text::Error), mbError); },
                                  Qt::QueuedConnection);
    });
    // The language is set before any window or text is created.
    SetLanguage(Settings->Language);
    ApplyInterfaceLocale(Settings->Language);
    LoadSubtitleFont();

    SubtitleLoader = std::make_unique<TSubtitleLoader>();
    FLoadedSubtitles = std::make_shared<TLoadedSubtitles>();
    CreateUpdateManager();
    CreateBannerManager();
    FPlayList = std::make_unique<TListViewPlayList>();
    FSpeechSync = std::make_unique<TSpeechSyncFlow>(*this);
    FLector = std::make_unique<TLectorFlow>(*this);

    // FView is not set yet, so Frame() is null and SetVolume only stores the clamped setting.
    Volume = 100;
    VolumeControlAvailable = true;
    SetVolume(Settings->AudioVolume);

    // Both timers are started later: the subtitle timer by SetSubtitleTimerActive, the clock on
    // StateChanged.
    SubtitleTimer = new QTimer(this);
    SubtitleTimer->setInterval(Settings->SubtitleTimerInterval());
    connect(SubtitleTimer, &QTimer::timeout, this, &TQorvaPlayer::SubtitleTimerEvent);
    ClockTimer = new QTimer(this);
    ClockTimer->setInterval(ClockIntervalMs);
    connect(ClockTimer, &QTimer::timeout, this, &TQorvaPlayer::ClockTick);
}

TQorvaPlayer::~TQorvaPlayer()
{
    // The damage handler goes first, so no queued message box can reach a controller that is being
    // torn down.
    SetRegistryDamageHandler(nullptr);
    FSettingsSaveTimer.reset();
    // The threads go first: while they are stopped, events still run, with everything intact.
    FLector.reset();
    FSpeechSync.reset();
    FSubtitleLoadRun.reset();
    // Read before CloseThread, because TransparentFontMode checks SubtitleThread. It decides which
    // font StoreSubtitleFont keeps.
    bool transparent = TransparentFontMode();
    TQDCThread::CloseThread(SubtitleThread, 500);
    CloseSubtitleEditor();
    CaptionList.reset();
    delete SubtitleWindow.data();
    delete UpdaterWindow.data();
    UpdateManager.reset();
    BannerManager.reset();
    // Calls the threads posted meanwhile find nothing to work on.
    QCoreApplication::removePostedEvents(this);
    delete TrayIcon;
    TrayIcon = nullptr;
    delete StartupTimer;
    StartupTimer = nullptr;
    // Stopped before it is deleted.
    SubtitleTimer->stop();
    delete SubtitleTimer;
    SubtitleTimer = nullptr;
    delete ClockTimer;
    ClockTimer = nullptr;
    SubtitleLoader.reset();
    StorePanelSettings();
    if (Panel)
        Panel->OnDestroyed = nullptr;
    FreePlaylistWindow();
    // The window settings, then the font, live values, remote assignments and run count are
    // gathered before the final Save.
    StoreSettingsAtExit(transparent);
    Infrared.reset();
    MediaControls.reset();
    // Any background write ends before this Save, so the exit's file is the last one written.
    if (RunningSettingsWrite.valid())
        RunningSettingsWrite.wait();
    // A failed save is only traced.
    if (!Settings->Save())
        TraceFormat("[TQorvaPlayer.Destroy] the settings were not saved to \"%s\"",
                    Settings->SettingsFileName().c_str());
    if (FView) {
        // The window and its frame outlive the controller; nothing may call back into it.
        FView->removeEventFilter(this);
        FView->disconnect(this);
        FView->Hooks = {};
        // Every handler registered through SetCommand is cleared, which is why SetCommand records
        // the ids.
        for (int id : FCommandIds)
            FView->SetCommandHandler(id, nullptr);
        if (TDShowPlayerFrame* frame = Frame())
            frame->SetLinkSettings(nullptr);
    }
    // Settings go last because every step above reads them.
    Settings.reset();
}

void TQorvaPlayer::LoadSubtitleFont()
{
    SubtitleFont.FontName = Settings->SubtitleFontName;
    SubtitleFont.Charset = Settings->SubtitleFontCharset;
    SubtitleFont.Size = Settings->SubtitleTextFontSize;
    SubtitleFont.Color = uint32_t(Settings->SubtitleFontColor);
    SubtitleFont.Style = Settings->SubtitleFontStyle;
    SubtitleFont.Border = Settings->SubtitleFontBorder();
}

// In transparent mode, or without a frame, the controller's SubtitleFont is stored, border
// included. Otherwise the label's font as the frame reports it is stored, and the border is left
// unchanged.
void TQorvaPlayer::StoreSubtitleFont(bool transparent)
{
    TSettings& s = *Settings;
    TDShowPlayerFrame* frame = Frame();
    if (transparent || !frame) {
        s.SubtitleFontName = SubtitleFont.FontName;
        s.SubtitleFontCharset = SubtitleFont.Charset;
        s.SubtitleTextFontSize = SubtitleFont.Size;
        s.SubtitleFontColor = TColor(SubtitleFont.Color);
        s.SubtitleFontStyle = SubtitleFont.Style;
        s.SetSubtitleFontBorder(SubtitleFont.Border);
    } else {
        s.SubtitleFontName = frame->TextFontName();
        s.SubtitleFontCharset = uint8_t(frame->TextFontCharset());
        s.SubtitleTextFontSize = frame->TextFontHeight();
        s.SubtitleFontColor = TColor(frame->TextFontColor());
        s.SubtitleFontStyle = uint8_t(frame->TextFontStyle());
    }
}

void TQorvaPlayer::StoreSettingsAtExit(bool transparent)
{
    TSettings& s = *Settings;
    StoreSubtitleFont(transparent);
    StoreLiveSettings();
    if (Infrared)
        s.SaveInfraredActions(&Infrared->ActionList.Items());
    // The run count goes up by one at each exit.
    s.RunCount = s.RunCount + 1;
}

void TQorvaPlayer::StoreLiveSettings()
{
    TSettings& s = *Settings;
    if (FView) {
        // The view's NormalGeometry is stored as the window's position and size.
        QRect bounds = FView->NormalGeometry();
        s.PlayerViewPositionX = bounds.left();
        s.PlayerViewPositionY = bounds.top();
        s.PlayerViewWidth = bounds.width();
        s.PlayerViewHeight = bounds.height();
    }
    s.AudioVolume = Volume;
    s.PlayListShuffle = FPlayList->Shuffle;
    s.PlayListRepeatMedia = FPlayList->RepeatList;
}

void TQorvaPlayer::SaveChangedSettings()
{
    StorePanelSettings();
    // Not the subtitle font: its commands store it themselves, and copying the controller's
    // copy here would undo a size the Preferences just stored.
    StoreLiveSettings();
    std::string text = SettingsText(*Settings);
    // Nothing is written when the text matches the last write or a write is still running; the
    // next tick compares again.
    if (text == FSavedSettings || SettingsWriteRunning())
        return;
    // Also after a failed write: the next change (or the exit) tries again, not every tick.
    FSavedSettings = std::move(text);
    // A full copy is written on another thread, so the live settings are not touched during the
    // write.
    RunningSettingsWrite = std::async(std::launch::async, [copy = std::make_shared<TSettings>(*Settings)] { copy->Save(); });
}

// ---------------------------------------------------------------------------------------

void TQorvaPlayer::Initialize(TPlayerView* view)
{
    // Only a debug build checks this.
    assert(view && "QorvaPlayerApp: the video window must exist");
    FView = view;
    QApplication::setApplicationName(PlayerTitle);
    FView->setWindowTitle(PlayerTitle);

    // The view's hooks and commands are wired before the panel and the other windows are made, and
    // the Lector starts before the subtitle window's callback can call it.
    WireView();
    WireDvd();
    CreatePanel();
    CreatePlaylistWindow();
    CreateInfrared();
    CreateMediaControls();
    FLector->Start();

    SubtitleWindow = new TSubtitleForm(FView);
    SubtitleWindow->OnCaptionChanged = [this](const std::string& text) { FLector->CaptionShown(text); };
    SubtitleThread = std::make_unique<TSubtitleThread>(SubtitleWindow.data(), 40);
    // Lets the subtitle thread have calls run on the main thread.
    SubtitleThread->RunOnMainThread = MainThreadRunner(this);

    // The first, empty list is made only once the subtitle window and thread exist, so
    // TransparentMode can be true for it.
    CaptionList = NewCaptionList();
    CaptionList->SetTransparent(TransparentMode());
    ApplyLabelFont();
    AlignSubtitleWindow();

    UpdateControls();
    UpdateMediaInfo(true);
    RefreshPosition();
    LoadPanelSkin();

    // Changes coalesce over one interval, so a slider drag costs one write, not hundreds.
    FSavedSettings = SettingsText(*Settings);
    // This timer has no parent; the unique_ptr owns it and the destructor resets it first.
    FSettingsSaveTimer = std::make_unique<QTimer>();
    FSettingsSaveTimer->setInterval(SettingsSaveInterval);
    connect(FSettingsSaveTimer.get(), &QTimer::timeout, this, &TQorvaPlayer::SaveChangedSettings);
    FSettingsSaveTimer->start();

    // The start-up step runs once, from a single-shot timer shortly after Initialize.
    if (FirstStart) {
        FirstStart = false;
        StartupTimer = new QTimer(this);
        StartupTimer->setSingleShot(true);
        StartupTimer->setInterval(333);
        connect(StartupTimer, &QTimer::timeout, this, &TQorvaPlayer::StartupStep);
        StartupTimer->start();
    }

    FPlayList->Shuffle = Settings->PlayListShuffle;
    FPlayList->RepeatList = Settings->PlayListRepeatMedia;
    Settings->WriteRegistryInfo();
    // Either the extensions are registered anew, or the player only checks whether they already
    // are.
    if (Settings->RegisterExtentionsOnPlayerStart)
        RenewExtensions();
    else
        ExtensionsRegistered = Settings->IsExtensionRegistered(Settings->FileExtentionsToRegister);

    // The shell windows need the view's popup menu and its commands, so they come after the
    // wiring. The event filter is installed last.
    CreateShellWindows();
    FView->installEventFilter(this);
    UpdateViewVisibility();
}

void TQorvaPlayer::SetCommand(int id, std::function<void()> handler)
{
    // The id is recorded so the destructor can clear the handler.
    FView->SetCommandHandler(id, std::move(handler));
    FCommandIds.push_back(id);
}

void TQorvaPlayer::WireView()
{
    using namespace PlayerMenu;
    TPlayerView& view = *FView;
    connect(&view, &TPlayerView::StateChanged, this, [this] {
        // The clock runs whether captions are paced or not.
        TDShowPlayerFrame* frame = Frame();
        // The clock runs only while a film is loaded, whether captions are paced or not.
        if (!frame || !frame->IsLoaded())
            ClockTimer->stop();
        else if (!ClockTimer->isActive())
            ClockTimer->start();
        UpdateControls();
        // The title is updated whenever the frame reports a render problem.
        if (frame && frame->RenderProblem() != rpNone)
            UpdateTitle(frame->FileName());
    });
    connect(&view, &TPlayerView::EndOfFilm, this, [this] { MediaEnded(); });
    connect(&view, &TPlayerView::VideoClicked, this, [this] { TogglePanel(); });
    connect(&view, &TPlayerView::VideoDoubleClicked, this, [this] { ToggleFullScreen(); });
    connect(&view, &TPlayerView::ExitRequested, this, [this] { ExitPlayer(); });
    connect(&view, &TPlayerView::NewViewSize, this, [this](TScreenProportion& proportion) {
        // The slot fills the proportion the signal passes by reference from the stored setting.
        proportion = ScreenProportionFromInt(Settings->ScreenProportionOnNewViewSize);
    });
    connect(&view, &TPlayerView::FullScreenChanged, this, [this](bool on) { PanelFollowsFullScreen(on); });

    TPlayerViewHooks& hooks = view.Hooks;
    hooks.MenuContext = [this] {
        TMenuContext context;
        context.HasCurrentFile = !CurrentFileName.empty();
        context.VolumeControlAvailable = VolumeControlAvailable;
        context.NextSubtitlesAvailable = SubtitleLoader->HasNext() && Settings->LoadSubtitles;
        context.CaptionsExist = CaptionList && CaptionList->Count() > 0;
        context.PlaylistVisible = Settings->PlayListVisible;
        context.RemoteEnabled = Infrared && Infrared->WasConnected;
        context.RemoteConnected = Infrared && Infrared->Connected;
        context.ExtensionsRegistered = ExtensionsRegistered;
        context.ChapterPlayAllowed = Frame() && Frame()->ChapterPlayAllowed();
        // Speech sync is allowed only when no run is active, a film is open and captions exist.
        context.SpeechSyncAllowed = !FSpeechSync->Running() && !CurrentFileName.empty() && context.CaptionsExist;
        context.SpeechSyncUndoable = FSpeechSync->Undoable();
        return context;
    };
    hooks.RefreshPosition = [this] { RefreshPosition(); };
    hooks.SetFullScreen = [this](bool on) { SetFullScreen(on); };
    hooks.ToggleFullScreenAndPlay = [this] { ToggleFullScreenAndPlay(); };
    // Only the sign of delta is used; each call moves one step.
    hooks.MoveSubtitleX = [this](int delta) { delta < 0 ? SubtitleLeft() : SubtitleRight(); };
    hooks.AlignSubtitleWindow = [this] { AlignSubtitleWindow(); };
    hooks.SetCursorCountdown = [this](int ticks) { CursorCountdown = ticks; };
    hooks.SetCursorHidden = [this](bool hide, bool arm) { SetCursorHidden(hide, arm); };
    hooks.UpdateControls = [this] { UpdateControls(); };
    hooks.TransparentSubtitles = [this] { return TransparentFontMode(); };
    // Resizing and the full-screen switch pause the captions until AlignSubtitleWindow.
    hooks.PauseSubtitleThread = [this] {
        if (TransparentMode())
            SubtitleThread->SetActive(false);
    };

    SetCommand(MenuFullScreen, [this] { ToggleFullScreen(); });
    SetCommand(MenuLauder, [this] { VolumeUp(); });
    SetCommand(MenuNoLaud, [this] { VolumeDown(); });
    SetCommand(Wikszaczcionka1, [this] { SubtitleFontBigger(); });
    SetCommand(Mniejszaczcionka1, [this] { SubtitleFontSmaller(); });
    SetCommand(MenuSubtitleYPosUp, [this] { SubtitleUp(); });
    SetCommand(MenuSubtitleYPosDown, [this] { SubtitleDown(); });
    SetCommand(MenuSubtitleTimePlus, [this] { TimeCorrection(true); });
    SetCommand(MenuSubtitleTimeMinus, [this] { TimeCorrection(false); });
    SetCommand(MenuSyncToSpeech, [this] { FSpeechSync->Start(); });
    SetCommand(MenuStyledSubtitles, [this] { ToggleStyledSubtitles(); });
    SetCommand(MenuUndoSpeechSync, [this] { FSpeechSync->Undo(); });
    SetCommand(MenuSubtitleFontSettings, [this] { SubtitleFontDialog(); });
    SetCommand(MenuEdytujtekst, [this] { OpenSubtitleEditor(); });
    SetCommand(MenuPreferences, [this] { ShowPreferences(); });
    SetCommand(MenuCheckUpdates, [this] { CheckUpdates(); });
    SetCommand(MenuOptionsRegisterExtentions, [this] { RegisterExtensions(true); });
    SetCommand(MenuFixAviFile, [this] { FixAviFile(); });
    // In DVD mode the file, subtitle, playlist, remote and bookmark commands and the language and
    // drop signals stay unconnected.
    if (IsDvdMode())
        return;
    connect(&view, &TPlayerView::LanguageChosen, this, [this](const std::string& name) { ChangeLanguage(name); });
    connect(&view, &TPlayerView::FilesDropped, this, [this](const std::vector<std::string>& files) { DropFiles(files); });
    SetCommand(MenuZaladujfilm, [this] { LoadFilms(); });
    SetCommand(MenuZaladujTekst, [this] { ChooseSubtitles(); });
    SetCommand(MenuZaladujNextText, [this] { LoadNextSubtitles(); });
    SetCommand(MenuCzyscTekst, [this] { ClearSubtitles(); });
    SetCommand(MenuPlaylist, [this] { ShowPlaylist(!Settings->PlayListVisible); });
    SetCommand(MenuWinLIRConnect, [this] { ToggleRemoteConnection(); });
    SetCommand(MenuInfraredActionDefinition, [this] { EditRemoteAssignments(); });
    // One load command and one save command per bookmark index. Saving also refreshes the menu.
    for (int i = 0; i < BookmarkCount; ++i) {
        SetCommand(SubMenuLadujUstawienie1 + i, [this, i] { LoadFromBookmark(i); });
        SetCommand(SubMenuUstawienie1 + i, [this, i] {
            SaveToBookmark(i);
            FView->UpdateMenuState();
        });
    }
}

void TQorvaPlayer::StartupStep()
{
    // This runs inside the timer's own timeout, so the timer is deleted with deleteLater.
    if (StartupTimer) {
        StartupTimer->stop();
        StartupTimer->deleteLater();
        StartupTimer = nullptr;
    }
    UpdateViewVisibility();
    if (Settings->FileTypesQuestionDue())
        AskAboutFileTypes();
    if (IsDvdMode())
        StartDisc();
    else
        LoadFromBookmark(-1);
    PanelFollowsAutoPlay();
    if (!IsDvdMode() && Settings->IsTimeToSearchNetwork())
        RunDueVersionCheck();
}

// ---------------------------------------------------------------------------------------
// Bookmarks

bool TQorvaPlayer::LoadBookmarkData(int index, TBookmarkData& data)
{
    // Index -1 reads the command line, and 0..9 read stored bookmarks.
    assert(index >= -1 && index <= 9 && "QorvaPlayerApp: bookmark index");
    if (index == -1)
        return ParseCommandLine(*Settings, CommandLine, data);
    return Settings->GetBookmark(index, data);
}

void TQorvaPlayer::LoadFromBookmark(int index)
{
    TBookmarkData data;
    if (!LoadBookmarkData(index, data))
        return;
    // The open film is closed before the playlist is rebuilt.
    CloseMedia();
    QThread::msleep(11);

    std::vector<std::string> films = SplitLines(data.Films);
    std::vector<std::string> subtitles = SplitLines(data.Subtitles);
    // Lists can be long: from the first list on, the names are added a slice at a time, as
    // from the Load dialog.
    auto firstList = std::find_if(films.begin(), films.end(), [](const std::string& name) { return IsM3UFile(ExpandFileName(name)); });
    std::vector<std::string> queued(firstList, films.end());
    films.erase(firstList, films.end());
    // The subtitle names are cut or padded to the number of films added now.
    subtitles.resize(films.size());
    // Any adding still in progress is cancelled before the list is cleared.
    CancelAdding();
    try {
        FPlayList->Clear();
        // An error while adding is traced and loading goes on with what was added.
        FPlayList->AddFiles(films, &subtitles, Settings->AutoLoadText, true);
    } catch (const std::exception& error) {
        TraceFormat("[TQorvaPlayer.LoadFromBookmark] %s", error.what());
    }
    if (!queued.empty())
        QueueNames(queued, false, false);
    FPlayList->SelectPosition(data.SelectedMediaIndex);
    // A selection that matches no entry falls back to the first one.
    if (!FPlayList->Current() && FPlayList->Count() > 0)
        FPlayList->SelectPosition(0);
    PlaySelected(true);

    if (data.AutoFullScreen) {
        Settings->FullScreenRect = TRect{0, 0, 0, 0};
        if (!IsFullScreen())
            ToggleFullScreenAndPlay();
    }
    UpdateControls();
    TDShowPlayerFrame* frame = Frame();
    // Without a loaded film, no proportion, position or play state is applied.
    if (!frame || !frame->IsLoaded()) {
        UpdateViewVisibility();
        return;
    }
    if (IsFullScreen()) {
        // In full screen the cursor is shown without arming the countdown, and the bookmark's
        // proportion is both stored and applied.
        SetCursorHidden(false, false);
        Settings->ScreenProportionOnNewViewSize = data.ScreenProportion;
        frame->SetScreenProportion(ScreenProportionFromInt(data.ScreenProportion));
    }
    if (data.PlayPosition > 0)
        frame->SetFilePosition(data.PlayPosition);
    // Full screen always plays, even when the bookmark's auto play is off.
    if (data.AutoPlay || IsFullScreen())
        frame->Play();
    else
        frame->Pause();
    UpdateViewVisibility();
}

bool TQorvaPlayer::SaveToBookmark(int index)
{
    assert(index >= 0 && index <= 9 && "QorvaPlayerApp: bookmark index");
    TBookmarkData data;
    data.Films = FPlayList->AllFileNames();
    data.Subtitles = FPlayList->AllSubtitleNames();
    // No current entry (a negative position) is stored as 0.
    data.SelectedMediaIndex = std::max(FPlayList->CurrentPosition(), 0);
    data.AutoFullScreen = IsFullScreen();
    // Auto play is set whenever the list holds films.
    data.AutoPlay = !data.Films.empty();
    if (TDShowPlayerFrame* frame = Frame()) {
        QRect bounds = frame->geometry();
        // Right and bottom are left + width and top + height.
        data.PlayWindowRect = TRect{bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                                    bounds.top() + bounds.height()};
        // 0 when nothing is loaded; LoadFromBookmark seeks only for a position above 0.
        data.PlayPosition = frame->IsLoaded() ? frame->FilePosition() : 0;
    }
    data.ScreenProportion = Settings->ScreenProportionOnNewViewSize;
    if (!Settings->SaveBookmark(index, data))
        return false;
    if (FView)
        FView->UpdateBookmarkCaptions();
    return true;
}

// ---------------------------------------------------------------------------------------

void TQorvaPlayer::ExitPlayer()
{
    // Terminating makes a second call return, for instance one made while the media close.
    if (Terminating)
        return;
    Terminating = true;
    StorePanelSettings();
    if (Panel)
        Panel->OnDestroyed = nullptr;
    // The panel's callback and pointer are dropped before the media close.
    Panel = nullptr;
    CloseMedia();
    if (TDShowPlayerFrame* frame = Frame(); frame && frame->IsLoaded()) {
        frame->Stop(true);
        frame->Close();
    }
    // exit(), not quit(): quit() asks every window to close first and gives up when one
    // refuses (the playlist window only hides on a close), leaving a process nobody can end.
    QApplication::exit(0);
}

// The setting, texts and locale change first, then every open window retranslates.
void TQorvaPlayer::ChangeLanguage(const std::string& name)
{
    Settings->Language = name;
    SetLanguage(name);
    ApplyInterfaceLocale(name);
    if (FView)
        FView->ApplyLanguage();
    if (Panel)
        Panel->ApplyLanguage();
    RetranslateSubtitleEditor();
    if (PlaylistWindow)
        PlaylistWindow->ApplyLanguage();
    UpdateMediaInfo(false);
    RefreshPosition();
}

void TQorvaPlayer::OnUpdateFound(const TUpdateNotice& notice)
{
    Settings->SearchNetworkDone();
    if (!notice.NewerVersion)
        return;
    // The description's language follows IsPolish, and each part is separated by blank lines made
    // of "\r\r".
    std::string question = GetText(Text::YouHaveOldVersionOfThisApplication) + " \"" + notice.Name + "\"\r\r" +
                           (IsPolish() ? notice.DescriptionPolish : notice.DescriptionEnglish) + "\r\r" +
                           GetText(Text::DoYouWantToDownload) + " \"" + notice.Name + "\" (" + notice.Size + ") ?";
    if (MessageBox(question, GetText(Text::Question), mbQuestion)) {
        // Full screen is left before the question's answer opens a download address.
        SetFullScreen(false);
        // The address comes from the network: only a web address is handed to the desktop.
        if (IsWebAddress(notice.DownloadAddress))
            ShellOpen(notice.DownloadAddress);
        else
            TraceLine("[TQorvaPlayer.OnUpdateFound] not a web address: " + notice.DownloadAddress);
    }
}

void TQorvaPlayer::DispatchRemoteAction(int actionId)
{
    ::DispatchRemoteAction(FView, actionId);
}

void TQorvaPlayer::CreateInfrared()
{
    int port = Settings->WinLIRCPort;
    // A port outside 1..65535 falls back to DefaultRemotePort.
    Infrared = std::make_unique<TInfraredControl>(false, port > 0 && port < 65536 ? uint16_t(port) : DefaultRemotePort);
    Infrared->OnCommand = [this](int actionId) { DispatchRemoteAction(actionId); };
    // Connecting and disconnecting share one handler that refreshes the controls.
    Infrared->OnConnect = Infrared->OnDisconnect = [this] { UpdateControls(); };
    TInfraredAssignments assignments;
    Settings->LoadInfraredActions(&assignments);
    Infrared->ActionList.SetItems(assignments);
    // The connection is kept and made at start only when remote support is on.
    if (Settings->WinLIRCSupport) {
        Infrared->KeepConnected = true;
        Infrared->Connect();
    }
}

void TQorvaPlayer::ToggleRemoteConnection()
{
    if (Infrared->Connected) {
        Infrared->Disconnect();
    } else if (!IsDvdMode()) {
        Infrared->KeepConnected = Settings->WinLIRCSupport;
        Infrared->Connect();
    }
    UpdateControls();
}

void TQorvaPlayer::EditRemoteAssignments()
{
    // Kept at once as well as at exit, so an assignment survives a player that is killed.
    if (EditAssignments(FView, Infrared->ActionList))
        Settings->SaveInfraredActions(&Infrared->ActionList.Items());
}

void TQorvaPlayer::ApplyPreferences(bool transparentBefore)
{
    // The styled setting is followed first, because TransparentMode depends on it.
    FollowStyledSetting();
    bool transparent = TransparentMode();
    CaptionList->SetTransparent(transparent);
    CaptionList->FrameRate = Settings->SubtitleFPS;
    FLector->ApplySettings();
    LoadSubtitleFont();
    if (transparent) {
        ApplyCaptionFont();
    } else {
        ApplySubtitleFontToLabel();
        ApplyLabelFont();
    }
    // AlignSubtitleWindow then switches the pacing on or off for the new display.
    if (transparent != transparentBefore)
        StartSubtitleDisplay();
    AlignSubtitleWindow();
    RegisterExtensions(true);
    if (TrayIcon)
        TrayIcon->SetVisible(Settings->MinimizeToTray);
    // Turning support off only clears KeepConnected; an open connection is left as it is.
    Infrared->KeepConnected = Settings->WinLIRCSupport;
    if (Settings->WinLIRCSupport && !Infrared->Connected)
        Infrared->Connect();
    ChangeLanguage(Settings->Language);
    UpdateViewVisibility();
    FView->UpdateInhibition();
}

void TQorvaPlayer::FixAviFile()
{
    if (IsDvdMode())
        return;
    auto files = OpenFilesDialog(Settings->AviFixPath(),
                                 FormatText("%s (*.Avi)|*.Avi|%s (*.*)|*.*", GetText(Text::AviFiles).c_str(), GetText(Text::AllFiles).c_str()),
                                 false);
    if (files.empty())
        return;
    AviFixFileName = files.front();
    // The repair rewrites the file's end: the film must not be open while it runs, whatever
    // path (a link, another spelling) it was opened by.
    std::error_code unknown;
    // The error_code form returns false instead of throwing when a path cannot be compared, so the
    // film then stays open.
    if (!CurrentFileName.empty() && std::filesystem::equivalent(AviFixFileName, CurrentFileName, unknown))
        CloseMedia();
    Settings->SetAviFixPath(ExtractFilePath(AviFixFileName));
    try {
        TAviFixForm form(FView);
        std::string quoted = GetText(Text::File) + " \"" + AviFixFileName + "\" ";
        if (form.Run(AviFixFileName)) {
            if (MessageBox(quoted + GetText(Text::HasBeenFixedSuccesful) + "\r" + GetText(Text::DoYouWantToLoadFixedFile), GetText(Text::Question), mbQuestion))
                OpenRepairedFile(AviFixFileName);
        } else {
            // A failure reason, when the form gives one, goes on its own line.
            std::string reason = form.FailureReason().empty() ? std::string() : "\r" + form.FailureReason();
            MessageBox(quoted + GetText(Text::HasNotBeenFixed) + reason, GetText(Text::Error), mbError);
        }
    } catch (const std::exception& error) {
        MessageBox(error.what(), GetText(Text::Error), mbError);
    }
}

void TQorvaPlayer::OpenRepairedFile(const std::string& fileName)
{
    CloseMedia();
    // The file is added only if the list lacks it, then selected.
    if (FPlayList->IndexOfFile(fileName) < 0)
        FPlayList->AddFiles({fileName}, nullptr, Settings->AutoLoadText, false);
    FPlayList->SelectPosition(FPlayList->IndexOfFile(fileName));
    OpenMedia(fileName);
    UpdateControls();
    // A position event at 0 refreshes the position display for the new film.
    PlayerViewChangedPositionEvent(0);
}

bool TQorvaPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // Only the view's window-state changes are handled, and false is always returned so the event
    // goes on.
    if (watched != FView || event->type() != QEvent::WindowStateChange)
        return false;
    // Minimised with the tray icon showing: the window leaves the task bar for the tray.
    if (FView->isMinimized() && TrayIcon && TrayIcon->Showing())
        QTimer::singleShot(0, FView, [view = FView] { view->hide(); });
    // The panel goes and comes back with the window it belongs to; left on screen, it also
    // kept window managers from bringing the minimised window back.
    if (Panel && FView->isMinimized() && Panel->isVisible()) {
        Panel->hide();
        // PanelHiddenWithView marks a panel hidden by minimising, so only that panel is shown
        // again; a panel hidden before stays hidden.
        PanelHiddenWithView = true;
    } else if (Panel && !FView->isMinimized() && PanelHiddenWithView) {
        Panel->show();
        PanelHiddenWithView = false;
    }
    return false;
}

TDShowPlayerFrame* TQorvaPlayer::Frame() const
{
    // Null before Initialize sets the view.
    return FView ? FView->Frame() : nullptr;
}

bool TQorvaPlayer::IsFullScreen() const
{
    return FView && FView->FullScreen();
}

// ---------------------------------------------------------------------------------------
// The progress strip

TSpeechSyncBar& TQorvaPlayer::ProgressStrip()
{
    // Created on first use; the same bar type as the speech-sync bar, but a separate window.
    if (!FProgressStrip)
        FProgressStrip = new TSpeechSyncBar(View());
    return *FProgressStrip;
}

void TQorvaPlayer::HideProgressStrip()
{
    if (FProgressStrip)
        FProgressStrip->hide();
}

std::string TQorvaPlayer::ProgressStripMessage() const
{
    return FProgressStrip ? FProgressStrip->Message().toStdString() : std::string();
}

// ---------------------------------------------------------------------------------------

TQorvaPlayer* QorvaPlayerOrNull()
{
    return ThePlayer;
}

TQorvaPlayer& QorvaPlayer()
{
    // Created on first use from the application's arguments without argument 0, with the default
    // settings file.
    if (!ThePlayer) {
        std::vector<std::string> arguments;
        const QStringList list = QCoreApplication::arguments();
        for (int i = 1; i < list.size(); ++i)
            arguments.push_back(list[i].toStdString());
        ThePlayer = new TQorvaPlayer(std::move(arguments));
    }
    return *ThePlayer;
}

TQorvaPlayer& CreateQorvaPlayer(std::vector<std::string> arguments, std::string settingsFileName)
{
    // Only a debug build checks that no controller exists yet.
    assert(!ThePlayer && "QorvaPlayerApp: one controller per process");
    ThePlayer = new TQorvaPlayer(std::move(arguments), std::move(settingsFileName));
    return *ThePlayer;
}

void FreeQorvaPlayer()
{
    // Deleting runs the destructor, which stores and saves the settings.
    delete ThePlayer;
    ThePlayer = nullptr;
}
