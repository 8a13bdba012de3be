/*
 * Tests helpers that split key text such as "HKCU\\Software\\X" into a root and a path, join them
 * back into a full name, map root names to roots and read a single string value. Other helpers
 * build a file extension's UserChoice key and check which program id it holds. Raised turns an
 * expected ERegistryException into its message so that messages can be compared with EXPECT_EQ,
 * and gives "" when nothing is thrown.
 */
#include "Platform/RegistryTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The message of the exception that call raises ("" when it raises none).
std::string Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ERegistryException& error) {
        return error.what();
    }
    return "";
}

// RootFromKey takes long and short root names in any case and allows one leading backslash.
TEST(RegistryTools, RootFromKey)
{
    struct Row {
        const char* Key;
        HKEY Root;
    } rows[] = {
        {"HKEY_CLASSES_ROOT\\.avi", HKEY_CLASSES_ROOT}, {"HKCR", HKEY_CLASSES_ROOT},
        {"hkcu\\Software", HKEY_CURRENT_USER},         {"\\HKLM\\SOFTWARE\\X", HKEY_LOCAL_MACHINE},
        {"HKU\\.DEFAULT", HKEY_USERS},                 {"HKEY_USERS", HKEY_USERS},
        {"HKPD", HKEY_PERFORMANCE_DATA},               {"HKEY_PERFORMANCE_DATA\\x", HKEY_PERFORMANCE_DATA},
        {"HKCC\\System", HKEY_CURRENT_CONFIG},         {"HKDD", HKEY_DYN_DATA},
        {"hkey_dyn_data\\a", HKEY_DYN_DATA},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RootFromKey(row.Key), row.Root) << row.Key;
    EXPECT_EQ(Raised([] { RootFromKey(""); }), "Cannot extract registry root from empty Key");
    // RootFromKey does not accept "HKUS", although StrToRootKey below does.
    EXPECT_EQ(Raised([] { RootFromKey("HKUS\\x"); }), "Unknown registry root of Key HKUS\\x");
    // Two leading backslashes leave an empty first part, which is no root.
    EXPECT_EQ(Raised([] { RootFromKey("\\\\HKCU"); }), "Unknown registry root of Key \\\\HKCU");
}

// PathFromKey returns the text from the first backslash after the root, with an optional single
// leading backslash first. So "HKCU" gives "", and "HKCU\\" gives "\\".
TEST(RegistryTools, PathFromKeyAndFullKeyName)
{
    struct Row {
        const char* Key;
        const char* Path;
    } rows[] = {
        {"HKCU\\Software\\Vendor\\App", "\\Software\\Vendor\\App"},
        {"\\HKLM\\SOFTWARE", "\\SOFTWARE"},
        {"HKCU", ""},
        {"\\HKCU", ""},
        {"HKCU\\", "\\"},
        {"Anything\\x", "\\x"},  // the root is not looked at
    };
    for (const auto& row : rows)
        EXPECT_EQ(PathFromKey(row.Key), row.Path) << row.Key;
    EXPECT_EQ(Raised([] { PathFromKey(""); }), "Cannot extract registry KeyName from empty Key");

    EXPECT_EQ(FullKeyName(HKEY_CURRENT_USER, "\\Software\\X"), "HKEY_CURRENT_USER\\Software\\X");
    // FullKeyName adds the separating backslash when the path lacks one, and adds none for an
    // empty path.
    EXPECT_EQ(FullKeyName(HKEY_LOCAL_MACHINE, "SOFTWARE"), "HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(FullKeyName(HKEY_DYN_DATA, ""), "HKEY_DYN_DATA");
    EXPECT_EQ(Raised([] { FullKeyName(HKEY(42), "\\x"); }), "Unknown registry root!");
}

// StrToRootKey accepts "HKUS" but not "HKU", the reverse of RootFromKey above; case is ignored.
TEST(RegistryTools, StrToRootKey)
{
    struct Row {
        const char* Name;
        HKEY Root;
    } rows[] = {
        {"HKLM", HKEY_LOCAL_MACHINE}, {"hkey_local_machine", HKEY_LOCAL_MACHINE},
        {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"Hkcr", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKUS", HKEY_USERS},         {"HKEY_USERS", HKEY_USERS},
        {"HKCC", HKEY_CURRENT_CONFIG}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StrToRootKey(row.Name), row.Root) << row.Name;
    // Names only the installer's table knows.
    for (const char* name : {"HKU", "HKPD", "HKDD", "HKEY_DYN_DATA", ""})
        EXPECT_EQ(Raised([&] { StrToRootKey(name); }), "StrToRootKey failed. Unknown RootKey \"" + std::string(name) + "\"");
}

TEST(RegistryTools, ReadRegistryStringAndUserChoice)
{
    TempFolder folder;
    // Hives go to a temporary folder; the variable is cleared at the end because this test has no
    // fixture.
    setenv("QORVA_REGISTRY_DIR", folder.Path.c_str(), 1);
    {
        TRegistry registry(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.avi\\UserChoice", true));
        registry.WriteString("Progid", "QorvaPlayer_3.5.avi");
        registry.WriteInteger("Number", 1);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mkv\\UserChoice", true));
        registry.WriteString("Progid", "Other.mkv");
    }
    // UserChoiceKey lowercases the extension and adds the dot when it is missing: "AVI" becomes
    // ".avi" and ".Mp4" becomes ".mp4".
    EXPECT_EQ(UserChoiceKey("AVI"),
              "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.avi\\UserChoice");
    EXPECT_EQ(UserChoiceKey(".Mp4"),
              "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mp4\\UserChoice");
    // The value name matches in any case.
    EXPECT_EQ(ReadRegistryString(UserChoiceKey("avi"), "progid"), "QorvaPlayer_3.5.avi");
    // Data that is not a string, missing keys and missing values all give "" rather than an
    // exception.
    EXPECT_EQ(ReadRegistryString(UserChoiceKey("avi"), "Number"), "");  // not a string
    EXPECT_EQ(ReadRegistryString("HKCU\\Software\\Missing", "x"), "");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mkv\\UserChoice", "Progid"),
              "Other.mkv");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "\\Software", "x"), "");
    // An unknown root is not turned into "": it throws with the StrToRootKey message.
    EXPECT_EQ(Raised([] { ReadRegistryString("HKXX\\Software", "x"); }), "StrToRootKey failed. Unknown RootKey \"HKXX\"");

    // The stored id must equal the given id plus a dot and the lowercased extension. The id itself
    // is compared with its case, while the extension's case is ignored. "mkv" holds another id and
    // "mp4" has no key, so both fail.
    EXPECT_TRUE(IsUserChoice("QorvaPlayer_3.5", "avi"));
    EXPECT_TRUE(IsUserChoice("QorvaPlayer_3.5", "AVI"));
    EXPECT_FALSE(IsUserChoice("qorvaplayer_3.5", "avi"));
    EXPECT_FALSE(IsUserChoice("QorvaPlayer_3.5", "mkv"));
    EXPECT_FALSE(IsUserChoice("QorvaPlayer_3.5", "mp4"));
    unsetenv("QORVA_REGISTRY_DIR");
}

} // namespace
