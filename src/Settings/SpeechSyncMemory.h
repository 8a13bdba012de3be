// What the player remembers of a sync to speech: the correction found for a film and a
// subtitle file, applied again the next time the two are opened together.
#pragma once

#include <optional>
#include <string>

struct TRememberedSync {
    double Scale = 1;   // film time = Scale x caption time + Offset
    double Offset = 0;  // seconds
};

// The correction kept in settingsFile for film and subtitles (matched by their names and
// sizes), if any.
std::optional<TRememberedSync> RecallSpeechSync(const std::string& settingsFile, const std::string& film,
                                                const std::string& subtitles);
// Keeps sync for the pair (nullopt forgets it); false when the settings file cannot be written
// or a file is missing.
bool RememberSpeechSync(const std::string& settingsFile, const std::string& film, const std::string& subtitles,
                        const std::optional<TRememberedSync>& sync);
