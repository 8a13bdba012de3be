// The subtitle window of transparent mode: a borderless tool window of the player's window over
// the video whose shape is exactly the caption's outlined text (X11 SHAPE through setMask).
#pragma once

#include "Subtitles/SubtitleThread.h"
#include "qlib/QCSSync.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// What the pacing thread leaves for the main thread: bounds, shape, picture, announcement.
class TSafeRec {
public:
    std::mutex Lock;  // "SafeRec"
    std::optional<QRect> Bounds;       // within the anchor's client area
    std::optional<QRegion> Region;     // an empty region hides the window
    std::optional<QImage> Picture;
    std::optional<std::string> Announce;
};

class TSubtitleForm : public QWidget, public TCaptionDisplay {
public:
    // anchor: the video window; positions are taken within its client area.
    explicit TSubtitleForm(QWidget* anchor = nullptr);
    ~TSubtitleForm() override;

    void StageFilmCaption(const TFilmCaptionList* list, TFilmCaptionData* caption, bool clearOnScreen) override;
    void ApplyStaged(TEvent* cancel) override;
    // Both steps at once, for callers holding no list lock; list may be nullptr.
    void SetFilmCaption(TFilmCaptionList* list, TFilmCaptionData* caption, bool clearOnScreen);

    // Main thread: the caption's centre moves by pixels from the middle of the screen.
    void SetHorizontalOffset(int pixels);
    // Main thread: where each caption's bottom ends within the anchor's client area (a caption
    // taller than that starts at the top).
    void SetCaptionBottom(int y);
    void SetLineCount(int count);
    int LineCount() const;

    // The caption whose picture is up (nullptr while blank); only for comparing.
    const TFilmCaptionData* CurrentCaption() const;
    // Within the anchor's client area.
    QRect CaptionBounds() const;

    // The caption shown, by its text (on the main thread), once per caption.
    std::function<void(const std::string&)> OnCaptionChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Main thread.
    void ApplyOnMainThread(TSafeRec& staged);
    void PlaceWindow();
    QPoint AnchorOrigin() const;
    bool AnchorShowing() const;

    QWidget* const FAnchor;
    mutable TQCSSync FLock{"SF"};
    TSafeRec FSafeRec;
    const QSize FScreen;
    const int FMarginX = 0, FMarginY = 0, FExtraBottomMargin = 0;
    std::unique_ptr<TFilmCaptionData> FBlankCaption;
    // Pointers from FList; forgotten unread once the list freed captions.
    const TFilmCaptionList* FList = nullptr;
    uint64_t FRemovals = 0;
    TFilmCaptionData* FCurrent = nullptr;
    TFilmCaptionData* FOnScreen = nullptr;
    TFilmCaptionData* FAnnounced = nullptr;
    QRect FBounds{0, 0, 10, 100};
    int FBottom = 100;
    int FHorizontalOffset = 0;
    int FLineCount = 0;
    int FPictureWidth = 0;
    bool FVisible = false;  // a caption's shape is up
    QImage FPicture;        // main thread
    bool FMapped = false;   // main thread: shown since its first caption, while the anchor shows
};
