// Which audio track a film plays: the one the user chose for it last time (kept in the
// settings file), else the first whose language the user prefers.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The track (from 0) kept in settingsFile for film, if any.
std::optional<int> RecallAudioTrack(const std::string& settingsFile, const std::string& film);
// Keeps track for film; false when the settings file cannot be written or the film is missing.
bool RememberAudioTrack(const std::string& settingsFile, const std::string& film, int track);

// "pl, en;de" -> {"pl", "en", "de"}: lower case, split at commas, semicolons and blanks.
std::vector<std::string> SplitLanguageList(const std::string& list);
// The first track (index into trackLanguages) whose language comes first in preferred; -1 when
// none matches. Languages compare without regard to case.
int PreferredAudioTrack(const std::vector<std::string>& trackLanguages, const std::vector<std::string>& preferred);
