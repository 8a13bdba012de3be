/*
 * Tests TRegistry, which keeps each root key's data in a text hive file named after the root. That
 * file lives in the folder named by QORVA_REGISTRY_DIR. The fixture points that variable at a
 * fresh temporary folder before each test and clears it and QORVA_TRACE afterwards, so no test
 * sees another's hives. The checks compare the exact bytes written, read files exported elsewhere,
 * and follow names, typed reads, deletes and sizes. They also run several processes writing at
 * once, and cover damaged or unreadable hives, refused permissions and where hives live when the
 * variable is not set.
 */
#include "Platform/Registry.h"
#include "qlib/FileTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every hive of a test lives in its own temporary folder.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override { UseFolder(Folder.Path); }
    // Clearing both variables keeps a later test, including the plain RegistryHivePath test, from
    // inheriting this folder or the trace file.
    void TearDown() override
    {
        unsetenv("QORVA_REGISTRY_DIR");
        unsetenv("QORVA_TRACE");
    }
    // The overwrite flag of 1 lets a test switch folders midway, as the round-trip test does with
    // its copy.
    static void UseFolder(const std::string& folder) { setenv("QORVA_REGISTRY_DIR", folder.c_str(), 1); }
    std::string Hive(const std::string& name = "HKEY_CURRENT_USER") const { return Folder / (name + ".reg"); }
    // Sorted because directory iteration order is unspecified; the damage test checks entries by
    // index.
    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder Folder;
};

// Worked format rules from the expected text. Each parent key gets its own empty section although
// only the last was written. Backslashes and quotes in strings are escaped, and the default value
// is written as @. The dword -2 appears as fffffffe, that is 2^32 - 2. Expand strings, multi
// strings and a plain string holding a newline are written as hex of two-byte little-endian
// characters with a terminating NUL. For {"a","b"} that is a, NUL, b, NUL, then one more NUL
// ending the list, giving ten bytes.
TEST_F(RegistryTest, WritesTheExportFormatExactly)
{
    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Qorva\\Player", true));
    registry.WriteString("Path", "C:\\Program Files\\\"Qorva\"");
    registry.WriteString("", "default");
    registry.WriteInteger("Count", -2);
    registry.WriteBinaryData("Bytes", std::string("\x00\xff\x10", 3));
    registry.WriteExpandString("Home", "%A%");
    registry.WriteMultiString("List", {"a", "b"});
    registry.WriteString("Lines", "x\ny");
    EXPECT_EQ(*ReadFileBytes(Hive()),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Qorva]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Qorva\\Player]\n"
              "\"Path\"=\"C:\\\\Program Files\\\\\\\"Qorva\\\"\"\n"
              "@=\"default\"\n"
              "\"Count\"=dword:fffffffe\n"
              "\"Bytes\"=hex:00,ff,10\n"
              "\"Home\"=hex(2):25,00,41,00,25,00,00,00\n"
              "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
              "\"Lines\"=hex(1):78,00,0a,00,79,00,00,00\n"
              "\n");
}

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile)
{
    // 4 + 100 = 104 bytes, enough to make the hex line continue onto further lines in the file.
    const std::string binary = std::string("\x00\x01\xfe\xff", 4) + std::string(100, '\x5a');  // wraps lines
    const std::string text = "Zażółć \"gęślą\" \\ jaźń\ttab";
    {
        TRegistry registry(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Clients\\Media\\Qorva [1]\\Capabilities", true));
        registry.WriteString("Text", text);
        registry.WriteString("Lines", "one\r\ntwo\n");
        registry.WriteString("", "");
        registry.WriteExpandString("Expand", "%ProgramFiles%\\Qorva");
        // The extremes check that the signed-to-dword conversion holds at both ends.
        registry.WriteInteger("Min", INT32_MIN);
        registry.WriteInteger("Max", INT32_MAX);
        registry.WriteBinaryData("Binary", binary);
        // Empty binary data still keeps its binary type, as GetDataType checks below.
        registry.WriteBinaryData("Empty", "");
        registry.WriteMultiString("Multi", {"first", "", "ünïcode", "a|b"});
        // A name holding quotes, a backslash and an equals sign must be escaped in the file and
        // unescaped on reading.
        registry.WriteString("Name \"with\" \\ = marks", "v");
    }
    // A copy in another folder is read from the file, never from what this process remembers.
    TempFolder copy;
    std::filesystem::copy_file(Hive("HKEY_LOCAL_MACHINE"), copy / "HKEY_LOCAL_MACHINE.reg");
    UseFolder(copy.Path);
    TRegistry registry(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Clients\\Media\\Qorva [1]\\Capabilities"));
    EXPECT_EQ(registry.ReadString("Text"), text);
    EXPECT_EQ(registry.ReadString("Lines"), "one\r\ntwo\n");
    EXPECT_TRUE(registry.ValueExists(""));
    EXPECT_EQ(registry.GetDataType("Expand"), rdExpandString);
    EXPECT_EQ(registry.ReadString("Expand"), "%ProgramFiles%\\Qorva");
    EXPECT_EQ(registry.ReadInteger("Min"), INT32_MIN);
    EXPECT_EQ(registry.ReadInteger("Max"), INT32_MAX);
    EXPECT_EQ(registry.ReadBinaryData("Binary"), binary);
    EXPECT_EQ(registry.GetDataType("Empty"), rdBinary);
    EXPECT_EQ(registry.ReadBinaryData("Empty"), "");
    // The stored list ends at an empty string, so empty strings are not written.
    EXPECT_EQ(registry.ReadMultiString("Multi"), (std::vector<std::string>{"first", "ünïcode", "a|b"}));
    EXPECT_EQ(registry.ReadString("Name \"with\" \\ = marks"), "v");
    // Value names come back in the order they were first written, including the empty default
    // name.
    EXPECT_EQ(registry.GetValueNames(),
              (std::vector<std::string>{"Text", "Lines", "", "Expand", "Min", "Max", "Binary", "Empty", "Multi",
                                        "Name \"with\" \\ = marks"}));
}

TEST_F(RegistryTest, ReadsFilesExportedElsewhere)
{
    // UTF-16 with a byte-order mark and CR LF, as exported on Windows, with comments,
    // continued hex lines, other hex types and deletions.
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n; comment\r\n"
                       "[HKEY_CLASSES_ROOT\\.avi]\r\n@=\"QorvaPlayer_3.5.avi\"\r\n\"Gone\"=\"x\"\r\n\"Gone\"=-\r\n"
                       "\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n"
                       "\"Path\"=hex(2):25,00,\\\r\n  41,00,25,00,00,00\r\n"
                       "[HKEY_CLASSES_ROOT\\Old\\Sub]\r\n[-hkey_classes_root\\OLD]\r\n";
    // A byte-order mark of FF FE means little-endian. Following each char with a zero byte gives
    // valid UTF-16 only because the text is ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char c : text)
        utf16 += std::string{c, '\0'};
    std::ofstream(Hive("HKEY_CLASSES_ROOT"), std::ios::binary) << utf16;

    TRegistry registry(HKEY_CLASSES_ROOT);
    // ".AVI" finds the section written as ".avi", since key names ignore case.
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\.AVI"));
    EXPECT_EQ(registry.ReadString(""), "QorvaPlayer_3.5.avi");
    // The "Gone"=- line deletes the value set on the line before it.
    EXPECT_FALSE(registry.ValueExists("Gone"));
    // The hex(b) type has no data type of its own here, yet its bytes can still be read raw.
    EXPECT_EQ(registry.GetDataType("Quad"), rdUnknown);
    EXPECT_EQ(registry.ReadBinaryData("Quad"), "\x01\x02\x03\x04\x05\x06\x07\x08");
    // The trailing backslash joins the hex line with the indented one after it before the bytes
    // are decoded.
    EXPECT_EQ(registry.ReadString("Path"), "%A%");
    // The [-...] section removes the key together with its subkey, matching the name in another
    // case.
    EXPECT_FALSE(registry.KeyExists("\\Old"));
    EXPECT_TRUE(std::filesystem::exists(Hive("HKEY_CLASSES_ROOT")));  // a well-formed file is not set aside

    // The old format keeps string data in single bytes.
    Folder.Write("HKEY_CURRENT_CONFIG.reg", "REGEDIT4\n\n[HKEY_CURRENT_CONFIG\\X]\n\"E\"=hex(2):25,41,25,00\n");
    TRegistry old(HKEY_CURRENT_CONFIG);
    ASSERT_TRUE(old.OpenKeyReadOnly("X"));
    EXPECT_EQ(old.ReadString("E"), "%A%");
}

// The first spelling of a key or value name stays even when later writes use another case. Case
// folding also covers non-ASCII letters, since the lower-case spelling finds the upper-case name.
TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Qorva\\Player", true));
    registry.WriteString("LastSkin", "a");
    // Both a different case and a trailing backslash still reach the same key.
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\qorva\\pLAYER\\", true));
    registry.WriteString("LASTSKIN", "b");
    registry.WriteString("ŻÓŁW", "c");
    EXPECT_EQ(registry.ReadString("żółw"), "c");
    // The stored name stays "LastSkin" although the second write spelled it "LASTSKIN" and changed
    // its data to "b".
    EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"LastSkin", "ŻÓŁW"}));
    EXPECT_EQ(registry.ReadString("lastskin"), "b");
    registry.CloseKey();
    // After CloseKey, a path without a leading backslash is taken from the root.
    EXPECT_TRUE(registry.KeyExists("software\\QORVA"));
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\software"));
    EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{"Qorva"});
    // A relative key text goes on from the open key.
    ASSERT_TRUE(registry.OpenKeyReadOnly("QORVA\\Player"));
    // CurrentPath keeps the spelling used to open the key ("software" from the open above, then
    // "QORVA\\Player"), not the stored "Software", and has no leading backslash.
    EXPECT_EQ(registry.CurrentPath(), "software\\QORVA\\Player");
    EXPECT_EQ(registry.ReadString("LastSkin"), "b");
}

// Worked sizes: "abc" plus NUL is 4. The list {"ab","c"} is 3 + 2 plus the closing NUL, which is
// 6. A dword is 4, and a missing value gives -1.
TEST_F(RegistryTest, TypedReadsDeletesAndSizes)
{
    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\A\\B\\C", true));
    registry.WriteString("Text", "abc");
    registry.WriteMultiString("List", {"ab", "c"});
    registry.WriteInteger("Number", 7);
    EXPECT_EQ(registry.ReadString("Missing"), "");
    EXPECT_EQ(registry.GetDataType("Missing"), rdUnknown);
    EXPECT_EQ(registry.GetDataSize("Missing"), -1);
    // Stored strings include their terminating NUL.
    EXPECT_EQ(registry.GetDataSize("Text"), 4);
    EXPECT_EQ(registry.GetDataSize("List"), 6);
    EXPECT_EQ(registry.GetDataSize("Number"), 4);
    // Checked by hand rather than with EXPECT_THROW so that the exact message can be compared.
    try {
        registry.ReadInteger("Text");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& error) {
        EXPECT_STREQ(error.what(), "Invalid data type for 'Text'");
    }
    EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(registry.ReadString("Number"), ERegistryException);
    EXPECT_THROW(registry.ReadMultiString("Text"), ERegistryException);
    EXPECT_THROW(registry.ReadBinaryData("Text"), ERegistryException);

    // Value deletion ignores case, and a second delete of the same value reports false.
    EXPECT_TRUE(registry.DeleteValue("TEXT"));
    EXPECT_FALSE(registry.DeleteValue("Text"));
    EXPECT_FALSE(registry.OpenKey("\\A\\Missing", false));
    EXPECT_EQ(registry.CurrentPath(), "A\\B\\C");  // a failed open keeps the open key

    TRegistry other(HKEY_CURRENT_USER);
    EXPECT_FALSE(other.DeleteKey("\\"));  // the root itself
    // Deleting \a\b takes its subkey C with it but leaves the parent A.
    EXPECT_TRUE(other.DeleteKey("\\a\\b"));
    EXPECT_FALSE(other.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(other.KeyExists("\\A"));
    EXPECT_FALSE(other.DeleteKey("\\a\\b"));
    // The first object's key is gone now: writing to it fails instead of bringing it back.
    EXPECT_THROW(registry.WriteString("Text", "x"), ERegistryException);
    EXPECT_FALSE(other.KeyExists("\\A\\B"));

    // A key opened read-only takes no writes; names the text cannot hold are refused.
    ASSERT_TRUE(registry.OpenKey("\\A", false));
    EXPECT_THROW(registry.WriteString("Bad\nName", "x"), ERegistryException);
    EXPECT_FALSE(registry.CreateKey("Bad\nKey"));
    // Unlike the open above, a read-only open refuses every write, and nothing is stored
    // afterwards.
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\A"));
    EXPECT_THROW(registry.WriteString("x", "y"), ERegistryException);
    EXPECT_FALSE(registry.ValueExists("x"));

    // The last key gone, no hive file holding only its header stays; a new key brings it back.
    EXPECT_TRUE(other.DeleteKey("\\A"));
    EXPECT_FALSE(std::filesystem::exists(Hive()));
    EXPECT_FALSE(other.KeyExists("\\A"));
    ASSERT_TRUE(other.OpenKey("\\A", true));
    EXPECT_TRUE(std::filesystem::exists(Hive()));
}

// Four children each write 25 values under one key. Any write lost to a race would leave fewer
// than 100 names.
TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int Processes = 4, ValuesEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < Processes; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TRegistry registry(HKEY_CURRENT_USER);
            bool ok = registry.OpenKey("\\Software\\Shared", true);
            for (int i = 0; ok && i < ValuesEach; ++i)
                registry.WriteInteger("P" + std::to_string(p) + "V" + std::to_string(i), p * 100 + i);
            // _exit leaves the child without running destructors or the test framework's exit
            // handling on objects copied from the parent.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // A child counts as passing only when it exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Shared"));
    EXPECT_EQ(registry.GetValueNames().size(), size_t(Processes * ValuesEach));
    for (int p = 0; p < Processes; ++p)
        for (int i = 0; i < ValuesEach; ++i)
            EXPECT_EQ(registry.ReadInteger("P" + std::to_string(p) + "V" + std::to_string(i)), p * 100 + i);
}

// One damaged line costs that line only: the rest of the hive is read, the hive is written
// again without it, the damaged file is kept aside and the damage is told once.
TEST_F(RegistryTest, DamagedLineIsLeftOutAndTheHiveKeptAside)
{
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
                                "\"before\"=dword:00000001\n\"x\"=dword:0000005O\n\"after\"=\"kept\"\n";
    Folder.Write("HKEY_CURRENT_USER.reg", damaged);
    // The trace file sits in the same folder, which is why four entries are expected below.
    setenv("QORVA_TRACE", (Folder / "trace.log").c_str(), 1);
    std::vector<std::string> told;
    // The handler collects each message so the test can check it is told exactly once.
    SetRegistryDamageHandler([&](const std::string& message) { told.push_back(message); });

    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\A"));
    EXPECT_EQ(registry.ReadInteger("before"), 1);
    EXPECT_EQ(registry.ReadString("after"), "kept");
    EXPECT_FALSE(registry.ValueExists("x"));
    // Writing after the damage rewrites the hive; a fresh object must still find key A there.
    ASSERT_TRUE(registry.OpenKey("\\B", true));
    registry.WriteString("y", "1");
    TRegistry again(HKEY_CURRENT_USER);
    EXPECT_TRUE(again.KeyExists("\\A"));
    // The handler captures the local vector by reference, so it is removed before that vector goes
    // out of scope.
    SetRegistryDamageHandler(nullptr);

    std::vector<std::string> files = FilesInFolder();
    ASSERT_EQ(files.size(), 4u);  // the mended hive, its lock, the kept copy, the trace
    EXPECT_EQ(files[0], "HKEY_CURRENT_USER.reg");
    EXPECT_TRUE(files[1].starts_with("HKEY_CURRENT_USER.reg.corrupt-"));
    EXPECT_EQ(*ReadFileBytes(Folder / files[1]), damaged);
    EXPECT_NE(ReadFileBytes(Hive())->find("\"after\"=\"kept\""), std::string::npos);
    // Exactly one message, although the hive was opened by two objects.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Hive \"" + Hive() + "\" is damaged: line 5 could not be read and was left out; the damaged "
                       "file is kept as \"" + Folder / files[1] + "\"");
}

TEST_F(RegistryTest, HiveWithoutItsHeaderIsKeptAsideAndAFreshOneStarted)
{
    // Binary garbage without the header is no hive: it is set aside and a fresh one started.
    Folder.Write("HKEY_LOCAL_MACHINE.reg", std::string("\x00\x01\x02garbage\xff", 11));
    TRegistry machine(HKEY_LOCAL_MACHINE);
    // The headerless file yields no keys, and no hive file remains at its path.
    EXPECT_TRUE(machine.GetKeyNames().empty());
    EXPECT_FALSE(std::filesystem::exists(Hive("HKEY_LOCAL_MACHINE")));

    // Keys nested deeper than the registry allows are refused, in a file and when created.
    std::string deep;
    // 100000 nested "\k" levels, far past the limit checked below.
    for (int i = 0; i < 100000; ++i)
        deep += "\\k";
    Folder.Write("HKEY_USERS.reg", "Windows Registry Editor Version 5.00\n[HKEY_USERS" + deep + "]\n");
    TRegistry users(HKEY_USERS);
    // Because the file's key is too deep, not even its first level "k" is created.
    EXPECT_FALSE(users.KeyExists("k"));
    // Each level is two characters: 513 levels are refused and 512 are accepted.
    EXPECT_FALSE(users.CreateKey(deep.substr(0, 2 * 513)));
    EXPECT_TRUE(users.CreateKey(deep.substr(0, 2 * 512)));
}

// Runs body in a child process as an ordinary user ("nobody" when the tests run as root);
// returns what body returned, -1 when the child did not get that far.
int AsOrdinaryUser(const std::function<int()>& body)
{
    // The group is dropped before the user, since after setuid the process may no longer change
    // its group. Exit status 255 is kept for setup failure, so body must return below 255, and
    // only the low 8 bits of its result survive.
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(255);
        }
        _exit(body());
    }
    int status = 0;
    // A failed fork, an abnormal end or the 255 setup code all give -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// The uid that AsOrdinaryUser acts as.
uid_t OrdinaryUser()
{
    const passwd* nobody = getpwnam("nobody");
    // Matches the user the child switches to, so the parent can chown files to it beforehand.
    return geteuid() == 0 && nobody ? nobody->pw_uid : geteuid();
}

TEST_F(RegistryTest, HiveThatMayNotBeWrittenFailsCleanly)
{
    {
        TRegistry registry(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Vendor", true));
        registry.WriteString("Kept", "yes");
    }
    const std::string before = *ReadFileBytes(Hive("HKEY_LOCAL_MACHINE"));
    // The folder loses write permission, so no new file, temporary file or lock can be made there.
    ASSERT_EQ(chmod(Folder.Path.c_str(), 0555), 0);
    int failures = AsOrdinaryUser([] {
        int failures = 0;
        TRegistry registry(HKEY_LOCAL_MACHINE);
        // Each call that must fail adds 0 when it returns false; a wrong result adds 1.
        failures += registry.OpenKey("\\SOFTWARE\\Vendor", false);  // exists, but not for writing
        failures += registry.OpenKey("\\SOFTWARE\\New", true);
        failures += registry.CreateKey("\\SOFTWARE\\New");
        failures += registry.DeleteKey("\\SOFTWARE\\Vendor");
        // Reading still works, because only writes need the folder.
        failures += !registry.OpenKeyReadOnly("\\SOFTWARE\\Vendor");
        failures += registry.ReadString("Kept") != "yes";
        failures += registry.DeleteValue("Kept");
        try {
            registry.WriteString("Kept", "no");
            ++failures;
        } catch (const ERegistryException& error) {
            failures += std::string(error.what()) != "Failed to set data for 'Kept'";
        }
        return failures;
    });
    // Write access comes back before the checks below are made.
    chmod(Folder.Path.c_str(), 0755);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(*ReadFileBytes(Hive("HKEY_LOCAL_MACHINE")), before);
    // Only the hive and its lock remain, and the hive's bytes are unchanged.
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg", "HKEY_LOCAL_MACHINE.reg.lock"}));
}

TEST_F(RegistryTest, HiveThatCannotBeReadIsNeverWrittenOver)
{
    // The user may write the folder and the hive, but not read the hive.
    const std::string hive = Folder.Write("HKEY_CURRENT_USER.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\n");
    // The ordinary user owns the folder and the hive and may write both, but mode 0200 denies
    // reading the hive.
    ASSERT_EQ(chown(Folder.Path.c_str(), OrdinaryUser(), gid_t(-1)), 0);
    ASSERT_EQ(chown(hive.c_str(), OrdinaryUser(), gid_t(-1)), 0);
    ASSERT_EQ(chmod(hive.c_str(), 0200), 0);
    // CreateKey must fail and return 0, rather than replace content it could not read with a new
    // hive.
    EXPECT_EQ(AsOrdinaryUser([] { return TRegistry(HKEY_CURRENT_USER).CreateKey("\\B") ? 1 : 0; }), 0);
    chmod(hive.c_str(), 0600);
    EXPECT_EQ(*ReadFileBytes(hive), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\n");
}

// The user root's hive goes under XDG_CONFIG_HOME, while the other roots go under a fixed system
// folder. An unknown root gives an empty path, and QORVA_REGISTRY_DIR overrides both.
TEST(RegistryHivePath, UserAndMachineHivesLiveApart)
{
    unsetenv("QORVA_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", "/tmp/qorva-config", 1);
    EXPECT_EQ(RegistryHivePath(HKEY_CURRENT_USER), "/tmp/qorva-config/qorva/registry/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(RegistryHivePath(HKEY_CLASSES_ROOT), "/var/lib/qorva/registry/HKEY_CLASSES_ROOT.reg");
    EXPECT_EQ(RegistryHivePath(HKEY_DYN_DATA), "/var/lib/qorva/registry/HKEY_DYN_DATA.reg");
    EXPECT_EQ(RegistryHivePath(HKEY(7)), "");
    setenv("QORVA_REGISTRY_DIR", "/tmp/hives", 1);
    EXPECT_EQ(RegistryHivePath(HKEY_LOCAL_MACHINE), "/tmp/hives/HKEY_LOCAL_MACHINE.reg");
    // This test has no fixture, so it clears the variables itself.
    unsetenv("QORVA_REGISTRY_DIR");
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
