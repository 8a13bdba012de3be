// The control panel window: its controls, hints, dragging and placement.
#include "Player/Window/PlayerControlWindow.h"
#include "Settings/TextIds.h"

#include "Player/Window/PlayerView.h"
#include "Settings/Window/LanguageText.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

// A frameless tool window over the owner. It owns its skin manager, built from the moved folder
// list.
TPlayerControl::TPlayerControl(TPlayerView* owner, std::vector<std::string> skinFolders)
    : TCustomRegionedForm(owner, "PlayerControl", Qt::Tool | Qt::FramelessWindowHint),
      Skin_Manager(std::make_unique<TSkinManager>(std::move(skinFolders))),
      FOwner(owner)
{
    setWindowTitle("PlayerControl");
    resize(344, 142);
    // A single frame the size of the window, 344 by 142 pixels.
    FStrip.ButtonWidth = 344;
    FStrip.ButtonHeight = 142;

    slFileName = NewLabel("slFileName", 16, 30, 104, 16, "");
    slTime = NewLabel("slTime", 80, 48, 94, 16, "0:00:00 / 0:00:00");
    slVideoInfo = NewLabel("slVideoInfo", 15, 77, 141, 16, "");
    slState = NewLabel("slState", 161, 77, 136, 16, "");

    rbPlay = NewButton("rbPlay", 25, 120, 26, 13);
    rbPause = NewButton("rbPause", 51, 120, 26, 13);
    rbStop = NewButton("rbStop", 77, 120, 26, 13);
    rbLoadFilm = NewButton("rbLoadFilm", 104, 116, 18, 18);
    rbLoadText = NewButton("rbLoadText", 128, 116, 18, 18);
    rbFullScreen = NewButton("rbFullScreen", 152, 116, 18, 18);
    rbSubtitleEditor = NewButton("rbSubtitleEditor", 176, 116, 15, 16);
    rbZoomFull = NewButton("rbZoomFull", 200, 116, 18, 18);
    rbZoomOneToOne = NewButton("rbZoomOneToOne", 221, 116, 18, 18);
    rbFixAviFile = NewButton("rbFixAviFile", 244, 119, 18, 13);
    rbZoomOut = NewButton("rbZoomOut", 268, 119, 18, 13);
    rbZoomIn = NewButton("rbZoomIn", 292, 119, 18, 13);
    rbLoadSkin = NewButton("rbLoadSkin", 277, 53, 18, 18);
    rbHide = NewButton("rbHide", 301, 53, 18, 18);
    rbExit = NewButton("rbExit", 3, 4, 30, 16);

    // Two status LEDs: subtitle status, then AC3 stream status.
    SubtitleLED = new TRegionedSubtitleLED(this, "SubtitleLED");
    SubtitleLED->setGeometry(304, 77, 14, 14);
    AC3Status = new TRegionedSubtitleLED(this, "AC3Status");
    AC3Status->setGeometry(323, 77, 14, 14);

    SliderBackground = new TRegionedSliderBackground(this, "SliderBackground");
    SliderBackground->setGeometry(8, 103, 328, 11);
    SliderButton = new TRegionedSliderButton(this, "SliderButton");
    SliderButton->setGeometry(11, 98, 16, 17);
    // Links the thumb to its track.
    SliderBackground->SetLinkSliderButton(SliderButton);
    slSoundVolume = new TRegionedFlatSlider(this, "slSoundVolume");
    slSoundVolume->setGeometry(18, 54, 41, 14);

    // Registration order is the order of skinning: the window first, then the track before
    // its thumb, so the thumb lands on the track's value.
    SetSkinManager(Skin_Manager.get());
    // Watching the owner lets eventFilter raise the panel and move it aside when the owner is
    // activated, clicked or resized.
    if (owner)
        owner->installEventFilter(this);
    for (TSkinLabel* label : {slFileName, slTime, slVideoInfo, slState})
        label->SetLinkSkinManager(Skin_Manager.get());
    for (TRegionedCustomControl* control : std::initializer_list<TRegionedCustomControl*>{
             rbPlay, rbPause, rbStop, rbLoadFilm, rbLoadText, rbFullScreen, rbSubtitleEditor, rbZoomFull,
             rbZoomOneToOne, rbFixAviFile, rbZoomOut, rbZoomIn, rbLoadSkin, rbHide, rbExit, SubtitleLED, AC3Status,
             SliderBackground, SliderButton, slSoundVolume})
        control->SetSkinManager(Skin_Manager.get());
    // Tooltips are set only after every control exists, since ApplyLanguage touches each of them.
    ApplyLanguage();
}

// The callback runs before the members are destroyed, so the skin manager and controls still exist
// during it.
TPlayerControl::~TPlayerControl()
{
    if (OnDestroyed)
        OnDestroyed();
}

// The button's frames are stacked top to bottom in its strip.
TRegionedButton* TPlayerControl::NewButton(const char* name, int x, int y, int w, int h, int frames)
{
    auto* button = new TRegionedButton(this, name);
    button->setGeometry(x, y, w, h);
    button->SetButtonCount(frames);
    button->SetSplitMode(spVertical);
    return button;
}

TSkinLabel* TPlayerControl::NewLabel(const char* name, int x, int y, int w, int h, const char* text)
{
    auto* label = new TSkinLabel(this, name);
    label->setGeometry(x, y, w, h);
    // 13-pixel text in navy, RGB (0, 0, 128).
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
    label->setText(QString::fromUtf8(text));
    return label;
}

namespace {

// A label cut off by its width gives the whole text in its tooltip, under its hint.
void ShowWhole(TSkinLabel* label, const std::string& text, int hint)
{
    QString caption = QString::fromStdString(text);
    label->SetCaption(caption);
    // The text counts as cut when its width exceeds the label's contents width. With 150 pixels of
    // text in a 104-pixel label, the tooltip shows the hint, a newline, then the whole text.
    bool cut = label->fontMetrics().horizontalAdvance(caption) > label->contentsRect().width();
    label->setToolTip(cut ? LanguageText(hint) + "\n" + caption : LanguageText(hint));
}

} // namespace

void TPlayerControl::SetFileNameLabel(const std::string& text) { ShowWhole(slFileName, text, 1086); }
void TPlayerControl::SetTimeLabel(const std::string& text) { slTime->SetCaption(QString::fromStdString(text)); }
void TPlayerControl::SetVideoInfoLabel(const std::string& text) { slVideoInfo->SetCaption(QString::fromStdString(text)); }
void TPlayerControl::SetStateLabel(const std::string& text) { ShowWhole(slState, text, 1089); }

void TPlayerControl::ApplyLanguage()
{
    // Joins two texts with " / " for controls with two meanings.
    auto pair = [](int a, int b) { return LanguageText(a) + " / " + LanguageText(b); };
    slFileName->setToolTip(LanguageText(Text::MediaFileName));
    slTime->setToolTip(LanguageText(Text::MediaLength));
    slVideoInfo->setToolTip(LanguageText(Text::MediaVideoInformation));
    slState->setToolTip(LanguageText(Text::MediaPlayingStatus));
    rbPlay->setToolTip(LanguageText(Text::Play));
    rbPause->setToolTip(LanguageText(Text::Pause));
    rbStop->setToolTip(LanguageText(Text::Stop));
    rbLoadFilm->setToolTip(LanguageText(Text::LoadFilm));
    rbLoadText->setToolTip(LanguageText(Text::LoadSubtitles));
    rbFullScreen->setToolTip(LanguageText(Text::FullScreen));
    rbSubtitleEditor->setToolTip(pair(73, 74));
    rbZoomFull->setToolTip(pair(22, 1023));
    rbZoomOneToOne->setToolTip(pair(22, 24));
    rbFixAviFile->setToolTip(LanguageText(Text::FixAviFile));
    rbZoomOut->setToolTip(LanguageText(Text::ZoomOut));
    rbZoomIn->setToolTip(LanguageText(Text::ZoomIn));
    rbLoadSkin->setToolTip(LanguageText(Text::Skins));
    rbHide->setToolTip(LanguageText(Text::HidePanel));
    rbExit->setToolTip(LanguageText(Text::Exit));
    SubtitleLED->setToolTip(LanguageText(Text::SubtitleStatus));
    AC3Status->setToolTip(LanguageText(Text::AC3StreamStatus));
    SliderBackground->setToolTip(LanguageText(Text::MediaPosition));
    SliderButton->setToolTip(LanguageText(Text::ClickHereToChangeMediaPosition));
    slSoundVolume->setToolTip(LanguageText(Text::SoundVolume));
}

// Uses the owner's screen, else the primary screen, else a 1024 by 768 area.
void TPlayerControl::PlaceOnScreen(bool layoutUnset, int storedX, int storedY)
{
    QScreen* screen = FOwner && FOwner->screen() ? FOwner->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (layoutUnset)
        move(area.width() / 4 - 120, area.height() / 2 - 179 / 3);
    else
        move(storedX, storedY);
    // The panel is clamped onto the screen first, then moved beside the owner only when the two
    // overlap.
    KeepOnScreen();
    MoveBesideOwner(area);
}

void TPlayerControl::MoveBesideOwner(const QRect& area)
{
    if (!FOwner)
        return;
    // Frame geometry includes the window border. A panel that does not overlap the owner is left
    // alone.
    const QRect owner = FOwner->frameGeometry();
    if (!owner.isValid() || !owner.intersects(frameGeometry()))
        return;
    // Right of the film, else left of it, else below or above it: the first place that lies
    // wholly on the screen; when none does the panel stays where it was.
    const QPoint places[] = {{owner.right() + 1, owner.top()},
                             {owner.left() - width(), owner.top()},
                             {owner.left(), owner.bottom() + 1},
                             {owner.left(), owner.top() - height()}};
    // Each candidate uses the panel's own size without a frame, and the first that fits wholly
    // inside the area wins.
    for (QPoint place : places)
        if (area.contains(QRect(place, size()))) {
            move(place);
            return;
        }
}

bool TPlayerControl::eventFilter(QObject* watched, QEvent* event)
{
    // Not every window manager keeps a window's transients above it when the window is
    // clicked or activated: the panel comes back above the film itself.
    if (watched == FOwner && isVisible() &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::MouseButtonPress))
        raise();
    // The film window that grows over the panel (the film's own size, a zoom) leaves it
    // beside; a film window dragged over the panel leaves it where it is.
    if (watched == FOwner && event->type() == QEvent::Resize && isVisible() &&
        !(FOwner->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)))
        if (QScreen* screen = FOwner->screen())
            MoveBesideOwner(screen->geometry());
    // The base filter's result is returned, so the owner's events still reach it.
    return TCustomRegionedForm::eventFilter(watched, event);
}

void TPlayerControl::showEvent(QShowEvent* event)
{
    // The panel is made before the main window has a window of its own, so the window
    // manager learns only now whom it belongs to, and keeps it above that window.
    if (FOwner && windowHandle()) {
        // winId forces the owner to get a native window, so its windowHandle exists to become the
        // transient parent.
        FOwner->winId();
        windowHandle()->setTransientParent(FOwner->windowHandle());
    }
    // The transient parent is set before the base handler runs.
    TCustomRegionedForm::showEvent(event);
}

// Clamps the panel onto its current screen.
void TPlayerControl::KeepOnScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->geometry();
    int left = x(), top = y();
    // QRect::right is left plus width minus one, hence the +1. On a 1920-wide screen, a 344-wide
    // panel at x 1700 moves to 1576.
    if (left + width() > area.right() + 1)
        left = area.right() + 1 - width();
    if (top + height() > area.bottom() + 1)
        top = area.bottom() + 1 - height();
    // A panel larger than the screen keeps its top-left corner reachable.
    left = std::max(left, area.left());
    // These maximums are applied after the right and bottom clamps, so they win when the panel is
    // larger than the screen.
    top = std::max(top, area.top());
    move(left, top);
}

void TPlayerControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    // Global coordinates are used because the window moves under the cursor, so local positions
    // would drift.
    FDragPoint = event->globalPosition().toPoint();
}

void TPlayerControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragging)
        return;
    QPoint now = event->globalPosition().toPoint();
    // Moves by the step since the last event, then makes the current point the new reference.
    move(pos() + now - FDragPoint);
    FDragPoint = now;
}

void TPlayerControl::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button ends a drag, matching the button that started it.
    if (event->button() == Qt::LeftButton)
        FDragging = false;
}

void TPlayerControl::keyPressEvent(QKeyEvent* event)
{
    // The owner gets the key first, and the base class handles only keys the owner declines or all
    // keys when there is no owner.
    if (!FOwner || !FOwner->HandleKey(event))
        TCustomRegionedForm::keyPressEvent(event);
}

void TPlayerControl::contextMenuEvent(QContextMenuEvent* event)
{
    // Menu items are refreshed before the owner's popup opens. exec blocks until the menu closes,
    // and without an owner or menu nothing opens.
    if (FOwner && FOwner->PopupMenu()) {
        FOwner->UpdateMenuState();
        FOwner->PopupMenu()->exec(event->globalPos());
    }
}
