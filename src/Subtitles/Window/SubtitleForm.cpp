// The subtitle window of transparent mode.
#include "Subtitles/Window/SubtitleForm.h"

#include "Subtitles/Rendering/CaptionRegion.h"
#include "Subtitles/Window/MainThreadCall.h"
#include "qlib/Trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

using TGuard = std::lock_guard<TQCSSync>;

// A shape with nothing inside the window: the window shows nothing yet stays mapped.
QRegion BlankShape()
{
    return QRegion(-1, -1, 1, 1);
}

QSize PrimaryScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1920, 1080);
}

} // namespace

TSubtitleForm::TSubtitleForm(QWidget* anchor)
    // A tool window of the player's window (transient for it): the window manager keeps it just
    // above the player, on the player's desktop, under whatever covers the player and under
    // the player's own dialogs, and hides it with the minimised player.
    : QWidget(anchor ? anchor->window() : nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      FAnchor(anchor),
      FScreen(PrimaryScreenSize())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setEnabled(false);
    setMask(BlankShape());
    SetCaptionScreenSize(FScreen.width(), FScreen.height());
    if (!TQDCThread::ProcessPendingMessages)
        TQDCThread::ProcessPendingMessages = [] { QCoreApplication::processEvents(); };
    // Shaped by an empty region, the blank caption shows nothing.
    FBlankCaption = std::make_unique<TFilmCaptionData>(std::string(), nullptr, 0, 0);
    FBlankCaption->KeepRegionData = true;
    PrepareBitmap(*FBlankCaption, true, nullptr);
    if (FAnchor) {
        FAnchor->installEventFilter(this);
        if (FAnchor->window() != FAnchor)
            FAnchor->window()->installEventFilter(this);
    }
}

TSubtitleForm::~TSubtitleForm() = default;

void TSubtitleForm::StageFilmCaption(const TFilmCaptionList* list, TFilmCaptionData* caption, bool clearOnScreen)
{
    TGuard guard(FLock);
    uint64_t removals = list ? list->RemovalCount() : 0;
    bool forgotten = false;
    if (list != FList || removals != FRemovals) {
        // What is shown may be gone with the captions: go blank.
        forgotten = FCurrent != nullptr;
        FCurrent = FOnScreen = FAnnounced = nullptr;
        FList = list;
        FRemovals = removals;
    }
    if (caption != FCurrent || forgotten) {
        // Between two captions the window shows nothing for one step.
        bool goingBlank = FCurrent != nullptr || forgotten;
        if (goingBlank)
            caption = nullptr;
        FCurrent = nullptr;
        std::optional<QRegion> region;
        if (caption && !EnsureRegion(*caption)) {
            caption->ClearState(csOnScreen);
            if (FOnScreen == caption)
                FOnScreen = nullptr;
        } else {
            region = TakeRegion(caption ? *caption : *FBlankCaption);
            if (!region)
                TraceLine("[TSubtitleForm.SetFilmCaption] UNEXPECTED FTmpRgn = 0. goto Quit");
        }
        if (region && caption) {
            if (!(caption->State() & csOnScreen)) {
                if (FOnScreen && FOnScreen != caption)
                    FOnScreen->ClearState(csOnScreen);
                caption->SetState(csShown | csOnScreen);
                FOnScreen = caption;
            }
            FCurrent = caption;
            QImage picture = CaptionImage(*caption);
            if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
                TraceLine("[TSubtitleForm.SetFilmCaption] FActiveDIB = nil ??? or Width or Height = 0 ???");
            } else {
                FPictureWidth = picture.width();
                int height = picture.height() + 2 * FMarginY + FExtraBottomMargin;
                FBounds = QRect((FScreen.width() - picture.width()) / 2 + FHorizontalOffset,
                                std::max(0, FBottom - height), picture.width() + 2 * FMarginX, height);
                if (!FVisible)
                    TraceLine("[TSubtitleForm.SetFilmCaption] Visible was False. Now is True.");
                FVisible = true;
                std::lock_guard safe(FSafeRec.Lock);
                FSafeRec.Bounds = FBounds;
                FSafeRec.Region = *region;
                FSafeRec.Picture = picture;
            }
            if (OnCaptionChanged && FAnnounced != caption) {
                FAnnounced = caption;
                std::lock_guard safe(FSafeRec.Lock);
                FSafeRec.Announce = caption->GetText();
            }
        } else if (region && goingBlank && FVisible) {
            FVisible = false;
            std::lock_guard safe(FSafeRec.Lock);
            FSafeRec.Region = *region;
            FSafeRec.Picture.reset();
        }
    }
    if (clearOnScreen) {
        if (FOnScreen)
            FOnScreen->ClearState(csOnScreen);
        FOnScreen = nullptr;
    }
}

void TSubtitleForm::ApplyStaged(TEvent* cancel)
{
    {
        std::lock_guard safe(FSafeRec.Lock);
        if (!FSafeRec.Bounds && !FSafeRec.Region && !FSafeRec.Announce)
            return;
    }
    RunOnMainThread(this, [this] { ApplyOnMainThread(FSafeRec); }, cancel);
}

void TSubtitleForm::SetFilmCaption(TFilmCaptionList* list, TFilmCaptionData* caption, bool clearOnScreen)
{
    if (list)
        list->Lock();
    StageFilmCaption(list, caption, clearOnScreen);
    if (list)
        list->Unlock();
    ApplyStaged(nullptr);
}

void TSubtitleForm::ApplyOnMainThread(TSafeRec& staged)
{
    std::optional<QRect> bounds;
    std::optional<QRegion> region;
    std::optional<QImage> picture;
    std::optional<std::string> announce;
    {
        std::lock_guard safe(staged.Lock);
        bounds.swap(staged.Bounds);
        region.swap(staged.Region);
        picture.swap(staged.Picture);
        announce.swap(staged.Announce);
    }
    if (picture)
        FPicture = *picture;
    if (region) {
        PlaceWindow();
        // An empty mask would mean "no shape" to the window system, and hiding would unmap
        // the window: mapped again it would go on top of whatever covers the player. Blank,
        // it stays mapped with a shape outside itself.
        setMask(region->isEmpty() ? BlankShape() : *region);
        if (!isVisible() && AnchorShowing()) {
            show();
            FMapped = true;
        }
        update();
    } else if (bounds) {
        PlaceWindow();
    }
    if (announce && OnCaptionChanged)
        OnCaptionChanged(*announce);
}

void TSubtitleForm::PlaceWindow()
{
    QRect bounds;
    {
        TGuard guard(FLock);
        bounds = FBounds;
    }
    setGeometry(bounds.translated(AnchorOrigin()));
}

QPoint TSubtitleForm::AnchorOrigin() const
{
    if (!FAnchor)
        return QPoint(0, 0);
    // The top-level widget's geometry follows every configure event of the window manager; the
    // native window's own idea (what mapToGlobal reads) can stay at the origin after the window
    // manager reparented the window, until the window next moves.
    QWidget* window = FAnchor->window();
    return window->geometry().topLeft() + FAnchor->mapTo(window, QPoint(0, 0));
}

bool TSubtitleForm::AnchorShowing() const
{
    if (!FAnchor)
        return true;
    return FAnchor->isVisible() && !(FAnchor->window()->windowState() & Qt::WindowMinimized);
}

void TSubtitleForm::SetHorizontalOffset(int pixels)
{
    {
        TGuard guard(FLock);
        if (pixels == FHorizontalOffset)
            return;
        FHorizontalOffset = pixels;
        if (FPictureWidth <= 0)
            return;
        FBounds.moveLeft((FScreen.width() - FPictureWidth) / 2 + pixels);
    }
    if (isVisible())
        PlaceWindow();
}

void TSubtitleForm::SetCaptionBottom(int y)
{
    {
        TGuard guard(FLock);
        FBottom = y;
        int top = std::max(0, y - FBounds.height());
        if (FBounds.top() == top)
            return;
        FBounds.moveTop(top);
    }
    if (isVisible())
        PlaceWindow();
}

void TSubtitleForm::SetLineCount(int count)
{
    TGuard guard(FLock);
    FLineCount = count;
}

int TSubtitleForm::LineCount() const
{
    TGuard guard(FLock);
    return FLineCount;
}

const TFilmCaptionData* TSubtitleForm::CurrentCaption() const
{
    TGuard guard(FLock);
    return FCurrent;
}

QRect TSubtitleForm::CaptionBounds() const
{
    TGuard guard(FLock);
    return FBounds;
}

void TSubtitleForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPicture.isNull())
        painter.fillRect(rect(), Qt::yellow);
    else
        painter.drawImage(QPoint(FMarginX, FMarginY), FPicture);
}

bool TSubtitleForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (isVisible())
            PlaceWindow();
        break;
    case QEvent::Hide:
        hide();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        if (!AnchorShowing()) {
            hide();
        } else if (FMapped && !isVisible()) {
            PlaceWindow();
            show();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
