/*
 * Keeps one timing correction per film and subtitle pair in the SpeechSync section of an INI
 * settings file. The entry's key joins FilmMemoryKey of each file with "|", and its value is the
 * text "scale offset". RecallSpeechSync parses that text and refuses anything malformed.
 * RememberSpeechSync writes or deletes the entry and turns a thrown exception into false.
 */
#include "Settings/SpeechSyncMemory.h"

#include "Settings/FilmMemoryKey.h"
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* Section = "SpeechSync";

// "film.avi:734003200|film.srt:51234": the names without their folders, so that a film moved
// with its subtitles keeps the correction.
std::optional<std::string> PairKey(const std::string& film, const std::string& subtitles)
{
    auto filmKey = FilmMemoryKey(film), subtitlesKey = FilmMemoryKey(subtitles);
    // If either file yields no key, the pair cannot be matched, so recall finds nothing and
    // remember reports false.
    if (!filmKey || !subtitlesKey)
        return std::nullopt;
    return *filmKey + "|" + *subtitlesKey;
}

}  // namespace

std::optional<TRememberedSync> RecallSpeechSync(const std::string& settingsFile, const std::string& film,
                                                const std::string& subtitles)
{
    auto key = PairKey(film, subtitles);
    if (!key)
        return std::nullopt;
    TQfsIniFile ini(settingsFile);
    std::string value = ini.ReadString(Section, *key, "");
    TRememberedSync sync;
    // A stored "1.001 -2.5" gives Scale 1.001 and Offset -2.5. Fewer than two numbers, a NaN or
    // infinity, or a scale of 0 or below all give nullopt.
    if (std::sscanf(value.c_str(), "%lf %lf", &sync.Scale, &sync.Offset) != 2 || !std::isfinite(sync.Scale) ||
        !std::isfinite(sync.Offset) || sync.Scale <= 0)
        return std::nullopt;
    return sync;
}

bool RememberSpeechSync(const std::string& settingsFile, const std::string& film, const std::string& subtitles,
                        const std::optional<TRememberedSync>& sync)
{
    auto key = PairKey(film, subtitles);
    if (!key)
        return false;
    try {
        TQfsIniFile ini(settingsFile);
        // Scale is written with nine significant digits and the offset, in seconds, to three
        // decimals, which is milliseconds.
        if (sync)
            ini.WriteString(Section, *key, FormatText("%.9g %.3f", sync->Scale, sync->Offset));
        else
            ini.DeleteKey(Section, *key);
        return true;
    } catch (const std::exception& error) {
        TraceFormat("[RememberSpeechSync] %s", error.what());
        return false;
    }
}
