// Key texts and small registry helpers.
#include "Platform/RegistryTools.h"

#include "qlib/TextTools.h"
#include "qlib/Trace.h"

namespace {

// Pairs a root's full and short name with its handle; both tables below are searched in order and
// the first match wins.
struct TRootName {
    const char* FullName;
    const char* ShortName;
    HKEY Root;
};

// RootFromKey's table of seven roots, where HKEY_USERS is spelled "HKU", so "HKUS" is not found
// here.
constexpr TRootName InstallerRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", "HKPD", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", "HKDD", HKEY_DYN_DATA},
};

// StrToRootKey's table of five roots, where HKEY_USERS is spelled "HKUS", so "HKU" is not found
// here; there is no HKPD or HKDD row.
constexpr TRootName PlayerRoots[] = {
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_USERS", "HKUS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
};

// Only one backslash is removed: "\\HKCU" becomes "\HKCU", whose root part is then empty.
std::string_view DropLeadingBackslash(std::string_view key)
{
    if (key.starts_with('\\'))
        key.remove_prefix(1);
    return key;
}

} // namespace

HKEY RootFromKey(const std::string& key)
{
    if (key.empty())
        throw ERegistryException("Cannot extract registry root from empty Key");
    // Upper-casing first lets "hkcu" match "HKCU".
    std::string upper = UpperCase(key);
    std::string_view rest = DropLeadingBackslash(upper);
    // When there is no further backslash, find returns npos and substr keeps the whole rest, so
    // "\hkcu" gives "HKCU".
    std::string_view name = rest.substr(0, rest.find('\\'));
    for (const auto& root : InstallerRoots)
        if (name == root.FullName || name == root.ShortName)
            return root.Root;
    throw ERegistryException(FormatText("Unknown registry root of Key %s", key.c_str()));
}

std::string PathFromKey(const std::string& key)
{
    if (key.empty())
        throw ERegistryException("Cannot extract registry KeyName from empty Key");
    // Unlike RootFromKey, the text keeps its case and the root part is not checked, so any first
    // part is cut away.
    std::string_view rest = DropLeadingBackslash(key);
    size_t slash = rest.find('\\');
    // For "HKCU\Software\X", slash is 4 and the result "\Software\X" keeps its leading backslash.
    return slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
}

std::string FullKeyName(HKEY root, const std::string& path)
{
    std::string name = RootKeyName(root);
    if (name.empty())
        throw ERegistryException("Unknown registry root!");
    // For root HKEY_CURRENT_USER, "Software" gives "HKEY_CURRENT_USER\Software", and an empty path
    // gives just the root name.
    return name + (path.empty() || path.starts_with('\\') ? "" : "\\") + path;
}

std::string ReadRegistryString(HKEY root, const std::string& key, const std::string& valueName)
{
    TRegistry registry(root);
    try {
        // A key that does not open and any ERegistryException from opening or reading both give
        // "".
        return registry.OpenKeyReadOnly(key) ? registry.ReadString(valueName) : "";
    } catch (const ERegistryException&) {
        return "";
    }
}

HKEY StrToRootKey(const std::string& name)
{
    std::string upper = UpperCase(name);
    for (const auto& root : PlayerRoots)
        if (upper == root.ShortName || upper == root.FullName)
            return root.Root;
    throw ERegistryException(FormatText("StrToRootKey failed. Unknown RootKey \"%s\"", name.c_str()));
}

std::string ReadRegistryString(const std::string& keyText, const std::string& valueName)
{
    // For "HKCU\Software\X", the root part is "HKCU" and the key "\Software\X"; with no backslash,
    // substr(0, npos) takes the whole text as the root and the key is "".
    size_t slash = keyText.find('\\');
    HKEY root = StrToRootKey(keyText.substr(0, slash));
    return ReadRegistryString(root, slash == std::string::npos ? "" : "\\" + keyText.substr(slash + 1), valueName);
}

std::string UserChoiceKey(const std::string& extension)
{
    // For "TXT" the key part becomes ".txt".
    std::string lower = LowerCase(extension);
    if (!lower.starts_with('.'))
        lower.insert(0, ".");
    return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + lower +
           "\\UserChoice";
}

bool IsUserChoice(const std::string& progIdPrefix, const std::string& extension)
{
    // For prefix "App" and extension "TXT", this expects "App.txt"; std::string == compares
    // case-sensitively.
    return ReadRegistryString(UserChoiceKey(extension), "Progid") == progIdPrefix + "." + LowerCase(extension);
}
