// The wizard's settings read from the project (fonts, colours, positions, pages, pictures) and
// the page sequence with the features page following the install type.
#include "Installer/SetupConfig.h"

#include <gtest/gtest.h>

namespace {

// A project with two features, a fixed and a custom install type and the given "Config" params
// (plus any other paramgroups).
std::string Project(const std::string& config, const std::string& groups = "", const std::string& variables = "")
{
    // Builds a minimal project: two features sharing one component, a default fixed install type
    // "typical" holding only main, and a custom type. The given params go into the StdUI plugin's
    // Config paramgroup. Any extra paramgroups follow Config inside the same config element. Any
    // extra variables follow AppName and Languages, whose PLK,ENG order drives the language test.
    return "<qiproject version=\"1.0\"><features>"
           "<feature id=\"main\" name=\"Main\" required=\"1\"><components><component id=\"c\"/></components></feature>"
           "<feature id=\"extra\" name=\"Extra\"><components><component id=\"c\"/></components></feature>"
           "</features><installtypes>"
           "<installtype id=\"typical\" name=\"Typowa|Typical\" default=\"1\"><features><feature id=\"main\"/></features></installtype>"
           "<installtype id=\"custom\" name=\"Custom\" custom=\"1\"/></installtypes>"
           "<packages><package filename=\"x\" main=\"1\"><plugins><plugin id=\"StdUI\"><config>"
           "<paramgroup name=\"Config\">" + config + "</paramgroup>" + groups +
           "</config></plugin></plugins></package></packages><variables>"
           "<var name=\"AppName\" value=\"Qorva Player\"/><var name=\"Languages\" value=\"PLK,ENG\"/>" + variables +
           "</variables></qiproject>";
}

std::string Param(const std::string& name, const std::string& value)
{
    // The name and value are pasted into the attribute without escaping, so callers pass only text
    // free of quotes and angle brackets.
    return "<param name=\"" + name + "\" value=\"" + value + "\"/>";
}

std::string Sequence(const std::string& names)
{
    // The whole page list is one comma-separated param; blanks after commas are accepted, as
    // ReadFromProject shows with "DLG_WELCOME, DLG_DIR".
    return Param("PreInstallDialogSequence", names);
}

} // namespace

TEST(WizardSettings, ValueReadings)
{
    // A colour is either a plain decimal number (16777215 is 0xFFFFFF) or hex after "$", and
    // surrounding blanks are ignored; the second argument is what comes back when the text is
    // neither.
    EXPECT_EQ(ParseColour("16777215", 1), 0xFFFFFFu);
    EXPECT_EQ(ParseColour("$FF8000", 1), 0xFF8000u);
    EXPECT_EQ(ParseColour(" $ff ", 1), 0xFFu);
    // A bare "$", a word, a unit after the digits, a minus sign and non-hex digits after "$" all
    // give back the fallback 7 unchanged.
    for (const char* bad : {"", "$", "white", "12px", "-5", "$GG"})
        EXPECT_EQ(ParseColour(bad, 7), 7u) << bad;

    const TFontSpec base{"Sans", 10, 5, true};
    struct Case {
        const char* Text;
        TFontSpec Expected;
    } fonts[] = {
        {"Arial, 12, $0000FF, BIU", {"Arial", 12, 0xFF, true, true, true, false}},
        {"Arial", {"Arial", 8, 0}},
        {"Arial,14", {"Arial", 14, 0}},
        {"Arial,,255,B", {"Arial", 8, 0}},  // an empty part ends the spec
        {"Mono,9,0,s", {"Mono", 9, 0, false, false, false, true}},
        {"", base},
        {",12", {"Sans", 8, 0}},
    };
    // Only the empty text yields base whole. Any other text starts from size 8, colour 0 and no
    // styles, and takes only an empty name from base: ",12" gives Sans at size 8, and its 12 is
    // dropped. Reading stops at the first empty part, so "Arial,,255,B" loses both the colour and
    // the B.
    for (const auto& font : fonts)
        EXPECT_EQ(ParseFontSpec(font.Text, base), font.Expected) << font.Text;

    // A position is exactly two signed integers separated by a comma, with blanks allowed.
    EXPECT_EQ(ParsePosition("256, 8", {}), (TPosition{256, 8}));
    EXPECT_EQ(ParsePosition("-3,4", {}), (TPosition{-3, 4}));
    // Anything else returns the given fallback, here {1, 1}.
    for (const char* bad : {"", "5", "a,b", "1,2,3"})
        EXPECT_EQ(ParsePosition(bad, {1, 1}), (TPosition{1, 1})) << bad;

    // The parts are caption, a number kept as text, command, arguments and a further part; quotes
    // are stripped, but they do not protect a comma inside them.
    TAutoRun run = ParseAutoRun("'Run the player', 1, '%InstallPath%\\QorvaPlayer', '--x, y', '%InstallPath%'");
    EXPECT_EQ(run.Caption, "Run the player");
    EXPECT_EQ(run.Number, "1");
    EXPECT_EQ(run.Command, "%InstallPath%\\QorvaPlayer");
    EXPECT_EQ(run.Arguments, "--x");  // split at every comma: five parts at most
    // Blank text leaves every part empty, so Set() reports that no auto-run was given.
    EXPECT_FALSE(ParseAutoRun("  ").Set());
}

TEST(WizardSettings, ReadFromProject)
{
    TSetupConfig config;
    // The project mixes blanks into the sequence, points the shared DialogBitmap at one banner,
    // turns the subtitle off and sets one background colour. It also adds a DialogBitmaps group
    // with a banner for the welcome page only, and a Labels group. LastError is printed if loading
    // fails.
    ASSERT_TRUE(config.LoadFromString(Project(
        Sequence("DLG_WELCOME, DLG_DIR,DLG_START") + Param("DialogFont", "DejaVu Sans,9") +
            Param("DialogBitmap", "%Presetup%\\banner.png") + Param("ShowDialogSubTitle", "0") +
            Param("LicenseBackColor", "$E0E0E0") + Param("TitlePosition", "200,6"),
        "<paramgroup name=\"DialogBitmaps\">" + Param("DLG_WELCOME", "%Presetup%\\welcome.png") +
            "</paramgroup><paramgroup name=\"Labels\">" + Param("Maker", "Qorva") + "</paramgroup>")))
        << config.LastError;
    const TWizardSettings& wizard = config.Wizard;
    EXPECT_EQ(wizard.PreInstallDialogSequence, (std::vector<TWizardPage>{wpWelcome, wpDir, wpStart}));
    // "DejaVu Sans,9" leaves colour and styles at their defaults, which the two-field TFontSpec
    // also has.
    EXPECT_EQ(wizard.DialogFont, (TFontSpec{"DejaVu Sans", 9}));
    // Fonts not given follow the dialog font; the title's default is 10 points bold.
    EXPECT_EQ(wizard.DialogTitleFont, (TFontSpec{"DejaVu Sans", 10, 0, true}));
    EXPECT_EQ(wizard.DialogSubTitleFont, wizard.DialogFont);
    // The title shows by default; only the subtitle was switched off by "0".
    EXPECT_TRUE(wizard.ShowDialogTitle);
    EXPECT_FALSE(wizard.ShowDialogSubTitle);
    EXPECT_EQ(wizard.LicenseBackColor, 0xE0E0E0u);
    // A background colour that is not given defaults to white, regardless of the licence page's
    // colour.
    EXPECT_EQ(wizard.ReadmeBackColor, 0xFFFFFFu);
    EXPECT_EQ(wizard.TitlePosition, (TPosition{200, 6}));
    // The subtitle position keeps its default {10, 32} even though TitlePosition was given.
    EXPECT_EQ(wizard.DialogSubTitlePosition, (TPosition{10, 32}));
    // A page's own DialogBitmaps entry wins, and any other page falls back to DialogBitmap; paths
    // come back with %Presetup% still unexpanded.
    EXPECT_EQ(wizard.BannerOf(wpWelcome), "%Presetup%\\welcome.png");
    EXPECT_EQ(wizard.BannerOf(wpDir), "%Presetup%\\banner.png");
    EXPECT_EQ(wizard.Labels.at("Maker"), "Qorva");

    // Loading again into the same object replaces all earlier settings. With an empty Config, the
    // sequence defaults to wpNotFinish alone and no page has a banner.
    ASSERT_TRUE(config.LoadFromString(Project("")));
    EXPECT_EQ(config.Wizard.PreInstallDialogSequence, std::vector<TWizardPage>{wpNotFinish});
    EXPECT_EQ(config.Wizard.BannerOf(wpWelcome), "");

    // An unknown page name is refused both in the sequence and as a key of DialogBitmaps, and the
    // error message contains "not available!".
    for (const auto& bad : {Project(Sequence("DLG_WELCOME,DLG_FOO")),
                            Project("", "<paramgroup name=\"DialogBitmaps\">" + Param("DLG_BAR", "x") + "</paramgroup>")}) {
        EXPECT_FALSE(config.LoadFromString(bad));
        EXPECT_NE(config.LastError.find("not available!"), std::string::npos) << config.LastError;
    }
    // With one unknown name the whole message is pinned: "Dialog <name> not available!".
    EXPECT_FALSE(config.LoadFromString(Project(Sequence("DLG_FOO"))));
    EXPECT_EQ(config.LastError, "Dialog DLG_FOO not available!");
}

TEST(WizardSettings, FeaturesPageFollowsTheInstallType)
{
    // Type is the install type's index in project order: 0 is the fixed "typical" type and 1 is
    // the custom type.
    struct Case {
        const char* Name;
        std::string Sequence;
        int Type;
        std::vector<TWizardPage> Pages;
    } cases[] = {
        {"custom type inserts the features page after the type page",
         "DLG_WELCOME,DLG_INSTALLTYPE,DLG_DIR,DLG_START", 1,
         {wpWelcome, wpInstallType, wpFeatures, wpDir, wpStart}},
        {"fixed type removes it", "DLG_WELCOME,DLG_INSTALLTYPE,DLG_FEATURES,DLG_START", 0,
         {wpWelcome, wpInstallType, wpStart}},
        {"a listed features page goes with the default fixed type and comes back after the type page",
         "DLG_INSTALLTYPE,DLG_START,DLG_FEATURES", 1, {wpInstallType, wpFeatures, wpStart}},
        {"without a type page nothing is inserted", "DLG_WELCOME,DLG_START", 1, {wpWelcome, wpStart}},
    };
    // A fresh config for each case, so pages changed by one case cannot leak into the next.
    for (const auto& c : cases) {
        TSetupConfig config;
        ASSERT_TRUE(config.LoadFromString(Project(Sequence(c.Sequence)))) << config.LastError;
        // Selecting a type rebuilds Pages from the loaded sequence. Custom places wpFeatures right
        // after wpInstallType wherever it was listed; fixed drops it.
        ASSERT_TRUE(config.SelectInstallType(c.Type));
        EXPECT_EQ(config.Pages.Pages, c.Pages) << c.Name;
    }
    // Switching back and forth ends where it started.
    TSetupConfig config;
    // Selecting custom twice must not add a second features page, and returning to fixed must
    // remove the one added.
    ASSERT_TRUE(config.LoadFromString(Project(Sequence("DLG_INSTALLTYPE,DLG_START"))));
    config.SelectInstallType(1);
    config.SelectInstallType(1);
    config.SelectInstallType(0);
    EXPECT_EQ(config.Pages.Pages, (std::vector<TWizardPage>{wpInstallType, wpStart}));
}

TEST(WizardSettings, SequenceSteps)
{
    // Next and Previous take an index and return the neighbouring page, clamped at both ends:
    // Previous(0) returns the first page, and Next(2) on the last index returns the last page.
    TPageSequence sequence{{wpLanguage, wpWelcome, wpStart}};
    EXPECT_EQ(sequence.Next(0), wpWelcome);
    EXPECT_EQ(sequence.Next(2), wpStart);  // the last page stays
    EXPECT_EQ(sequence.Previous(0), wpLanguage);
    // A second InsertAfter with the same page finds it already present and adds nothing.
    sequence.InsertAfter(wpStart, wpProgress);
    sequence.InsertAfter(wpStart, wpProgress);
    EXPECT_EQ(sequence.Pages, (std::vector<TWizardPage>{wpLanguage, wpWelcome, wpStart, wpProgress}));

    // Back only where the page allows it and not on the first page.
    EXPECT_FALSE(sequence.Buttons(wpLanguage).Back);
    // With wpWelcome first, Back is refused there by position, which shows the rule is not tied to
    // the language page.
    TPageSequence welcomeFirst{{wpWelcome, wpDir}};
    EXPECT_FALSE(welcomeFirst.Buttons(wpWelcome).Back);
    EXPECT_TRUE(welcomeFirst.Buttons(wpDir).Back);
    // wpProgress is not in this sequence, so its buttons come from the page kind alone: Cancel
    // only.
    TPageButtons progress = welcomeFirst.Buttons(wpProgress);
    EXPECT_FALSE(progress.Back || progress.Next || progress.OK);
    EXPECT_TRUE(progress.Cancel);
    // The finish page offers OK without Cancel or Next.
    TPageButtons finish = welcomeFirst.Buttons(wpFinish);
    EXPECT_TRUE(finish.OK && !finish.Cancel && !finish.Next);
    // PageTextBase maps each page to the base number of its texts; these two values are pinned.
    EXPECT_EQ(PageTextBase(wpDir), 0);
    EXPECT_EQ(PageTextBase(wpNotFinish), 1300);
}

TEST(WizardSettings, TextsLanguagesAndPresetupFiles)
{
    TSetupConfig config;
    // AutoSelectLanguage "0" turns the automatic choice off, so the language comes from the
    // Languages list alone.
    ASSERT_TRUE(config.LoadFromString(Project("", "", "<var name=\"AutoSelectLanguage\" value=\"0\"/>")));
    // Codes come back lower-cased and in the order of the Languages variable.
    EXPECT_EQ(config.LanguageCodes(), (std::vector<std::string>{"plk", "eng"}));
    EXPECT_EQ(config.Language, slPolish);  // the list's first without the automatic choice
    // The static lookup is given the code in upper case here.
    EXPECT_EQ(TSetupConfig::LanguageDisplayName("PLK"), "Polski");
    config.SelectLanguage("eng");

    // The plain text is taken before ErrorText is set, so it can be compared against afterwards.
    std::string plain = config.Text(1406);
    config.ErrorText = "Setup has logged information:\rline one";
    // Once ErrorText is set, text 1406 gets two CRs and then the error text appended; CR also
    // separates the lines inside ErrorText.
    EXPECT_EQ(config.Text(1406), plain + "\r\rSetup has logged information:\rline one");

    // With no OnNeedFile callback, NeedFile returns empty.
    EXPECT_EQ(config.NeedFile("%Presetup%\\banner.png"), "");  // no source connected
    // The callback gets the name with "%Presetup%" turned into a bare "Presetup". It fills bytes
    // and returns true, or returns false when it has no such file.
    config.OnNeedFile = [](const std::string& name, std::string& bytes) {
        if (name != "Presetup\\banner.png")
            return false;
        bytes = "PNG";
        return true;
    };
    EXPECT_EQ(config.NeedFile("%Presetup%\\banner.png"), "PNG");
    // A name that has no percent signs reaches the callback as it is; this one is refused, so the
    // result is empty.
    EXPECT_EQ(config.NeedFile("Presetup\\missing.png"), "");
}
