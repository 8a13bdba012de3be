// The file associations in a throw-away HOME and XDG folders, with the desktop's own tools
// as the judges: xdg-mime for the default application, gio for how the Exec line is read,
// desktop-file-validate for the entry's syntax.
#include "Platform/Desktop/FileAssociation.h"

#include "Platform/Desktop/DesktopAssociations.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "Platform/Desktop/DesktopMimeTypes.h"
#include "Settings/QorvaSettings.h"
#include "qlib/FileTools.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/ThrowAwayDesktop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

std::string Output(const std::string& command)
{
    std::string text = CommandOutput(command + " 2>/dev/null");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string DefaultOf(const std::string& type) { return Output("xdg-mime query default " + type); }

class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseThrowAwayDesktop(Folder);
        Settings = std::make_unique<TSettings>(Folder / "QorvaPlayer.ini");
        InstallFileAssociations(Settings->Associations);
    }
    void TearDown() override { unsetenv("QORVA_REGISTRY_DIR"); }

    std::string MimeApps() const { return ReadFileBytes(Folder / "config/mimeapps.list").value_or(""); }
    std::string Entry() const { return ReadFileBytes(Folder / "data/applications/qorvaplayer.desktop").value_or(""); }

    TempFolder Folder;
    std::unique_ptr<TSettings> Settings;
};

TEST_F(FileAssociationTest, RegisteringMakesUsTheDefaultAndUnregisteringPutsThePreviousOneBack)
{
    const std::string before = "# kept as it is\n[Default Applications]\nvideo/x-msvideo=other.desktop\n"
                               "text/plain=editor.desktop\n\n[Added Associations]\ntext/plain=editor.desktop;\n";
    Folder.Write("config/mimeapps.list", before);
    ASSERT_EQ(DefaultOf("video/x-msvideo"), "other.desktop");

    Settings->UpdateExtensionRegistration("avi,mpg", "");
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop");
    EXPECT_EQ(DefaultOf("video/mpeg"), "qorvaplayer.desktop");
    EXPECT_TRUE(Settings->IsExtensionRegistered("avi"));
    EXPECT_TRUE(Settings->IsExtensionRegistered("AVI,MPG"));
    EXPECT_FALSE(Settings->IsExtensionRegistered("mov"));
    std::string entry = Entry();
    EXPECT_NE(entry.find("\nExec=" + DesktopExecArgument(ExecutablePath()) + " /AutoText %f\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("video/x-msvideo;"), std::string::npos) << entry;
    EXPECT_NE(entry.find("video/mpeg;"), std::string::npos) << entry;
    // no icon theme holds the player's icon in this desktop: the picture beside the program
    EXPECT_NE(entry.find("\nIcon=" + ReadOnlyDataPath("icons/hicolor/scalable/apps/qorvaplayer.svg") + "\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nComment[pl]=Odtwarzacz filmów z napisami\n"), std::string::npos) << entry;
    EXPECT_EQ(Output("desktop-file-validate " + ShellQuote(Folder / "data/applications/qorvaplayer.desktop")), "");
    EXPECT_NE(MimeApps().find("# kept as it is\n"), std::string::npos);
    EXPECT_NE(MimeApps().find("text/plain=editor.desktop\n"), std::string::npos);
    // The classes in our registry, as the player reads them back.
    TRegistry classes(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(classes.OpenKeyReadOnly("\\QorvaPlayer_3.5.avi\\shell\\open\\command"));
    EXPECT_EQ(classes.ReadString(""), "\"" + ExecutablePath() + "\" /AutoText \"%1\"");

    // Registering again keeps the recorded previous default (not ourselves).
    Settings->UpdateExtensionRegistration("avi,mpg", "");
    Settings->UpdateExtensionRegistration("", "mpg,avi");
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "other.desktop");
    EXPECT_FALSE(Settings->IsExtensionRegistered("avi"));
    EXPECT_EQ(MimeApps(), before) << "every line is back as it was";
    EXPECT_FALSE(std::filesystem::exists(Folder / "data/applications/qorvaplayer.desktop"));
}

TEST_F(FileAssociationTest, WhatAnotherProgramOwnsIsNeverTakenAway)
{
    Settings->UpdateExtensionRegistration("avi,mov", "");
    // The user then gives avi films to the other player, and a class of our name is
    // rewritten by someone else.
    std::string list = MimeApps();
    size_t at = list.find("video/x-msvideo=qorvaplayer.desktop;");
    ASSERT_NE(at, std::string::npos) << list;
    list.replace(at, std::string("video/x-msvideo=qorvaplayer.desktop;").size(), "video/x-msvideo=other.desktop");
    Folder.Write("config/mimeapps.list", list);
    {
        TRegistry classes(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(classes.OpenKey("\\QorvaPlayer_3.5.mov", false));
        classes.WriteString("", "Some Other Player Movie");
    }
    Settings->UpdateExtensionRegistration("", "avi,mov");
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "other.desktop");
    EXPECT_NE(MimeApps().find("video/x-msvideo=other.desktop"), std::string::npos);
    TRegistry classes(HKEY_CLASSES_ROOT);
    EXPECT_TRUE(classes.KeyExists("\\QorvaPlayer_3.5.mov"));
    EXPECT_FALSE(classes.KeyExists("\\QorvaPlayer_3.5.avi"));
}

// A start renews the registration, but a type the user has given another player since stays
// with it; the explicit registration (menu, Preferences) still takes it.
TEST_F(FileAssociationTest, RenewingAtStartLeavesTypesGivenToAnotherPlayer)
{
    Settings->FileExtentionsToRegister = "avi,mpg";
    Settings->UpdateExtensionRegistration("avi,mpg", "");
    ASSERT_EQ(Output("xdg-mime default other.desktop video/x-msvideo; echo $?"), "0");
    Settings->RenewExtensionRegistration();
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "other.desktop");
    EXPECT_EQ(DefaultOf("video/mpeg"), "qorvaplayer.desktop");
    Settings->UpdateExtensionRegistration("avi,mpg", "");
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop");
}

// Taking everything back removes the mimeapps.list our registration made, once it holds
// nothing; a list that was there before stays, whatever is left in it.
TEST_F(FileAssociationTest, TakingEverythingBackRemovesTheListItMade)
{
    const std::string list = Folder / "config/mimeapps.list";
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "a list of the user's" : "no list before");
        if (existed)
            Folder.Write("config/mimeapps.list", "");
        Settings->UpdateExtensionRegistration("avi", "");
        ASSERT_TRUE(std::filesystem::exists(list));
        ASSERT_TRUE(RemoveAllAssociations(Settings->MakeAssociationData("avi")));
        EXPECT_EQ(std::filesystem::exists(list), existed);
        std::filesystem::remove(list);
    }
}

TEST_F(FileAssociationTest, AnEmptyListRegistersNothingAndReadsAsRegistered)
{
    TRegisterAssociationData data = Settings->MakeAssociationData("");
    EXPECT_FALSE(RegisterAssociation(data, false));
    EXPECT_FALSE(std::filesystem::exists(Folder / "config/mimeapps.list"));
    EXPECT_FALSE(std::filesystem::exists(Folder / "data/applications/qorvaplayer.desktop"));
    EXPECT_TRUE(Settings->IsExtensionRegistered(""));
}

// Whatever the user's list looks like, our lines come and go and every other byte stays.
TEST_F(FileAssociationTest, MessyMimeAppsListsKeepEveryForeignByte)
{
    struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"CR LF endings", "[Default Applications]\r\ntext/plain=editor.desktop\r\n\r\n[Other]\r\nx=y\r\n"},
        {"duplicate sections", "[Default Applications]\na/b=c.desktop\n[Default Applications]\nd/e=f.desktop\n"},
        {"a very long line", "[Added Associations]\nimage/png=" + std::string(200000, 'v') + ".desktop;\n"},
        {"invalid UTF-8", "# caf\xe9 \xff\xfe\n[Default Applications]\ntext/x-\xc3\x28=bad\xa0.desktop\n"},
        {"no final line break", "[Default Applications]\ntext/plain=editor.desktop\n[Removed Associations]\nx/y=z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Folder.Write("config/mimeapps.list", c.Bytes);
        Settings->UpdateExtensionRegistration("avi", "");
        EXPECT_EQ(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop");
        Settings->UpdateExtensionRegistration("", "avi");
        std::string expected = c.Bytes.back() == '\n' ? c.Bytes : c.Bytes + "\n";  // only gains a line break
        std::string after = MimeApps();
        EXPECT_TRUE(after == expected) << after.substr(0, 300);
    }
}

TEST_F(FileAssociationTest, AReadOnlyListIsReportedAndLeftAlone)
{
    std::string path = Folder.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    chmod(path.c_str(), 0444);
    TRegisterAssociationData data = Settings->MakeAssociationData("avi");
    EXPECT_FALSE(RegisterAssociation(data, false));
    EXPECT_NE(LastAssociationError().find("read-only"), std::string::npos) << LastAssociationError();
    EXPECT_EQ(MimeApps(), "[Default Applications]\ntext/plain=editor.desktop\n");
    EXPECT_NE(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop");
}

TEST_F(FileAssociationTest, MissingFoldersAreCreated)
{
    setenv("XDG_DATA_HOME", (Folder / "fresh/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Folder / "fresh/config").c_str(), 1);
    Settings->UpdateExtensionRegistration("avi", "");
    EXPECT_TRUE(std::filesystem::exists(Folder / "fresh/data/applications/qorvaplayer.desktop"));
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop");

    unsetenv("XDG_DATA_HOME");  // the freedesktop fallback under HOME
    unsetenv("XDG_CONFIG_HOME");
    Settings->UpdateExtensionRegistration("mpg", "");
    EXPECT_TRUE(std::filesystem::exists(Folder / "home/.local/share/applications/qorvaplayer.desktop"));
    EXPECT_TRUE(std::filesystem::exists(Folder / "home/.config/mimeapps.list"));
}

// An entry of our id that the associations did not write (the installer's menu entry, a
// package's) is named in mimeapps.list as it is and outlives every registration; one the
// associations wrote, now or in an earlier version, is theirs to rewrite and remove.
TEST_F(FileAssociationTest, AnInstalledMenuEntryIsUsedAndNeverReplaced)
{
    // (xdg-mime passes over an entry whose program is missing)
    const std::string installed = "[Desktop Entry]\nType=Application\nName=Qorva Player\nExec=/bin/true %F\n"
                                  "Icon=qorvaplayer\nCategories=AudioVideo;Video;Player;\nMimeType=video/x-msvideo;\n";
    const std::string earlier = "[Desktop Entry]\nType=Application\nName=Qorva Player\nComment=Qorva Player 3.5 XP File\n"
                                "Exec=/old/QorvaPlayer /AutoText %f\nNoDisplay=true\nMimeType=video/x-msvideo;\n";
    struct Case {
        const char* Name;
        std::string Before;
        bool Kept;
    } cases[] = {{"the installer's entry", installed, true}, {"an earlier version's own entry", earlier, false}};
    const std::string path = Folder / "data/applications/qorvaplayer.desktop";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Folder.Write("data/applications/qorvaplayer.desktop", c.Before);
        Folder.Write("config/mimeapps.list", "[Default Applications]\nvideo/x-msvideo=other.desktop\n");
        Settings->UpdateExtensionRegistration("avi", "");
        EXPECT_EQ(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop");
        EXPECT_EQ(ReadFileBytes(path).value_or("") == c.Before, c.Kept);
        ASSERT_TRUE(RemoveAllAssociations(Settings->MakeAssociationData("avi")));
        EXPECT_EQ(DefaultOf("video/x-msvideo"), "other.desktop");
        EXPECT_EQ(ReadFileBytes(path).value_or(""), c.Kept ? c.Before : "");
    }
}

TEST(DesktopExecArgument, QuotesByTheDesktopEntryRules)
{
    struct Case {
        std::string Path, Exec;
    } cases[] = {
        {"/opt/qorva/QorvaPlayer", "/opt/qorva/QorvaPlayer"},
        {"/opt/My Player/QorvaPlayer", "\"/opt/My Player/QorvaPlayer\""},
        {"/opt/100%/QorvaPlayer", "/opt/100%%/QorvaPlayer"},
        {"/opt/a\"b/QorvaPlayer", "\"/opt/a\\\\\"b/QorvaPlayer\""},
        {"/opt/$HOME`x`/Qorva", "\"/opt/\\\\$HOME\\\\`x\\\\`/Qorva\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/it's", "\"/opt/it's\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.Path), c.Exec) << c.Path;
    EXPECT_THROW(DesktopExecArgument("/opt/line\nbreak"), EDesktopFileError);
}

// gio reads the Exec line as every desktop does: the program named by an awkward path gets
// "/AutoText" and the file as two arguments. (GLib looks for a program before it expands
// "%%", so a path with "%" is only checked for its syntax.)
TEST_F(FileAssociationTest, TheDesktopRunsAnAwkwardProgramPathWithTheFile)
{
    std::string entryPath = Folder / "data/applications/qorvaplayer.desktop";
    std::string record = Folder / "arguments.txt";
    std::string clip = Folder.Write("my clip.avi", "RIFF");
    for (std::string folderName : {"odd dir $x \"q\" it's `b` \\ (1)", "100% sure"}) {
        SCOPED_TRACE(folderName);
        std::string folder = Folder / folderName;
        std::filesystem::create_directories(folder);
        std::string program = folder + "/player";
        {
            std::ofstream script(program);
            script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << ShellQuote(record) << "\n";
        }
        chmod(program.c_str(), 0755);
        TRegisterAssociationData data = Settings->MakeAssociationData("avi");
        data.ExecutablePath = program;
        ASSERT_TRUE(RegisterAssociation(data, false));
        EXPECT_EQ(Output("desktop-file-validate " + ShellQuote(entryPath)), "");
        if (folderName.find('%') != std::string::npos)
            continue;
        Output("gio launch " + ShellQuote(entryPath) + " " + ShellQuote(clip));
        for (int i = 0; i < 50 && !std::filesystem::exists(record); ++i)
            usleep(100000);
        EXPECT_EQ(ReadFileBytes(record).value_or(""), "/AutoText\n" + clip + "\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);  // QMimeDatabase wants one
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
