/*
 * Remembers one audio track per film in the "AudioTrack" section of an INI file, keyed by
 * FilmMemoryKey, and picks a track from a user's language list. Both recall and remember give up
 * when the film yields no key.
 */
#include "Settings/AudioTrackMemory.h"

#include "Settings/FilmMemoryKey.h"
#include "Settings/MyIniFile.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

namespace {

constexpr const char* Section = "AudioTrack";

}  // namespace

std::optional<int> RecallAudioTrack(const std::string& settingsFile, const std::string& film)
{
    auto key = FilmMemoryKey(film);
    if (!key)
        return std::nullopt;
    TQfsIniFile ini(settingsFile);
    // The default of -1 marks a missing entry, so a stored negative number is also reported as
    // none.
    int track = ini.ReadInteger(Section, *key, -1);
    return track >= 0 ? std::optional<int>(track) : std::nullopt;
}

bool RememberAudioTrack(const std::string& settingsFile, const std::string& film, int track)
{
    auto key = FilmMemoryKey(film);
    if (!key || track < 0)
        return false;
    try {
        TQfsIniFile ini(settingsFile);
        ini.WriteInteger(Section, *key, track);
        return true;
    } catch (const std::exception& error) {
        TraceFormat("[RememberAudioTrack] %s", error.what());
        return false;
    }
}

std::vector<std::string> SplitLanguageList(const std::string& list)
{
    std::vector<std::string> languages;
    std::string current;
    // The appended comma flushes the last token without a step after the loop: "pl, en" yields
    // "pl" at the comma and "en" at the added one.
    for (char c : list + ",") {
        if (c == ',' || c == ';' || c == ' ' || c == '\t') {
            if (!current.empty())
                languages.push_back(LowerCase(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return languages;
}

int PreferredAudioTrack(const std::vector<std::string>& trackLanguages, const std::vector<std::string>& preferred)
{
    // Preference order wins over track order: tracks {"en","pl"} with preferred {"pl","en"} give
    // 1. Empty preferred entries never match.
    for (const std::string& language : preferred)
        for (size_t track = 0; track < trackLanguages.size(); ++track)
            if (!language.empty() && SameText(trackLanguages[track], language))
                return int(track);
    return -1;
}
