// The updater against a real local server: the information file, the version rules, the
// check policy, and installing items that run only when their digest matches.
#include "Updater/UpdateManager.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Builds an information file with a player element of the given name, version and download
// address, an optional Polish and English description, and extra elements after the player such as
// an items list; description false gives a file without the description the parser needs.
std::string InfoFile(const std::string& version, const std::string& name = "Qorva Player",
                     const std::string& file = "http://www.qorvaplayer.example/QorvaPlayerSetup",
                     bool description = true, const std::string& items = "")
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<info><player name=\"" + name + "\" version=\"" + version +
                       "\" filesize=\"12 MB\" file=\"" + file + "\">";
    if (description)
        text += "<description><item lang=\"pl\">Nowa wersja: szybsza</item><item lang=\"en\">New version</item>"
                "</description>";
    return text + "</player>" + items + "</info>";
}

// Runs one check against host and returns how it ended.
std::pair<int, int> Check(TUpdater& updater, TCallLoop& loop)
{
    int newVersions = 0, failures = 0;
    updater.OnNewVersion = [&newVersions](TUpdater&) { ++newVersions; };
    updater.OnCheckFailed = [&failures](TUpdater&) { ++failures; };
    updater.CheckNow();
    // The wait gives up after 20 seconds; the counts then show what happened by that time.
    loop.RunUntil([&] { return updater.State().Has(usChecked) || updater.State().Has(usFailed); }, 20000);
    loop.RunFor(100);
    return {newVersions, failures};
}

} // namespace

TEST(UpdateInfo, ReadsTheInformationFile)
{
    // A comma as decimal separator reads the same as a point: "3,6" and "3.6" both give 3.6.
    auto info = ParseUpdateInfo(InfoFile("3,6"));
    ASSERT_TRUE(info);
    EXPECT_DOUBLE_EQ(info->NewestVersion, 3.6);
    EXPECT_EQ(info->Name, "Qorva Player");
    EXPECT_EQ(info->FileSize, "12 MB");
    EXPECT_EQ(info->PolishDescription, "Nowa wersja: szybsza");
    EXPECT_EQ(info->EnglishDescription, "New version");
    EXPECT_DOUBLE_EQ(ParseUpdateInfo(InfoFile("3.6"))->NewestVersion, 3.6);

    // The name "n" and file "f" pass elsewhere in this test, so the missing description alone
    // rejects the file.
    EXPECT_FALSE(ParseUpdateInfo(InfoFile("9", "n", "f", false))) << "without a description nothing counts";
    // A version that is not a number rejects the whole file.
    EXPECT_FALSE(ParseUpdateInfo(InfoFile("three")));
    EXPECT_FALSE(ParseUpdateInfo("<html>404 Not Found</html>"));
    // A description whose bytes cannot be read as text does not reject the file; its English
    // description instead starts with "CANNOT TRANSLATE (2): Error " followed by the reason, which
    // rfind at position 0 checks.
    EXPECT_EQ(ParseUpdateInfo("<info><player name=\"x\" version=\"1\" file=\"f\"><description><item>\xff\xfe"
                              "</item></description></player></info>")
                  ->EnglishDescription.rfind("CANNOT TRANSLATE (2): Error ", 0),
              0u);

    // The second item has an empty name and is dropped, so of two items only one is kept.
    auto withItems = ParseUpdateInfo(InfoFile("1", "n", "f", true,
                                              "<items><item name=\"Codec\" file=\"http://h/c.run\" sha256=\"ab\" "
                                              "size=\"1 MB\" clsid=\"{1}\">A codec</item><item name=\"\"/></items>"));
    ASSERT_EQ(withItems->Items.size(), 1u);
    EXPECT_EQ(withItems->Items[0].Name, "Codec");
    EXPECT_EQ(withItems->Items[0].Sha256, "ab");
    EXPECT_EQ(withItems->Items[0].Description, "A codec");
}

TEST(Updater, ReportsOnlyANewerCompleteVersion)
{
    TempFolder files;
    LocalHttpServer server({"--files", files.Path});
    const std::string host = "127.0.0.1:" + std::to_string(server.Port);
    const struct {
        std::string Info;
        int NewVersions;
        int Failures = 0;  // an answer that is no information file is a failed check
    } cases[] = {
        {InfoFile("3,6"), 1},
        {InfoFile("3.6"), 1},
        {InfoFile("3.5"), 0},
        {InfoFile("2.9"), 0},
        {InfoFile("4", ""), 0},
        {InfoFile("4", "Qorva Player", ""), 0},
        {InfoFile("4", "Qorva Player", "f", false), 0, 1},
        {"garbage <<<", 0, 1},
    };
    for (const auto& c : cases) {
        files.Write("QorvaPlayerInfo.xml", c.Info);
        // A new loop and updater for each case, so no state carries over from the previous answer.
        TCallLoop loop;
        TUpdater updater(host, "/files/QorvaPlayerInfo.xml", 3.5, loop.Dispatcher());
        auto [newVersions, failures] = Check(updater, loop);
        EXPECT_EQ(newVersions, c.NewVersions) << c.Info;
        EXPECT_EQ(failures, c.Failures) << c.Info;
        // The final state is usFailed where a failure is expected and usChecked otherwise, never
        // both.
        EXPECT_TRUE(updater.State().Has(c.Failures ? usFailed : usChecked));
    }

    TCallLoop loop;
    TUpdater missing(host, "/files/nothing.xml", 3.5, loop.Dispatcher());
    EXPECT_EQ(Check(missing, loop), std::make_pair(0, 1)) << "a 404 page is no information";
    // An address where nothing answers also ends in one failure and no version report.
    TUpdater unreachable("127.0.0.1:1", "/x.xml", 3.5, loop.Dispatcher());
    EXPECT_EQ(Check(unreachable, loop), std::make_pair(0, 1));
    EXPECT_TRUE(unreachable.State().Has(usFailed));
}

TEST(UpdateInfo, AddressesAreMadeWholeAgainstTheInformationFile)
{
    const std::string base = "http://127.0.0.1:8080/download/QorvaPlayerInfo.xml";
    // Traced against the base: "/files/good.run" keeps scheme and host and replaces the whole
    // path, "good.run" replaces only the last segment to give /download/good.run,
    // "//mirror.example" keeps only the scheme http, a full address stays as it is, and an empty
    // one stays empty.
    const struct {
        const char* Address;
        const char* Whole;
    } cases[] = {
        {"/files/good.run", "http://127.0.0.1:8080/files/good.run"},
        {"good.run", "http://127.0.0.1:8080/download/good.run"},
        {"//mirror.example/a.run", "http://mirror.example/a.run"},
        {"https://other.example/a.run", "https://other.example/a.run"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveAddress(c.Address, base), c.Whole) << c.Address;
    // A base with no path acts as if its path were "/", so the relative name lands directly under
    // the host.
    EXPECT_EQ(ResolveAddress("a.run", "http://host"), "http://host/a.run");
}

// What the update window says after a check, for every way the server can answer.
TEST(UpdateManager, TellsHowTheCheckEnded)
{
    TempFolder files;
    files.Write("same.xml", InfoFile("1"));
    files.Write("newer.xml", InfoFile("2"));
    files.Write("empty.xml", "");
    files.Write("page.xml", "<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>");
    files.Write("junk.xml", std::string("\x89PNG\r\n\x1a\n binary junk", 20));
    LocalHttpServer server({"--files", files.Path});
    const std::string host = "127.0.0.1:" + std::to_string(server.Port);
    // Message numbers 2713 and 2716 get format strings so the HTTP status and the transfer's words
    // can be seen filled in; any other number comes back as "text" plus the number.
    auto text = [](int number) {
        switch (number) {
        case 2713: return std::string("HTTP %d");
        case 2716: return std::string("no answer: %s");
        default: return "text" + std::to_string(number);
        }
    };
    // same.xml holds version 1, equal to the installed 1.0, and so gets a message; newer.xml holds
    // 2, which is reported as a new version and leaves the check message empty; the binary junk,
    // like the HTML page, counts as not information.
    const struct {
        const char* Path;
        TCheckOutcome Outcome;
        std::string Message;
    } cases[] = {
        {"/files/same.xml", coInformation, "text2711"},
        {"/files/newer.xml", coInformation, ""},
        {"/files/empty.xml", coEmptyAnswer, "text2714"},
        {"/files/page.xml", coNotInformation, "text2715"},
        {"/files/junk.xml", coNotInformation, "text2715"},
        {"/servererror", coHttpError, "HTTP 500"},
        {"/notfound", coHttpError, "HTTP 404"},
        {"/garbage", coNoAnswer, "no answer: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TCallLoop loop;
        TUpdater updater(host, c.Path, 1.0, loop.Dispatcher());
        // The updater has not run yet, so its outcome gives no message.
        EXPECT_EQ(UpdateCheckMessage(updater, text), "") << "nothing to say before a check";
        Check(updater, loop);
        EXPECT_EQ(updater.CheckOutcome(), c.Outcome);
        std::string message = UpdateCheckMessage(updater, text);
        // Only the start is compared, because the no-answer message goes on with words from the
        // transfer that cannot be known in advance.
        EXPECT_EQ(message.substr(0, std::string(c.Message).size()), c.Message);
        if (c.Outcome == coNoAnswer) {
            EXPECT_GT(message.size(), c.Message.size()) << "the transfer's own words follow";
        }
    }
}

// A server that trickles one byte every 2 s is given up after the whole check's time.
TEST(Updater, ASlowTrickleEndsTheCheckInTime)
{
    LocalHttpServer server;
    TCallLoop loop;
    TUpdater updater("127.0.0.1:" + std::to_string(server.Port), "/drip", 1.0, loop.Dispatcher());
    // The whole check may take at most 3 s, and the 15 s bound on the test's own clock shows the
    // limit cut the trickle off instead of letting it run on.
    updater.Limits().TotalSeconds = 3;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Check(updater, loop), std::make_pair(0, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(updater.CheckOutcome(), coNoAnswer);
    // The detail names the 3 s limit, so the failure explains why the check ended.
    EXPECT_NE(updater.CheckDetail().find("longer than 3 s"), std::string::npos) << updater.CheckDetail();
}

// An information file that names its downloads by a path on its own server.
TEST(Updater, ServerRelativeAddressesPointAtTheInformationFilesServer)
{
    TempFolder files;
    // Both the setup and the item are given as paths on the server, and both must come back as
    // full addresses on the local server that served the information file.
    files.Write("QorvaPlayerInfo.xml",
                InfoFile("2", "Qorva Player", "/files/QorvaPlayerSetup", true,
                         "<items><item name=\"Codec\" file=\"/files/good.run\" sha256=\"ab\">A codec</item></items>"));
    LocalHttpServer server({"--files", files.Path});
    TCallLoop loop;
    TUpdater updater("127.0.0.1:" + std::to_string(server.Port), "/download/QorvaPlayerInfo.xml", 1.0, loop.Dispatcher());
    EXPECT_EQ(Check(updater, loop), std::make_pair(1, 0));
    TUpdateInfo info = updater.Information();
    EXPECT_EQ(info.DownloadAddress, server.Url("/files/QorvaPlayerSetup"));
    ASSERT_EQ(info.Items.size(), 1u);
    EXPECT_EQ(info.Items[0].DownloadAddress, server.Url("/files/good.run"));
}

TEST(UpdateManager, ChecksOnceUnlessForced)
{
    TempFolder files;
    files.Write("QorvaPlayerInfo.xml", InfoFile("9"));
    LocalHttpServer server({"--files", files.Path});
    TCallLoop loop;
    // The manager is given only the server address and builds the information address itself,
    // ending in /download/QorvaPlayerInfo.xml; version 9 is newer than 1.0.
    TUpdateManager manager("http://127.0.0.1:" + std::to_string(server.Port), 1.0, loop.Dispatcher(), nullptr);
    int newVersions = 0;
    manager.OnNewVersion = [&newVersions](TUpdater&) { ++newVersions; };
    EXPECT_EQ(manager.Updater().InformationUrl(),
              "http://127.0.0.1:" + std::to_string(server.Port) + "/download/QorvaPlayerInfo.xml");
    manager.Check(false);
    loop.RunUntil([&] { return newVersions == 1; }, 20000);
    EXPECT_EQ(newVersions, 1);
    // Straight after a finished check, an unforced check starts nothing, while a forced one sets
    // usChecking at once, before any answer.
    manager.Check(false);
    EXPECT_FALSE(manager.Updater().State().Has(usChecking)) << "a second automatic check does nothing";
    manager.Check(true);
    EXPECT_TRUE(manager.Updater().State().Has(usChecking)) << "a forced check runs again";
    // The forced check is waited out, so nothing is still running when the manager and the loop
    // are destroyed.
    loop.RunUntil([&] { return manager.Updater().State().Has(usChecked); }, 20000);
}

TEST(UpdateManager, RunsADownloadOnlyWhenItsDigestMatches)
{
    TempFolder files, work;
    const std::string marker = work / "ran";
    // Each run appends one line to the marker file, so its contents count how many downloads ran.
    const std::string script = "#!/bin/sh\necho ran >> '" + marker + "'\n";
    files.Write("good.run", script);
    // bad.run has the same bytes as good.run, so the Tampered item fails only because the digest
    // it names does not match.
    files.Write("bad.run", script);
    const std::string digest = FileSha256(files / "good.run");
    // A SHA-256 digest written in hex is 64 characters.
    ASSERT_EQ(digest.size(), 64u);
    LocalHttpServer server({"--files", files.Path});

    TCallLoop loop;
    // Message 2718 gets a format string so a failed download shows its reason, here the 404
    // status.
    TUpdateManager manager("127.0.0.1:" + std::to_string(server.Port), 1.0, loop.Dispatcher(), [](int number) {
        return number == 2718 ? std::string("Download failed: %s") : "text" + std::to_string(number);
    });
    std::vector<std::string> statuses;
    std::vector<std::pair<std::string, bool>> done;
    std::vector<std::string> localFiles;
    manager.OnItemStatus = [&](const TItemToInstall& item, const std::string& status, int) {
        statuses.push_back(item.Name + " - " + status);
        if (!item.LocalFile.empty())
            localFiles.push_back(item.LocalFile);
    };
    manager.OnItemDone = [&](const TItemToInstall& item, bool installed) { done.emplace_back(item.Name, installed); };

    auto item = [&](const std::string& name, const std::string& file, const std::string& sha256) {
        TItemToInstall result;
        result.Name = name;
        result.DownloadAddress = server.Url("/files/" + file);
        result.Sha256 = sha256;
        return result;
    };
    // Four items: a matching digest, a digest that does not match, no digest at all, and a file
    // the server does not have.
    manager.Install({item("Good", "good.run", digest), item("Tampered", "bad.run", std::string(64, '0')),
                     item("Unsigned", "good.run", ""), item("Missing", "none.run", digest)});
    // The wait ends once all four items have reported done, whether installed or not.
    loop.RunUntil([&] { return done.size() == 4; }, 30000);

    EXPECT_EQ(done, (std::vector<std::pair<std::string, bool>>{
                        {"Good", true}, {"Tampered", false}, {"Unsigned", false}, {"Missing", false}}));
    std::ifstream ran(marker);
    std::string lines((std::istreambuf_iterator<char>(ran)), std::istreambuf_iterator<char>());
    // Unsigned downloads the same good.run, so a second line would mean an item without a digest
    // had been run.
    EXPECT_EQ(lines, "ran\n") << "only the download whose digest matched ran";
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Good - text2708"), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Tampered - text2717"), statuses.end())
        << "the checksum does not match";
    // The item the server lacks is the last to report, and its failure fills the %s with 404.
    EXPECT_EQ(statuses.back(), "Missing - Download failed: 404");
    // Each local file reported during installation must be gone afterwards, must lie outside the
    // work folder, and must sit in a folder with mode 0700, open only to its owner.
    for (const auto& file : localFiles) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file << " is deleted afterwards";
        EXPECT_EQ(file.find(work.Path), std::string::npos);
        struct stat folder{};
        ASSERT_EQ(stat(std::filesystem::path(file).parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << "downloads wait in a private folder";
    }
}

TEST(UpdateCommand, PrintsWhatTheServerSays)
{
    TempFolder files;
    files.Write("QorvaPlayerInfo.xml", InfoFile("3,6"));
    LocalHttpServer server({"--files", files.Path});
    // The server holds version 3,6 and the command is told it runs 3.5, so it prints version 3.6
    // and newer: yes with exit code 0.
    auto result = RunProgram("qorva", {"update", "check", "--server", "127.0.0.1:" + std::to_string(server.Port),
                                       "--version", "3.5"});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_NE(result.Output.find("version: 3.6\nnewer: yes\n"), std::string::npos) << result.Output;
    EXPECT_NE(result.Output.find("description (pl): Nowa wersja: szybsza\n"), std::string::npos);
    // Nothing answers on port 1, so the command exits with 1, and its error names the full
    // information address built from the server.
    result = RunProgram("qorva", {"update", "check", "--server", "127.0.0.1:1"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("no answer from http://127.0.0.1:1/download/QorvaPlayerInfo.xml"), std::string::npos);
}

TEST(Updater, ThePlaceholderServerIsNeverAsked)
{
    const struct {
        const char* Host;
        bool Placeholder;
    } cases[] = {{"www.qorvaplayer.example", true}, {"https://www.qorvaplayer.example/x", true},
                 {"host.invalid:80", true}, {"a.TEST", true}, {"127.0.0.1:8080", false},
                 {"http://updates.example.com", false}, {"example", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPlaceholderServer(c.Host), c.Placeholder) << c.Host;
    TCallLoop loop;
    TUpdater updater("www.qorvaplayer.example", "/download/QorvaPlayerInfo.xml", 1.0, loop.Dispatcher());
    // A check aimed at a placeholder host ends as one failure, with no version reported.
    EXPECT_EQ(Check(updater, loop), std::make_pair(0, 1));
}
