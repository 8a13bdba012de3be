// The player's persistent options, its ten bookmarks and the remote-control assignments, kept
// in the settings file (QorvaPlayer.ini), plus the start-up request read from the command line.
#pragma once

#include "Platform/Desktop/RegisterAssociationData.h"
#include "Settings/ColorNames.h"
#include "Settings/SubtitleIntellectOptions.h"
#include "qlib/Rect.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The maker's web site: the hidden advertisement label opens it, the update check asks it.
inline constexpr const char* MakerWebHost = "www.qorvaplayer.example";

// One bookmark: the whole playing state.
struct TBookmarkData {
    std::string Films;      // media file paths, one per line
    std::string Subtitles;  // subtitle file paths, one per line
    int SelectedMediaIndex = 0;
    bool AutoFullScreen = false;
    bool AutoPlay = false;
    TRect PlayWindowRect;
    double PlayPosition = 0.0;     // seconds
    uint8_t ScreenProportion = 1;  // TScreenProportion, 0-7

    bool operator==(const TBookmarkData&) const = default;
};

// One remote-control assignment: a button name and the action id it runs.
struct TInfraredAssignment {
    std::string Name;
    int Code = -1;

    bool operator==(const TInfraredAssignment&) const = default;
};
using TInfraredAssignments = std::vector<TInfraredAssignment>;

// Bits of SubtitleFontStyle.
enum : uint8_t { fsBold = 1, fsItalic = 2 };

// One value as Save writes it.
using TSettingValue = std::variant<bool, int, double, std::string>;
struct TSettingEntry {
    std::string Section;
    std::string Key;
    TSettingValue Value;
};

constexpr int BookmarkCount = 10;
extern const char* const SettingsHeaderSection;  // "About Player"
extern const char* const OptionsSection;         // "Options"
extern const char* const InfraredSection;        // "Infrared Remote Control"
extern const char* const KnownExtensions;        // every extension the player can register

// The settings text of one value: integers in decimal, booleans "1"/"0", floats as the
// settings file writes them, strings as they are.
std::string SettingValueText(const TSettingValue& value);

// Section name of bookmark index: "Bookmark 03".
std::string BookmarkSection(int index);

// Lines of text joined with "@", and back (every line ended by CR LF).
std::string EncodeFileList(const std::string& text);
std::string DecodeFileList(const std::string& value);

// The subtitle-intelligence options are a base, so they stay members under their key names.
class TSettings : public TSubtitleIntellectOptions {
public:
    // Builds the factory defaults and writes the header entry into the settings file
    // (creating it); Writable turns false when that write fails. Does not read the file.
    explicit TSettings(std::string settingsFileName = DefaultSettingsFileName());
    static std::string DefaultSettingsFileName();  // the writable QorvaPlayer.ini

    // Reads the bookmarks and every option once; false when a bookmark could not be read.
    bool Load();
    // Writes the bookmark flags and every option; false unless loaded and writable, or on error.
    bool Save();
    // What Save writes, in its order.
    std::vector<TSettingEntry> SaveEntries() const;

    const std::string& SettingsFileName() const { return FSettingsFileName; }
    bool Loaded() const { return FLoaded; }
    bool Writable() const { return FWritable; }
    // What the user is told once when the settings file had damaged lines that were left out
    // (empty when it had none).
    const std::string& DamageNotice() const { return FDamageNotice; }

    // Bookmarks (index 0-9).
    bool SaveBookmark(int index, const TBookmarkData& data);
    bool GetBookmark(int index, TBookmarkData& data) const;
    bool IsBookmarkActive(int index) const;
    std::string GetBookmarkTitle(int index) const;


    // Remote-control assignments in the settings file.
    bool SaveInfraredActions(const TInfraredAssignments* list);
    bool LoadInfraredActions(TInfraredAssignments* list);

    // Folders of the open dialogs; the setters ignore an empty value.
    const std::string& MediaPath() const { return FMediaPath; }
    const std::string& SubtitlePath() const { return FSubtitlePath; }
    const std::string& AviFixPath() const { return FAviFixPath; }
    const std::string& MediaDirPath() const { return FMediaDirPath; }
    void SetMediaPath(const std::string& path);
    void SetSubtitlePath(const std::string& path);
    void SetAviFixPath(const std::string& path);
    void SetMediaDirPath(const std::string& path);
    std::string GetSubtitlePath() const;  // SubtitlePath, or MediaPath when empty
    std::string GetMediaDirPath() const;  // MediaDirPath, or MediaPath when empty

    // Window places kept inside the screen; sizes with their minimums.
    void GetPlayerControlPosition(int& x, int& y) const;
    void GetPlayerViewPosition(int& x, int& y) const;
    void GetPlayListPosition(int& x, int& y) const;
    void GetPlayerViewSize(int& width, int& height) const;
    void GetPlayListSize(int& width, int& height) const;
    void FitPlayerControlPosition(int height, int width);
    void FitPlayerViewPosition(int height, int width);
    void FitPlayListPosition(int height, int width);

    // Clamping setters.
    int SubtitleYPosition() const { return FSubtitleYPosition; }
    int SubtitleXPosition() const { return FSubtitleXPosition; }
    int SubtitleFontBorder() const { return FSubtitleFontBorder; }
    int AC3AudioChannels() const { return FAC3AudioChannels; }
    int AC3Karaoke() const { return FAC3Karaoke; }
    int SubtitleTimerInterval() const { return FSubtitleTimerInterval; }
    void SetSubtitleYPosition(int percent);    // 0-100
    void SetSubtitleXPosition(int percent);    // 0-100
    void SetSubtitleFontBorder(int border);    // 0-2
    void SetAC3AudioChannels(int channels);    // negative -> 2, above 6 -> 6
    void SetAC3Karaoke(int karaoke);           // outside 0-3 -> 3
    void SetSubtitleTimerInterval(int ms);     // 22-222

    // Interface languages.
    int GetLanguageCount() const { return int(LanguageList.size()); }
    std::string GetLanguageName(int index) const;
    std::vector<std::string> GetLanguages() const { return LanguageList; }
    static std::string GetDefaultLanguageName();  // from the user's locale, else "English"
    static std::string LanguageNameOfLocale(const std::string& locale);  // "pl_PL.UTF-8" -> "Polski"
    static std::string LanguageCodeOfName(const std::string& name);      // "Polski" -> "pol", "" unknown

    // Speech voices (run-time only).
    void SetVoiceList(const std::string& text);
    const std::vector<std::string>& GetVoiceList() const { return VoiceList; }
    void SelectVoice(const std::string& name);

    // Full-screen display modes: "800x600x16" once each; "100 Hz" of the modes named mode
    // (ScreenModeInFullScreen when empty).
    std::vector<std::string> GetScreenModes() const;
    std::vector<std::string> GetScreenFrequencies(const std::string& mode) const;

    // Skins and their registry mirror.
    const std::string& SkinName() const { return FSkinName; }
    const std::string& SkinFileName() const { return FSkinFileName; }
    void SetSkinName(const std::string& name);
    void SetSkinFileName(const std::string& file);
    static std::string GetSkinsPath();
    bool WriteRegistryInfo() const;
    static std::string GetSkinStudioPath();
    static bool IsSkinStudioInstalled();
    static bool RunSkinStudio(const std::string& skinFile);

    // File types; the registration itself runs through Associations.
    std::string GetExtensionsToUnregister() const;
    TRegisterAssociationData MakeAssociationData(const std::string& extensions) const;
    bool IsExtensionRegistered(const std::string& extension) const;
    bool UpdateExtensionRegistration(const std::string& toRegister, const std::string& toUnregister) const;
    // The start's registration: types given to another program since are left to it.
    bool RenewExtensionRegistration() const;
    TAssociationRoutines Associations;
    // The first start after an installation (its folder's QorvaPlayer.ini names the install
    // path) asks whether the player opens the media types; "RegisterExtentionsOnPlayerStart"
    // in the settings file is the answer, and once there the question is not asked again.
    bool FileTypesQuestionDue() const;
    void RecordFileTypesAnswer(bool registerTypes);

    // The periodic version check.
    bool IsTimeToSearchNetwork() const;
    void SearchNetworkDone();
    static double NowDateTime();  // local time in days since 1899-12-30

    // Options (keys of the settings file in the comments where they differ from the name).
    bool AutoLoadText = true;
    bool AutoPlay = true;
    bool AutoFullScreen = false;
    bool AutoLoadLastSavedBookmark = false;
    TRect FullScreenRect;
    bool SaveFullScreenRect = true;
    bool FullZoomOnFirstFullScreen = true;
    std::string SubtitleFontName = "Arial";
    uint8_t SubtitleFontCharset = 1;
    int SubtitleTextFontSize = 26;
    TColor SubtitleFontColor = clLime;
    uint8_t SubtitleFontStyle = fsBold;
    bool SubtitleWordWrap = false;
    // Transparent captions grow and shrink with the picture (the size is the one at 480 lines).
    bool SubtitleSizeFollowsPicture = true;
    bool SubtitleTransparent = true;
    bool StyledSubtitles = true;             // ASS/SSA drawn with their own styles (libass)
    std::string PreferredSubtitleLanguages;  // "pl,en": picks a film's track when several fit
    std::string Language = "English";
    std::string DVDDevice;  // the disc of DVD player mode: a device, a VIDEO_TS folder or an ISO image
    std::vector<std::string> LanguageList;
    bool WinLIRCSupport = false;          // "WinLIRC Support"
    int WinLIRCPort = 8765;               // "WinLIRC Port": the remote server's TCP port
    bool DetectAC3AndSetWaveOut = false;  // "Detect AC3 And Set WaveOut"
    int AudioVolume = 100;
    int PlayerControlPositionX = -1, PlayerControlPositionY = -1;
    int PlayerViewPositionX = -1, PlayerViewPositionY = -1;
    int PlayerViewWidth = 0, PlayerViewHeight = 0;
    int PlayListPositionX = -1, PlayListPositionY = -1;
    int PlayListWidth = 0, PlayListHeight = 0;
    bool WindowLayoutUnset = false;
    bool ShowPanelOnFullScreen = true;
    uint8_t ScreenProportionOnNewViewSize = 1;
    int RunCount = 0;
    bool DragAcceptFiles = true;
    bool CloseApplicationOnAltF4 = true;
    bool SubtitleLoadMethodSimple = false;
    bool PlayListShuffle = false;
    bool PlayListRepeatMedia = false;
    bool PlayListVisible = false;
    bool PlayListVisibleOnFullScreen = false;
    bool ExitOnMediaFinished = false;
    bool HidePanelIfAutoPlay = false;
    bool HideSplashScreen = true;
    bool ExitOnMediaFinishedNow = false;
    bool HidePanelNow = false;
    bool UseSubtitleIntelligence = true;
    std::string FileExtentionsToRegister = "AVI,MPG,MPEG,ASF,MOV";
    int RegisteredIconIndex = 0;
    bool TurnOffCursorInFullScreenMode = true;
    double TurnOffCursorTime = 1.5;
    int RewindForwardFastStep = 15;
    int RewindForwardNormalStep = 5;
    int SkipMovieStepOnError = 3;
    bool LoadSubtitles = true;
    bool ComputerTurnOffOnMediaFinished = false;
    int ComputerTurnOffWaitTime = 15;
    bool ChangeScreenModeInFullScreen = false;
    std::string ScreenModeInFullScreen = "800x600x16";
    std::string ScreenModeFreqInFullScreen = "100 Hz";
    double SubtitleFPS = 25.0;
    bool RegisterExtentionsOnPlayerStart = true;
    bool SearchNetworkForSubtitles = true;
    bool EnableScreenSaver = false;
    bool HideVideoWindowForAudioFile = false;
    bool MinimizeToTray = true;
    bool SearchNetworkForNewestVersion = true;
    int SearchNetworkInterval = 4;       // days
    double LastTimeOfSearchNetwork = 0;  // days since 1899-12-30
    double LastTimeOfSearchNetworkAdvert = 0;
    // The maker's server the update check asks ("host[:port]" or an http/https address).
    std::string UpdateServer = MakerWebHost;
    // Codes of the languages whose audio tracks play first, in order ("pl, en").
    std::string PreferredAudioLanguages;
    uint8_t SubtitleEditorExtention = 2;  // 2 time-coded, 0 frame-coded
    bool TTSEnabled = true;
    std::string TTSVoice;       // the Lector's voice; empty: chosen by each caption's language
    bool TTSDucking = true;     // the film's sound is lowered while the Lector speaks
    int TTSDuckingDb = 12;      // by this many decibels, 0-40
    std::vector<std::string> VoiceList;
    int VoiceIndex = 0;

private:
    template <class TTransfer>
    void TransferOptions(TTransfer& transfer);
    bool LoadBookmark(class TQfsIniFile& ini, int index);

    std::string FSettingsFileName;
    bool FLoaded = false;
    bool FFileTypesAnswered = true;  // the settings file holds "RegisterExtentionsOnPlayerStart"
    bool FWritable = true;
    std::string FDamageNotice;
    std::array<TBookmarkData, BookmarkCount> FBookmarks;
    std::array<bool, BookmarkCount> FBookmarkActive{};
    std::string FMediaPath, FSubtitlePath, FAviFixPath, FMediaDirPath;
    int FSubtitleYPosition = 100;
    int FSubtitleXPosition = 50;
    int FSubtitleFontBorder = 1;
    int FAC3AudioChannels = 2;
    int FAC3Karaoke = 3;
    int FSubtitleTimerInterval = 40;
    std::string FSkinName, FSkinFileName;
};
