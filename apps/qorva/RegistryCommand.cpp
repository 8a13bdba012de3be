// qorva registry: reading and writing the file-backed registry.
#include "Commands.h"

#include "Platform/Registry.h"
#include "Platform/RegistryTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <cstdint>
#include <cstdio>

namespace {

// Implements get, set and delete on the file-backed registry, dispatched from the Subcommands
// table. Each command turns its ROOT\KEY argument into a root handle, a path and a printable full
// name with ParseKey, then opens a TRegistry on that root and works on the key through it.
// HexBytes, ParseHexBytes and SplitAtBars map value types to and from text. Malformed arguments
// throw UsageError, while a failure after the arguments are accepted is printed by Fail and gives
// ecFailure.
#define GET_USAGE                                                                                \
    "Usage: qorva registry get ROOT\\KEY [NAME]\n"                                               \
    "  Prints the value NAME of the key (without NAME: the key's default value): strings as\n"   \
    "  they are, dword in decimal, binary as hex bytes (\"01 ff\"), multi one string per line.\n"
#define SET_USAGE                                                                                 \
    "Usage: qorva registry set ROOT\\KEY [NAME VALUE...] [--type sz|expand|dword|binary|multi]\n" \
    "  Without NAME creates the key; with NAME writes VALUE as the type (default sz), creating\n"  \
    "  the key when missing. NAME \"\" is the key's default value. dword: decimal or 0x hex;\n"   \
    "  binary: hex bytes (\"01 ff\", \"01,ff\" or \"01ff\"); multi: one VALUE is split at \"|\",\n" \
    "  several VALUEs are one string each.\n"
#define DELETE_USAGE                                                                           \
    "Usage: qorva registry delete ROOT\\KEY [NAME]\n"                                          \
    "  With NAME deletes that value (\"\" for the default value), without NAME the key with\n" \
    "  all its subkeys.\n"

const char GroupUsage[] =
    GET_USAGE "\n" SET_USAGE "\n" DELETE_USAGE
    "\n"
    "ROOT: HKEY_CURRENT_USER or HKCU, HKEY_LOCAL_MACHINE or HKLM, HKEY_CLASSES_ROOT or HKCR,\n"
    "HKEY_USERS or HKU or HKUS, HKEY_CURRENT_CONFIG or HKCC, HKEY_PERFORMANCE_DATA or HKPD,\n"
    "HKEY_DYN_DATA or HKDD. The hives are kept in $QORVA_REGISTRY_DIR when it is set.\n";

struct TKeyArgument {
    HKEY Root;
    std::string Path;  // from the root, starting with "\" ("" for the root itself)
    // Root and path together as printed in messages.
    std::string FullName;
};

TKeyArgument ParseKey(const std::string& text)
{
    TKeyArgument key {};
    try {
        // When RootFromKey does not recognise the root, the text before the first backslash is
        // tried with StrToRootKey before the argument is refused.
        key.Root = RootFromKey(text);
    } catch (const ERegistryException&) {
        try {
            key.Root = StrToRootKey(text.substr(0, text.find('\\')));  // also knows "HKUS"
        } catch (const ERegistryException&) {
            throw UsageError("\"" + text + "\" does not start with a root key");
        }
    }
    key.Path = PathFromKey(text);
    key.FullName = FullKeyName(key.Root, key.Path);
    return key;
}

std::string HexBytes(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes)
        text += FormatText(text.empty() ? "%02x" : " %02x", unsigned(byte));
    return text;
}

std::string ParseHexBytes(const std::string& text)
{
    std::string bytes;
    auto digit = [&](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        // OR-ing 0x20 folds upper-case letters to lower case, so "FF" and "ff" read the same.
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return (c | 0x20) - 'a' + 10;
        throw UsageError("binary VALUE must be hex bytes, not \"" + text + "\"");
    };
    size_t start = 0;
    // Tokens are split at spaces and commas. A one-digit token is one byte ("1" gives 0x01), an
    // even-length token is read in pairs ("01ff" gives 0x01 0xff), and an odd length above one
    // such as "abc" is refused. Empty tokens from doubled or trailing separators add nothing.
    while (start < text.size()) {
        size_t end = text.find_first_of(" ,", start);
        std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (token.size() == 1)
            bytes += char(digit(token[0]));
        else if (token.size() % 2)
            throw UsageError("binary VALUE must be hex bytes, not \"" + text + "\"");
        for (size_t i = 0; token.size() > 1 && i < token.size(); i += 2)
            bytes += char(digit(token[i]) << 4 | digit(token[i + 1]));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return bytes;
}

std::vector<std::string> SplitAtBars(const std::string& text)
{
    std::vector<std::string> strings;
    // Every bar starts a new string, so "a||b" gives "a", "" and "b", and an empty text gives a
    // single empty string.
    for (size_t start = 0, end;; start = end + 1) {
        end = text.find('|', start);
        strings.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return strings;
    }
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "qorva registry: %s\n", message.c_str());
    return ecFailure;
}

int RunGet(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.empty() || arguments.size() > 2)
        throw UsageError("get takes ROOT\\KEY and an optional NAME");
    TKeyArgument key = ParseKey(arguments[0]);
    std::string name = arguments.size() > 1 ? arguments[1] : "";
    TRegistry registry(key.Root);
    if (!registry.OpenKeyReadOnly(key.Path))
        return Fail("key \"" + key.FullName + "\" not found");
    if (!registry.ValueExists(name))
        return Fail((name.empty() ? std::string("the default value") : "value \"" + name + "\"") + " of \"" +
                    key.FullName + "\" not found");
    // dword values print as unsigned, so a stored -1 prints as 4294967295. A type that is not
    // recognised is shown as hex bytes like binary data.
    switch (registry.GetDataType(name)) {
    case rdString:
    case rdExpandString:
        std::printf("%s\n", registry.ReadString(name).c_str());
        break;
    case rdInteger:
        std::printf("%u\n", unsigned(registry.ReadInteger(name)));
        break;
    case rdMultiString:
        for (const auto& text : registry.ReadMultiString(name))
            std::printf("%s\n", text.c_str());
        break;
    case rdBinary:
    case rdUnknown:
        std::printf("%s\n", HexBytes(registry.ReadBinaryData(name)).c_str());
        break;
    }
    return ecSuccess;
}

int RunSet(Arguments& arguments)
{
    std::string type = TakeOption(arguments, "type").value_or("sz");
    RejectUnknownOptions(arguments);
    if (type != "sz" && type != "expand" && type != "dword" && type != "binary" && type != "multi")
        throw UsageError("unknown --type \"" + type + "\" (sz, expand, dword, binary or multi)");
    if (arguments.empty())
        throw UsageError("set needs ROOT\\KEY");
    TKeyArgument key = ParseKey(arguments[0]);
    TRegistry registry(key.Root);
    std::string cannotWrite = "cannot write \"" + key.FullName + "\" (hive " + RegistryHivePath(key.Root) + ")";
    if (arguments.size() == 1)
        return registry.CreateKey(key.Path) ? ecSuccess : Fail(cannotWrite);
    std::string name = arguments[1];
    Arguments values(arguments.begin() + 2, arguments.end());
    // multi takes any number of VALUEs, even none, which writes an empty list. Every other type
    // takes exactly one.
    if (type != "multi" && values.size() != 1)
        throw UsageError("set with NAME takes one VALUE" + std::string(type == "sz" ? "" : " for --type " + type));
    std::optional<long long> number;
    if (type == "dword") {
        number = ParseInteger(values[0]);
        // The range accepts both signed and unsigned 32-bit readings: -1 and 4294967295 store the
        // same bits.
        if (!number || *number < INT32_MIN || *number > UINT32_MAX)
            throw UsageError("dword VALUE must be a 32-bit number, not \"" + values[0] + "\"");
    }
    // Every VALUE is parsed before the key is opened for writing, so a malformed VALUE leaves the
    // registry unchanged.
    std::string bytes = type == "binary" ? ParseHexBytes(values[0]) : "";
    if (!registry.OpenKey(key.Path, true))
        return Fail(cannotWrite);
    try {
        if (type == "sz")
            registry.WriteString(name, values[0]);
        else if (type == "expand")
            registry.WriteExpandString(name, values[0]);
        else if (type == "dword")
            registry.WriteInteger(name, int(uint32_t(*number)));
        else if (type == "binary")
            registry.WriteBinaryData(name, bytes);
        else if (values.size() == 1)
            registry.WriteMultiString(name, SplitAtBars(values[0]));
        else
            registry.WriteMultiString(name, values);
    } catch (const ERegistryException& error) {
        return Fail(cannotWrite + ": " + error.what());
    }
    return ecSuccess;
}

int RunDelete(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.empty() || arguments.size() > 2)
        throw UsageError("delete takes ROOT\\KEY and an optional NAME");
    TKeyArgument key = ParseKey(arguments[0]);
    TRegistry registry(key.Root);
    // A missing key is reported as not found rather than as a write failure.
    if (!registry.KeyExists(key.Path))
        return Fail("key \"" + key.FullName + "\" not found");
    std::string cannotWrite = "cannot write \"" + key.FullName + "\" (hive " + RegistryHivePath(key.Root) + ")";
    if (arguments.size() == 1) {
        // A path that is empty or only backslashes names the root itself, which is refused.
        if (key.Path.find_first_not_of('\\') == std::string::npos)
            return Fail("a root key cannot be deleted");
        return registry.DeleteKey(key.Path) ? ecSuccess : Fail(cannotWrite);
    }
    const std::string& name = arguments[1];
    if (!registry.OpenKey(key.Path, false))
        return Fail(cannotWrite);
    if (!registry.ValueExists(name))
        return Fail("value \"" + name + "\" of \"" + key.FullName + "\" not found");
    return registry.DeleteValue(name) ? ecSuccess : Fail(cannotWrite);
}

const TSubcommand Subcommands[] = {
    {"get", GET_USAGE, RunGet}, {"set", SET_USAGE, RunSet}, {"delete", DELETE_USAGE, RunDelete}};

int RunRegistry(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup RegistryCommand = {"registry", "the file-backed registry", GroupUsage, RunRegistry};
