// The settings model: defaults, the key table in its load and save order, bookmarks, the
// command line, remote-control assignments, window places, languages, skins and file types.
#include "Settings/QorvaSettings.h"

#include "Platform/Registry.h"
#include "Platform/RegistryTools.h"
#include "Platform/Desktop/FileTypeIcons.h"
#include "Platform/Screen.h"
#include "Platform/System.h"
#include "Settings/Languages.h"
#include "Settings/LocaleLanguages.h"
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/Process.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>

// The constructor writes the header key into this section each time a TSettings is built. That
// write also tests whether the file can be rewritten at all.
const char* const SettingsHeaderSection = "About Player";
const char* const OptionsSection = "Options";
// Holds "Action Count" and one "ActionNNN"/"CodeNNN" pair per remote-control assignment, with NNN
// counting from 000.
const char* const InfraredSection = "Infrared Remote Control";
// MKV and MP4 are the containers most films come in today.
const char* const KnownExtensions = "MPG,AVI,MOV,DAT,ASF,WMV,DIVX,ASX,OGG,OGM,M2V,MP3,MP2,MP1,WAV,M3U,AC3,MKV,MP4";

namespace {

const char* const HeaderKey = "Qorva";
const char* const HeaderValue = "Qorva Player - Configuration File";
// Relative to HKEY_CURRENT_USER when opened through TRegistry. WriteRegistryInfo prefixes the hive
// name to read the same key back by full path.
const char* const PlayerRegistryKey = "\\Software\\Qorva\\Player";  // of the current user
// A full path including the hive, in the form ReadRegistryString takes.
const char* const SkinStudioRegistryKey = "HKEY_CURRENT_USER\\Software\\Stardock\\Object Desktop\\SkinStudio";
// Opened read-only under HKEY_LOCAL_MACHINE by DecoderRegistryValue.
const char* const DecoderRegistryKey = "\\SOFTWARE\\InterVideo\\WinDVD";  // of the local machine

// Which direction a key takes part in.
enum TKeyUse { kuRead = 1, kuWrite = 2, kuBoth = 3 };

// Load: reads each key with its default into the field.
class TOptionReader {
public:
    // TransferOptions reads this as a constexpr to decide which load-only steps run under if
    // constexpr.
    static constexpr bool Loading = true;
    // The file must outlive the reader, because only a reference is kept.
    explicit TOptionReader(TQfsIniFile& ini) : Ini(ini) {}

    // A key marked kuWrite only is skipped here, so its field keeps the value it had before
    // loading.
    void Bool(const char* key, bool& field, bool def, TKeyUse use = kuBoth)
    {
        // A bit test: kuBoth (3) carries both the read bit (1) and the write bit (2).
        if (use & kuRead)
            field = Ini.ReadBool(OptionsSection, key, def);
    }
    void Int(const char* key, int& field, int def, TKeyUse use = kuBoth)
    {
        if (use & kuRead)
            field = Ini.ReadInteger(OptionsSection, key, def);
    }
    void Float(const char* key, double& field, double def, TKeyUse use = kuBoth)
    {
        if (use & kuRead)
            field = Ini.ReadFloat(OptionsSection, key, def);
    }
    void String(const char* key, std::string& field, const std::string& def, TKeyUse use = kuBoth)
    {
        if (use & kuRead)
            field = Ini.ReadString(OptionsSection, key, def);
    }

private:
    TQfsIniFile& Ini;
};

// Save order: collects each written key with its value.
class TOptionCollector {
public:
    static constexpr bool Loading = false;
    // Appends to the caller's vector, which must outlive the collector.
    explicit TOptionCollector(std::vector<TSettingEntry>& entries) : Entries(entries) {}

    // The default arguments are ignored because saving always stores the field's current value.
    void Bool(const char* key, bool& field, bool, TKeyUse use = kuBoth) { Add(key, field, use); }
    void Int(const char* key, int& field, int, TKeyUse use = kuBoth) { Add(key, field, use); }
    void Float(const char* key, double& field, double, TKeyUse use = kuBoth) { Add(key, field, use); }
    void String(const char* key, std::string& field, const std::string&, TKeyUse use = kuBoth)
    {
        Add(key, field, use);
    }

private:
    // The field's current value goes into a TSettingEntry for the Options section. The entries
    // keep the order of the calls in TransferOptions.
    void Add(const char* key, const TSettingValue& value, TKeyUse use)
    {
        // Keys marked kuRead only never reach the saved entries. HideSplashScreen,
        // SubtitleEditorExtention and the second RunCount call are examples.
        if (use & kuWrite)
            Entries.push_back({OptionsSection, key, value});
    }
    std::vector<TSettingEntry>& Entries;
};

// The audio decoder's own value, -1 when it has none.
int DecoderRegistryValue(const char* name)
{
    TRegistry registry(HKEY_LOCAL_MACHINE);
    // Gives -1 when the key cannot be opened or when the value is absent or not an integer. These
    // -1 results become the load defaults of the AC3 keys.
    if (!registry.OpenKeyReadOnly(DecoderRegistryKey) || registry.GetDataType(name) != rdInteger)
        return -1;
    // A registry error during the read also maps to -1 instead of escaping to Load.
    try {
        return registry.ReadInteger(name);
    } catch (const ERegistryException&) {
        return -1;
    }
}

// Writes string values of the player's key; false when the key cannot be opened or written.
bool WritePlayerRegistryValues(std::initializer_list<std::pair<const char*, std::string>> values)
{
    TRegistry registry(HKEY_CURRENT_USER);
    // Gives false without writing anything when the player's key cannot be opened.
    if (!registry.OpenKey(PlayerRegistryKey, true))
        return false;
    // Values are written in the order given. If one write throws, the values before it stay
    // written, the rest are skipped, and the result is false.
    try {
        for (const auto& [name, value] : values)
            registry.WriteString(name, value);
        return true;
    } catch (const std::exception& error) {
        TraceFormat("[TSettings] registry: %s", error.what());
        return false;
    }
}

// Both bounds are inclusive: InRange(7, 0, 7) is true and InRange(8, 0, 7) is false.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// An empty value never overwrites a field, so paths that start at the executable folder cannot be
// cleared this way.
void SetUnlessEmpty(std::string& field, const std::string& value)
{
    if (!value.empty())
        field = value;
}

// Splits on every comma without trimming. "avi,mpg" gives {"avi", "mpg"}. "a,,b" keeps an empty
// middle entry. An empty text gives one empty entry. " mpg" keeps its blank and never equals
// "mpg".
std::vector<std::string> CommaList(const std::string& text)
{
    std::vector<std::string> entries;
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        entries.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return entries;
        start = comma + 1;
    }
}

// The language names by the system's primary language id.
struct TLanguageLocale {
    // Compared with LocalePrimaryLanguageId of the user's locale.
    uint32_t PrimaryLanguageId;
    const char* Name;
    const char* Code;
};
// Searched from the top, so the first row with a matching id or name wins. LanguageCodeOfName
// matches the Name column exactly, including case and accents.
constexpr TLanguageLocale LanguageLocaleTable[] = {
    {0x15, "Polski", "pol"},      {0x09, "English", "eng"},      {0x0C, "Francais", "fra"},
    {0x0B, "Suomi", "fin"},       {0x24, "Slovenščina", "slv"}, {0x0A, "Español", "spa"},
    {0x10, "Italiano", "ita"},    {0x04, "Chinese", "chi"},      {0x1D, "Svenska", "swe"},
    {0x1B, "Slovensky", "slo"},   {0x1C, "Shqip", "alb"},        {0x05, "ČESKY", "cze"},
    {0x1A, "Srpski", "scc"},      {0x0E, "Magyar", "hun"},       {0x19, "Russian", "rus"},
    {0x18, "Română", "ron"},      {0x02, "Български", "bul"},    {0x13, "Nederlands", "dut"},
};

// Catches the text that a typed write of the settings file would store.
class TValueTextWriter : public TQorvaCustomIniFile {
public:
    // The empty file name means no file is ever touched. The object exists only to catch text.
    TValueTextWriter() : TQorvaCustomIniFile("") {}
    // The text of the last WriteString call. Each typed write that ends in WriteString leaves its
    // formatted text here.
    std::string Text;

    // Reads give back their default, so nothing is ever read from a file.
    std::string ReadString(const std::string&, const std::string&, const std::string& def) override { return def; }
    void WriteString(const std::string&, const std::string&, const std::string& value) override { Text = value; }
    // The rest of the interface does nothing, because only the write path matters here.
    void ReadSection(const std::string&, std::vector<std::string>&) override {}
    void ReadSections(std::vector<std::string>&) override {}
    void ReadSectionValues(const std::string&, std::vector<std::string>&) override {}
    void EraseSection(const std::string&) override {}
    void DeleteKey(const std::string&, const std::string&) override {}
    void UpdateFile() override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

// Picks the typed write by the variant's alternative: bool, then int, then double. Anything else
// must be a string, and std::get throws bad_variant_access if it is not.
void WriteValue(TQorvaCustomIniFile& ini, const std::string& section, const std::string& key,
                const TSettingValue& value)
{
    if (auto b = std::get_if<bool>(&value))
        ini.WriteBool(section, key, *b);
    else if (auto i = std::get_if<int>(&value))
        ini.WriteInteger(section, key, *i);
    else if (auto f = std::get_if<double>(&value))
        ini.WriteFloat(section, key, *f);
    else
        ini.WriteString(section, key, std::get<std::string>(value));
}

} // namespace

// Returns the exact text a save would store for the value, by running the same WriteValue dispatch
// into a capturing writer. For example, true becomes "1".
std::string SettingValueText(const TSettingValue& value)
{
    TValueTextWriter writer;
    // Section and key are ignored by the capturing writer, so empty ones are fine.
    WriteValue(writer, "", "", value);
    return writer.Text;
}

// The "%.2d" precision pads to two digits: index 3 gives "Bookmark 03" and index 12 gives
// "Bookmark 12".
std::string BookmarkSection(int index) { return FormatText("Bookmark %.2d", index); }

std::string EncodeFileList(const std::string& text)
{
    std::string value;
    for (const auto& line : SplitLines(text))
        value += (value.empty() ? "" : "@") + line;
    return value;
}

std::string DecodeFileList(const std::string& value)
{
    if (value.empty())
        return {};
    std::string text;
    size_t start = 0;
    for (;;) {
        size_t at = value.find('@', start);
        text += value.substr(start, at == std::string::npos ? std::string::npos : at - start);
        text += "\r\n";
        if (at == std::string::npos)
            return text;
        start = at + 1;
    }
}

// ---------------------------------------------------------------------------------------
// Construction, Load and Save

namespace {

std::string DamageNoticeOf(const TQfsIniFile& ini)
{
    if (ini.DamagedLines().empty())
        return {};
    std::string lines;
    for (int line : ini.DamagedLines())
        lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    std::string notice = FormatText("The settings file \"%s\" is damaged: line %s could not be read and was left "
                                    "out; those settings are back at their defaults.",
                                    ini.FileName().c_str(), lines.c_str());
    // The sentence about the copy is added only when the ini file actually made one.
    if (!ini.DamagedCopy().empty())
        notice += FormatText("\nThe damaged file is kept as \"%s\".", ini.DamagedCopy().c_str());
    return notice;
}

} // namespace

std::string TSettings::DefaultSettingsFileName() { return WritableFilePath("QorvaPlayer.ini"); }

TSettings::TSettings(std::string settingsFileName) : FSettingsFileName(std::move(settingsFileName))
{
    // All four paths start at the executable folder. A stored empty path then leaves this folder
    // in place, because loading goes through SetUnlessEmpty.
    std::string folder = ExecutableFolder();
    FMediaPath = FSubtitlePath = FAviFixPath = FMediaDirPath = folder;
    // Must be filled before Load, because TransferOptions picks the Language default by whether
    // this list is empty.
    LanguageList = ListLanguages();
    TQfsIniFile ini(FSettingsFileName);
    try {
        // This rewrite stamps the file and probes whether it can be written. A failure clears
        // FWritable, and then Save, SaveBookmark, both infrared methods and the skin setters skip
        // their writes.
        ini.WriteString(SettingsHeaderSection, HeaderKey, HeaderValue);
    } catch (const std::exception& error) {
        TraceFormat("[TSettings.Create] %s", error.what());
        FWritable = false;
    }
    // Taken after the header write. Because that write is a rewrite, a copy of a damaged file
    // already exists, and its name can appear in the notice.
    FDamageNotice = DamageNoticeOf(ini);
}

// A single key table serves both directions. With TOptionReader each call reads a key. With
// TOptionCollector each call appends an entry, in this same order. Steps under if constexpr
// (loading) run only on load, where they fix up or derive fields from what was read.
template <class TTransfer>
void TSettings::TransferOptions(TTransfer& io)
{
    constexpr bool loading = TTransfer::Loading;

    io.Bool("AutoLoadText", AutoLoadText, true);
    io.Bool("AutoPlay", AutoPlay, true);
    io.Bool("AutoFullScreen", AutoFullScreen, false);
    io.Bool("AutoLoadLastSavedBookmark", AutoLoadLastSavedBookmark, false);
    // Each path goes through a local copy. On load, a stored empty string then cannot clear the
    // field. On save, the copy holds the field's value.
    for (auto [key, field] : {std::pair{"MediaPath", &FMediaPath}, std::pair{"SubtitlePath", &FSubtitlePath},
                              std::pair{"AviFixPath", &FAviFixPath}, std::pair{"MediaDirPath", &FMediaDirPath}}) {
        std::string path = *field;
        io.String(key, path, "");
        if constexpr (loading)
            SetUnlessEmpty(*field, path);
    }
    // The full-screen rectangle keys are written but never read. After every load the rectangle is
    // empty.
    if constexpr (loading)
        FullScreenRect = TRect();
    io.Int("FullScreenRectLeft", FullScreenRect.Left, 0, kuWrite);
    io.Int("FullScreenRectRight", FullScreenRect.Right, 0, kuWrite);
    io.Int("FullScreenRectTop", FullScreenRect.Top, 0, kuWrite);
    io.Int("FullScreenRectBottom", FullScreenRect.Bottom, 0, kuWrite);
    // Written only: loading leaves SaveFullScreenRect as it was.
    io.Bool("SaveFullScreenRect", SaveFullScreenRect, true, kuWrite);
    io.Bool("FullZoomOnFirstFullScreen", FullZoomOnFirstFullScreen, true);
    io.String("SubtitleFontName", SubtitleFontName, "Arial");

    // Goes through an int because the field is a byte. On load, values outside 0..255 fall back to
    // 1, so 300 gives 1.
    int charset = SubtitleFontCharset;
    io.Int("SubtitleFontCharset", charset, 1);
    if constexpr (loading)
        SubtitleFontCharset = uint8_t(InRange(charset, 0, 255) ? charset : 1);

    // Only negative values are replaced: -5 gives 26, while 0 stays 0.
    io.Int("SubtitleTextFontSize", SubtitleTextFontSize, 26);
    if constexpr (loading)
        if (SubtitleTextFontSize < 0)
            SubtitleTextFontSize = 26;

    // Stored as a color name. A stored empty text gives clWhite, and a name StringToColor cannot
    // parse gives clLime. A missing key reads as "clLime".
    std::string color = ColorToString(SubtitleFontColor);
    io.String("SubtitleFontColor", color, "clLime");
    if constexpr (loading)
        SubtitleFontColor = color.empty() ? clWhite : StringToColor(color).value_or(clLime);

    // The style is split into two bool keys. Loading rebuilds it from just those two bits, so
    // bold=1 and italic=0 give fsBold alone.
    bool bold = SubtitleFontStyle & fsBold, italic = SubtitleFontStyle & fsItalic;
    io.Bool("SubtitleFontStyleBold", bold, true);
    io.Bool("SubtitleFontStyleItalic", italic, false);
    if constexpr (loading)
        SubtitleFontStyle = uint8_t((bold ? fsBold : 0) | (italic ? fsItalic : 0));

    io.Bool("SubtitleWordWrap", SubtitleWordWrap, false);
    io.Bool("SubtitleSizeFollowsPicture", SubtitleSizeFollowsPicture, true);
    io.Bool("SubtitleTransparent", SubtitleTransparent, true);
    io.Bool("StyledSubtitles", StyledSubtitles, true);
    io.String("PreferredSubtitleLanguages", PreferredSubtitleLanguages, "");
    // These keys are loaded straight into the fields, not through the clamping setters further
    // down.
    io.Int("SubtitleYPosition", FSubtitleYPosition, 100);
    io.Int("SubtitleXPosition", FSubtitleXPosition, 50);
    io.Int("SubtitleFontBorder", FSubtitleFontBorder, 1);
    io.String("DVDDevice", DVDDevice, "");
    // The default only matters on load. It is the user locale's language when any language is
    // listed, and "English" otherwise.
    io.String("Language", Language, loading && !LanguageList.empty() ? GetDefaultLanguageName() : "English");
    io.Bool("WinLIRC Support", WinLIRCSupport, false);
    io.Int("WinLIRC Port", WinLIRCPort, 8765);
    // Written at this spot in the save order but read at the later RunCount call. Both calls use
    // the same field.
    io.Int("RunCount", RunCount, 0, kuWrite);
    io.Bool("Detect AC3 And Set WaveOut", DetectAC3AndSetWaveOut, false);
    io.Int("AudioVolume", AudioVolume, 100);
    // On load, a missing key defaults to the decoder's registry value, which is -1 when it has
    // none. The field takes that as read.
    io.Int("AC3 AudioChannels", FAC3AudioChannels, loading ? DecoderRegistryValue("AUDIO") : 0);
    io.Int("AC3 Karaoke", FAC3Karaoke, loading ? DecoderRegistryValue("KARAOKE") : 0);
    io.Int("SubtitleTimerInterval", FSubtitleTimerInterval, 40);
    // Passes the loaded value through the setter, which clamps it to 22..222: 10 gives 22 and 500
    // gives 222.
    if constexpr (loading)
        SetSubtitleTimerInterval(FSubtitleTimerInterval);

    // -1 means the place was never stored. The Get and Fit methods below replace such values.
    io.Int("PlayerControlPositionX", PlayerControlPositionX, -1);
    io.Int("PlayerControlPositionY", PlayerControlPositionY, -1);
    io.Int("PlayerViewPositionX", PlayerViewPositionX, -1);
    io.Int("PlayerViewPositionY", PlayerViewPositionY, -1);
    io.Int("PlayerViewWidth", PlayerViewWidth, -1);
    io.Int("PlayerViewHeight", PlayerViewHeight, -1);
    io.Int("PlayListPositionX", PlayListPositionX, -1);
    io.Int("PlayListPositionY", PlayListPositionY, -1);
    io.Int("PlayListWidth", PlayListWidth, -1);
    io.Int("PlayListHeight", PlayListHeight, -1);
    // True only when all eight listed coordinates are negative. PlayerViewHeight and
    // PlayListHeight are not part of the test.
    if constexpr (loading)
        WindowLayoutUnset = PlayerControlPositionX < 0 && PlayerControlPositionY < 0 && PlayerViewPositionX < 0 &&
                            PlayerViewPositionY < 0 && PlayerViewWidth < 0 && PlayListPositionX < 0 &&
                            PlayListPositionY < 0 && PlayListWidth < 0;

    // Loading restores the stored skin without touching the registry (WriteRegistryInfo does).
    io.String("SkinName", FSkinName, "");
    // Loads into the field directly, not through SetSkinFileName, so loading writes nothing to the
    // registry.
    io.String("SkinFileName", FSkinFileName, "");
    io.Bool("ShowPanelOnFullScreen", ShowPanelOnFullScreen, true);

    // Out-of-range values fall back to 0, but a missing key gives 1. A stored 9 therefore loads as
    // 0.
    int proportion = ScreenProportionOnNewViewSize;
    io.Int("ScreenProportionOnNewViewSize", proportion, 1);
    if constexpr (loading)
        ScreenProportionOnNewViewSize = uint8_t(InRange(proportion, 0, 7) ? proportion : 0);
    io.Int("RunCount", RunCount, 0, kuRead);

    io.Bool("DragAcceptFiles", DragAcceptFiles, true);
    io.Bool("CloseApplicationOnAltF4", CloseApplicationOnAltF4, true);
    io.Bool("SubtitleLoadMethodSimple", SubtitleLoadMethodSimple, false);
    io.Bool("PlayListShuffle", PlayListShuffle, false);
    io.Bool("PlayListRepeatMedia", PlayListRepeatMedia, false);
    io.Bool("PlayListVisible", PlayListVisible, false);
    io.Bool("PlayListVisibleOnFullScreen", PlayListVisibleOnFullScreen, false);
    io.Bool("ExitOnMediaFinished", ExitOnMediaFinished, false);
    io.Bool("HidePanelIfAutoPlay", HidePanelIfAutoPlay, false);
    // The session copies start from the stored options on each load.
    if constexpr (loading) {
        ExitOnMediaFinishedNow = ExitOnMediaFinished;
        HidePanelNow = HidePanelIfAutoPlay;
    }
    // Read only, so a save never stores it.
    io.Bool("HideSplashScreen", HideSplashScreen, true, kuRead);
    io.Bool("UseSubtitleIntelligence", UseSubtitleIntelligence, true);
    io.Bool("CalculateTextDuration", CalculateTextDuration, true);
    io.Float("SingleCharDuration", SingleCharDuration, 0.1);
    io.Float("MinTextDuration", MinTextDuration, 1.5);
    io.Float("DefaultTextDuration", DefaultTextDuration, 4.0);
    io.Bool("AllowedTextConcat", AllowedTextConcat, true);
    io.Int("MaxTextLineCountForConcat", MaxTextLineCountForConcat, 3);
    io.Int("AllowedCharLengthForConcat", AllowedCharLengthForConcat, 45);
    io.Bool("AllowedTextShift", AllowedTextShift, true);
    io.Float("MaxTextShiftOffset", MaxTextShiftOffset, 1.0);
    io.Float("TextPauseDelay", TextPauseDelay, 0.2);
    io.String("FileExtentionsToRegister", FileExtentionsToRegister, "AVI,MPG,MPEG,ASF,MOV");
    io.Int("RegisteredIconIndex", RegisteredIconIndex, 0);
    io.Bool("TurnOffCursorInFullScreenMode", TurnOffCursorInFullScreenMode, true);
    io.Float("TurnOffCursorTime", TurnOffCursorTime, 1.5);
    io.Int("RewindForwardFastStep", RewindForwardFastStep, 15);
    io.Int("RewindForwardNormalStep", RewindForwardNormalStep, 5);
    io.Int("SkipMovieStepOnError", SkipMovieStepOnError, 3);
    io.Bool("LoadSubtitles", LoadSubtitles, true);
    io.Bool("ComputerTurnOffOnMediaFinished", ComputerTurnOffOnMediaFinished, false);
    io.Int("ComputerTurnOffWaitTime", ComputerTurnOffWaitTime, 15);
    io.Bool("ChangeScreenModeInFullScreen", ChangeScreenModeInFullScreen, false);
    // Uses the same "WxHxBPP" text that GetScreenModes produces and GetScreenFrequencies compares
    // against.
    io.String("ScreenModeInFullScreen", ScreenModeInFullScreen, "800x600x16");
    io.String("ScreenModeFreqInFullScreen", ScreenModeFreqInFullScreen, "100 Hz");
    io.Float("SubtitleFPS", SubtitleFPS, 25.0);
    io.Bool("RegisterExtentionsOnPlayerStart", RegisterExtentionsOnPlayerStart, true);
    io.Bool("SearchNetworkForSubtitles", SearchNetworkForSubtitles, true);
    io.Bool("EnableScreenSaver", EnableScreenSaver, false);
    io.Bool("HideVideoWindowForAudioFile", HideVideoWindowForAudioFile, false);
    io.Bool("MinimizeToTray", MinimizeToTray, true);
    io.Bool("SearchNetworkForNewestVersion", SearchNetworkForNewestVersion, true);
    io.Int("SearchNetworkInterval", SearchNetworkInterval, 4);
    // A TDateTime in days. 0 means no search has happened yet, so IsTimeToSearchNetwork is due at
    // once.
    io.Float("LastTimeOfSearchNetwork", LastTimeOfSearchNetwork, 0);
    io.Float("LastTimeOfSearchNetworkAdvert", LastTimeOfSearchNetworkAdvert, 0);
    io.String("UpdateServer", UpdateServer, MakerWebHost);
    io.String("PreferredAudioLanguages", PreferredAudioLanguages, "");
    // The Lector's voice and ducking come before "TTSEnabled", which stays the last key.
    io.String("TTSVoice", TTSVoice, "");
    io.Bool("TTSDucking", TTSDucking, true);
    io.Int("TTSDuckingDb", TTSDuckingDb, 12);
    // Runs in both directions. On load it bounds the value just read, so 55 becomes 40.
    TTSDuckingDb = std::clamp(TTSDuckingDb, 0, 40);
    io.Bool("TTSEnabled", TTSEnabled, true);

    int editorExtension = SubtitleEditorExtention;
    // Read only. On load, values outside 0..255 fall back to 2.
    io.Int("SubtitleEditorExtention", editorExtension, 2, kuRead);
    if constexpr (loading)
        SubtitleEditorExtention = uint8_t(InRange(editorExtension, 0, 255) ? editorExtension : 2);
}

// Gives false only when a read throws. An inactive or empty bookmark still gives true and leaves
// its slot as it was.
bool TSettings::LoadBookmark(TQfsIniFile& ini, int index)
{
    std::string section = BookmarkSection(index);
    try {
        TBookmarkData data;
        data.Films = DecodeFileList(ini.ReadString(section, "Films", ""));
        data.Subtitles = DecodeFileList(ini.ReadString(section, "Subtitles", ""));
        data.SelectedMediaIndex = ini.ReadInteger(section, "SelectedMediaIndex", 0);
        data.AutoFullScreen = ini.ReadBool(section, "AutoFullScreen", false);
        data.AutoPlay = ini.ReadBool(section, "AutoPlay", false);
        data.PlayWindowRect.Left = ini.ReadInteger(section, "PlayWindowRectLeft", 0);
        data.PlayWindowRect.Right = ini.ReadInteger(section, "PlayWindowRectRight", 0);
        data.PlayWindowRect.Top = ini.ReadInteger(section, "PlayWindowRectTop", 0);
        data.PlayWindowRect.Bottom = ini.ReadInteger(section, "PlayWindowRectBottom", 0);
        data.PlayPosition = ini.ReadFloat(section, "PlayPosition", 0.0);
        int proportion = ini.ReadInteger(section, "ScreenProportion", 1);
        // The same rule as the options key: outside 0..7 gives 0, while a missing key gives 1.
        data.ScreenProportion = uint8_t(InRange(proportion, 0, 7) ? proportion : 0);
        bool active = ini.ReadBool(section, "BookmarkActive", false);
        // A slot becomes active only if BookmarkActive is set and at least one of the two lists is
        // non-empty.
        if (active && (!data.Films.empty() || !data.Subtitles.empty())) {
            FBookmarks[index] = std::move(data);
            FBookmarkActive[index] = true;
        }
        return true;
    } catch (const std::exception& error) {
        TraceFormat("[TSettings.Load] %s: %s", section.c_str(), error.what());
        return false;
    }
}

bool TSettings::Load()
{
    // A second call gives false without reading, so fields changed since the first load are not
    // overwritten.
    if (FLoaded)
        return false;
    bool result = true;
    TQfsIniFile ini(FSettingsFileName);
    for (int i = 0; i < BookmarkCount; ++i)
        result = LoadBookmark(ini, i) && result;
    TOptionReader reader(ini);
    TransferOptions(reader);
    // Counts the key's presence, not its value. A stored 0 also means the question was answered.
    FFileTypesAnswered = ini.ValueExists(OptionsSection, "RegisterExtentionsOnPlayerStart");
    if (FileTypesQuestionDue())
        RegisterExtentionsOnPlayerStart = false;  // nothing is taken before the answer
    FLoaded = true;
    return result;
}

std::vector<TSettingEntry> TSettings::SaveEntries() const
{
    std::vector<TSettingEntry> entries;
    for (int i = 0; i < BookmarkCount; ++i)
        entries.push_back({BookmarkSection(i), "BookmarkActive", bool(FBookmarkActive[i])});
    TOptionCollector collector(entries);
    // Collecting only reads the fields.
    const_cast<TSettings*>(this)->TransferOptions(collector);
    return entries;
}

bool TSettings::Save()
{
    // Refuses before Load has run. Otherwise the defaults set by the constructor would overwrite
    // the stored values.
    if (!FLoaded || !FWritable)
        return false;
    try {
        TQfsIniFile ini(FSettingsFileName);
        // All entries collect in memory, and EndUpdate rewrites the file once. A failing rewrite
        // throws there and turns into false.
        ini.BeginUpdate();
        for (const auto& entry : SaveEntries())
            WriteValue(ini, entry.Section, entry.Key, entry.Value);
        ini.EndUpdate();
        return true;
    } catch (const std::exception& error) {
        TraceFormat("[TSettings.Save] %s", error.what());
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Bookmarks

bool TSettings::SaveBookmark(int index, const TBookmarkData& data)
{
    // Indexes 0..BookmarkCount-1; anything else gives false.
    if (!InRange(index, 0, BookmarkCount - 1))
        return false;
    // When the file is not writable, the bookmark is still kept in memory and the result is true.
    if (FWritable) {
        std::string section = BookmarkSection(index);
        // Each write is its own rewrite. If one fails, the keys before it stay in the file, the
        // in-memory slot is not updated, and the result is false.
        try {
            TQfsIniFile ini(FSettingsFileName);
            ini.WriteString(section, "Films", EncodeFileList(data.Films));
            ini.WriteString(section, "Subtitles", EncodeFileList(data.Subtitles));
            ini.WriteInteger(section, "SelectedMediaIndex", data.SelectedMediaIndex);
            ini.WriteBool(section, "AutoFullScreen", data.AutoFullScreen);
            ini.WriteBool(section, "AutoPlay", data.AutoPlay);
            ini.WriteInteger(section, "PlayWindowRectLeft", data.PlayWindowRect.Left);
            ini.WriteInteger(section, "PlayWindowRectRight", data.PlayWindowRect.Right);
            ini.WriteInteger(section, "PlayWindowRectTop", data.PlayWindowRect.Top);
            ini.WriteInteger(section, "PlayWindowRectBottom", data.PlayWindowRect.Bottom);
            ini.WriteFloat(section, "PlayPosition", data.PlayPosition);
            ini.WriteInteger(section, "ScreenProportion", data.ScreenProportion);
            // LoadBookmark tests this key. It also needs Films or Subtitles to be non-empty.
            ini.WriteBool(section, "BookmarkActive", true);
        } catch (const std::exception& error) {
            TraceFormat("[TSettings.SaveBookmark] %s", error.what());
            return false;
        }
    }
    FBookmarks[index] = data;
    FBookmarkActive[index] = true;
    return true;
}

bool TSettings::GetBookmark(int index, TBookmarkData& data) const
{
    if (!IsBookmarkActive(index))
        return false;
    data = FBookmarks[index];
    return true;
}

bool TSettings::IsBookmarkActive(int index) const
{
    return InRange(index, 0, BookmarkCount - 1) && FBookmarkActive[index];
}

// The title comes from the selected film's file name, then the first film, then the first subtitle
// file. An empty string means none applies.
std::string TSettings::GetBookmarkTitle(int index) const
{
    if (!IsBookmarkActive(index))
        return {};
    const TBookmarkData& data = FBookmarks[index];
    auto films = SplitLines(data.Films);
    // A negative selection counts as 0. A selection past the end (index 5 of 3 films) falls back
    // to the first film.
    size_t selected = size_t(std::max(data.SelectedMediaIndex, 0));
    std::string title;
    if (selected < films.size())
        title = ExtractFileName(films[selected]);
    else if (!films.empty())
        title = ExtractFileName(films.front());
    if (title.empty()) {
        auto subtitles = SplitLines(data.Subtitles);
        if (!subtitles.empty())
            title = ExtractFileName(subtitles.front());
    }
    return title;
}

// ---------------------------------------------------------------------------------------
// Remote-control assignments

bool TSettings::SaveInfraredActions(const TInfraredAssignments* list)
{
    // A null list or a read-only file gives false, and nothing is written.
    if (!list || !FWritable)
        return false;
    bool result = true;
    TQfsIniFile ini(FSettingsFileName);
    try {
        // The count is written first. If it fails, nothing else is tried.
        ini.WriteInteger(InfraredSection, "Action Count", int(list->size()));
    } catch (const std::exception& error) {
        TraceFormat("[TSettings.SaveInfraredActions] %s", error.what());
        return false;
    }
    // Each pair has its own try. A failing pair sets the result to false, but the later pairs are
    // still written.
    for (size_t i = 0; i < list->size(); ++i) {
        try {
            // "%.3d" gives keys such as "Action007" and "Code007", which LoadInfraredActions
            // builds the same way.
            ini.WriteString(InfraredSection, FormatText("Action%.3d", int(i)), (*list)[i].Name);
            ini.WriteInteger(InfraredSection, FormatText("Code%.3d", int(i)), (*list)[i].Code);
        } catch (const std::exception& error) {
            TraceFormat("[TSettings.SaveInfraredActions] %s", error.what());
            result = false;
        }
    }
    return result;
}

bool TSettings::LoadInfraredActions(TInfraredAssignments* list)
{
    // This load also requires FWritable. When the file is read-only, the list is left untouched
    // and the result is false.
    if (!list || !FWritable)
        return false;
    list->clear();
    bool result = true;
    TQfsIniFile ini(FSettingsFileName);
    // A negative or missing count runs no iterations and leaves the list empty.
    int count = ini.ReadInteger(InfraredSection, "Action Count", 0);
    for (int i = 0; i < count; ++i) {
        try {
            std::string name = ini.ReadString(InfraredSection, FormatText("Action%.3d", i), "");
            int code = ini.ReadInteger(InfraredSection, FormatText("Code%.3d", i), -1);
            // A pair with an empty name or a missing code (the -1 default) is skipped, so the list
            // can be shorter than the count.
            if (!name.empty() && code != -1)
                list->push_back({name, code});
        } catch (const std::exception& error) {
            TraceFormat("[TSettings.LoadInfraredActions] %s", error.what());
            result = false;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Paths

void TSettings::SetMediaPath(const std::string& path) { SetUnlessEmpty(FMediaPath, path); }

void TSettings::SetSubtitlePath(const std::string& path) { SetUnlessEmpty(FSubtitlePath, path); }

void TSettings::SetAviFixPath(const std::string& path) { SetUnlessEmpty(FAviFixPath, path); }

void TSettings::SetMediaDirPath(const std::string& path) { SetUnlessEmpty(FMediaDirPath, path); }

// Falls back to the media path when the subtitle path is empty.
std::string TSettings::GetSubtitlePath() const { return FSubtitlePath.empty() ? FMediaPath : FSubtitlePath; }

std::string TSettings::GetMediaDirPath() const { return FMediaDirPath.empty() ? FMediaPath : FMediaDirPath; }

// ---------------------------------------------------------------------------------------
// Window geometry

namespace {

// Keeps one coordinate of a stored place on the screen.
int PlaceOnScreen(int value, int windowSize, int screenSize)
{
    // A negative place becomes 0, and a place that would overflow is pulled back. A value of 1800
    // with a 300-wide window on a 1920 screen gives 1620. A window larger than the screen gives a
    // negative place.
    if (value < 0)
        return 0;
    if (value + windowSize > screenSize)
        return screenSize - windowSize;
    return value;
}

// Pulls a stored window place inside the screen; a negative stored size takes the given one.
void FitOnScreen(int& x, int& y, int& storedWidth, int& storedHeight, int width, int height)
{
    // The size arguments are references. A negative stored size is replaced by the given one and
    // stays replaced.
    if (storedWidth < 0)
        storedWidth = width;
    if (storedHeight < 0)
        storedHeight = height;
    TScreenSize screen = ScreenSize();
    x = PlaceOnScreen(x, storedWidth, screen.Width);
    y = PlaceOnScreen(y, storedHeight, screen.Height);
}

// Negative values become 0. An x within 10 pixels of the right edge moves to width-20, and a y
// within 10 of the bottom moves to height-10. With a 1920 width, x=1915 gives 1900.
void KeepPositionOnScreen(int& x, int& y)
{
    TScreenSize screen = ScreenSize();
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (screen.Width < x + 10)
        x = screen.Width - 20;
    if (screen.Height < y + 10)
        y = screen.Height - 10;
}

} // namespace

// Works on copies, so the stored position stays unchanged.
void TSettings::GetPlayerControlPosition(int& x, int& y) const
{
    x = PlayerControlPositionX;
    y = PlayerControlPositionY;
    KeepPositionOnScreen(x, y);
}

void TSettings::GetPlayerViewPosition(int& x, int& y) const
{
    x = PlayerViewPositionX;
    y = PlayerViewPositionY;
    KeepPositionOnScreen(x, y);
}

void TSettings::GetPlayListPosition(int& x, int& y) const
{
    x = PlayListPositionX;
    y = PlayListPositionY;
    KeepPositionOnScreen(x, y);
}

void TSettings::GetPlayerViewSize(int& width, int& height) const
{
    // Unset sizes (-1) and anything below the minimum give 20.
    width = std::max(PlayerViewWidth, 20);
    height = std::max(PlayerViewHeight, 20);
}

void TSettings::GetPlayListSize(int& width, int& height) const
{
    // Unset or too-small sizes give 70 by 60.
    width = std::max(PlayListWidth, 70);
    height = std::max(PlayListHeight, 60);
}

void TSettings::FitPlayerControlPosition(int height, int width)
{
    // The parameters arrive as height and then width, and FitOnScreen takes width and then height.
    // The locals are passed as the stored size, so this control has no size kept in the settings.
    FitOnScreen(PlayerControlPositionX, PlayerControlPositionY, width, height, width, height);
}

void TSettings::FitPlayerViewPosition(int height, int width)
{
    // A stored size of -1 is replaced by the given width and height, which a later save then
    // stores.
    FitOnScreen(PlayerViewPositionX, PlayerViewPositionY, PlayerViewWidth, PlayerViewHeight, width, height);
}

void TSettings::FitPlayListPosition(int height, int width)
{
    FitOnScreen(PlayListPositionX, PlayListPositionY, PlayListWidth, PlayListHeight, width, height);
}

// ---------------------------------------------------------------------------------------
// Clamping setters

void TSettings::SetSubtitleYPosition(int percent) { FSubtitleYPosition = std::clamp(percent, 0, 100); }

void TSettings::SetSubtitleXPosition(int percent) { FSubtitleXPosition = std::clamp(percent, 0, 100); }

void TSettings::SetSubtitleFontBorder(int border) { FSubtitleFontBorder = std::clamp(border, 0, 2); }

// Negative counts give 2, and counts above 6 give 6.
void TSettings::SetAC3AudioChannels(int channels) { FAC3AudioChannels = channels < 0 ? 2 : std::min(channels, 6); }

// This does not clamp: any value outside 0..3 becomes 3, even -1.
void TSettings::SetAC3Karaoke(int karaoke) { FAC3Karaoke = InRange(karaoke, 0, 3) ? karaoke : 3; }

void TSettings::SetSubtitleTimerInterval(int ms) { FSubtitleTimerInterval = std::clamp(ms, 22, 222); }

// ---------------------------------------------------------------------------------------
// Languages and voices

std::string TSettings::GetLanguageName(int index) const
{
    // An empty string for an index outside the list.
    return InRange(index, 0, GetLanguageCount() - 1) ? LanguageList[size_t(index)] : std::string();
}

// The first table row whose primary language id matches wins. An unknown locale gives "English".
std::string TSettings::LanguageNameOfLocale(const std::string& locale)
{
    uint32_t id = LocalePrimaryLanguageId(locale);
    for (const auto& row : LanguageLocaleTable)
        if (row.PrimaryLanguageId == id)
            return row.Name;
    return "English";
}

// Exact, case-sensitive match against the table names. An empty result means no code is known.
std::string TSettings::LanguageCodeOfName(const std::string& name)
{
    for (const auto& row : LanguageLocaleTable)
        if (name == row.Name)
            return row.Code;
    return {};
}

std::string TSettings::GetDefaultLanguageName() { return LanguageNameOfLocale(UserLocaleName()); }

// VoiceIndex is left as it was, even if it now points past the new list.
void TSettings::SetVoiceList(const std::string& text) { VoiceList = SplitLines(text); }

void TSettings::SelectVoice(const std::string& name)
{
    // The first exact match wins. An unknown name leaves VoiceIndex unchanged.
    auto it = std::find(VoiceList.begin(), VoiceList.end(), name);
    if (it != VoiceList.end())
        VoiceIndex = int(it - VoiceList.begin());
}

// ---------------------------------------------------------------------------------------
// Screen modes

std::vector<std::string> TSettings::GetScreenModes() const
{
    // Modes that differ only in refresh rate collapse into one entry, kept in first-seen order.
    std::vector<std::string> modes;
    for (const auto& mode : DisplayModes()) {
        std::string text = FormatText("%dx%dx%d", mode.Width, mode.Height, mode.BitsPerPixel);
        if (std::find(modes.begin(), modes.end(), text) == modes.end())
            modes.push_back(text);
    }
    return modes;
}

std::vector<std::string> TSettings::GetScreenFrequencies(const std::string& mode) const
{
    // An empty mode means the configured full-screen mode.
    const std::string& wanted = mode.empty() ? ScreenModeInFullScreen : mode;
    std::vector<std::string> frequencies;
    for (const auto& entry : DisplayModes()) {
        // Compares the formatted text, so the wanted mode must be written exactly as "WxHxBPP".
        if (FormatText("%dx%dx%d", entry.Width, entry.Height, entry.BitsPerPixel) != wanted)
            continue;
        std::string text = FormatText("%d Hz", entry.Frequency);
        if (std::find(frequencies.begin(), frequencies.end(), text) == frequencies.end())
            frequencies.push_back(text);
    }
    return frequencies;
}

// ---------------------------------------------------------------------------------------
// Skins

void TSettings::SetSkinName(const std::string& name)
{
    // An unchanged name writes nothing. The registry is touched only when the file is writable,
    // and the result of that write is not used.
    if (name == FSkinName)
        return;
    FSkinName = name;
    if (FWritable)
        WritePlayerRegistryValues({{"LastSkinName", FSkinName}});
}

void TSettings::SetSkinFileName(const std::string& file)
{
    if (file == FSkinFileName)
        return;
    FSkinFileName = file;
    if (FWritable)
        WritePlayerRegistryValues({{"LastSkin", FSkinFileName}});
}

std::string TSettings::GetSkinsPath() { return IncludeTrailingSeparator(ReadOnlyDataPath("Skins")); }

// LastSkin gets the skin file's folder here, while SetSkinFileName stores the full file name. The
// result is true only when every value was written and "Path" reads back equal to the executable.
bool TSettings::WriteRegistryInfo() const
{
    std::string executable = ExecutablePath();
    if (!WritePlayerRegistryValues({{"Path", executable},
                                    {"SkinsPath", GetSkinsPath()},
                                    {"LastSkin", ExtractFilePath(FSkinFileName)},
                                    {"LastSkinName", FSkinName}}))
        return false;
    return ReadRegistryString("HKEY_CURRENT_USER" + std::string(PlayerRegistryKey), "Path") == executable;
}

std::string TSettings::GetSkinStudioPath()
{
    // A registry path whose file no longer exists counts as not installed.
    std::string path = ReadRegistryString(SkinStudioRegistryKey, "Path");
    if (!path.empty() && !FileExists(path))
        path.clear();
    if (path.empty())
        TraceLine("[TSettings.GetSkinStudioPath] SkinStudio not installed!");
    else
        TraceLine("[TSettings.GetSkinStudioPath] SkinStudio found at \"" + path + "\"");
    return path;
}

bool TSettings::IsSkinStudioInstalled() { return !GetSkinStudioPath().empty(); }

bool TSettings::RunSkinStudio(const std::string& skinFile)
{
    std::string program = GetSkinStudioPath();
    // The quoted form appears only in the trace. StartDetached receives the file unquoted, as a
    // separate argument.
    std::string parameter = skinFile.empty() ? std::string() : "\"" + skinFile + "\"";
    bool started = !program.empty() && StartDetached(program, skinFile.empty() ? std::vector<std::string>()
                                                                              : std::vector<std::string>{skinFile});
    TraceLine("[TSettings.RunSkinStudio] ShellExecute \"" + program + " " + parameter + "\"" +
              (started ? " successfull" : " failed"));
    return started;
}

// ---------------------------------------------------------------------------------------
// File types

std::string TSettings::GetExtensionsToUnregister() const
{
    // Both lists are lowercased and split without trimming, so "AVI, MPG" leaves " mpg", which
    // matches nothing.
    auto wanted = CommaList(LowerCase(FileExtentionsToRegister));
    auto known = CommaList(LowerCase(KnownExtensions));
    std::string result;
    // Walks the known list backwards and skips the wanted entries. With the default
    // "AVI,MPG,MPEG,ASF,MOV" the result begins "mp4,mkv,ac3" and omits avi, mpg, asf and mov.
    // "mpeg" is not in the known list, so it changes nothing.
    for (auto it = known.rbegin(); it != known.rend(); ++it) {
        if (std::find(wanted.begin(), wanted.end(), *it) != wanted.end())
            continue;
        if (!result.empty())
            result += ',';
        result += *it;
    }
    return result;
}

TRegisterAssociationData TSettings::MakeAssociationData(const std::string& extensions) const
{
    TRegisterAssociationData data;
    data.ClassIdentifier = PlayerClassIdentifier;
    data.ExecutablePath = ExecutablePath();
    data.Description = PlayerFileTypeDescription;
    // The shell replaces "%1" with the opened file's path.
    data.CommandLine = "/AutoText \"%1\"";
    data.Extensions = LowerCase(extensions);
    data.DdeTopic = "Topic";
    data.Verb = "Open";
    data.IconFile = FileTypeIconFile(RegisteredIconIndex);  // carried; the desktop entry shows the player's own icon
    data.IconIndex = -1;
    data.Flag = 1;
    return data;
}

bool TSettings::IsExtensionRegistered(const std::string& extension) const
{
    // Without both callbacks the answer is false. Otherwise an extension counts only when it is
    // associated and the user's choice also points here.
    if (!Associations.IsAssociated || !Associations.IsUserChoiceOurs)
        return false;
    TRegisterAssociationData data = MakeAssociationData(extension);
    return Associations.IsAssociated(data) && Associations.IsUserChoiceOurs(data);
}

bool TSettings::UpdateExtensionRegistration(const std::string& toRegister, const std::string& toUnregister) const
{
    // Without a RegisterAssociation callback nothing is done. The result is true in every case.
    if (!Associations.RegisterAssociation)
        return true;
    if (!toRegister.empty()) {
        TRegisterAssociationData data = MakeAssociationData(toRegister);
        Associations.RegisterAssociation(data, false);
        if (Associations.RepairUserChoice)
            Associations.RepairUserChoice(data);
    }
    if (!toUnregister.empty())
        Associations.RegisterAssociation(MakeAssociationData(toUnregister), true);
    return true;
}

bool TSettings::RenewExtensionRegistration() const
{
    if (!Associations.RenewAssociation)
        return true;
    if (!FileExtentionsToRegister.empty())
        Associations.RenewAssociation(MakeAssociationData(FileExtentionsToRegister));
    // Every known extension outside FileExtentionsToRegister is unregistered on each renewal.
    if (std::string others = GetExtensionsToUnregister(); !others.empty())
        Associations.RegisterAssociation(MakeAssociationData(others), true);
    return true;
}

bool TSettings::FileTypesQuestionDue() const
{
    if (FFileTypesAnswered)
        return false;
    std::string installation = ExecutableFolder() + "QorvaPlayer.ini";
    // FileExists is checked first because opening a TQfsIniFile creates a missing file. The
    // question is due only when an installation INI beside the executable names a non-empty
    // InstallPath.
    return FileExists(installation) && !TQfsIniFile(installation).ReadString("Setup", "InstallPath", "").empty();
}

void TSettings::RecordFileTypesAnswer(bool registerTypes)
{
    // Setting FFileTypesAnswered makes FileTypesQuestionDue give false for the rest of the
    // session.
    RegisterExtentionsOnPlayerStart = registerTypes;
    FFileTypesAnswered = true;
}

// ---------------------------------------------------------------------------------------
// Network checks

double TSettings::NowDateTime()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Adds the local UTC offset from localtime_r, daylight saving included, so the result is local
    // time.
    double unixSeconds = duration<double>(now.time_since_epoch()).count() + double(local.tm_gmtoff);
    // 1970-01-02 12:00 with a zero offset gives 129600 seconds, which is 1.5 days, and so 25570.5.
    return 25569.0 + unixSeconds / 86400.0;  // 25569 = days from 1899-12-30 to 1970-01-01
}

bool TSettings::IsTimeToSearchNetwork() const
{
    // Both times are in days, so the interval counts days. A last search at 45000.0 and now
    // 45004.2 give 4.2, which is due when the interval is 4.
    return SearchNetworkForNewestVersion && NowDateTime() - LastTimeOfSearchNetwork >= SearchNetworkInterval;
}

void TSettings::SearchNetworkDone() { LastTimeOfSearchNetwork = NowDateTime(); }
