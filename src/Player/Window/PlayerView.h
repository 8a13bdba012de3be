// TPlayerView: the main window that owns the playback frame, shows the logo while no video shows
// and carries the context menu, full screen, dragging, drops, keys and screen-saver inhibition.
#pragma once

#include "Player/Frame/PlayerTools.h"
#include "Components/Widgets/WindowDrag.h"

#include <QPoint>
#include <QKeyCombination>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class TDShowPlayerFrame;
class TScreenSaverInhibitor;
class TSettings;

// Ids of the context-menu items: the language number of the item's caption (= its action id,
// see ActionTable.h); the bookmark items carry their action ids 1131-1150.
namespace PlayerMenu {
inline constexpr int MenuMedia = 1027, MenuPreviousChapter = 2606, MenuNextChapter = 2607;
inline constexpr int MenuPlay = 1, MenuPause = 2, MenuStop = 3, MenuZaladujfilm = 4;
inline constexpr int MenuFullScreen = 6, MenuPlaylist = 1028;
inline constexpr int MenuLoadFromBookmark = 7, MenuSaveToBookmark = 18;
inline constexpr int SubMenuLadujUstawienie1 = 1131;  // ... SubMenuLadujUstawienie10 = 1140
inline constexpr int SubMenuUstawienie1 = 1141;       // ... SubMenuUstawienie10 = 1150
inline constexpr int MenuVolume = 1029, MenuLauder = 20, MenuNoLaud = 21;
inline constexpr int MenuNapisy = 73, MenuZaladujNextText = 35, MenuZaladujTekst = 5;
inline constexpr int MenuRozmiarCzcionki = 70, Wikszaczcionka1 = 71, Mniejszaczcionka1 = 72;
inline constexpr int MenuSubtitleYPosUp = 1073, MenuSubtitleYPosDown = 1074;
inline constexpr int MenuSubtitleTimePlus = 1075, MenuSubtitleTimeMinus = 1076;
inline constexpr int MenuSubtitleFontSettings = 1080, MenuEdytujtekst = 74, MenuCzyscTekst = 75;
inline constexpr int MenuSyncToSpeech = 3400, MenuUndoSpeechSync = 3401;
inline constexpr int MenuAudioTrack = 3420;  // the file's audio tracks, built when it opens
inline constexpr int MenuStyledSubtitles = 3330;
inline constexpr int MenuPowiekszenie = 22, MenuDopasujDoEkranu = 23, MenuZoomFullZoom = 1023;
inline constexpr int MenuZoomZoomIn = 1024, MenuZoomZoomOut = 1025;
inline constexpr int MenuZoom1To1 = 24, MenuZoom1To1Plus = 25, MenuZoom4To3 = 26;
inline constexpr int MenuZoom4To3Plus = 27, MenuZoom16To9 = 28, MenuZoom16To9Plus = 29;
inline constexpr int MenuPowiekszenie75 = 30, MenuPowiekszenie90 = 31, MenuPowiekszenie100 = 32;
inline constexpr int MenuPowiekszenie110 = 33, MenuPowiekszenie125 = 34;
inline constexpr int MenuSzerokoscObrazu = 40, Zwikszszerokoobrazu1 = 41, Zmniejszszerokoobrazu1 = 42;
inline constexpr int MenuWysokoscObrazu = 43, Zwikszwysokoobrazu1 = 44, Zmniejszwysokoobrazu1 = 45;
inline constexpr int MenuOdswiezpozycje = 62, MenuSubPrzewin = 1062;
inline constexpr int MenuPrzewinWstecz = 60, MenuPrzewinWsteczSmall = 1060;
inline constexpr int MenuPrzewinDoPrzoduSmall = 1061, MenuPrzewindoprzodu = 61;
inline constexpr int MenuOdtwarzanaSzybkosc = 50, MenuWiekszaSzybkosc = 53;
inline constexpr int MenuNormalnaszybkosc = 52, MenuMniejszaSzybkosc = 51;
inline constexpr int MenuDVD = 2608, MenuDVDMenu = 2609, MenuDVDMenuTitleMenu = 2610;
inline constexpr int MenuDVDMenuRootMenu = 2611, MenuDVDMenuSubpictureMenu = 2612;
inline constexpr int MenuDVDMenuAudioMenu = 2613, MenuDVDMenuAngleMenu = 2614;
inline constexpr int MenuDVDMenuChapterMenu = 2615, MenuDVDTitle = 2605, MenuDVDChapter = 2600;
inline constexpr int MenuDVDSubtitle = 2616, MenuDVDSubtitleTurnOnOff = 2617;
inline constexpr int MenuDVDSubtitleDefault = 2618, MenuDVDSound = 2619, MenuDVDAngle = 2604;
inline constexpr int MenuOpenDvd = 2620;
inline constexpr int MenuOptions = 1070, MenuLanguage = 78, MenuPreferences = 2400;
inline constexpr int MenuOptionsFilterInUse = 1077, MenuOptionsAC3Settings = 1078;
inline constexpr int MenuOptionsSkins = 79, MenuInfraredControl = 810, MenuWinLIRConnect = 811;
inline constexpr int MenuInfraredActionDefinition = 812, MenuOptionsRegisterExtentions = 1079;
inline constexpr int MenuFixAviFile = 76, MenuUpdate = 2703, MenuCheckUpdates = 2704;
inline constexpr int MenuFindCodec = 2705, MenuAbout = 77;
}  // namespace PlayerMenu

// What the enabling rules of the menu need from the controller at the moment of an update.
struct TMenuContext {
    bool HasCurrentFile = false;          // the controller's CurrentFileName is not empty
    bool VolumeControlAvailable = true;
    bool NextSubtitlesAvailable = false;  // the subtitle loader has another candidate
    bool CaptionsExist = false;           // the caption list holds captions
    bool PlaylistVisible = false;
    bool ExtensionsRegistered = false;    // every "FileExtentionsToRegister" type is ours
    bool RemoteEnabled = false;           // the remote-control client is enabled
    bool RemoteConnected = false;
    bool ChapterPlayAllowed = false;      // DVD: previous/next chapter allowed
    bool SpeechSyncAllowed = false;       // a film and captions are loaded, no sync is running
    bool SpeechSyncUndoable = false;      // the last sync to speech can be undone
};

// Controller operations the window calls itself (key rules, full screen, resizing). Empty
// functions do nothing; MenuContext unset reads as a default TMenuContext.
struct TPlayerViewHooks {
    std::function<TMenuContext()> MenuContext;
    std::function<void()> RefreshPosition;          // after a seek command
    std::function<void(bool on)> SetFullScreen;     // the controller's SetFullScreen
    std::function<void()> ToggleFullScreenAndPlay;
    std::function<void(int delta)> MoveSubtitleX;   // Ctrl+F1 (-3) / Ctrl+F2 (+3)
    std::function<void()> PauseSubtitleThread;      // resizing, full-screen switch
    std::function<void()> AlignSubtitleWindow;      // after a resize
    std::function<void(int ticks)> SetCursorCountdown;
    std::function<void(bool hide, bool arm)> SetCursorHidden;
    std::function<void()> UpdateControls;
    std::function<bool()> TransparentSubtitles;     // unset: the settings' SubtitleTransparent
    std::function<void()> UpdateDvdMenuState;       // the DVD submenus, in DVD player mode
};

// The panel's enabled states computed from the frame (also used for the menu's transport items).
struct TTransportState {
    bool Play = false, Pause = false, Stop = false, FullScreen = false;
};
TTransportState TransportEnabled(TState state, TGraphMode mode, bool hasCurrentFile, bool fullScreen);

class TPlayerView : public QWidget {
    Q_OBJECT
public:
    // settings must outlive the window; dvdPlayerMode: the controller's IsDvdMode().
    TPlayerView(TSettings* settings, bool dvdPlayerMode, QWidget* parent = nullptr);
    ~TPlayerView() override;

    TDShowPlayerFrame* Frame() const { return FFrame; }
    TSettings* Settings() const { return FSettings; }
    bool DVDPlayerMode() const { return FDVDPlayerMode; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    // The menu item of an id of PlayerMenu (nullptr for an unknown id).
    QAction* MenuItem(int id) const;
    // The language items, one per language the settings list (hidden unless more than one).
    const std::vector<QAction*>& LanguageItems() const { return FLanguageItems; }

    // Attaches the controller's handler of a menu item (replaces a built-in one; empty clears).
    void SetCommandHandler(int id, std::function<void()> handler);
    // Clicks the item when it exists and is enabled (and runs its handler); false otherwise.
    bool ClickMenuItem(int id);
    // Runs the item's handler whatever its state (used by the "+"/"-" keys).
    void RunCommand(int id);

    // Key rules: menu shortcuts first, then the window's keys. True when consumed. The panel and
    // the playlist window forward their keys here.
    bool HandleKey(QKeyEvent* event);

    void UpdateMenuState();
    void ApplyLanguage();
    void UpdateBookmarkCaptions();

    void SwitchFullScreen(bool on);
    bool FullScreen() const { return FFullScreen; }
    // The normal (not full-screen) placement: SavedPlacement in full screen, else the window's.
    QRect NormalGeometry() const;
    bool VideoRendererActive() const;

    // Screen saver and sleep are inhibited while playing unless "EnableScreenSaver".
    bool ScreenSaverInhibited() const;
    // Inhibits the screen saver while playing unless "EnableScreenSaver" (also after the
    // setting changed).
    void UpdateInhibition();

    TPlayerViewHooks Hooks;

    static constexpr int ClickInterval = 100;  // ms, single versus double click
    static constexpr int DropInterval = 111;   // ms, a drop is handed on after this

signals:
    // Fired after the state change; a receiver connected with a context object is let go
    // when that object goes, so the window never calls into a controller that is gone.
    void StateChanged();
    void EndOfFilm();
    void VideoMouseMoved();
    void VideoClicked();  // 100 ms after a click without a double click
    void VideoDoubleClicked();
    void LanguageChosen(const std::string& language);  // caption without "&"
    void FullScreenChanged(bool fullScreen);
    void NewViewSize(TScreenProportion& proportion);
    void FilesDropped(const std::vector<std::string>& files);
    // Quit keys and the window manager's close; without a receiver the window just closes.
    void ExitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSettings* FSettings;
    bool FDVDPlayerMode;
    TDShowPlayerFrame* FFrame = nullptr;
    bool FFullScreen = false;
    QRect FSavedPlacement;
    bool FSavedMaximized = false;
    QTimer FClickTimer;
    QTimer FDropTimer;  // `Timer` of the form
    bool FIgnoreNextClick = false;
    TWindowDrag FDrag;
    static constexpr int WheelNotch = 120;  // angle of one notch of the wheel, in eighths of a degree
    int FWheelAngle = 0;                    // turned and not yet a whole notch
    std::unique_ptr<std::vector<std::string>> FDroppedFiles;
    QLabel* FTop = nullptr;
    QLabel* FBottom = nullptr;
    QMenu* FPopupMenu = nullptr;
    std::map<int, QAction*> FItems;  // items and submenus by id
    std::map<int, unsigned> FFlags;
    std::set<int> FSubmenus;
    std::map<int, std::function<void()>> FHandlers;
    std::vector<std::pair<QKeyCombination, int>> FShortcuts;  // shortcut -> item id
    std::map<std::string, QAction*> FSeparators;
    std::map<std::string, unsigned> FSeparatorFlags;
    std::vector<QAction*> FLanguageItems;
    std::unique_ptr<TScreenSaverInhibitor> FInhibitor;

    void BuildMenu();
    void BuildLanguageMenu();
    void InstallBuiltInCommands();
    void WireFrame();
    void PlaceWindow();
    void ZoomToFilmPercent(int p);
    void FrameStateChanged();
    void UpdateFrameVisibility();
    void PlaceAdvertLabels();
    void DropTimerFired();
    void HandleVideoDoubleClick();
    bool RequestExit();
    void Seek(double delta, bool fast);
    void SetHiddenInDVDMode();
    bool MatchShortcut(QKeyEvent* event);
    bool TransparentSubtitles() const;
    void LeaveFullScreen();
    void ToggleFullScreenKey();
};

// Runs the command of actionId: 0 toggles play/pause of the frame, every other id of the
// action table clicks its menu item when that item is enabled; anything else does nothing.
void DispatchRemoteAction(TPlayerView* view, int actionId);
