// The installer's configuration: the project file (features, install types, packages and
// their operations, variables, wizard settings), variable expansion and the wizard texts.
#pragma once

#include "Installer/WizardSettings.h"
#include "qlib/Xml/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A project file error: an unknown word, a cyclic variable, a missing section.
struct ESetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum TInstallAction : uint8_t { iaAdd = 0, iaRemove = 1 };
enum TShowMode : int { smNormal = 0, smMinimized = 1, smMaximized = 2, smHidden = 3 };
enum TStartMode : int { stBeforeInstall, stAfterInstall, stBeforeUninstall, stAfterUninstall, stBeforeDialogs };
enum TSetupRegType : int { srtStr, srtMultiStr, srtInt, srtBin };

enum TInstallFlag : uint16_t {
    ifDontLog = 1,
    ifDontOverwrite = 2,
    ifNoVersion = 4,
    ifRegServer = 8,
    ifRegFont = 16,
    ifDontAsk = 32,
    ifExternal = 64,
    ifShared = 128,
    ifDontWait = 256,
    ifCheckExitCode = 512,
};

// The converters of the project file's words; an unknown word raises ESetupError.
TInstallAction ParseAction(const std::string& word);
std::string ActionWord(int action);
TShowMode ParseShowMode(const std::string& word);
TStartMode ParseStartMode(const std::string& word);
TSetupRegType ParseRegType(const std::string& word);
std::string RegTypeWord(int type);
uint16_t ParseFlags(const std::string& words);

// Folder parts equal ignoring case; then name and extension matched by "*" and "?".
bool MatchWildcard(const std::string& pattern, const std::string& name);

// base + "\" + part; a part that is an absolute path of this system stands alone.
std::string JoinPath(const std::string& base, const std::string& part);

struct TFeatureItem {
    std::string Id, Name, Description, Condition;
    bool Required = false;
    std::vector<std::string> Components;
};

struct TInstallType {
    std::string Id, Name, Description, Condition;
    bool Custom = false, Default = false;
    std::vector<std::string> Features;
};

// A launch condition of the project: read and carried, not evaluated.
struct TLaunchCondition {
    std::string Message, Condition;
};

enum TSetupLanguage { slPolish = 0, slEnglish = 1 };

class TSetupConfig {
public:
    TSetupConfig();

    // Resets to the defaults and reads the project; false (with LastError) when it is not a
    // project file, a required section is missing or a word is unknown.
    bool LoadFromString(const std::string& xml);
    std::string LastError;

    // Replaces %Name% by the variable's value (expanded in turn); a name that is no variable
    // stays as the bare name, a lone "%" stays. A variable that refers to itself, directly or
    // through others, raises ESetupError. Every "|" becomes a carriage return.
    std::string ExpandVariables(const std::string& text) const;
    // The variable's raw value; "" for unknown names.
    std::string Variable(const std::string& name) const;
    bool BoolVariable(const std::string& name) const;
    // Sets a project or system variable (the wizard's and the command line's choices).
    void SetVariable(const std::string& name, const std::string& value);

    // The current language's part of "Polish text|English text", line by line.
    std::string LanguagePart(const std::string& text) const;
    std::string LanguagePart(const std::string& text, TSetupLanguage language) const;
    TSetupLanguage Language = slEnglish;
    // "plk" or "eng"; false for another code.
    bool SelectLanguage(const std::string& code);
    // Wizard text by number in the current language, expanded; "" for an unknown number.
    // Text 1406 gets two line breaks and ErrorText appended when there is one.
    std::string Text(int number) const;
    // The text with its "%s" places filled in order.
    std::string Text(int number, const std::string& first, const std::string& second = "") const;
    std::string ErrorText;
    // "Polish text|English text" of a wizard text, not expanded (for LanguagePart later).
    std::string TextInEveryLanguage(int number) const;
    // The system's reason for an errno in the current language ("No space left on device").
    std::string SystemReason(int error) const;
    // The codes of "Languages" this installer knows ("plk", "eng"), in the listed order.
    std::vector<std::string> LanguageCodes() const;
    // "Polski" or "English".
    static std::string LanguageDisplayName(const std::string& code);

    std::vector<TFeatureItem> Features;
    std::vector<TInstallType> InstallTypes;
    int SelectedType = 0;
    std::vector<std::string> CustomFeatures;  // the user's ticks for a custom type
    bool SelectInstallType(int index);
    std::vector<std::string> SelectedFeatures() const;

    std::vector<TLaunchCondition> LaunchConditions;

    // Why this system may not run the installation: "SupportedOS" (a comma list of "9X" and
    // "NT") does not name "OSPlatform". "" when it may; an empty list names every system.
    std::string UnsupportedSystemReason() const;

    // Installing for every user (machine registry root, /opt, system menus) or for this user.
    bool MachineWide = false;

    std::map<std::string, std::string> WizardConfig;  // paramgroup "Config" of the StdUI plugin
    TParamGroups ParamGroups;                         // every paramgroup of the StdUI plugin
    TWizardSettings Wizard;
    // The pages this run walks: the sequence of the settings, the features page following the
    // selected install type.
    TPageSequence Pages;

    // Where pre-setup files (banner, background, readme, agreement) come from: the installer's
    // own package. False when there is no such file.
    std::function<bool(const std::string& name, std::string& bytes)> OnNeedFile;
    // The file's bytes (name expanded first), "" when it is missing or the name is empty.
    std::string NeedFile(const std::string& name) const;

    // The document element of the project, walked again by the install engine.
    const TTag* Project() const;

private:
    std::string Expand(const std::string& text, std::vector<std::string>& active) const;
    void ReadVariables(const TTag& section);
    void ReadFeatures(const TTag& section);
    void ReadInstallTypes(const TTag& section);
    void ReadPackages(const TTag& section);
    void ReadLaunchConditions(const TTag& section);

    std::unique_ptr<TXML> FDocument;
    std::map<std::string, std::string> FVariables;  // names as written, looked up exactly
};

// An OnNeedFile that takes the files out of the package carried by packagePath; a damaged
// entry counts as missing.
std::function<bool(const std::string& name, std::string& bytes)> PackageFiles(const std::string& packagePath);

// The elements of parent called name.
std::vector<const TTag*> ChildrenNamed(const TTag* parent, const std::string& name);
const TTag* ChildNamed(const TTag* parent, const std::string& name);
std::string Attr(const TTag* tag, const std::string& name);
bool AttrBool(const TTag* tag, const std::string& name);
