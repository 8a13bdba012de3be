/*
 * Builds the frameless main player window around the video frame, with two hidden advert labels
 * and a context menu generated from the MenuRows table. Every menu item runs a command by looking
 * up its id in the handler map: built-in handlers are installed at construction, the controller
 * adds or removes others through SetCommandHandler, and an item with no handler is kept disabled.
 * UpdateMenuState recomputes enabled, checked and visible state from the frame's state and the
 * Hooks context; it runs when the menu opens and before each key is matched. Keys from the window
 * and, through the event filter, from the frame go through HandleKey. Full screen saves and
 * restores the window placement, and dropped files are held until a timer emits them.
 */
#include "Player/Window/PlayerView.h"
#include "Settings/TextIds.h"

#include "Platform/DBus/ScreenSaverInhibitor.h"
#include "Platform/Shell.h"
#include "Platform/System.h"
#include "Actions/ActionTable.h"
#include "Player/Window/FilterGraphProperitesWindow.h"
#include "Player/Frame/PlayerFrame.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Window/LanguageText.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMetaMethod>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

using namespace PlayerMenu;

namespace {

// One row of the context-menu tree, in menu order. Id 0 is a separator (Name tells which).
enum : unsigned {
    // The flags are bits and can be combined on one row, for example mfSubmenu | mfDVDHidden.
    mfSubmenu = 1,
    mfDVDHidden = 2,  // hidden in DVD player mode (and loses its handler)
    mfHidden = 4,     // hidden at design time
};

// A row's Parent must be the Id of a submenu row that comes earlier in the table. BuildMenu looks
// the parent up with map::at, which throws when the parent has not been built yet.
struct TMenuRow {
    int Parent;  // 0 = the popup menu itself
    int Id;
    const char* Name;
    QKeyCombination Shortcut;
    unsigned Flags;
};

// An empty combination marks a row without a shortcut; addItem compares the row's shortcut against
// it.
constexpr QKeyCombination None{};
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;

// The bookmark items (built from their base ids) are inserted behind rows 7 and 18.
const TMenuRow MenuRows[] = {
    {0, MenuMedia, "MenuMedia", None, mfSubmenu},
    {MenuMedia, MenuPreviousChapter, "MenuPreviousChapter", None, 0},
    {MenuMedia, MenuNextChapter, "MenuNextChapter", None, 0},
    {MenuMedia, 0, "ChapterSeparator", None, 0},
    {MenuMedia, MenuPlay, "MenuPlay", Qt::Key_F2, 0},
    {MenuMedia, MenuPause, "MenuPause", Qt::Key_F3, 0},
    {MenuMedia, MenuStop, "MenuStop", Qt::Key_F4, 0},
    {MenuMedia, 0, "LoadFilmSeparator", None, 0},
    {MenuMedia, MenuZaladujfilm, "MenuZaladujfilm", Qt::Key_F6, 0},
    {0, MenuFullScreen, "MenuFullScreen", Qt::Key_F5, 0},
    {0, MenuPlaylist, "MenuPlaylist", Alt | Qt::Key_E, mfDVDHidden},
    {0, 0, "MenuBookmarkN", None, mfDVDHidden},
    {0, MenuLoadFromBookmark, "MenuLoadFromBookmark", None, mfSubmenu | mfDVDHidden},
    {0, MenuSaveToBookmark, "MenuSaveToBookmark", None, mfSubmenu | mfDVDHidden},
    {0, 0, "VolumeSeparator", None, 0},
    {0, MenuVolume, "MenuVolume", None, mfSubmenu},
    {MenuVolume, MenuLauder, "MenuLauder", Qt::Key_F8, 0},
    {MenuVolume, MenuNoLaud, "MenuNoLaud", Qt::Key_F7, 0},
    {MenuVolume, MenuAudioTrack, "MenuAudioTrack", None, mfSubmenu | mfDVDHidden},
    {0, MenuNapisy, "MenuNapisy", None, mfSubmenu | mfDVDHidden},
    {MenuNapisy, MenuZaladujNextText, "MenuZaladujNextText", Ctrl | Qt::Key_F7, 0},
    {MenuNapisy, MenuZaladujTekst, "MenuZaladujTekst", Ctrl | Qt::Key_F6, 0},
    {MenuNapisy, 0, "FontSizeSeparator", None, 0},
    {MenuNapisy, MenuRozmiarCzcionki, "MenuRozmiarCzcionki", None, mfSubmenu},
    {MenuRozmiarCzcionki, Wikszaczcionka1, "Wikszaczcionka1", Shift | Qt::Key_Up, 0},
    {MenuRozmiarCzcionki, Mniejszaczcionka1, "Mniejszaczcionka1", Shift | Qt::Key_Down, 0},
    {MenuNapisy, 0, "PositionSeparator", None, 0},
    {MenuNapisy, MenuSubtitleYPosUp, "MenuSubtitleYPosUp", Alt | Qt::Key_Up, 0},
    {MenuNapisy, MenuSubtitleYPosDown, "MenuSubtitleYPosDown", Alt | Qt::Key_Down, 0},
    {MenuNapisy, 0, "TimeSeparator", None, 0},
    {MenuNapisy, MenuSubtitleTimePlus, "MenuSubtitleTimePlus", Ctrl | Qt::Key_BracketRight, 0},
    {MenuNapisy, MenuSubtitleTimeMinus, "MenuSubtitleTimeMinus", Ctrl | Qt::Key_BracketLeft, 0},
    {MenuNapisy, MenuSyncToSpeech, "MenuSyncToSpeech", None, 0},
    {MenuNapisy, MenuUndoSpeechSync, "MenuUndoSpeechSync", None, 0},
    {MenuNapisy, 0, "FontSeparator", None, 0},
    {MenuNapisy, MenuSubtitleFontSettings, "MenuSubtitleFontSettings", None, 0},
    {MenuNapisy, MenuStyledSubtitles, "MenuStyledSubtitles", None, 0},
    {MenuNapisy, 0, "EditSeparator", None, 0},
    {MenuNapisy, MenuEdytujtekst, "MenuEdytujtekst", None, 0},
    {MenuNapisy, MenuCzyscTekst, "MenuCzyscTekst", None, 0},
    {0, 0, "ZoomSeparator", None, mfHidden},
    {0, MenuPowiekszenie, "MenuPowiekszenie", None, mfSubmenu},
    {MenuPowiekszenie, MenuDopasujDoEkranu, "MenuDopasujDoEkranu", Ctrl | Qt::Key_F4, 0},
    {MenuPowiekszenie, MenuZoomFullZoom, "MenuZoomFullZoom", Ctrl | Qt::Key_F5, 0},
    {MenuPowiekszenie, 0, "ZoomInSeparator", None, 0},
    {MenuPowiekszenie, MenuZoomZoomIn, "MenuZoomZoomIn", Ctrl | Qt::Key_PageUp, 0},
    {MenuPowiekszenie, MenuZoomZoomOut, "MenuZoomZoomOut", Ctrl | Qt::Key_PageDown, 0},
    {MenuPowiekszenie, 0, "ScaleSeparator", None, 0},
    {MenuPowiekszenie, MenuZoom1To1, "MenuZoom1To1", None, 0},
    {MenuPowiekszenie, MenuZoom1To1Plus, "MenuZoom1To1Plus", None, 0},
    {MenuPowiekszenie, MenuZoom4To3, "MenuZoom4To3", None, 0},
    {MenuPowiekszenie, MenuZoom4To3Plus, "MenuZoom4To3Plus", None, 0},
    {MenuPowiekszenie, MenuZoom16To9, "MenuZoom16To9", None, 0},
    {MenuPowiekszenie, MenuZoom16To9Plus, "MenuZoom16To9Plus", None, 0},
    {MenuPowiekszenie, 0, "PercentSeparator", None, 0},
    {MenuPowiekszenie, MenuPowiekszenie75, "MenuPowiekszenie75", None, 0},
    {MenuPowiekszenie, MenuPowiekszenie90, "MenuPowiekszenie90", None, 0},
    {MenuPowiekszenie, MenuPowiekszenie100, "MenuPowiekszenie100", None, 0},
    {MenuPowiekszenie, MenuPowiekszenie110, "MenuPowiekszenie110", None, 0},
    {MenuPowiekszenie, MenuPowiekszenie125, "MenuPowiekszenie125", None, 0},
    {0, MenuSzerokoscObrazu, "MenuSzerokoscObrazu", None, mfSubmenu},
    {MenuSzerokoscObrazu, Zwikszszerokoobrazu1, "Zwikszszerokoobrazu1", Ctrl | Qt::Key_Right, 0},
    {MenuSzerokoscObrazu, Zmniejszszerokoobrazu1, "Zmniejszszerokoobrazu1", Ctrl | Qt::Key_Left, 0},
    {0, MenuWysokoscObrazu, "MenuWysokoscObrazu", None, mfSubmenu},
    {MenuWysokoscObrazu, Zwikszwysokoobrazu1, "Zwikszwysokoobrazu1", Ctrl | Qt::Key_Up, 0},
    {MenuWysokoscObrazu, Zmniejszwysokoobrazu1, "Zmniejszwysokoobrazu1", Ctrl | Qt::Key_Down, 0},
    {0, 0, "SeekSeparator", None, 0},
    {0, MenuOdswiezpozycje, "MenuOdswiezpozycje", Qt::Key_Return, mfDVDHidden},
    {0, MenuSubPrzewin, "MenuSubPrzewin", None, mfSubmenu},
    {MenuSubPrzewin, MenuPrzewinWstecz, "MenuPrzewinWstecz", Qt::Key_PageUp, 0},
    {MenuSubPrzewin, MenuPrzewinWsteczSmall, "MenuPrzewinWsteczSmall", Qt::Key_Left, 0},
    {MenuSubPrzewin, MenuPrzewinDoPrzoduSmall, "MenuPrzewinDoPrzoduSmall", Qt::Key_Right, 0},
    {MenuSubPrzewin, MenuPrzewindoprzodu, "MenuPrzewindoprzodu", Qt::Key_PageDown, 0},
    {0, MenuOdtwarzanaSzybkosc, "MenuOdtwarzanaSzybkosc", None, mfSubmenu | mfDVDHidden},
    {MenuOdtwarzanaSzybkosc, MenuWiekszaSzybkosc, "MenuWiekszaSzybkosc", Ctrl | Alt | Qt::Key_Right, 0},
    {MenuOdtwarzanaSzybkosc, MenuNormalnaszybkosc, "MenuNormalnaszybkosc", Ctrl | Alt | Qt::Key_Down, 0},
    {MenuOdtwarzanaSzybkosc, MenuMniejszaSzybkosc, "MenuMniejszaSzybkosc", Ctrl | Alt | Qt::Key_Left, 0},
    {0, 0, "DVDSeparator", None, 0},
    {0, MenuDVD, "MenuDVD", None, mfSubmenu},
    {MenuDVD, MenuOpenDvd, "MenuOpenDvd", Ctrl | Qt::Key_D, 0},
    {MenuDVD, MenuDVDMenu, "MenuDVDMenu", None, mfSubmenu},
    {MenuDVDMenu, MenuDVDMenuTitleMenu, "MenuDVDMenuTitleMenu", None, 0},
    {MenuDVDMenu, MenuDVDMenuRootMenu, "MenuDVDMenuRootMenu", None, 0},
    {MenuDVDMenu, MenuDVDMenuSubpictureMenu, "MenuDVDMenuSubpictureMenu", None, 0},
    {MenuDVDMenu, MenuDVDMenuAudioMenu, "MenuDVDMenuAudioMenu", None, 0},
    {MenuDVDMenu, MenuDVDMenuAngleMenu, "MenuDVDMenuAngleMenu", None, 0},
    {MenuDVDMenu, MenuDVDMenuChapterMenu, "MenuDVDMenuChapterMenu", None, 0},
    {MenuDVD, MenuDVDTitle, "MenuDVDTitle", None, mfSubmenu},
    {MenuDVD, MenuDVDChapter, "MenuDVDChapter", None, mfSubmenu},
    {MenuDVD, MenuDVDSubtitle, "MenuDVDSubtitle", None, mfSubmenu},
    {MenuDVDSubtitle, MenuDVDSubtitleTurnOnOff, "MenuDVDSubtitleTurnOnOff", None, 0},
    {MenuDVDSubtitle, MenuDVDSubtitleDefault, "MenuDVDSubtitleDefault", None, 0},
    {MenuDVDSubtitle, 0, "MenuDVDSubtitleNone", None, 0},
    {MenuDVD, MenuDVDSound, "MenuDVDSound", None, mfSubmenu},
    {MenuDVD, MenuDVDAngle, "MenuDVDAngle", None, mfSubmenu},
    {0, 0, "OptionsSeparator", None, 0},
    {0, MenuOptions, "MenuOptions", None, mfSubmenu},
    {MenuOptions, MenuLanguage, "MenuLanguage", None, mfSubmenu | mfHidden | mfDVDHidden},
    {MenuOptions, 0, "LanguageSeparator", None, mfHidden | mfDVDHidden},
    {MenuOptions, MenuPreferences, "MenuPreferences", Ctrl | Qt::Key_P, mfDVDHidden},
    {MenuOptions, 0, "FilterSeparator", None, mfDVDHidden},
    {MenuOptions, MenuOptionsFilterInUse, "MenuOptionsFilterInUse", None, 0},
    {MenuOptions, MenuOptionsAC3Settings, "MenuOptionsAC3Settings", None, mfDVDHidden},
    {MenuOptions, 0, "SkinsSeparator", None, mfDVDHidden},
    {MenuOptions, MenuOptionsSkins, "MenuOptionsSkins", Alt | Qt::Key_S, mfDVDHidden},
    {MenuOptions, 0, "InfraredSeparator", None, mfDVDHidden},
    {MenuOptions, MenuInfraredControl, "MenuInfraredControl", None, mfSubmenu | mfDVDHidden},
    {MenuInfraredControl, MenuWinLIRConnect, "MenuWinLIRConnect", None, 0},
    {MenuInfraredControl, MenuInfraredActionDefinition, "MenuInfraredActionDefinition", None, 0},
    {MenuOptions, 0, "RegisterSeparator", None, mfDVDHidden},
    {MenuOptions, MenuOptionsRegisterExtentions, "MenuOptionsRegisterExtentions", None, mfDVDHidden},
    {MenuOptions, 0, "AviSeparator", None, mfDVDHidden},
    {MenuOptions, MenuFixAviFile, "MenuFixAviFile", None, mfDVDHidden},
    {0, MenuUpdate, "MenuUpdate", None, mfSubmenu},
    {MenuUpdate, MenuCheckUpdates, "MenuCheckUpdates", None, 0},
    {MenuUpdate, MenuFindCodec, "MenuFindCodec", None, mfHidden},
    {0, MenuAbout, "MenuAbout", None, 0},
};

// Ctrl+0 ... Ctrl+9 in slot order 1, 2, ..., 9, 0.
Qt::Key BookmarkKey(int index)
{
    // Maps index 0 to 8 onto Key_1 to Key_9, which are consecutive character codes, and index 9
    // onto Key_0. Example: index 3 gives Key_4, and index 9 gives Key_0.
    return index == 9 ? Qt::Key_0 : Qt::Key(Qt::Key_1 + index);
}

// Items that show a state with a check mark.
bool IsCheckItem(int id)
{
    // Only these items are made checkable; UpdateMenuState sets their marks from the current state
    // each time it runs.
    return id == MenuPlay || id == MenuPause || id == MenuStop || id == MenuFullScreen || id == MenuPlaylist ||
           id == MenuOptionsRegisterExtentions || id == MenuWinLIRConnect || id == MenuStyledSubtitles;
}

// Keyboards that give Ctrl+Shift+1 as Ctrl+Shift+"!": back to the digit.
Qt::Key UnshiftedDigit(int key)
{
    // The table follows the digit row of a US layout. It is consulted only while Ctrl is held (see
    // MatchShortcut), so Ctrl+Shift+"!" is turned back into Ctrl+Shift+1 and still reaches the
    // first save-bookmark item.
    static const std::pair<int, Qt::Key> Shifted[] = {
        {Qt::Key_Exclam, Qt::Key_1},     {Qt::Key_At, Qt::Key_2},         {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},     {Qt::Key_Percent, Qt::Key_5},    {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},  {Qt::Key_Asterisk, Qt::Key_8},   {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},
    };
    for (auto [from, to] : Shifted)
        if (key == from)
            return to;
    // Keys not in the table come back unchanged.
    return Qt::Key(key);
}

}  // namespace

// Play is possible in stInitialized, stStopped or stPaused, and also with nothing loaded when
// there is a current file to open or the graph is in DVD mode. Example: stUninitialized in file
// mode with no current file gives Play false. Pause needs stInitialized or stPlaying, and Stop
// needs stPaused or stPlaying. FullScreen is allowed in any loaded state, or while already full
// screen, so that it can be left.
TTransportState TransportEnabled(TState state, TGraphMode mode, bool hasCurrentFile, bool fullScreen)
{
    TTransportState result;
    bool loaded = state != stUninitialized;
    result.Play = state == stInitialized || state == stStopped || state == stPaused ||
                  (!loaded && hasCurrentFile) || (!loaded && mode == gmDVD);
    result.Pause = state == stInitialized || state == stPlaying;
    result.Stop = state == stPaused || state == stPlaying;
    // The video window never reports a full-screen mode of its own here.
    result.FullScreen = loaded || fullScreen;
    return result;
}

// ---------------------------------------------------------------------------------------
// Creation

TPlayerView::TPlayerView(TSettings* settings, bool dvdPlayerMode, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FSettings(settings),
      FDVDPlayerMode(dvdPlayerMode),
      FInhibitor(std::make_unique<TScreenSaverInhibitor>())
{
    // The settings are dereferenced throughout the class, so a null pointer is not accepted.
    Q_ASSERT(settings);
    setWindowTitle("Qorva Player");
    setMinimumSize(100, 50);
    // Only a starting size: PlaceWindow sets the real geometry further down.
    resize(446, 372);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
    // Read once here; a later change to the setting does not reach this window.
    setAcceptDrops(FSettings->DragAcceptFiles);

    // A single click is reported only after ClickInterval passes without a double click;
    // HandleVideoDoubleClick stops this timer, so a double click never also counts as a click.
    FClickTimer.setSingleShot(true);
    FClickTimer.setInterval(ClickInterval);
    connect(&FClickTimer, &QTimer::timeout, this, &TPlayerView::VideoClicked);
    // Dropped files are emitted from this timer, outside the drop handler itself.
    FDropTimer.setSingleShot(true);
    FDropTimer.setInterval(DropInterval);
    connect(&FDropTimer, &QTimer::timeout, this, [this] { DropTimerFired(); });

    // Both labels start hidden; ApplyLanguage sets their text and PlaceAdvertLabels centres them.
    FTop = new QLabel(this);
    FBottom = new QLabel(this);
    for (QLabel* label : {FTop, FBottom}) {
        label->setStyleSheet("color: white");
        label->hide();
    }
    FBottom->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter open the maker's site when a click on this label is released.
    FBottom->installEventFilter(this);

    // The order matters. InstallBuiltInCommands captures FFrame, BuildMenu fills FItems and
    // FSeparators, ApplyLanguage and UpdateMenuState read these with at(), and UpdateMenuState
    // also needs the handlers to decide which items are enabled.
    WireFrame();
    BuildMenu();
    InstallBuiltInCommands();
    PlaceWindow();
    ApplyLanguage();
    UpdateMenuState();
}

TPlayerView::~TPlayerView()
{
    // The timers are stopped so that neither VideoClicked nor DropTimerFired can run during
    // teardown.
    FClickTimer.stop();
    FDropTimer.stop();
    FDroppedFiles.reset();
    // The frame is a child widget, and QWidget's destructor deletes it only after this body has
    // run. Clearing its callbacks and the filter keeps it from calling back into a view that is
    // being destroyed.
    if (FFrame) {
        FFrame->removeEventFilter(this);
        FFrame->ChangedState = nullptr;
        FFrame->EndPlaying = nullptr;
        FFrame->OnChangeSize = nullptr;
        FFrame->OnClick = nullptr;
    }
}

void TPlayerView::WireFrame()
{
    FFrame = new TDShowPlayerFrame(this);
    FFrame->hide();
    FFrame->SetGraphMode(FDVDPlayerMode ? gmDVD : gmFile);
    FFrame->SetLinkSettings(FSettings);
    FFrame->SetTextFontHeight(FSettings->SubtitleTextFontSize);
    // Arial is used when no subtitle font name is stored.
    FFrame->SetTextFontName(FSettings->SubtitleFontName.empty() ? "Arial" : FSettings->SubtitleFontName);
    FFrame->SetTextFontColor(FSettings->SubtitleFontColor);
    FFrame->SetTextWordWrap(FSettings->SubtitleWordWrap);
    // With transparent subtitles the frame covers the whole client area; otherwise it aligns
    // itself to the client area. resizeEvent later sets the full rect in both cases.
    if (TransparentSubtitles())
        FFrame->setGeometry(rect());
    else
        FFrame->SetAlignClient(true);
    // Mouse tracking lets moves without a pressed button reach eventFilter, which turns them into
    // VideoMouseMoved.
    FFrame->setMouseTracking(true);
    FFrame->installEventFilter(this);

    FFrame->ChangedState = [this](TDShowPlayerFrame*) { FrameStateChanged(); };
    FFrame->EndPlaying = [this](TDShowPlayerFrame*) { emit EndOfFilm(); };
    FFrame->OnChangeSize = [this](TDShowPlayerFrame*, TScreenProportion& proportion) { emit NewViewSize(proportion); };
    // Clicks are not reported at once: the click timer reports one only if no double click arrives
    // within ClickInterval.
    FFrame->OnClick = [this](TDShowPlayerFrame*) {
        // The release that ends a double click is no click of its own.
        if (FIgnoreNextClick)
            FIgnoreNextClick = false;
        else
            FClickTimer.start();
    };
}

void TPlayerView::BuildMenu()
{
    FPopupMenu = new QMenu(this);
    // Maps a submenu id to its QMenu; 0 stands for the popup menu itself.
    std::map<int, QMenu*> menus{{0, FPopupMenu}};

    auto addItem = [&](QMenu* menu, int id, const char* name, QKeyCombination shortcut, unsigned flags) {
        // The row name is a temporary caption; ApplyLanguage replaces it with the translated text.
        QAction* action = menu->addAction(QString::fromLatin1(name));
        action->setObjectName(name);
        action->setCheckable(IsCheckItem(id));
        if (shortcut != None) {
            FShortcuts.emplace_back(shortcut, id);
            action->setShortcut(QKeySequence(shortcut));
            action->setShortcutContext(Qt::WidgetShortcut);  // matched by HandleKey, not by Qt
        }
        // mfHidden only sets the starting visibility; BuildLanguageMenu and UpdateMenuState can
        // change it later.
        action->setVisible(!(flags & mfHidden));
        // The handler is looked up only when the item is triggered, so handlers set after the menu
        // is built still run.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        // FItems and FFlags are keyed by command id, so a repeated id would overwrite the earlier
        // entry.
        FItems[id] = action;
        FFlags[id] = flags;
        return action;
    };

    // Everything under a submenu hidden in DVD player mode goes with it.
    auto dvdHidden = [this](int parent) {
        // The parent's stored flags already include what it inherited, so mfDVDHidden passes down
        // through every level. Example: the MenuInfraredControl row carries mfDVDHidden, so
        // MenuWinLIRConnect gets it even though its own row has 0.
        auto it = FFlags.find(parent);
        return it != FFlags.end() ? it->second & mfDVDHidden : 0u;
    };
    for (TMenuRow row : MenuRows) {
        QMenu* parent = menus.at(row.Parent);
        // row is a copy, so the table itself is never changed.
        row.Flags |= dvdHidden(row.Parent);
        QAction* action;
        if (row.Id == 0) {
            action = parent->addSeparator();
            action->setObjectName(row.Name);
            action->setVisible(!(row.Flags & mfHidden));
            // Separators are stored by row name; BuildLanguageMenu and UpdateMenuState find them
            // by that name.
            FSeparators[row.Name] = action;
            FSeparatorFlags[row.Name] = row.Flags;
            continue;
        }
        // A submenu's menuAction is stored like an item so that its caption and visibility can be
        // set. FSubmenus keeps it out of the enabled-state loop and out of ClickMenuItem.
        if (row.Flags & mfSubmenu) {
            QMenu* menu = parent->addMenu(QString::fromLatin1(row.Name));
            menus[row.Id] = menu;
            action = menu->menuAction();
            action->setObjectName(row.Name);
            action->setVisible(!(row.Flags & mfHidden));
            FItems[row.Id] = action;
            FFlags[row.Id] = row.Flags;
            FSubmenus.insert(row.Id);
        } else {
            addItem(parent, row.Id, row.Name, row.Shortcut, row.Flags);
        }
        // Right after each bookmark submenu is created, BookmarkCount items are added to it. Load
        // items take Ctrl+digit and save items Ctrl+Shift+digit. Example: i = 0 in the load menu
        // gives "SubMenuLadujUstawienie1" with Ctrl+1, and i = 9 gives Ctrl+0.
        if (row.Id == MenuLoadFromBookmark || row.Id == MenuSaveToBookmark) {
            bool load = row.Id == MenuLoadFromBookmark;
            for (int i = 0; i < BookmarkCount; ++i) {
                std::string name = (load ? "SubMenuLadujUstawienie" : "SubMenuUstawienie") + std::to_string(i + 1);
                QKeyCombination key = load ? QKeyCombination(Ctrl, BookmarkKey(i))
                                           : QKeyCombination(Ctrl | Shift, BookmarkKey(i));
                addItem(menus[row.Id], load ? LoadBookmarkAction(i) : SaveBookmarkAction(i), name.c_str(), key,
                        mfDVDHidden);
            }
        }
    }
    // The state is refreshed each time the popup opens, so the menu never shows stale enabled
    // states or check marks.
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateMenuState(); });
    // Runs after the table loop because it needs the MenuLanguage submenu from FItems.
    BuildLanguageMenu();
}

void TPlayerView::BuildLanguageMenu()
{
    QMenu* menu = FItems.at(MenuLanguage)->menu();
    for (const std::string& name : FSettings->GetLanguages()) {
        QAction* action = menu->addAction(QString::fromStdString(name));
        action->setCheckable(true);
        // The caption is sent with its ampersands stripped; UpdateMenuState compares the same
        // stripped text with the stored language to set the check mark.
        connect(action, &QAction::triggered, this,
                [this, action] { emit LanguageChosen(StripAmpersands(action->text().toStdString())); });
        FLanguageItems.push_back(action);
    }
    // The language submenu and its separator are shown only when there are at least two languages
    // and the window is not in DVD player mode; this overrides the mfHidden start state of both
    // rows.
    bool several = FLanguageItems.size() > 1 && !FDVDPlayerMode;
    FItems.at(MenuLanguage)->setVisible(several);
    FSeparators.at("LanguageSeparator")->setVisible(several);
}

void TPlayerView::InstallBuiltInCommands()
{
    // Handlers that capture frame hold the pointer itself, and those that capture this read FFrame
    // when they run. s refers to the live settings object, so the step sizes are read at run time,
    // not at install time.
    TDShowPlayerFrame* frame = FFrame;
    auto proportion = [frame](TScreenProportion mode) { return [frame, mode] { frame->SetScreenProportion(mode); }; };
    auto percent = [this](int p) { return [this, p] { ZoomToFilmPercent(p); }; };
    const TSettings& s = *FSettings;

    FHandlers[MenuPlay] = [frame] { frame->Play(); };
    FHandlers[MenuPause] = [frame] { frame->Pause(); };
    // Stopping also leaves full screen.
    FHandlers[MenuStop] = [this] {
        FFrame->Stop(false);
        if (FFullScreen)
            LeaveFullScreen();
    };
    FHandlers[MenuDopasujDoEkranu] = proportion(scDefault);
    FHandlers[MenuZoomFullZoom] = proportion(scFullZoom);
    FHandlers[MenuZoom1To1] = proportion(sc1To1);
    FHandlers[MenuZoom1To1Plus] = proportion(sc1To1Plus10Percent);
    FHandlers[MenuZoom4To3] = proportion(sc4To3);
    FHandlers[MenuZoom4To3Plus] = proportion(sc4To3Plus10Percent);
    FHandlers[MenuZoom16To9] = proportion(sc16To9);
    FHandlers[MenuZoom16To9Plus] = proportion(sc16To9Plus10Percent);
    FHandlers[MenuZoomZoomIn] = [frame] { frame->ZoomBy(MenuZoomStep); };
    FHandlers[MenuZoomZoomOut] = [frame] { frame->ZoomBy(-MenuZoomStep); };
    FHandlers[MenuPowiekszenie75] = percent(75);
    FHandlers[MenuPowiekszenie90] = percent(90);
    FHandlers[MenuPowiekszenie100] = percent(100);
    FHandlers[MenuPowiekszenie110] = percent(110);
    FHandlers[MenuPowiekszenie125] = percent(125);
    FHandlers[Zwikszszerokoobrazu1] = [frame] { frame->WidenBy(MenuPictureStep); };
    FHandlers[Zmniejszszerokoobrazu1] = [frame] { frame->NarrowBy(MenuPictureStep); };
    FHandlers[Zwikszwysokoobrazu1] = [this] { FFrame->HeightenBy(MenuPictureStep, TransparentSubtitles()); };
    FHandlers[Zmniejszwysokoobrazu1] = [this] { FFrame->LowerBy(MenuPictureStep, TransparentSubtitles()); };
    FHandlers[MenuPrzewinWstecz] = [this, &s] { Seek(-s.RewindForwardFastStep, true); };
    FHandlers[MenuPrzewindoprzodu] = [this, &s] { Seek(s.RewindForwardFastStep, true); };
    FHandlers[MenuPrzewinWsteczSmall] = [this, &s] { Seek(-s.RewindForwardNormalStep, true); };
    FHandlers[MenuPrzewinDoPrzoduSmall] = [this, &s] { Seek(s.RewindForwardNormalStep, true); };
    // Each press multiplies the current speed by RateStep or divides it by RateStep, so one step
    // up and one step down return to the same speed within floating-point error;
    // MenuNormalnaszybkosc sets it back to 1.0.
    FHandlers[MenuWiekszaSzybkosc] = [frame] { frame->SetFrameSpeed(frame->FrameSpeed() * RateStep); };
    FHandlers[MenuOptionsFilterInUse] = [frame] { ShowFiltersInUse(frame); };
    FHandlers[MenuNormalnaszybkosc] = [frame] { frame->SetFrameSpeed(1.0); };
    FHandlers[MenuMniejszaSzybkosc] = [frame] { frame->SetFrameSpeed(frame->FrameSpeed() / RateStep); };
    // In DVD player mode this item gets no handler, so UpdateMenuState keeps it disabled.
    if (!FDVDPlayerMode)
        FHandlers[MenuOdswiezpozycje] = [frame, &s] {
            frame->SetFilePosition(frame->FilePosition() + s.SkipMovieStepOnError);
        };
}

void TPlayerView::PlaceWindow()
{
    // First start: half the screen width and a third of its height, placed a quarter of that size
    // in from the corner. Example: 1920x1080 gives 960x360 at (240, 90). When there is no primary
    // screen, 1024x768 is assumed.
    if (FSettings->WindowLayoutUnset) {
        QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
        int width = screen.width() / 2, height = screen.height() / 3;
        setGeometry(width / 4, height / 4, std::max(width, 100), std::max(height, 50));
        return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    FSettings->GetPlayerViewPosition(x, y);
    FSettings->GetPlayerViewSize(width, height);
    // A stored size below 100x50 is raised to that minimum, which matches setMinimumSize.
    setGeometry(x, y, std::max(width, 100), std::max(height, 50));
}

void TPlayerView::ZoomToFilmPercent(int p)
{
    // The window takes the picture's size (within the screen), so that "100%" shows the film
    // at its own size with nothing around it.
    int sourceWidth = FFrame->FrameWidth(), sourceHeight = FFrame->FrameHeight();
    QScreen* display = screen();
    // When the window cannot be resized to the film (full screen, maximized, a percent not
    // allowed, an unknown source size or no screen), the frame zooms inside the current window
    // instead.
    if (FFullScreen || isMaximized() || !ZoomPercentAllowed(p) || sourceWidth <= 0 || sourceHeight <= 0 || !display) {
        FFrame->ZoomPercent(p);
        return;
    }
    QRect available = display->availableGeometry();
    // The frame decoration's size. It is taken off the available area and added back to the outer
    // rect, so the client area gets exactly the computed size.
    QSize border = frameGeometry().size() - size();
    // The helper is given the client area that fits on the screen. It returns a window size and
    // the percent that actually fits, which may be lower than p.
    TZoomWindowSize size = ZoomPercentWindowSize(p, sourceWidth, sourceHeight, FFrame->TextAreaHeight(),
                                                 available.width() - border.width(),
                                                 available.height() - border.height());
    QRect placed(pos(), QSize(size.Width, size.Height) + border);
    // The window is first shifted left and up until its right and bottom edges are inside the
    // available area. It is then pushed right and down if its left or top edge lies outside. A
    // window larger than the area therefore keeps its top-left corner on screen.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveTopLeft(QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top())));
    // geometry().topLeft() - pos() is the offset from the outer corner to the client corner.
    // Adding it makes setGeometry, which takes client coordinates, put the outer corner at placed.
    setGeometry(QRect(placed.topLeft() + (geometry().topLeft() - pos()), QSize(size.Width, size.Height)));
    FFrame->ZoomPercent(size.Percent);
}

// ---------------------------------------------------------------------------------------
// Commands

QAction* TPlayerView::MenuItem(int id) const
{
    // Null for an id that has no menu item.
    auto it = FItems.find(id);
    return it == FItems.end() ? nullptr : it->second;
}

void TPlayerView::SetCommandHandler(int id, std::function<void()> handler)
{
    // An empty handler removes the entry, and the item turns disabled at the next UpdateMenuState.
    if (handler)
        FHandlers[id] = std::move(handler);
    else
        FHandlers.erase(id);
}

bool TPlayerView::ClickMenuItem(int id)
{
    QAction* action = MenuItem(id);
    // Refused for unknown ids, disabled items and submenu entries. When accepted, trigger runs the
    // handler through the triggered connection and RunCommand.
    if (!action || !action->isEnabled() || FSubmenus.count(id))
        return false;
    action->trigger();
    return true;
}

void TPlayerView::RunCommand(int id)
{
    auto it = FHandlers.find(id);
    if (it == FHandlers.end())
        return;
    // The handler is copied before it is called because it may call SetCommandHandler on its own
    // id, which would destroy the stored function while it is running.
    std::function<void()> handler = it->second;  // a handler may replace itself
    handler();
    // Only bookmark ids at or above SaveBookmarkActionBase refresh the state, so that the load
    // items' enabled state matches the slots as they now stand.
    if (BookmarkIndexOfAction(id) >= 0 && id >= SaveBookmarkActionBase)
        UpdateMenuState();
}

void TPlayerView::Seek(double delta, bool fast)
{
    // The target is clamped at zero; there is no upper bound here. fast goes through StepTo,
    // otherwise SetFilePosition is used; the built-in seek handlers all pass true.
    double target = std::max(0.0, FFrame->FilePosition() + delta);
    if (fast)
        FFrame->StepTo(target);
    else
        FFrame->SetFilePosition(target);
    if (Hooks.RefreshPosition)
        Hooks.RefreshPosition();
}

// A null view is ignored. The play/pause action goes straight to the frame. Any other id must be
// known to FindAction, and the menu state is refreshed first so that ClickMenuItem checks the
// current enabled state, not a stale one.
void DispatchRemoteAction(TPlayerView* view, int actionId)
{
    if (!view)
        return;
    if (actionId == PlayPauseActionId) {
        if (view->Frame())
            view->Frame()->PlayPause();
        return;
    }
    if (!FindAction(actionId))
        return;
    view->UpdateMenuState();
    view->ClickMenuItem(actionId);
}

// ---------------------------------------------------------------------------------------
// Menu state and captions

bool TPlayerView::TransparentSubtitles() const
{
    // The controller's hook, when set, overrides the stored setting.
    return Hooks.TransparentSubtitles ? Hooks.TransparentSubtitles() : FSettings->SubtitleTransparent;
}

void TPlayerView::UpdateMenuState()
{
    // Without a hook a value-initialized context is used.
    const TMenuContext context = Hooks.MenuContext ? Hooks.MenuContext() : TMenuContext{};
    const TState state = FFrame->State();
    const bool loaded = state != stUninitialized;
    const bool playingOrPaused = state == stPlaying || state == stPaused;
    const TTransportState transport = TransportEnabled(state, FFrame->GraphMode(), context.HasCurrentFile, FFullScreen);

    // Items missing from this map are enabled whenever they have a handler; the map only narrows
    // that.
    std::map<int, bool> enabled{
        {MenuPlay, transport.Play},
        {MenuPause, transport.Pause},
        {MenuStop, transport.Stop},
        {MenuZaladujTekst, loaded},
        {MenuZaladujNextText, context.NextSubtitlesAvailable && FSettings->LoadSubtitles},
        {MenuLauder, context.VolumeControlAvailable},
        {MenuNoLaud, context.VolumeControlAvailable},
        {MenuFullScreen, transport.FullScreen && VideoRendererActive()},
        {MenuPlaylist, !FFullScreen},
        {MenuCzyscTekst, context.CaptionsExist},
        {MenuSyncToSpeech, context.SpeechSyncAllowed},
        {MenuUndoSpeechSync, context.SpeechSyncUndoable},
        {MenuEdytujtekst, !FFullScreen},
        {MenuAbout, !FFullScreen},
        {MenuFixAviFile, !loaded || state == stStopped || state == stPaused},
    };
    // Seeking and speed changes are possible only while playing or paused.
    for (int id : {MenuOdswiezpozycje, MenuWiekszaSzybkosc, MenuNormalnaszybkosc, MenuMniejszaSzybkosc,
                   MenuPrzewinWstecz, MenuPrzewinWsteczSmall, MenuPrzewinDoPrzoduSmall, MenuPrzewindoprzodu})
        enabled[id] = playingOrPaused;
    // A load item needs an active slot; every save item needs settings that can be written.
    for (int i = 0; i < BookmarkCount; ++i) {
        enabled[LoadBookmarkAction(i)] = FSettings->IsBookmarkActive(i);
        enabled[SaveBookmarkAction(i)] = FSettings->Writable();
    }
    const bool dvdVisible = FDVDPlayerMode;
    // The chapter items are usable only in DVD player mode, and only when the context allows
    // chapter play.
    enabled[MenuPreviousChapter] = context.ChapterPlayAllowed && dvdVisible;
    enabled[MenuNextChapter] = context.ChapterPlayAllowed && dvdVisible;

    // An item runs only through a handler: one without (its feature is missing) stays disabled.
    for (auto& [id, action] : FItems) {
        if (FSubmenus.count(id))
            continue;
        auto rule = enabled.find(id);
        // Example: in stPlaying, MenuPlay maps to transport.Play = false and is disabled even
        // though it has a handler, while MenuZoom1To1, which is not in the map, is enabled because
        // it has one.
        bool on = (rule == enabled.end() || rule->second) && FHandlers.count(id);
        // Infrared action definition also needs the remote enabled and the window out of full
        // screen; the MenuAbout rule is !FFullScreen.
        if (id == MenuInfraredActionDefinition)
            on = on && context.RemoteEnabled && enabled[MenuAbout];
        action->setEnabled(on);
    }

    // Check marks are set again on every update, which also undoes any toggle that trigger made on
    // a checkable item.
    FItems.at(MenuPlay)->setChecked(state == stPlaying);
    FItems.at(MenuPause)->setChecked(state == stPaused);
    FItems.at(MenuStop)->setChecked(state == stStopped);
    FItems.at(MenuFullScreen)->setChecked(FFullScreen);
    FItems.at(MenuPlaylist)->setChecked(context.PlaylistVisible);
    FItems.at(MenuOptionsRegisterExtentions)->setChecked(context.ExtensionsRegistered);
    FItems.at(MenuWinLIRConnect)->setChecked(context.RemoteConnected);
    FItems.at(MenuStyledSubtitles)->setChecked(FSettings->StyledSubtitles);
    for (QAction* item : FLanguageItems)
        item->setChecked(StripAmpersands(item->text().toStdString()) == FSettings->Language);

    // The DVD submenu and its separator are shown only in DVD player mode.
    FItems.at(MenuDVD)->setVisible(dvdVisible);
    FSeparators.at("DVDSeparator")->setVisible(dvdVisible);
    if (FDVDPlayerMode)
        SetHiddenInDVDMode();
    if (FDVDPlayerMode && Hooks.UpdateDvdMenuState)
        Hooks.UpdateDvdMenuState();
}

void TPlayerView::SetHiddenInDVDMode()
{
    // This runs on every update in DVD mode, so any handler later given to a DVD-hidden id is
    // removed again and the item stays hidden and disabled.
    for (auto& [id, flags] : FFlags)
        if (flags & mfDVDHidden) {
            FItems.at(id)->setVisible(false);
            FHandlers.erase(id);
        }
    for (auto& [name, flags] : FSeparatorFlags)
        if (flags & mfDVDHidden)
            FSeparators.at(name)->setVisible(false);
    // The Options submenu becomes visible only if Ctrl and Shift are both held while the state is
    // updated, for example when the popup opens; it stays that way until the next update.
    Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    FItems.at(MenuOptions)->setVisible((held & Qt::ControlModifier) && (held & Qt::ShiftModifier));
}

void TPlayerView::ApplyLanguage()
{
    // Every non-bookmark entry, submenus included, takes its caption from LanguageText; the
    // bookmark captions come from UpdateBookmarkCaptions.
    for (auto& [id, action] : FItems)
        if (BookmarkIndexOfAction(id) < 0)
            action->setText(LanguageText(id));
    FTop->setText(LanguageText(Text::HereIsThePlaceForYourAdvertisement));
    FBottom->setText(LanguageText(Text::SeeOurProducts) + " " + MakerWebHost);
    // Each label is sized to its new text before PlaceAdvertLabels centres it by width.
    for (QLabel* label : {FTop, FBottom})
        label->adjustSize();
    PlaceAdvertLabels();
    UpdateBookmarkCaptions();
}

void TPlayerView::UpdateBookmarkCaptions()
{
    for (int i = 0; i < BookmarkCount; ++i) {
        std::string title = FSettings->GetBookmarkTitle(i);
        // Example: slot 0 titled "Film" gives " &1 - Film", and an empty title gives " &1 "
        // followed by the untitled text. The & makes the digit the item's access key, and both the
        // load and save items get the same caption.
        std::string caption = title.empty() ? FormatText(" &%d %s", i + 1, GetText(Text::Untiled).c_str())
                                            : FormatText(" &%d - %s", i + 1, title.c_str());
        FItems.at(LoadBookmarkAction(i))->setText(QString::fromStdString(caption));
        FItems.at(SaveBookmarkAction(i))->setText(QString::fromStdString(caption));
    }
}

// ---------------------------------------------------------------------------------------
// Frame state, screen saver, logo

void TPlayerView::FrameStateChanged()
{
    // The frame's visibility and the screen-saver state are brought up to date before StateChanged
    // is emitted, so listeners see them current.
    UpdateFrameVisibility();
    UpdateInhibition();
    emit StateChanged();
}

void TPlayerView::UpdateFrameVisibility()
{
    bool visible = false;
    switch (FFrame->State()) {
    case stInitialized:
    case stPlaying:
        visible = true;
        break;
    case stPaused:
        // Paused at position 0 keeps the frame hidden, so the logo shows instead of a frame that
        // has not been drawn yet.
        visible = FFrame->FilePosition() != 0;
        break;
    case stUninitialized:
    case stStopped:
        break;
    }
    // A hidden frame leaves the window's own logo to paintEvent, and update() repaints it.
    FFrame->setVisible(visible);
    update();
}

void TPlayerView::UpdateInhibition()
{
    // Inhibited only while the frame is playing and the settings turn the screen saver off; each
    // state change recomputes this.
    FInhibitor->SetInhibited(!FSettings->EnableScreenSaver && FFrame->IsPlaying());
}

bool TPlayerView::ScreenSaverInhibited() const
{
    return FInhibitor->Inhibited();
}

bool TPlayerView::VideoRendererActive() const
{
    return FFrame->VideoRendererActive();
}

void TPlayerView::paintEvent(QPaintEvent*)
{
    // No logo when a visible frame covers the whole client area.
    if (FFrame->isVisible() && FFrame->geometry().contains(rect()))
        return;
    // The logo: the product name over a dark gradient, kept in proportion to the window.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(28, 32, 48));
    gradient.setColorAt(1, QColor(4, 4, 8));
    painter.fillRect(rect(), gradient);
    QFont font("Sans", 10, QFont::Bold);
    // The pixel size is min(width / 9, height / 4), never below 8. Example: at 446x372 this is
    // min(49, 93) = 49.
    font.setPixelSize(std::max(8, std::min(width() / 9, height() / 4)));
    painter.setFont(font);
    painter.setPen(QColor(210, 220, 240));
    painter.drawText(rect(), Qt::AlignCenter, "Qorva Player");
}

void TPlayerView::PlaceAdvertLabels()
{
    // Both labels are centred horizontally, 50 and 120 pixels below the vertical centre.
    int centreX = width() / 2, centreY = height() / 2;
    FTop->move(centreX - FTop->width() / 2, centreY + 50);
    FBottom->move(centreX - FBottom->width() / 2, centreY + 120);
}

void TPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The subtitle thread is paused before the frame changes size; AlignSubtitleWindow then fits
    // the subtitles to the new frame.
    if (Hooks.PauseSubtitleThread)
        Hooks.PauseSubtitleThread();
    // Also in label mode: a zoom or fitting mode may have ended the frame's own alignment.
    FFrame->setGeometry(rect());
    if (Hooks.AlignSubtitleWindow)
        Hooks.AlignSubtitleWindow();
    PlaceAdvertLabels();
}

void TPlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceAdvertLabels();
}

// ---------------------------------------------------------------------------------------
// Full screen

void TPlayerView::SwitchFullScreen(bool on)
{
    // Runs before the state changes, so it records the frame's full-screen rect when leaving.
    // right and bottom are left + width and top + height.
    if (FFullScreen && FSettings->SaveFullScreenRect) {
        QRect r = FFrame->geometry();
        FSettings->FullScreenRect = TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    // The window is shown first so that showFullScreen and the saved geometry apply to a visible
    // window.
    if (!isVisible())
        show();
    if (Hooks.PauseSubtitleThread)
        Hooks.PauseSubtitleThread();
    // entering and leaving are worked out before FFullScreen changes. A call with the current
    // value does neither and only reaches the UpdateControls hook.
    bool entering = on && !FFullScreen;
    bool leaving = !on && FFullScreen;
    FFullScreen = on;
    if (entering) {
        emit FullScreenChanged(true);
        FFrame->SetEnabledMouseDragWindow(false);
        // When maximized, the un-maximized rect is saved; leaving restores it first and then
        // maximizes again.
        FSavedMaximized = isMaximized();
        FSavedPlacement = FSavedMaximized ? normalGeometry() : geometry();
        // The window's own full-screen state, not other window flags: changing those would
        // recreate the native windows the video is drawn into.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // The window is moved onto the whole screen it is on before it goes full screen.
        if (screen)
            setGeometry(screen->geometry());
        showFullScreen();
        FFrame->UpdateOnwerHandle(false);
        if (Hooks.SetCursorCountdown)
            Hooks.SetCursorCountdown(5);
    } else if (leaving) {
        // Normal state first, then the saved rect, then maximize if it was maximized before, so
        // the restored window has the right normal geometry underneath.
        showNormal();
        setGeometry(FSavedPlacement);
        if (FSavedMaximized)
            showMaximized();
        FFrame->SetEnabledMouseDragWindow(true);
        if (Hooks.SetCursorCountdown)
            Hooks.SetCursorCountdown(-2);
        if (Hooks.SetCursorHidden)
            Hooks.SetCursorHidden(false, false);
        emit FullScreenChanged(false);
    }
    // Called on every switch, whether or not the state changed.
    if (Hooks.UpdateControls)
        Hooks.UpdateControls();
}

QRect TPlayerView::NormalGeometry() const
{
    // While full screen this gives the saved windowed rect, not the full-screen one.
    return FFullScreen ? FSavedPlacement : geometry();
}

void TPlayerView::LeaveFullScreen()
{
    // When the hook is set the controller does the switch itself; otherwise the window switches
    // directly.
    if (Hooks.SetFullScreen)
        Hooks.SetFullScreen(false);
    else
        SwitchFullScreen(false);
}

void TPlayerView::ToggleFullScreenKey()
{
    const TMenuContext context = Hooks.MenuContext ? Hooks.MenuContext() : TMenuContext{};
    // The same transport rule as the menu item, without its video-renderer test.
    if (!TransportEnabled(FFrame->State(), FFrame->GraphMode(), context.HasCurrentFile, FFullScreen).FullScreen)
        return;
    if (!FFullScreen) {
        // Entering goes only through the controller's hook; without the hook the key does nothing.
        if (Hooks.ToggleFullScreenAndPlay)
            Hooks.ToggleFullScreenAndPlay();
    } else {
        LeaveFullScreen();
    }
}

// ---------------------------------------------------------------------------------------
// Keys

bool TPlayerView::MatchShortcut(QKeyEvent* event)
{
    // Only Ctrl, Shift and Alt count, so a keypad modifier does not stop a match. Keypad Enter is
    // treated as Return, so it reaches MenuOdswiezpozycje. The first enabled match in menu order
    // wins; its enabled state comes from the UpdateMenuState that HandleKey runs just before.
    Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int key = event->key();
    if (modifiers & Qt::ControlModifier)
        key = UnshiftedDigit(key);
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    QKeyCombination pressed(modifiers, Qt::Key(key));
    for (auto [shortcut, id] : FShortcuts)
        if (shortcut == pressed && FItems.at(id)->isEnabled()) {
            ClickMenuItem(id);
            return true;
        }
    return false;
}

bool TPlayerView::HandleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool alt = modifiers & Qt::AltModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int key = event->key();

    // A disc menu on screen takes the arrows and Enter for its buttons.
    if (!alt && !ctrl && FFrame->DVDNavigateKey(key))
        return true;
    // Alt+F4 is always consumed; it requests exit only when the setting allows it.
    if (alt && key == Qt::Key_F4) {
        TraceLine("[TPlayerView.FormShortCut] VK_F4 shortcur handled");
        if (FSettings->CloseApplicationOnAltF4)
            RequestExit();
        return true;
    }
    // The enabled states must be current before MatchShortcut, which skips disabled items.
    UpdateMenuState();
    if (MatchShortcut(event))
        return true;

    const QString text = event->text();
    // Escape is consumed even when the window is not full screen.
    if (key == Qt::Key_Escape) {
        if (FFullScreen)
            LeaveFullScreen();
        return true;
    }
    // "+" and "-" are matched by text, so any key that types them works. RunCommand runs the
    // handler without looking at the item's enabled state.
    if (text == "+") {
        RunCommand(MenuLauder);
        return true;
    }
    if (text == "-") {
        RunCommand(MenuNoLaud);
        return true;
    }
    // Shift does not count in these tests, so Shift+Space also plays and pauses.
    if (!alt && !ctrl) {
        switch (key) {
        case Qt::Key_Space:
            FFrame->PlayPause();
            return true;
        case Qt::Key_F1:
            if (std::string manual = ReadOnlyDataPath("QorvaPlayer.html"); FileExists(manual))
                ShellOpen(manual);
            else
                TraceLine("[InitHelp] Warning: Help file \"" + manual + "\" not found");
            return true;
        // Plain F4 is also the Stop shortcut, which MatchShortcut tried first, so F4 gets here
        // only when Stop is disabled; Shift+F4 always gets here.
        case Qt::Key_F4:
        case Qt::Key_F11:  // the full-screen key of desktop programs
            ToggleFullScreenKey();
            return true;
        }
    } else if (alt && !ctrl) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ToggleFullScreenKey();
            return true;
        }
    } else if (ctrl && !alt) {
        switch (key) {
        // Ctrl with an arrow is also a picture-size shortcut, so these cases run only when the
        // matching menu item is disabled, for example when it has no handler.
        case Qt::Key_Left:
        case Qt::Key_Down:
            FFrame->LowerBy(KeyPictureStep, TransparentSubtitles());
            return true;
        case Qt::Key_Up:
        case Qt::Key_Right:
            FFrame->HeightenBy(KeyPictureStep, TransparentSubtitles());
            return true;
        case Qt::Key_Q:
            RequestExit();
            return true;
        case Qt::Key_F1:
        case Qt::Key_F2:
            // Ctrl+F1 moves the subtitles by -SubtitlePositionStep and Ctrl+F2 by
            // +SubtitlePositionStep; without the hook the key is still consumed.
            if (Hooks.MoveSubtitleX)
                Hooks.MoveSubtitleX(key == Qt::Key_F1 ? -SubtitlePositionStep : SubtitlePositionStep);
            return true;
        }
    }
    return false;
}

void TPlayerView::keyPressEvent(QKeyEvent* event)
{
    // Keys that HandleKey does not take go on to QWidget's default handling.
    if (HandleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TPlayerView::closeEvent(QCloseEvent* event)
{
    // A close from the window manager (its Alt+F4 included) is an exit request; the
    // controller ends the program itself.
    if (RequestExit())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TPlayerView::RequestExit()
{
    // When nothing is connected to ExitRequested, false is returned, and closeEvent then lets the
    // window close normally.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TPlayerView::ExitRequested)))
        return false;
    emit ExitRequested();
    return true;
}

// ---------------------------------------------------------------------------------------
// Mouse

void TPlayerView::mousePressEvent(QMouseEvent* event)
{
    // Window dragging starts only with the left button and only when not full screen.
    if (event->button() == Qt::LeftButton && !FFullScreen)
        FDrag.Start(this, event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void TPlayerView::mouseMoveEvent(QMouseEvent* event)
{
    FDrag.Follow(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TPlayerView::mouseReleaseEvent(QMouseEvent* event)
{
    FDrag.End();
    QWidget::mouseReleaseEvent(event);
}

void TPlayerView::wheelEvent(QWheelEvent* event)
{
    // As in other desktop players, the wheel over the picture sets the volume, up louder. A
    // fine-grained wheel sends parts of a notch; they add up to whole steps.
    FWheelAngle += event->angleDelta().y();
    for (; FWheelAngle >= WheelNotch; FWheelAngle -= WheelNotch)
        RunCommand(MenuLauder);
    for (; FWheelAngle <= -WheelNotch; FWheelAngle += WheelNotch)
        RunCommand(MenuNoLaud);
    event->accept();
}

void TPlayerView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup does not block; the state comes from the aboutToShow connection made in BuildMenu.
    FPopupMenu->popup(event->globalPos());  // aboutToShow updates the state
}

void TPlayerView::HandleVideoDoubleClick()
{
    // The pending single click is cancelled, and the release that ends the double click is
    // swallowed by OnClick.
    FClickTimer.stop();
    FIgnoreNextClick = true;
    emit VideoDoubleClicked();
}

bool TPlayerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FFrame) {
        // A new press clears the flag, so a double click whose release never turned into a click
        // cannot swallow a later click.
        if (event->type() == QEvent::MouseButtonPress)
            FIgnoreNextClick = false;  // a new click, whatever became of the last double click
        else if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            HandleVideoDoubleClick();
        else if (event->type() == QEvent::MouseMove)
            emit VideoMouseMoved();
        else if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == FBottom && event->type() == QEvent::MouseButtonRelease) {
        // The maker's site opens on the release over the bottom label; the event still goes on to
        // the label.
        ShellOpen(std::string("http://") + MakerWebHost);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// File drops

void TPlayerView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL list is accepted at entry; dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TPlayerView::dropEvent(QDropEvent* event)
{
    auto files = std::make_unique<std::vector<std::string>>();
    int number = 0;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        std::string name = url.toLocalFile().toStdString();
        // number counts only local files, so the numbering skips remote URLs.
        TraceFormat("[TPlayerView.WMDropFiles] FileName nr %d: %s", number++, name.c_str());
        files->push_back(std::move(name));
    }
    // The drop is accepted even when nothing usable was in it.
    event->acceptProposedAction();
    // Only one drop waits at a time, and an empty list never replaces it.
    if (files->empty() || FDroppedFiles)
        return;  // a drop still pending keeps its place; the new list is discarded
    FDroppedFiles = std::move(files);
    FDropTimer.start();
}

void TPlayerView::DropTimerFired()
{
    FDropTimer.stop();
    // The list is moved out before it is emitted, so a handler that takes a new drop finds the
    // slot empty.
    std::unique_ptr<std::vector<std::string>> files = std::move(FDroppedFiles);
    if (files)
        emit FilesDropped(*files);
}
