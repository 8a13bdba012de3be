// The install and uninstall engines in process, on a package built here: what is installed,
// passed over and logged, and what the uninstaller undoes.
#include "Installer/PackageWriter.h"
#include "Installer/RunInstall.h"
#include "Installer/SystemFolders.h"
#include "Installer/Uninstall.h"
#include "qlib/FileTools.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// tests use to tell a missing file from one with text.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Builds the project: one feature, one component, one install type. The component installs
// App\*.bmp (with an empty dst) and keep.txt marked dont_overwrite. It also writes one registry
// value under HKCU\Software\QorvaEngineTest\Sub and two INI keys, one in a new conf\app.ini and
// one in user.ini. The Uninstall variable is 1 or 0 as asked.
std::string ProjectXml(bool uninstall)
{
    // The two shell programs append "before" or "after" to inst/../order only if a.bmp is present
    // or absent as expected. The order file therefore records both when each program ran and
    // whether the files were there at that moment.
    return "<qiproject><features><feature id=\"f\"><components><component id=\"c\"/></components></feature>"
           "</features><installtypes><installtype id=\"t\"><features><feature id=\"f\"/></features></installtype>"
           "</installtypes><packages><package filename=\"setup\" main=\"1\"><components><component id=\"c\"><files>"
           "<file src=\"App\\*.bmp\" dst=\"\"/><file src=\"App\\keep.txt\" flags=\"dont_overwrite\"/></files>"
           "<registry><reg key=\"HKCU\\Software\\QorvaEngineTest\\Sub\" param=\"V\" value=\"%AppName%\"/></registry>"
           "<inifiles><ini file=\"%InstallPath%\\conf\\app.ini\" section=\"S\" param=\"K\" value=\"V\"/>"
           "<ini file=\"%InstallPath%\\user.ini\" section=\"S\" param=\"K\" value=\"V\"/></inifiles>"
           // each program notes whether the installed files are still there
           "<runapps><runapp cmdline=\"/bin/sh\" whenstart=\"after_uninstall\" arg=\"-c &quot;test ! -e "
           "'%InstallPath%/a.bmp' &amp;&amp; echo after &gt;&gt; '%InstallPath%/../order'&quot;\"/>"
           "<runapp cmdline=\"/bin/sh\" whenstart=\"before_uninstall\" arg=\"-c &quot;test -e "
           "'%InstallPath%/a.bmp' &amp;&amp; echo before &gt;&gt; '%InstallPath%/../order'&quot;\"/></runapps>"
           "</component></components></package></packages><variables><var name=\"AppName\" value=\"Engine\"/>"
           "<var name=\"Uninstall\" value=\"" + std::string(uninstall ? "1" : "0") + "\"/></variables></qiproject>";
}

// Every entry under App, no uninstaller.
const std::string AppFilesProject =
    "<qiproject><features><feature id=\"f\"><components><component id=\"c\"/></components></feature></features>"
    "<installtypes><installtype id=\"t\"><features><feature id=\"f\"/></features></installtype></installtypes>"
    "<packages><package filename=\"setup\" main=\"1\"><components><component id=\"c\"><files>"
    "<file src=\"App\\*.*\"/></files></component></components></package></packages><variables>"
    "<var name=\"Uninstall\" value=\"0\"/></variables></qiproject>";

// A throw-away home for the process: the engines read the XDG variables.
struct EngineHome {
    // The temporary folder under which the XDG folders, TMPDIR, HOME, the package and the install
    // folder all live.
    TempFolder Root;
    // Points each XDG variable and TMPDIR at its own subfolder of Root and HOME at Root. Whatever
    // the engines write there stays inside the temporary folder.
    EngineHome()
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR"})
            setenv(name, (Root / name).c_str(), 1);
        setenv("HOME", Root.Path.c_str(), 1);
    }
    // Unsets only the XDG variables and TMPDIR.
    ~EngineHome()
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR"})
            unsetenv(name);
    }

    // Builds the package, loads its project and runs the installation into Root/inst.
    bool Install(TSetupConfig& config, TRunInstall& install, bool uninstall)
    {
        // The default package: an Uninstall script plus four App entries. The project's patterns
        // select which of them are installed: a.bmp and b.bmpx by "*.bmp", and keep.txt by name.
        // c.txt is carried but matched by no file item.
        return Install(config, install, ProjectXml(uninstall),
                       {{"Uninstall", "%InstallPath%\\Uninstall", "#!/bin/sh\n"},
                        {"App\\a.bmp", "%InstallPath%\\a.bmp", "a"},
                        {"App\\b.bmpx", "%InstallPath%\\pictures\\b.bmpx", "b"},
                        {"App\\c.txt", "%InstallPath%\\c.txt", "c"},
                        {"App\\keep.txt", "%InstallPath%\\keep.txt", "from the package"}});
    }
    // Prepends the project itself as Project.xml, bound for %Temporary%\Project.qip, and writes
    // the package to Root/setup. It then loads the same project text into config, sets the system
    // variables for that package, forces InstallPath to Root/inst and runs the installation. The
    // result is whatever Execute returns.
    bool Install(TSetupConfig& config, TRunInstall& install, const std::string& project,
                 std::vector<TPackageSource> entries)
    {
        entries.insert(entries.begin(), {"Project.xml", "%Temporary%\\Project.qip", project});
        std::ofstream out(Root / "setup", std::ios::binary);
        WritePackage(out, 0, entries, 6);
        // The package must be complete on disk before Execute opens Root/setup, so the stream is
        // closed here.
        out.close();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function returning bool.
        EXPECT_TRUE(config.LoadFromString(project)) << config.LastError;
        SetSystemVariables(config, Root / "setup", "", false);
        config.SetVariable("InstallPath", Root / "inst");
        install.SetupFile = Root / "setup";
        install.SourceFolder = Root.Path;
        return install.Execute();
    }
};

// True if any log item's text equals the given path exactly, so a path with a different separator
// or a trailing slash does not match.
bool Logged(const std::vector<TLogString>& list, const std::string& text)
{
    return std::any_of(list.begin(), list.end(), [&](const TLogString& item) { return item.Text == text; });
}

} // namespace

TEST(Engine, InstallsLogsAndUninstalls)
{
    EngineHome home;
    const std::string inst = home.Root / "inst";
    fs::create_directories(inst);
    // keep.txt and user.ini exist before installation and belong to the user. Keeping them tests
    // that existing files and INI values outside the project survive both install and uninstall.
    std::ofstream(inst + "/keep.txt") << "mine";
    std::ofstream(inst + "/user.ini") << "[S]\nMine=1\n";
    TSetupConfig config;
    TRunInstall install(config);
    // On failure the last event log line is printed as the reason.
    ASSERT_TRUE(home.Install(config, install, true)) << install.EventLog.back();
    // The INI key is added to the user's existing file rather than replacing it.
    EXPECT_NE(Read(inst + "/user.ini").find("K=V"), std::string::npos);
    EXPECT_FALSE(Logged(install.Log.Files, inst + "/user.ini"));  // it was the user's before

    EXPECT_EQ(Read(inst + "/a.bmp"), "a");
    EXPECT_EQ(Read(inst + "/pictures/b.bmpx"), "b");  // "*.bmp" takes every extension starting so
    EXPECT_FALSE(fs::exists(inst + "/c.txt"));
    EXPECT_EQ(Read(inst + "/keep.txt"), "mine");  // dont_overwrite: kept and not logged
    EXPECT_FALSE(Logged(install.Log.Files, inst + "/keep.txt"));
    EXPECT_TRUE(Logged(install.Log.Files, inst + "/conf/app.ini"));  // a new INI file is an installed file
    EXPECT_TRUE(Logged(install.Log.Dirs, inst + "/pictures"));
    EXPECT_FALSE(Logged(install.Log.Dirs, inst));  // it existed before

    // each key made for the value is logged as the key itself, so undoing it deletes the key
    std::vector<std::pair<std::string, std::string>> registry;
    for (const auto& item : install.Log.Registry)
        registry.emplace_back(item.Path, item.Param);
    // The uninstall entry is named after the AppName variable, "Engine", from the project.
    const std::string uninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Engine";
    EXPECT_NE(std::find(registry.begin(), registry.end(), std::make_pair(std::string("\\Software\\QorvaEngineTest"), std::string())),
              registry.end());
    EXPECT_NE(std::find(registry.begin(), registry.end(),
                        std::make_pair(std::string("\\Software\\QorvaEngineTest\\Sub"), std::string("V"))),
              registry.end());
    // The entry's UninstallString must point at the installed Uninstall script, written with a
    // forward slash.
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(uninstallKey));
    EXPECT_EQ(reg.ReadString("UninstallString"), inst + "/Uninstall");

    // A file the user adds after installation, inside a folder the installation logged as created.
    std::ofstream(inst + "/pictures/user.txt") << "the user's";
    EXPECT_FALSE(fs::exists(home.Root / "order"));  // the uninstaller's programs wait for it
    TUninstall uninstall;
    // The uninstall log is read from the installed Uninstall file itself.
    ASSERT_TRUE(uninstall.ReadLog(inst + "/Uninstall"));
    EXPECT_EQ(uninstall.DisplayName(), "Engine");
    EXPECT_TRUE(uninstall.Uninstall());
    // "before" proves the before_uninstall program ran while a.bmp still existed. "after" proves
    // the after_uninstall program ran once it was gone. A program run at the wrong moment would
    // fail its test and leave its line out.
    EXPECT_EQ(Read(home.Root / "order"), "before\nafter\n");
    EXPECT_FALSE(fs::exists(inst + "/a.bmp"));
    EXPECT_FALSE(fs::exists(inst + "/Uninstall"));
    // conf was created for the new app.ini, which was logged as an installed file, so both are
    // removed.
    EXPECT_FALSE(fs::exists(inst + "/conf"));
    EXPECT_EQ(Read(inst + "/keep.txt"), "mine");
    EXPECT_EQ(Read(inst + "/user.ini").find("K="), std::string::npos);  // only the key written goes
    EXPECT_NE(Read(inst + "/user.ini").find("Mine=1"), std::string::npos);
    EXPECT_EQ(Read(inst + "/pictures/user.txt"), "the user's");  // its folder stays with it
    EXPECT_FALSE(TRegistry(HKEY_CURRENT_USER).KeyExists("\\Software\\QorvaEngineTest"));
    EXPECT_FALSE(TRegistry(HKEY_CURRENT_USER).KeyExists(uninstallKey));
}

// The wizard answers the overwrite question for the user's own files; "dont_overwrite" keeps
// without asking, "dont_ask" replaces without asking only what an earlier installation put there.
TEST(Engine, OverwriteQuestion)
{
    const char* names[] = {"ask1", "ask2", "ask3", "keep", "replace", "new"};
    std::string files;
    std::vector<TPackageSource> entries;
    // ask1..ask3 carry no flags, keep has dont_overwrite and replace has dont_ask. Each package
    // entry holds "new <name>", so a replaced file is told apart from the user's "mine".
    for (std::string name : names) {
        std::string flags = name == "keep" ? "dont_overwrite" : name == "replace" ? "dont_ask" : "";
        files += "<file src=\"" + name + "\" flags=\"" + flags + "\"/>";
        entries.push_back({name, "%InstallPath%\\" + name, "new " + name});
    }
    const std::string project =
        "<qiproject><features><feature id=\"f\"><components><component id=\"c\"/></components></feature></features>"
        "<installtypes><installtype id=\"t\"><features><feature id=\"f\"/></features></installtype></installtypes>"
        "<packages><package filename=\"setup\" main=\"1\"><components><component id=\"c\"><files>" + files +
        "</files></component></components></package></packages><variables></variables></qiproject>";
    // The package also carries an Uninstall script, though the project sets no Uninstall variable.
    entries.push_back({"Uninstall", "%InstallPath%\\Uninstall", "#!/bin/sh\n"});
    struct Case {
        const char* Name;
        // The callback uses answer min(asked, count) - 1, so the last answer repeats for later
        // questions. In "one by one" the fourth question, about replace, reuses {false, false} and
        // keeps the file.
        std::vector<std::pair<bool, bool>> Answers;  // yes, apply to all; in the order asked
        std::vector<std::string> Asked;
        std::vector<std::string> Replaced;  // of ask1..ask3 and replace
    } cases[] = {
        {"one by one", {{false, false}, {true, false}, {false, false}}, {"ask1", "ask2", "ask3", "replace"}, {"ask2"}},
        {"no to all", {{false, true}}, {"ask1"}, {}},
        {"yes to all", {{true, true}}, {"ask1"}, {"ask1", "ask2", "ask3", "replace"}},
        {"nobody to ask", {}, {}, {}},
    };
    // Each case gets a fresh home, so the first installation always meets the user's files and no
    // earlier log.
    for (const auto& c : cases) {
        EngineHome home;
        const std::string inst = home.Root / "inst";
        fs::create_directories(inst);
        // Every name except "new" exists beforehand with the user's text "mine".
        for (std::string name : names)
            if (name != "new")
                std::ofstream(inst + "/" + name) << "mine";
        TSetupConfig config;
        TRunInstall install(config);
        std::vector<std::string> asked;
        // In "nobody to ask" no callback is set: the engine asks nothing and keeps every existing
        // file.
        if (!c.Answers.empty())
            install.OnOverwriteQuestion = [&](const std::string& path, bool& applyToAll) {
                // Records only the file name after the last '/', in the order the engine asks.
                asked.push_back(path.substr(path.rfind('/') + 1));
                auto answer = c.Answers.at(std::min(asked.size(), c.Answers.size()) - 1);
                applyToAll = answer.second;
                return answer.first;
            };
        ASSERT_TRUE(home.Install(config, install, project, entries)) << c.Name << ": " << install.EventLog.back();
        EXPECT_EQ(asked, c.Asked) << c.Name;
        // For each file that may be asked about, checks three things: its content, that it is
        // logged exactly when replaced, and that a kept file gets exactly one "Kept the existing
        // file" line in the event log.
        for (std::string name : {"ask1", "ask2", "ask3", "replace"}) {
            bool replaced = std::count(c.Replaced.begin(), c.Replaced.end(), name) > 0;
            EXPECT_EQ(Read(inst + "/" + name), replaced ? "new " + name : "mine") << c.Name << " " << name;
            // a file kept is not logged, so the uninstaller leaves it; the event log says so
            EXPECT_EQ(Logged(install.Log.Files, inst + "/" + name), replaced) << c.Name << " " << name;
            EXPECT_EQ(std::count(install.EventLog.begin(), install.EventLog.end(),
                                 "RI.Execute: Kept the existing file " + inst + "/" + name),
                      replaced ? 0 : 1)
                << c.Name << " " << name;
        }
        EXPECT_EQ(Read(inst + "/keep"), "mine") << c.Name;
        EXPECT_FALSE(Logged(install.Log.Files, inst + "/keep")) << c.Name;
        EXPECT_EQ(Read(inst + "/new"), "new new") << c.Name;  // a file that is not there is not asked about

        // installed again: what the first run put there is replaced without a question, what
        // it kept is still the user's
        std::ofstream(inst + "/new") << "changed by the user";
        // A second installation over the same folder, after the first one's log exists. Its
        // callback always answers no.
        TSetupConfig again;
        TRunInstall reinstall(again);
        reinstall.OnOverwriteQuestion = [&](const std::string& path, bool&) {
            // The second run's questions go into the same list, marked with "again " so they can
            // be separated below.
            asked.push_back("again " + path.substr(path.rfind('/') + 1));
            return false;
        };
        ASSERT_TRUE(home.Install(again, reinstall, project, entries)) << c.Name << ": " << reinstall.EventLog.back();
        std::vector<std::string> askedAgain;
        for (const auto& name : asked)
            if (name.rfind("again ", 0) == 0)
                askedAgain.push_back(name.substr(6));
        // Expected second-run questions: each file still the user's after the first run, in
        // package order, then "new". keep is never asked about because of dont_overwrite.
        std::vector<std::string> expected;
        for (std::string name : {"ask1", "ask2", "ask3", "replace"})
            if (std::count(c.Replaced.begin(), c.Replaced.end(), name) == 0)
                expected.push_back(name);
        expected.push_back("new");  // changed since: no longer the file installed
        EXPECT_EQ(askedAgain, expected) << c.Name;
        // Answering no keeps the user's change to the file the first run installed.
        EXPECT_EQ(Read(inst + "/new"), "changed by the user") << c.Name;
    }
}

// What the wizard's progress bars and Cancel button rely on.
TEST(Engine, ProgressEventsAndCancel)
{
    const std::string project = AppFilesProject;
    const std::vector<TPackageSource> entries = {{"App\\one", "%InstallPath%\\one", std::string(1000, '1')},
                                                 {"App\\two", "%InstallPath%\\two", std::string(70000, '2')},
                                                 {"App\\three", "%InstallPath%\\three", std::string(300000, '3')}};
    // 1000 + 70000 + 300000 = 371000 bytes in all.
    const int64_t total = 1000 + 70000 + 300000;
    {
        EngineHome home;
        TSetupConfig config;
        TRunInstall install(config);
        // -1 marks a callback that never fired.
        int64_t totalMax = -1, lastTotal = -1, lastFile = -1;
        bool backwards = false;
        std::vector<int64_t> fileSizes;
        install.OnTotalStart = [&](int64_t, int64_t max) { totalMax = max; };
        install.OnFileStart = [&](int64_t, int64_t max) { fileSizes.push_back(max); };
        install.OnFileProgress = [&](int64_t position) { lastFile = position; };
        install.OnTotalProgress = [&](int64_t position) {
            backwards = backwards || position < lastTotal;
            lastTotal = position;
        };
        ASSERT_TRUE(home.Install(config, install, project, entries)) << install.EventLog.back();
        // The total bar counts in units of 256 bytes: 371000 / 256 = 1449 in integer division.
        EXPECT_EQ(totalMax, total / 256);
        // Each file's bar is started with its size in bytes, in package order.
        EXPECT_EQ(fileSizes, (std::vector<int64_t>{1000, 70000, 300000}));
        // The last file progress equals the last file's full size, so the file bar reaches its
        // end.
        EXPECT_EQ(lastFile, 300000);
        EXPECT_EQ(lastTotal, total / 256);
        // Total progress never goes back from one report to the next.
        EXPECT_FALSE(backwards);
    }
    {
        EngineHome home;
        TSetupConfig config;
        TRunInstall install(config);
        // Cancelling from the copy callback of the second file makes that file's addition fail.
        // Execute returns false before the third file is written.
        install.OnCopyFile = [&](const std::string& path) { install.Cancelled = path.ends_with("/two"); };
        EXPECT_FALSE(home.Install(config, install, project, entries));
        const std::string inst = home.Root / "inst";
        EXPECT_NE(std::find(install.EventLog.begin(), install.EventLog.end(),
                            "RI.Execute: error: Adding file \"" + inst + "/two\" failed"),
                  install.EventLog.end());
        EXPECT_FALSE(fs::exists(inst + "/three"));
        // inst was not created beforehand here, so rolling back removes the whole folder along
        // with the file already copied.
        EXPECT_TRUE(install.Rollback());
        EXPECT_FALSE(fs::exists(inst));
    }
}

// The package decides where a file goes; a hostile one gets nothing written anywhere.
TEST(Engine, UnsafeTargetsInThePackageAreRefusedBeforeWriting)
{
    const std::string project = AppFilesProject;
    // Four targets: one with an embedded NUL, one climbing out of the install folder with "..",
    // one absolute path, and one with a carriage return.
    for (std::string target : {std::string("%InstallPath%\\a") + '\0' + "b", std::string("%InstallPath%\\..\\..\\x"),
                               std::string("/etc/qorva-test-x"), std::string("%InstallPath%\\a\rb")}) {
        SCOPED_TRACE(testing::PrintToString(target));
        EngineHome home;
        TSetupConfig config;
        TRunInstall install(config);
        // The first entry is harmless; the check must still reject the package before it is
        // written.
        EXPECT_FALSE(home.Install(config, install, project,
                                  {{"App\\first", "%InstallPath%\\first", "fine"}, {"App\\bad", target, "bad"}}));
        // The refusal is the second event log line.
        EXPECT_NE(install.EventLog.at(1).find("lies outside the install folder"), std::string::npos) << install.EventLog.at(1);
        // No install folder exists, so not even the valid first file was written.
        EXPECT_FALSE(fs::exists(home.Root / "inst"));
        EXPECT_FALSE(fs::exists("/etc/qorva-test-x"));
    }
}

TEST(Engine, WithoutUninstallerTheLogIsWrittenNowhere)
{
    EngineHome home;
    TSetupConfig config;
    TRunInstall install(config);
    // With Uninstall set to 0 no uninstaller path is set and no Uninstall file is written.
    ASSERT_TRUE(home.Install(config, install, false));
    EXPECT_TRUE(install.UninstallerPath.empty());
    EXPECT_FALSE(fs::exists(home.Root / "inst/Uninstall"));
    // Without an uninstaller nothing removes the project's registry key, so the test deletes it
    // itself.
    TRegistry(HKEY_CURRENT_USER).DeleteKey("\\Software\\QorvaEngineTest");
}

TEST(Engine, UninstallLogReading)
{
    TempFolder folder;
    std::string uninstaller = folder.Write("Uninstall", "#!/bin/sh\n");
    std::string kept = folder.Write("kept.txt", "a file a remove item names");
    std::string gone = folder.Write("gone.txt", "a file an add item names");
    std::string changed = folder.Write("changed.txt", "the user changed it after the installation");
    std::string unchecked = folder.Write("unchecked.txt", "logged without size and checksum");
    // An "add" file item carrying the given size and SHA-256 text.
    auto item = [](const std::string& path, const std::string& size, const std::string& sum) {
        return "<file action=\"add\" filename=\"" + path + "\" size=\"" + size + "\" sha256=\"" + sum + "\"/>";
    };
    // The log frame is written into the uninstaller file. The app name is blank; kept is named by
    // a "remove" item; gone matches its size and checksum. changed gives size 10 and gone's
    // checksum, so it matches neither. unchecked has no size or checksum. A before_uninstall
    // program, /bin/false, always fails.
    WriteLogFrame(uninstaller, "<?xml version=\"1.0\"?><uninstall version=\"2.0\"><appname> </appname><files>"
                               "<file action=\"remove\" filename=\"" + kept + "\"/>" +
                                   item(gone, std::to_string(fs::file_size(gone)), FileSha256(gone)) +
                                   item(changed, "10", FileSha256(gone)) + "<file action=\"add\" filename=\"" +
                                   unchecked + "\"/></files><runapps><runapp action=\"add\" cmdline=\"/bin/false\" "
                               "whenstart=\"before_uninstall\"/></runapps></uninstall>");
    TUninstall uninstall;
    ASSERT_TRUE(uninstall.ReadLog(uninstaller));
    EXPECT_EQ(uninstall.DisplayName(), "Uninstall");  // a blank name gives the file's name
    // a program that fails makes the result false, and the rest is still undone
    EXPECT_FALSE(uninstall.Uninstall());
    // A "remove" item does not delete its file.
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(gone));
    // The uninstaller file itself is deleted as well.
    EXPECT_FALSE(fs::exists(uninstaller));
    // what is not the file installed stays, and the report says so
    EXPECT_TRUE(fs::exists(changed));
    EXPECT_TRUE(fs::exists(unchecked));
    // Both files the uninstaller cannot show to be unchanged get a "Kept" line; unchecked comes
    // first, changed second.
    EXPECT_EQ(uninstall.Report.Kept, (std::vector<std::string>{"Kept " + unchecked + ": it changed after the installation",
                                                               "Kept " + changed + ": it changed after the installation"}));

    std::string bad = folder.Write("Uninstall2", "x");
    // An item with the action "move" is still read.
    WriteLogFrame(bad, "<uninstall><files><file action=\"move\" filename=\"x\"/></files></uninstall>");
    TUninstall strict;
    ASSERT_TRUE(strict.ReadLog(bad));
    // The unknown action only fails when the log is undone, as an ESetupError.
    EXPECT_THROW(strict.Uninstall(), ESetupError);
}
