// cmake --install into a DESTDIR with the prefix /usr: every file lands in its place, and the
// installed programs find their data and their helper from there and write nothing into it.
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Builds a sorted set of every file and folder name under root, relative to it, so two listings
// compare equal exactly when the same names exist; changes to a file's contents are not seen.
std::set<std::string> Listing(const std::string& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files.insert(fs::relative(entry.path(), root).string());
    return files;
}

class InstallTreeTest : public ::testing::Test {
protected:
    // Installs once for the whole suite and keeps the exit status instead of asserting here, so
    // each test reports the failure on its own from SetUp.
    static void SetUpTestSuite()
    {
        Root = new TempFolder;
        // Both paths pass through the shell, hence the quoting; DESTDIR puts every file under
        // Root->Path, so the /usr prefix becomes Root->Path + "/usr", and the installer's own
        // output is discarded.
        std::string command = "DESTDIR=" + ShellQuote(Root->Path) + " cmake --install " + ShellQuote(QORVA_BUILD_DIR) +
                              " --prefix /usr >/dev/null";
        InstallResult = std::system(command.c_str());
    }
    static void TearDownTestSuite() { delete Root; }
    // An assertion in SetUp stops the test body, so no test looks at a tree that failed to
    // install.
    void SetUp() override { ASSERT_EQ(InstallResult, 0) << "cmake --install failed"; }

    // Maps a path under the prefix to where DESTDIR placed it, e.g. "bin/qorva" becomes Root->Path
    // + "/usr/bin/qorva".
    static std::string Usr(const std::string& path) { return Root->Path + "/usr/" + path; }

    // An installed program run in a home of its own.
    ProgramResult Run(const std::string& program, const std::vector<std::string>& arguments)
    {
        // Empty XDG variables and a registry folder inside Home keep every write in the test's own
        // home, which is where the settings check expects them.
        return RunProgram(Usr(program), arguments,
                          "HOME=" + ShellQuote(Home.Path) + " XDG_CONFIG_HOME= XDG_DATA_HOME= QORVA_REGISTRY_DIR=" +
                              ShellQuote(Home / "registry"));
    }

    // Shared by every test in the suite; it is created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static inline TempFolder* Root = nullptr;
    // Stays -1 until the install has run, so a missing setup never reads as success.
    static inline int InstallResult = -1;
    // A fresh home for each test, since it is a member of the fixture and not static.
    TempFolder Home;
};

TEST_F(InstallTreeTest, EveryFileLandsInItsPlace)
{
    std::vector<std::string> expected = {
        "bin/QorvaPlayer",
        "bin/qorva",
        "libexec/qorvaplayer/qorva-media",
        "share/qorvaplayer/QorvaPlayer.lng",
        "share/qorvaplayer/QorvaPlayer.html",
        "share/qorvaplayer/Skins/Daylight/Skin.qps",
        "share/qorvaplayer/demo/QorvaDemo.avi",
        "share/qorvaplayer/demo/QorvaDemo.srt",
        "share/qorvaplayer/Icons/FileType0.png",
        "share/applications/qorvaplayer.desktop",
        "share/icons/hicolor/scalable/apps/qorvaplayer.svg",
        "share/mime/packages/qorvaplayer.xml",
        "share/metainfo/example.qorvaplayer.QorvaPlayer.metainfo.xml",
        "share/man/man1/QorvaPlayer.1",
        "share/man/man1/qorva.1",
        "share/bash-completion/completions/qorva",
    };
    // Each size adds one bitmap icon, e.g. 48 gives
    // "share/icons/hicolor/48x48/apps/qorvaplayer.png".
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/qorvaplayer.png");
    for (const std::string& path : expected)
        EXPECT_TRUE(fs::is_regular_file(Usr(path))) << path;
    // the build's notes and the installer's own pictures are not part of an installation
    for (const char* path : {"share/qorvaplayer/README.md", "share/qorvaplayer/Presetup", "share/qorvaplayer/icons/hicolor"})
        EXPECT_FALSE(fs::exists(Usr(path))) << path;
    // The helper belongs only under libexec, not beside the programs in bin.
    EXPECT_FALSE(fs::exists(Usr("bin/qorva-media")));
}

TEST_F(InstallTreeTest, InstalledProgramsFindTheirDataAndHelper)
{
    // Snapshot of the installed tree, compared at the end to show the programs created or removed
    // nothing there.
    auto before = Listing(Root->Path);

    // the media groups are answered by the helper under libexec
    auto overview = Run("bin/qorva", {"--help"});
    EXPECT_EQ(overview.ExitCode, 0) << overview.Errors;
    // A help line that starts with "  play " shows the helper's media groups are listed.
    EXPECT_NE(overview.Output.find("\n  play "), std::string::npos) << overview.Output;

    auto languages = Run("bin/qorva", {"lang", "list"});
    EXPECT_EQ(languages.ExitCode, 0) << languages.Errors;
    EXPECT_EQ(languages.Output, "English\nPolski\n");

    std::string subtitles = Usr("share/qorvaplayer/demo/QorvaDemo.srt");
    auto parsed = Run("bin/qorva", {"subtitles", "parse", subtitles});
    EXPECT_EQ(parsed.ExitCode, 0) << parsed.Errors;
    // rfind with position 0 is a prefix test: the first cue must run from 1.000 to 3.000 seconds.
    EXPECT_EQ(parsed.Output.rfind("1.000\t3.000\tWitaj w odtwarzaczu Qorva!\n", 0), 0u) << parsed.Output;

    auto played = Run("bin/qorva", {"play", Usr("share/qorvaplayer/demo/QorvaDemo.avi"), "--seconds", "1.5"});
    EXPECT_EQ(played.ExitCode, 0) << played.Errors;
    // Playing 1.5 seconds reaches the cue that starts at one second, and the subtitles are found
    // beside the video.
    EXPECT_EQ(played.Output, "subtitles=" + subtitles + "\n[0:00:01] Witaj w odtwarzaczu Qorva!\n");

    auto help = Run("bin/QorvaPlayer", {"--help"});
    EXPECT_EQ(help.ExitCode, 0) << help.Errors;
    EXPECT_NE(help.Output.find("/StartMode MODE"), std::string::npos) << help.Output;

    // the settings go to the user's folder, even where the program folder is writable
    auto settings = Run("bin/qorva", {"settings", "dump"});
    EXPECT_EQ(settings.ExitCode, 0) << settings.Errors;
    EXPECT_TRUE(fs::exists(Home / ".config/QorvaPlayer/QorvaPlayer.ini"));
    EXPECT_EQ(Listing(Root->Path), before);
}

TEST_F(InstallTreeTest, DesktopFilesPassTheirValidators)
{
    // what each validator says, on either stream
    auto complaints = [](const std::string& command) {
        auto result = RunProgram("/bin/sh", {"-c", command});
        // The exit code comes first, then both streams, so "0 " means the command succeeded and
        // printed nothing.
        return std::to_string(result.ExitCode) + " " + result.Output + result.Errors;
    };
    EXPECT_EQ(complaints("desktop-file-validate " + ShellQuote(Usr("share/applications/qorvaplayer.desktop"))), "0 ");
    std::string metainfo = complaints("appstreamcli validate --no-net " +
                                      ShellQuote(Usr("share/metainfo/example.qorvaplayer.QorvaPlayer.metainfo.xml")));
    // Only the leading "0 " is checked here, since the validator may print text even when it
    // succeeds.
    EXPECT_EQ(metainfo.rfind("0 ", 0), 0u) << metainfo;
    // groff's warnings (an unknown request, a line it cannot set) are what lintian reports
    for (const char* page : {"QorvaPlayer.1", "qorva.1"})
        EXPECT_EQ(complaints("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " +
                             ShellQuote(Usr("share/man/man1/") + page) + " >/dev/null"),
                  "0 ");
}

TEST_F(InstallTreeTest, BashCompletesGroupsCommandsAndOptionsFromTheHelp)
{
    struct Case {
        std::string Words;  // after the program, the last one being completed
        std::string Offered;
    };
    const Case cases[] = {
        {"su", "subtitles"},
        {"subtitles pa", "parse"},
        {"play FILE --s", "--seconds --subtitles"},
        {"ini s", "sections set"},
    };
    for (const Case& c : cases) {
        // Imitates bash completion: "subtitles pa" gives the words program, subtitles, pa, so
        // COMP_CWORD is 2; COMPREPLY is echoed joined by spaces.
        std::string script = "source " + ShellQuote(Usr("share/bash-completion/completions/qorva")) +
                             "; COMP_WORDS=(" + ShellQuote(Usr("bin/qorva")) + " " + c.Words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qorva; echo \"${COMPREPLY[*]}\"";
        auto result = RunProgram("/bin/bash", {"-c", script});
        EXPECT_EQ(result.Output, c.Offered + "\n") << c.Words << ": " << result.Errors;
    }
}

} // namespace
