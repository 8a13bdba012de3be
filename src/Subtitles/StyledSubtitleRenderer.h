// Styled ASS/SSA subtitles drawn by libass: a script, the fonts it may use (fontconfig and the
// film's attachments), and the picture of the script at a time of the film.
#pragma once

#include "Platform/Media/PictureOverlay.h"

#include <memory>
#include <mutex>
#include <string>

struct ass_library;
struct ass_renderer;
struct ass_track;

class TStyledSubtitleRenderer {
public:
    TStyledSubtitleRenderer();
    ~TStyledSubtitleRenderer();
    TStyledSubtitleRenderer(const TStyledSubtitleRenderer&) = delete;
    TStyledSubtitleRenderer& operator=(const TStyledSubtitleRenderer&) = delete;

    // Replaces the script by text (UTF-8). False, with the old script dropped, when the text
    // holds no event libass can read.
    bool LoadScript(const std::string& text);
    bool Loaded() const;
    // A font file's bytes the scripts may name (an attachment of the film).
    void AddFont(const std::string& fileName, const std::string& data);

    // The script drawn at seconds on a frame of width × height: nullptr when nothing shows; the
    // same picture as the call before when nothing changed. Any thread.
    std::shared_ptr<const TOverlayImage> Render(double seconds, int width, int height);

private:
    void ApplyFonts();

    mutable std::mutex FLock;
    ass_library* FLibrary = nullptr;
    ass_renderer* FRenderer = nullptr;
    ass_track* FTrack = nullptr;
    bool FFontsChanged = true;
    int FWidth = 0;
    int FHeight = 0;
    std::shared_ptr<const TOverlayImage> FLast;
};
