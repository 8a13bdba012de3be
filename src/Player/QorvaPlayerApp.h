// TQorvaPlayer: the application controller that owns the settings and the subtitle machinery,
// wires the windows together and decides what happens on open, play, media end and exit.
#pragma once

#include "Player/Window/PlayerDialogs.h"
#include "Player/Frame/PlayerTools.h"
#include "Platform/Media/MediaGraph.h"
#include "qlib/QCSSync.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QWidget;
class TDShowPlayerFrame;
class TInfraredControl;
class TLogoForm;
class TTrayIcon;
class TMprisService;
class TFilmCaptionList;
class TListViewPlayList;
class TPlaylist;
struct TPlaylistAddJob;
class QKeyEvent;
class TPlayerControl;
class TPlayerView;
class TSettings;
class TSubtitleForm;
class TSubtitleLoader;
class TSubtitleThread;
class TLectorFlow;
class TSpeechSyncBar;
class TSpeechSyncFlow;
class TStyledSubtitleRenderer;
class TLoadedSubtitles;
class TSubtitleLoadRun;
class TBannerManager;
class TUpdateManager;
class TUpdater;
class TUpdaterForm;
struct TBookmarkData;
struct TCaptionArea;
struct TCaptionFont;

// The program's name in window titles and the tray.
inline constexpr const char* PlayerTitle = "Qorva Player XP 3.5";
// How often the controller looks for changed settings to write (milliseconds).
inline constexpr int SettingsSaveInterval = 1000;

enum TPlayerStartMode { psmDivX, psmDVD, psmAviDoctor, psmUpdate, psmTextEditor };

// "dvd", "DVD", ... -> psmDVD; anything unknown (or empty) -> psmDivX.
TPlayerStartMode StartModeFromName(const std::string& name);
// The value of the "startmode" switch ("/startmode=dvd", "-startmode:dvd", "/startmode dvd").
std::string StartModeSwitch(const std::vector<std::string>& arguments);

// The logarithmic volume slider: both clamp their input to 0-100.
int SliderToVolume(int slider);  // round(100 x log10(1 + 0.09 x s))
int VolumeToSlider(int volume);  // round((10^(v/100) - 1) x 100 / 9)
// The volume step of the louder/quieter commands: 10 - v div 10.
int VolumeStep(int volume);

// The video information text: "640 x 360, 25 frames/sec" (frame rate text given).
std::string VideoInfoText(int width, int height, double rate, const std::string& framesPerSecond);

// The font of the subtitles in transparent mode.
struct TSubtitleFont {
    std::string FontName = "Arial";
    uint8_t Charset = 1;
    int Size = 26;
    uint32_t Color = 0x0000FF00;  // 0x00BBGGRR
    uint8_t Style = 1;            // bold 1, italic 2
    int Border = 1;               // 0-2
};

// What the update check reports when a newer version exists.
struct TUpdateNotice {
    bool NewerVersion = false;
    std::string Name;
    std::string DescriptionPolish;
    std::string DescriptionEnglish;
    std::string Size;
    std::string DownloadAddress;
};

class TQorvaPlayer : public QObject {
public:
    // arguments: the command line without the program name. settingsFileName: the settings file
    // (the player's own QorvaPlayer.ini when empty).
    explicit TQorvaPlayer(std::vector<std::string> arguments, std::string settingsFileName = {});
    ~TQorvaPlayer() override;

    // After the windows exist: wiring, caption list, playlist options, tray icon, start-up timer.
    void Initialize(TPlayerView* view);
    void StartupStep();

    // Bookmarks: -1 = the request of the command line, 0-9 stored ones.
    void LoadFromBookmark(int index);
    bool SaveToBookmark(int index);

    void ExitPlayer();
    void ChangeLanguage(const std::string& name);
    void OnUpdateFound(const TUpdateNotice& notice);
    // "Check updates": a check whatever the interval, with the update window showing its answer.
    void CheckUpdates();
    void DispatchRemoteAction(int actionId);
    void ShowPreferences();
    // Runs the accepted dialog in place of the modal loop (tests); true = OK.
    std::function<bool(class TSettingsForm& form)> RunPreferencesDialog;
    // Registers "FileExtentionsToRegister", unregisters the other known types and checks the
    // menu item when every wanted type is ours (PlayerPreferencesFlow.cpp); a failure is
    // shown in a message box when reportErrors.
    void RegisterExtensions(bool reportErrors = false);
    void RenewExtensions();
    void AskAboutFileTypes();
    bool ExtensionsRegistered = false;
    // What an accepted preferences dialog changes at once; transparentBefore: the subtitle
    // mode the dialog started with.
    void ApplyPreferences(bool transparentBefore);
    void FixAviFile();
    // The repaired film joins the playlist (when absent) and is opened.
    void OpenRepairedFile(const std::string& fileName);
    // The subtitle editor on CaptionList (PlayerEditorFlow.cpp); its play button plays from
    // seconds; the editor lets go of the list before the list is freed.
    void OpenSubtitleEditor();
    void PlayFromCaption(double seconds);
    void CloseSubtitleEditor();

    // The Lector: captions read aloud.
    TLectorFlow& Lector() const { return *FLector; }

    // Opening and playing.
    void OpenMedia(const std::string& fileName);

    // Subtitles > Sync to speech.
    TSpeechSyncFlow& SpeechSync() const { return *FSpeechSync; }
    // The strip over the picture that shows a background job's progress, then its outcome.
    TSpeechSyncBar& ProgressStrip();
    void HideProgressStrip();
    std::string ProgressStripMessage() const;  // "" when none shows

    // Styled subtitles (PlayerStyledSubtitleFlow.cpp): an ASS/SSA file is drawn by libass over
    // the picture, its captions still in the caption list for the Lector and the editor.
    bool StyledMode() const { return StyledRenderer != nullptr; }
    void ToggleStyledSubtitles();
    // DVD player mode (PlayerDvdFlow.cpp).
    std::string DiscPath() const;  // command line, else the "DVDDevice" setting, else the first drive
    void WireDvd();
    void StartDisc();
    void PlayDisc();
    void OpenDisc();
    void RebuildDvdMenus();
    void RebuildDvdSubtitleMenu(int languageId, const std::string& name);
    void RebuildDvdSoundMenu();
    void ChooseAudioTrack();
    void RebuildAudioTrackMenu();
    void PlayAudioTrack(int track);
    void UpdateDvdMenuState();
    void PlaySelected(bool skipAutoStart);
    void LoadFilms();
    void AddFilms();
    void AddDirectory();
    void SavePlaylist();
    void DropFiles(const std::vector<std::string>& files);
    void PlayListItemActivated(int position);
    void MediaEnded();
    // The playlist's next or previous film, opened and played (media keys, the desktop).
    void PlayAdjacent(bool forward);
    void CloseMedia();
    // The files of a folder AddDirectory takes (sorted), descending when recursive.
    static std::vector<std::string> CollectDirectoryFiles(const std::string& folder, bool recursive);
    static bool IsDroppableFile(const std::string& fileName);
    static std::string MediaFileFilter();
    // Where the Open and Add dialogs start: the last folder a film was chosen in, else the
    // user's videos folder.
    std::string MediaDialogFolder() const;

    // Panel and menu state.
    void UpdateControls();
    void UpdateMediaInfo(bool withRange);
    // The window title names the film, and why it cannot play when it failed to open.
    void UpdateTitle(const std::string& fileName);
    void RefreshPosition();
    void PlayerViewChangedPositionEvent(double position);
    void UpdateViewVisibility();
    void RestoreFromMinimized();
    void ShowPlaylist(bool visible);

    // The tray icon, the banner window and the about box (PlayerShellFlow.cpp).
    void CreateShellWindows();

    // The playlist window (PlayerPlaylistFlow.cpp).
    void CreatePlaylistWindow();
    // Alt+F4 in the playlist window, else the main window's keys; true when used.
    bool PlaylistShortCut(QKeyEvent* event);
    void StorePlaylistSettings();
    // Names added a slice at a time when there are many (dropped: media types only). Into an
    // empty list the first film plays once added, unless playFirst is off: then the first
    // slice is added at once and the caller chooses what plays.
    void QueueNames(const std::vector<std::string>& names, bool dropped, bool playFirst = true);
    bool AddingFiles() const { return FAddJob != nullptr; }
    // Drops what waits to be added (the playlist is being replaced).
    void CancelAdding();

    // Subtitles. LoadSubtitleFile answers whether the file's captions are in CaptionList; a
    // large file is read in the background meanwhile (SubtitlesLoading), and answers false.
    bool LoadSubtitleFile(const std::string& fileName);
    bool SubtitlesLoading() const { return FSubtitleLoadRun != nullptr; }
    void LoadNextSubtitles();
    void ChooseSubtitles();
    void ClearSubtitles();
    void SetSubtitleTimerActive(bool on);
    void SubtitleTimerEvent();
    void UpdateText();
    // The panel's clock and the cursor countdown, every ClockIntervalMs while a film is loaded.
    void ClockTick();
    static constexpr int ClockIntervalMs = 250;
    void AlignSubtitleWindow();
    void SubtitleFontBigger();
    void SubtitleFontSmaller();
    void SubtitleUp();
    void SubtitleDown();
    void SubtitleLeft();
    void SubtitleRight();
    void TimeCorrection(bool forward);
    void SubtitleFontDialog();
    void UpdateSubtitleLed();
    bool TransparentMode() const;
    // The caption font is the transparent window's (SubtitleFont), whatever draws the captions now.
    bool TransparentFontMode() const;

    // Volume.
    void SetVolume(int volume);
    int GetVolume();
    void VolumeUp();
    void VolumeDown();

    // Full screen and the cursor.
    void SetFullScreen(bool on);
    void ToggleFullScreenAndPlay();
    void ToggleFullScreen();
    void TogglePanel();
    void SetCursorHidden(bool hide, bool arm);
    bool IsFullScreen() const;

    // The control panel (PlayerPanelFlow.cpp). skinFolders: where skins are looked for (the
    // usual folders when empty).
    void CreatePanel(std::vector<std::string> skinFolders = {});
    void LoadPanelSkin();
    void ShowSkins();
    void HidePanelClicked();
    // Entering full screen shows the panel as the user last chose; leaving remembers that.
    void PanelFollowsFullScreen(bool fullScreen);
    // With "hide panel when playing": hidden while the film plays at start, else shown.
    void PanelFollowsAutoPlay();
    // The panel's place and skin into the settings.
    void StorePanelSettings();
    // Replaces the modal skins dialog (tests).
    std::function<void()> ShowSkinsDialog;

    // The player started to play a disc (the "startmode" dvd): the file commands are hidden.
    bool IsDvdMode() const { return FDvdMode; }
    TPlayerView* View() const { return FView; }
    TDShowPlayerFrame* Frame() const;
    TListViewPlayList& PlayList() const { return *FPlayList; }

    // Fields in their designed order.
    TQCSSync Sync{"QP"};
    bool ComInitialized = false;
    std::vector<std::string> CommandLine;
    TPlayerStartMode StartMode = psmDivX;
    std::unique_ptr<TFilmCaptionList> CaptionList;
    QPointer<TSubtitleForm> SubtitleWindow;  // a child of the main window
    std::unique_ptr<TSubtitleLoader> SubtitleLoader;
    bool VolumeControlAvailable = true;
    int Volume = 100;
    TTrayIcon* TrayIcon = nullptr;
    QPointer<TLogoForm> LogoWindow;      // the banner window, a child of the main window
    QPointer<TPlaylist> PlaylistWindow;  // a window of the main window; exists from Initialize on
    std::unique_ptr<TSettings> Settings;
    TSubtitleFont SubtitleFont;
    std::unique_ptr<TSubtitleThread> SubtitleThread;
    TPlayerControl* Panel = nullptr;  // a child window of the main window; nullptr from ExitPlayer on
    bool FirstStart = true;
    std::string CurrentFileName;
    std::string AviFixFileName;
    bool InUpdate = false;
    int CursorCountdown = -2;
    QTimer* SubtitleTimer = nullptr;
    QTimer* ClockTimer = nullptr;
    QTimer* StartupTimer = nullptr;
    bool Busy = false;
    bool PanelHiddenWithView = false;  // the panel was hidden because the main window was minimised
    bool Terminating = false;
    bool SubtitleTimerWanted = false;
    // The remote-control client; exists from Initialize on.
    std::unique_ptr<TInfraredControl> Infrared;
    // The desktop's media controls on the session bus; exists from Initialize on.
    std::unique_ptr<TMprisService> MediaControls;
    // Asks the maker's server for a newer version; exists from construction on.
    std::unique_ptr<TUpdateManager> UpdateManager;
    QPointer<TUpdaterForm> UpdaterWindow;
    // Rotates the maker's banners while the player is in full screen.
    std::unique_ptr<TBannerManager> BannerManager;

    // The message box and the file dialogs (PlayerDialogs.h); tests replace them, since no one
    // answers a modal dialog there. Empty results = cancelled.
    std::function<bool(const std::string& text, const std::string& caption, TMessageKind kind)> MessageBox;
    std::function<std::vector<std::string>(const std::string& folder, const std::string& filter, bool multi)> OpenFilesDialog;
    std::function<std::string(const std::string& folder, const std::string& filter)> SaveFileDialog;
    std::function<std::string(const std::string& folder, bool& recursive)> FolderDialog;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WireView();
    void WirePanel();
    void UpdatePanelControls();
    void UpdatePanelPosition(double position);
    void UpdatePanelMediaInfo(bool withRange);
    void CreateInfrared();
    void CreateMediaControls();
    void CreateUpdateManager();
    void OnUpdateChecked(TUpdater& updater);
    void CreateBannerManager();
    void FollowFullScreenWithBanners();
    // The version check StartupStep runs when it is due, as the start mode says.
    void RunDueVersionCheck();
    // Opens fileName and plays it, as the playlist moves on.
    void PlayFile(const std::string& fileName);
    void ToggleRemoteConnection();
    void EditRemoteAssignments();
    void SetCommand(int id, std::function<void()> handler);
    void ApplyLabelFont();
    // SubtitleFont as the label's font (the label's own size and colour are replaced).
    void ApplySubtitleFontToLabel();
    // Both positions move by the given steps, then the window follows.
    void MoveSubtitle(int dx, int dy);
    // SubtitleFont from the settings.
    void LoadSubtitleFont();
    // transparent: whether the subtitle font is the caption list's (else the label's).
    void StoreSettingsAtExit(bool transparent);
    // What the windows and the playlist hold into the settings (StoreSettingsAtExit without the
    // subtitle font and the steps that belong to the exit).
    void StoreLiveSettings();
    // Writes the settings when they changed since they were last written: a crash or a kill
    // keeps every change older than SettingsSaveInterval.
    void SaveChangedSettings();
    // The subtitle font in use into the settings.
    void StoreSubtitleFont(bool transparent);
    std::unique_ptr<TFilmCaptionList> NewCaptionList();
    // Hands the caption list to the subtitle window or to the frame's label, as the mode says.
    void StartSubtitleDisplay();
    // SubtitleFont to the caption list, which redraws its captions.
    void ApplyCaptionFont();
    // The film window's area, or the screen's in full screen (empty without a window).
    TCaptionArea CaptionArea() const;
    // SubtitleFont as the captions are drawn over area: scaled with it when so set.
    TCaptionFont CaptionFontFor(const TCaptionArea& area) const;
    // Captions drawn for another area are drawn again, wrapped within the picture's width.
    void FitCaptionsTo(const TCaptionArea& area, int pictureWidth);
    void ApplyAutoStart();
    bool LoadBookmarkData(int index, TBookmarkData& data);

    void FreePlaylistWindow();
    // A subtitle file's captions become CaptionList, shown and paced.
    void InstallCaptionList(std::unique_ptr<TFilmCaptionList> list);
    bool FinishSubtitleLoad();  // the finished load's list installed; whether it has captions
    void PollSubtitleLoad();
    void CancelSubtitleLoad();
    void AddJobNames(size_t count);
    void AddJobSlice();
    void FinishAddJob();

    TPlayerView* FView = nullptr;
    bool FDvdMode = false;
    std::unique_ptr<TListViewPlayList> FPlayList;
    std::shared_ptr<TPlaylistAddJob> FAddJob;  // names waiting to be added
    std::unique_ptr<QTimer> FAddTimer;
    std::unique_ptr<QTimer> FSettingsSaveTimer;
    std::string FSavedSettings;  // the settings as last written, as SettingsText gives them
    std::string FLastLabelText;
    std::unique_ptr<TSpeechSyncFlow> FSpeechSync;
    std::unique_ptr<TLectorFlow> FLector;
    QPointer<TSpeechSyncBar> FProgressStrip;
    // Styled subtitles: the script as read, the caption list's version it was last handed at.
    void StartStyledSubtitles(const TFilmCaptionList& list);
    void StopStyledSubtitles();
    // Starts or stops the styled drawing of the loaded captions as "StyledSubtitles" says.
    void FollowStyledSetting();
    void RefreshStyledScript();
    void RedrawPausedFrame();
    std::shared_ptr<TStyledSubtitleRenderer> StyledRenderer;  // also held by the graph's overlay
    std::string FStyledScript;
    uint64_t FStyledVersion = 0;
    std::unique_ptr<TSubtitleLoadRun> FSubtitleLoadRun;  // a large file being read
    std::shared_ptr<TLoadedSubtitles> FLoadedSubtitles;  // the captions of the file read last
    QTimer* FSubtitleLoadTimer = nullptr;
    bool FSubtitleRegionBusy = false;  // the caption list's last lamp report
    std::vector<int> FCommandIds;  // menu items whose handler is the controller's
    bool FBannersEnabled = false;
};

// In a few words, why a file cannot be played ("" for rpNone).
std::string RenderProblemText(TRenderProblem problem);

// The one controller of the process.
TQorvaPlayer& QorvaPlayer();
TQorvaPlayer* QorvaPlayerOrNull();
// Creates it (the program entry and tests); FreeQorvaPlayer destroys it.
TQorvaPlayer& CreateQorvaPlayer(std::vector<std::string> arguments, std::string settingsFileName = {});
void FreeQorvaPlayer();
