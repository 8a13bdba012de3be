// A film of one colour with a subtitle file beside it and a settings file that shows the
// captions as written, for tests of the player on a real X server.
#pragma once

#include "Settings/QorvaSettings.h"
#include "support/MediaClips.h"
#include "support/TempFolder.h"

#include <string>

// Writes folder/film.avi (640 x 360, 25 frames a second, blue 0x0000c0), folder/film.srt with
// captions and folder/QorvaPlayer.ini (no subtitle intelligence, 30 pixel font); false when
// one of them could not be written.
inline bool MakeCaptionedFilm(const TempFolder& folder, const std::string& captions, int frames, std::string& film,
                              std::string& settingsFile)
{
    film = folder / "film.avi";
    if (!MakeClip("videotestsrc pattern=solid-color foreground-color=0xff0000c0 num-buffers=" + std::to_string(frames) +
                  " ! video/x-raw,width=640,height=360,framerate=25/1 ! avenc_mpeg4 ! avimux ! filesink location=" +
                  ShellQuote(film)))
        return false;
    folder.Write("film.srt", captions);
    settingsFile = folder / "QorvaPlayer.ini";
    TSettings settings(settingsFile);
    settings.Load();
    settings.UseSubtitleIntelligence = false;
    settings.SubtitleTextFontSize = 30;
    return settings.Save();
}
