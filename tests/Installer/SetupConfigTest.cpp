// Reading project files, expanding variables, the word converters and wildcard matching.
#include "Installer/SetupConfig.h"
#include "Installer/SystemFolders.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The feature's name holds a Polish part and an English part split by "|". The rest text goes
// before variables, which are always closed last.
std::string Project(const std::string& variables, const std::string& rest = "")
{
    return "<qiproject version=\"1.0\"><features><feature id=\"f\" name=\"Polski|English\">"
           "<components><component id=\"c\"/></components></feature></features>" +
           rest + "<variables>" + variables + "</variables></qiproject>";
}

std::string Var(const std::string& name, const std::string& value)
{
    return "<var name=\"" + name + "\" value=\"" + value + "\" type=\"normal\"/>";
}

// Wraps operations in a main package whose component c matches the feature's component, so the
// loader parses them.
std::string Component(const std::string& operations)
{
    return "<packages><package filename=\"x\" main=\"1\"><components><component id=\"c\">" + operations +
           "</component></components></package></packages>";
}

} // namespace

TEST(SetupConfig, ProjectReadings)
{
    struct Case {
        const char* Name;
        std::string Xml;
        bool Loads;
        const char* Error;  // a part of LastError
    } cases[] = {
        {"minimal project", Project(""), true, ""},
        {"not XML", "<qiproject", false, ""},
        {"other document element", "<project><features/><variables/></project>", false, "qiproject"},
        {"without features", "<qiproject><variables/></qiproject>", false, "features"},
        {"without variables", "<qiproject><features/></qiproject>", false, "variables"},
        {"unknown flag word", Project("", Component("<files><file src=\"a\" flags=\"dont_log, fast\"/></files>")), false,
         "Flag fast not available!"},
        {"unknown action", Project("", Component("<registry><reg key=\"HKCU\\A\" action=\"move\"/></registry>")), false,
         "Action move not available!"},
        {"unknown registry type", Project("", Component("<registry><reg key=\"HKCU\\A\" type=\"dword\"/></registry>")),
         false, "RegType dword not available!"},
        {"unknown show mode", Project("", Component("<shortcuts><shortcut name=\"a\" showcmd=\"tiny\"/></shortcuts>")),
         false, "AppScreenMode tiny not available!"},
        {"unknown start moment", Project("", Component("<runapps><runapp cmdline=\"a\" whenstart=\"never\"/></runapps>")),
         false, "AppStartMode never not available!"},
        {"empty show mode and start moment", Project("", Component("<runapps><runapp cmdline=\"a\"/></runapps>")), true, ""},
        {"cyclic variables", Project(Var("AppName", "%AppVersion%") + Var("AppVersion", "v%AppName%")), false,
         "refers to itself"},
        {"variable naming itself", Project(Var("InstallPath", "%InstallPath%\\x")), false, "refers to itself"},
    };
    // A case whose Error is empty matches any LastError, because find("") returns 0.
    for (const auto& c : cases) {
        TSetupConfig config;
        EXPECT_EQ(config.LoadFromString(c.Xml), c.Loads) << c.Name << ": " << config.LastError;
        EXPECT_NE(config.LastError.find(c.Error), std::string::npos) << c.Name << ": " << config.LastError;
        // Project() is non-null only after a successful load, so a refused project leaves no
        // half-read tree behind.
        EXPECT_EQ(config.Project() != nullptr, c.Loads) << c.Name;
    }
}

TEST(SetupConfig, ExpandsVariables)
{
    TSetupConfig config;
    // AppName refers to AppVersion, which is defined after it, so a variable can be expanded
    // before the variable it uses is read.
    ASSERT_TRUE(config.LoadFromString(Project(Var("AppName", "Player %AppVersion%") + Var("AppVersion", "2.1") +
                                              Var("Uninstall", "0") + Var("CompressionLevel", "7") +
                                              Var("NotAVariable", "x"))));
    struct Case {
        const char* Text;
        const char* Expanded;
    } cases[] = {
        {"%AppName%", "Player 2.1"},
        {"%Nothing% here", "Nothing here"},
        {"100% sure", "100% sure"},
        {"a|b", "a\rb"},
        {"%Uninstall%/%AutoSelectLanguage%", "False/True"},
        {"level %CompressionLevel%", "level 7"},
        {"%NotAVariable%", "NotAVariable"},
        {"%AppName%%AppVersion%", "Player 2.12.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.ExpandVariables(c.Text), c.Expanded) << c.Text;
}

TEST(SetupConfig, WordsAndFlags)
{
    // Two flag words combine into 33. The comma may be followed by spaces, and an empty list gives
    // 0.
    EXPECT_EQ(ParseFlags("dont_log, dont_ask"), 33);
    EXPECT_EQ(ParseFlags(""), 0);
    EXPECT_THROW(ParseFlags("dont_log,DONT_ASK"), ESetupError);  // flags are matched exactly
    // Action words ignore case, while flag words are matched exactly.
    EXPECT_EQ(ParseAction("ADD"), iaAdd);
    // An empty show mode or start moment falls back to normal and after-install, which is why the
    // project case without them loads.
    EXPECT_EQ(ParseShowMode(""), smNormal);
    EXPECT_EQ(ParseShowMode("Hide"), smHidden);
    EXPECT_EQ(ParseStartMode(""), stAfterInstall);
    EXPECT_EQ(ParseStartMode("BEFORE_INSTALL"), stBeforeInstall);
    EXPECT_THROW(ParseRegType("STR"), ESetupError);
    try {
        // The first known flag does not hide the unknown one. The message names the word that
        // failed.
        ParseFlags("reg_font,bogus");
        FAIL();
    } catch (const ESetupError& error) {
        EXPECT_STREQ(error.what(), "Flag bogus not available!");
    }
}

TEST(SetupConfig, MatchWildcard)
{
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"Skins\\*.bmp", "Skins\\play.bmp", true},
        {"Skins\\*.bmp", "skins\\play.bmp", true},   // folders ignore case
        {"Skins\\*.bmp", "Skins\\play.bmpx", true},  // the extension only has to start so
        {"Skins\\*.bmp", "Skins\\play.BMP", false},  // names compare exactly
        {"Skins\\*.bmp", "Other\\play.bmp", false},
        {"Skins\\*.bmp", "Skins\\Sub\\play.bmp", false},
        {"Skins\\*.*", "Skins\\Skin", true},
        {"Skins\\p?ay.*", "Skins\\play.bmp", true},
        {"Skins\\p?ay.*", "Skins\\pay.bmp", false},
        {"Skins\\*", "Skins\\Skin", false},  // both extensions empty
        {"Skins\\", "Skins\\a.b", false},
    };
    // A pattern matches only inside its own folder. The subfolder case fails even though its file
    // name fits.
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
}

TEST(SetupConfig, LanguagesAndTexts)
{
    // LANG decides the start-up language. It is reset at the end so that later tests start from
    // the default.
    setenv("LANG", "pl_PL.UTF-8", 1);
    TSetupConfig polish;
    ASSERT_TRUE(polish.LoadFromString(Project(Var("Languages", "PLK, ENG"))));
    EXPECT_EQ(polish.Language, slPolish);
    // Texts are looked up by number in the chosen language.
    EXPECT_EQ(polish.Text(94), "Deinstalacja");
    EXPECT_EQ(polish.Text(1), "Program Application xyz nie został jeszcze zainstalowany.\rCzy chcesz przerwać jego instalację?");
    EXPECT_EQ(polish.LanguagePart(polish.Features[0].Name), "Polski");

    setenv("LANG", "de_DE.UTF-8", 1);
    TSetupConfig other;
    // German is not offered, so English is chosen from "PLK,ENG". The list also parses without a
    // space after the comma.
    ASSERT_TRUE(other.LoadFromString(Project(Var("Languages", "PLK,ENG"))));
    EXPECT_EQ(other.Language, slEnglish);
    // Each line is split on its own "|". The English part of every line is kept.
    EXPECT_EQ(other.LanguagePart("Polski|English\nDrugi|Second"), "English\nSecond");
    EXPECT_EQ(other.LanguagePart("Only one"), "Only one");
    // An unknown text number gives an empty string.
    EXPECT_EQ(other.Text(5000), "");
    EXPECT_EQ(other.Text(90), "Cancel");

    // the start-up language is replaced by the list's first when the project does not offer it
    TSetupConfig onlyPolish;
    // Codes in the list ignore case, so "plk" still selects Polish.
    ASSERT_TRUE(onlyPolish.LoadFromString(Project(Var("Languages", "plk"))));
    EXPECT_EQ(onlyPolish.Language, slPolish);
    unsetenv("LANG");
}

TEST(SetupConfig, InstallTypesChooseFeatures)
{
    TSetupConfig config;
    ASSERT_TRUE(config.LoadFromString(Project(
        "", "<installtypes><installtype id=\"t\" custom=\"0\"><features><feature id=\"f\"/></features></installtype>"
            "<installtype id=\"c\" custom=\"1\" default=\"1\"/></installtypes>")));
    // The type marked default, index 1, is selected on load.
    EXPECT_EQ(config.SelectedType, 1);  // the default type
    // That type is custom, so the chosen features come from CustomFeatures, which starts empty.
    EXPECT_TRUE(config.SelectedFeatures().empty());
    config.CustomFeatures = {"f"};
    EXPECT_EQ(config.SelectedFeatures(), std::vector<std::string>{"f"});
    // Type 0 is fixed, and its feature list comes from the project.
    ASSERT_TRUE(config.SelectInstallType(0));
    EXPECT_EQ(config.SelectedFeatures(), std::vector<std::string>{"f"});
    // Index 2 is past the two types, so it is refused.
    EXPECT_FALSE(config.SelectInstallType(2));
}

TEST(SetupConfig, AppPathHashIgnoresCaseAndTrailingSeparator)
{
    EXPECT_EQ(AppPathHash("/opt/Qorva Player/"), AppPathHash("/OPT/qorva player"));
    // This is the well-known SHA-1 digest of "abc", so the hash is the plain SHA-1 of the
    // normalized path.
    EXPECT_EQ(AppPathHash("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SetupConfig, JoinPath)
{
    // A backslash starting the second part is kept as it is, and no slash is added. A trailing
    // slash on the first part is not doubled.
    EXPECT_EQ(JoinPath("/opt/App", "\\bin\\x"), "/opt/App\\bin\\x");
    EXPECT_EQ(JoinPath("/opt/App/", "x"), "/opt/App/x");
    EXPECT_EQ(JoinPath("/opt/App", "/home/u/x"), "/home/u/x");  // an absolute part stands alone
}

TEST(SetupConfig, SupportedSystemsAndLaunchConditions)
{
    struct Case {
        const char* SupportedOS;
        bool Supported;
    } cases[] = {{"9X,NT", true}, {" nt ", true}, {"9X, NT", true}, {"", true}, {"9X", false}, {"NTX", false}};
    for (const auto& c : cases) {
        TSetupConfig config;
        ASSERT_TRUE(config.LoadFromString(Project(Var("SupportedOS", c.SupportedOS))));
        // OSPlatform is set after loading, so the check compares against NT whatever the test
        // machine is.
        config.SetVariable("OSPlatform", "NT");
        std::string reason = config.UnsupportedSystemReason();
        EXPECT_EQ(reason.empty(), c.Supported) << c.SupportedOS << ": " << reason;
        if (!c.Supported) {
            // The reason quotes the value exactly as written in the project.
            EXPECT_NE(reason.find(std::string("\"") + c.SupportedOS + "\" (SupportedOS)"), std::string::npos) << reason;
        }
    }

    TSetupConfig config;
    ASSERT_TRUE(config.LoadFromString(Project(
        "", "<launchconditions><launchcondition msg=\"Needs a sound card\" condition=\"HasSound\"/>"
            "<launchcondition msg=\"Second\"/></launchconditions>")));
    // A launch condition without a condition attribute is still kept, with its message.
    ASSERT_EQ(config.LaunchConditions.size(), 2u);
    EXPECT_EQ(config.LaunchConditions[0].Message, "Needs a sound card");
    EXPECT_EQ(config.LaunchConditions[0].Condition, "HasSound");
    EXPECT_EQ(config.LaunchConditions[1].Message, "Second");
}
