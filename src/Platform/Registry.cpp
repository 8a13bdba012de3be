// The registry: hive files, their lock and cache, and the key/value wrapper on top.
#include "Platform/Registry.h"

#include "Platform/RegistryHive.h"
#include "Platform/System.h"
#include "qlib/FileLock.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TRootInfo {
    HKEY Key;
    const char* Name;
    bool PerUser;
};

constexpr TRootInfo Roots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", false},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", true},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", false},   {HKEY_USERS, "HKEY_USERS", false},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", false}, {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", false},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA", false},
};

const char* const MachineHiveFolder = "/var/lib/qorva/registry/";
constexpr uint64_t MaxHiveBytes = 256u << 20;

const TRootInfo* FindRoot(HKEY root)
{
    for (const auto& info : Roots)
        if (info.Key == root)
            return &info;
    return nullptr;
}

// Tells whether a hive file changed since it was read: a rewrite renames a new file in.
struct THiveStamp {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1;
    timespec Modified {};
    bool operator==(const THiveStamp& o) const
    {
        return Device == o.Device && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
               Modified.tv_nsec == o.Modified.tv_nsec;
    }
};

THiveStamp StampOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

struct THiveRead {
    std::unique_ptr<TRegKey> Tree;
    THiveStamp Stamp;
    bool Corrupt = false;
    bool Unreadable = false;  // there, but not a file this process may read
    int ErrorLine = 0;
    std::vector<int> SkippedLines;  // damaged lines left out of Tree
};

std::mutex DamageMutex;
std::function<void(const std::string&)> DamageHandler;
std::vector<std::string> UntoldDamage;  // raised while no handler was set

void TellDamage(const std::string& message)
{
    TraceFormat("[Registry] %s", message.c_str());
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard guard(DamageMutex);
        if (!DamageHandler) {
            UntoldDamage.push_back(message);
            return;
        }
        handler = DamageHandler;
    }
    handler(message);
}

// A missing or unreadable hive reads as empty; one that does not parse is reported corrupt.
THiveRead ReadHive(const std::string& path, const std::string& rootName)
{
    THiveRead read;
    read.Stamp = StampOf(path);
    if (read.Stamp.Size > off_t(MaxHiveBytes)) {
        read.Corrupt = true;
    } else if (auto bytes = ReadFileBytes(path, MaxHiveBytes)) {
        if (auto tree = ParseHive(*bytes, rootName, &read.ErrorLine, &read.SkippedLines))
            read.Tree = std::make_unique<TRegKey>(std::move(*tree));
        else
            read.Corrupt = true;
    } else {
        read.Unreadable = read.Stamp.Size >= 0;
    }
    if (!read.Tree) {
        read.Tree = std::make_unique<TRegKey>();
        read.Tree->Name = rootName;
    }
    return read;
}

// With the hive lock held: renames a corrupt hive to "<hive>.corrupt-<time>" so that a fresh
// one starts and the old text stays for whoever wants to look at it.
bool KeepCorruptHiveAside(const std::string& path, int errorLine)
{
    std::string aside = UnusedStampedName(path, ".corrupt");
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        TraceFormat("[Registry] Hive \"%s\" is corrupt (line %d); kept aside as \"%s\", a fresh one is started",
                    path.c_str(), errorLine, aside.c_str());
        return true;
    }
    TraceFormat("[Registry] Hive \"%s\" is corrupt (line %d) and cannot be kept aside; it reads as empty",
                path.c_str(), errorLine);
    return false;
}

bool CanWrite(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Creates the hive's folder when missing; false when the hive cannot be written.
bool HiveWritable(const std::string& path)
{
    if (path.empty())
        return false;
    std::string folder = ExtractFilePath(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return CanWrite(folder) && (::access(path.c_str(), F_OK) != 0 || CanWrite(path));
}

// With the hive lock held: a hive of which some lines were left out is kept aside as it was
// and written again with what was readable, so the damage is told once and nothing is lost.
// False when it could not be kept aside (then it is not written either).
std::string LineList(const std::vector<int>& lines)
{
    std::string list;
    for (int line : lines)
        list += (list.empty() ? "" : ", ") + std::to_string(line);
    return list;
}

bool MendDamagedHive(const std::string& path, const std::string& rootName, const THiveRead& read)
{
    std::string lines = LineList(read.SkippedLines);
    auto bytes = ReadFileBytes(path, MaxHiveBytes);
    std::string aside = UnusedStampedName(path, ".corrupt");
    if (!bytes || !WriteFileAtomic(aside, *bytes)) {
        TellDamage(FormatText("Hive \"%s\" is damaged: line %s could not be read and is left out; the hive "
                              "cannot be kept aside and is not written",
                              path.c_str(), lines.c_str()));
        return false;
    }
    bool written = WriteFileAtomic(path, FormatHive(*read.Tree, rootName));
    TellDamage(FormatText("Hive \"%s\" is damaged: line %s could not be read and %s left out; the damaged "
                          "file is kept as \"%s\"",
                          path.c_str(), lines.c_str(), written ? "was" : "is", aside.c_str()));
    return true;
}

struct TCachedHive {
    THiveStamp Stamp;
    std::shared_ptr<const TRegKey> Tree;
};

std::mutex CacheMutex;                            // never held while waiting for a hive lock
std::map<std::string, TCachedHive>& Cache()
{
    static std::map<std::string, TCachedHive> cache;
    return cache;
}

void Remember(const std::string& path, const THiveStamp& stamp, std::shared_ptr<const TRegKey> tree)
{
    std::lock_guard guard(CacheMutex);
    Cache()[path] = {stamp, std::move(tree)};
}

// The current tree of a root's hive (read again only when the file changed).
std::shared_ptr<const TRegKey> LoadHive(HKEY root)
{
    std::string path = RegistryHivePath(root);
    if (path.empty())
        return std::make_shared<TRegKey>();
    THiveStamp stamp = StampOf(path);
    {
        std::lock_guard guard(CacheMutex);
        auto it = Cache().find(path);
        if (it != Cache().end() && it->second.Stamp == stamp)
            return it->second.Tree;
    }
    std::string rootName = RootKeyName(root);
    THiveRead read = ReadHive(path, rootName);
    if (!read.SkippedLines.empty()) {
        TFileLock lock(path);
        if (HiveWritable(path) && lock.Locked()) {
            read = ReadHive(path, rootName);  // another process may have mended it meanwhile
            if (!read.SkippedLines.empty() && MendDamagedHive(path, rootName, read))
                read.Stamp = StampOf(path);
        } else {
            TellDamage(FormatText("Hive \"%s\" is damaged: line %s could not be read and is left out", path.c_str(),
                                  LineList(read.SkippedLines).c_str()));
        }
    }
    if (read.Corrupt) {
        TFileLock lock(path);
        if (lock.Locked()) {
            read = ReadHive(path, rootName);  // another process may have mended it meanwhile
            if (read.Corrupt) {
                KeepCorruptHiveAside(path, read.ErrorLine);
                read.Stamp = StampOf(path);
            }
        } else {
            TraceFormat("[Registry] Hive \"%s\" is corrupt (line %d); it reads as empty", path.c_str(), read.ErrorLine);
        }
    }
    std::shared_ptr<const TRegKey> tree = std::move(read.Tree);
    Remember(path, read.Stamp, tree);
    return tree;
}

// Applies change to the newest state of a root's hive under its lock and writes the result
// back atomically. False when the hive cannot be written or change reports false (nothing
// is written then).
template <typename Change>
bool ModifyHive(HKEY root, Change change)
{
    std::string path = RegistryHivePath(root);
    if (!HiveWritable(path))
        return false;
    TFileLock lock(path);
    if (!lock.Locked())
        return false;
    std::string rootName = RootKeyName(root);
    THiveRead read = ReadHive(path, rootName);
    // Never write over a hive whose contents were not read.
    if (read.Unreadable || (read.Corrupt && !KeepCorruptHiveAside(path, read.ErrorLine)))
        return false;
    if (!read.SkippedLines.empty() && !MendDamagedHive(path, rootName, read))
        return false;
    if (!change(*read.Tree))
        return false;
    // A hive without keys and values is no file: the last key deleted leaves nothing behind.
    if (read.Tree->Values.empty() && read.Tree->SubKeys.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            TraceFormat("[Registry] Cannot remove the empty hive \"%s\"", path.c_str());
            return false;
        }
    } else if (!WriteFileAtomic(path, FormatHive(*read.Tree, rootName))) {
        TraceFormat("[Registry] Cannot write hive \"%s\"", path.c_str());
        return false;
    }
    Remember(path, StampOf(path), std::move(read.Tree));
    return true;
}

// Names that the hive text can hold: no control characters (a line break would end the line).
bool ValidName(const std::string& name)
{
    for (unsigned char c : name)
        if (c < 0x20)
            return false;
    return true;
}

bool ValidPath(const std::vector<std::string>& path)
{
    if (path.size() > MaxKeyDepth)
        return false;
    for (const auto& name : path)
        if (!ValidName(name))
            return false;
    return true;
}

ERegistryException SetDataError(const std::string& name)
{
    return ERegistryException(FormatText("Failed to set data for '%s'", name.c_str()));
}

ERegistryException DataTypeError(const std::string& name)
{
    return ERegistryException(FormatText("Invalid data type for '%s'", name.c_str()));
}

TRegDataType DataTypeOf(uint32_t type)
{
    switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    case REG_MULTI_SZ: return rdMultiString;
    }
    return rdUnknown;
}

} // namespace

void SetRegistryDamageHandler(std::function<void(const std::string& message)> handler)
{
    std::vector<std::string> untold;
    {
        std::lock_guard guard(DamageMutex);
        DamageHandler = handler;
        if (handler)
            untold.swap(UntoldDamage);
    }
    for (const auto& message : untold)
        handler(message);
}

std::string RootKeyName(HKEY root)
{
    const TRootInfo* info = FindRoot(root);
    return info ? info->Name : "";
}

std::string RegistryHivePath(HKEY root)
{
    const TRootInfo* info = FindRoot(root);
    if (!info)
        return "";
    std::string file = std::string(info->Name) + ".reg";
    const char* relocated = std::getenv("QORVA_REGISTRY_DIR");
    if (relocated && *relocated)
        return IncludeTrailingSeparator(relocated) + file;
    if (info->PerUser)
        return UserConfigFolder() + "/qorva/registry/" + file;
    return MachineHiveFolder + file;
}

void TRegistry::SetRootKey(HKEY rootKey)
{
    Root = rootKey;
    CloseKey();
}

std::string TRegistry::CurrentPath() const
{
    std::string path;
    for (const auto& name : Current)
        path += (path.empty() ? "" : "\\") + name;
    return path;
}

std::vector<std::string> TRegistry::Resolve(const std::string& key) const
{
    std::vector<std::string> path = key.starts_with('\\') ? std::vector<std::string>() : Current;
    for (auto& name : SplitKeyPath(key))
        path.push_back(std::move(name));
    return path;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::vector<std::string> path = Resolve(key);
    if (LoadHive(Root)->FindKey(path)) {
        if (!HiveWritable(RegistryHivePath(Root)))
            return false;  // like a key that exists but may not be written to
    } else if (!canCreate || !CreateKey(key)) {
        return false;
    }
    Current = std::move(path);
    ReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    std::vector<std::string> path = Resolve(key);
    if (!LoadHive(Root)->FindKey(path))
        return false;
    Current = std::move(path);
    ReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    Current.clear();
    ReadOnly = false;
}

bool TRegistry::CreateKey(const std::string& key)
{
    std::vector<std::string> path = Resolve(key);
    if (!ValidPath(path))
        return false;
    if (LoadHive(Root)->FindKey(path))
        return true;
    return ModifyHive(Root, [&](TRegKey& tree) {
        tree.CreateKey(path);
        return true;
    });
}

bool TRegistry::DeleteKey(const std::string& key)
{
    std::vector<std::string> path = Resolve(key);
    return !path.empty() && ModifyHive(Root, [&](TRegKey& tree) { return tree.DeleteKey(path); });
}

bool TRegistry::KeyExists(const std::string& key) const
{
    return LoadHive(Root)->FindKey(Resolve(key)) != nullptr;
}

namespace {

// A value of the open key, read from the current state of the hive; null when missing.
std::shared_ptr<const TRegValue> FindValue(HKEY root, const std::vector<std::string>& path, const std::string& name)
{
    auto tree = LoadHive(root);
    const TRegKey* key = tree->FindKey(path);
    const TRegValue* value = key ? key->FindValue(name) : nullptr;
    return value ? std::shared_ptr<const TRegValue>(tree, value) : nullptr;
}

} // namespace

bool TRegistry::ValueExists(const std::string& name) const
{
    return FindValue(Root, Current, name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    auto value = FindValue(Root, Current, name);
    return value ? DataTypeOf(value->Type) : rdUnknown;
}

int TRegistry::GetDataSize(const std::string& name) const
{
    auto value = FindValue(Root, Current, name);
    if (!value)
        return -1;
    bool terminated = value->Type == REG_SZ || value->Type == REG_EXPAND_SZ || value->Type == REG_MULTI_SZ;
    return int(value->Data.size()) + (terminated ? 1 : 0);
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return !ReadOnly && ModifyHive(Root, [&](TRegKey& tree) {
        TRegKey* key = tree.FindKey(Current);
        return key && key->DeleteValue(name);
    });
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> names;
    auto tree = LoadHive(Root);
    if (const TRegKey* key = tree->FindKey(Current))
        for (const auto& [upper, subKey] : key->SubKeys)
            names.push_back(subKey->Name);
    return names;
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    auto tree = LoadHive(Root);
    if (const TRegKey* key = tree->FindKey(Current))
        for (const auto& value : key->Values)
            names.push_back(value.Name);
    return names;
}

void TRegistry::WriteValue(const std::string& name, uint32_t type, std::string data)
{
    if (ReadOnly || !ValidName(name))
        throw SetDataError(name);
    bool written = ModifyHive(Root, [&](TRegKey& tree) {
        TRegKey* key = tree.FindKey(Current);
        if (!key)
            return false;  // deleted since it was opened
        key->SetValue({name, type, std::move(data)});
        return true;
    });
    if (!written)
        throw SetDataError(name);
}

std::string TRegistry::ReadString(const std::string& name) const
{
    auto value = FindValue(Root, Current, name);
    if (!value)
        return "";
    if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ)
        throw DataTypeError(name);
    return value->Data;
}

// A string ends at its first NUL, as the stored form is NUL-terminated.
void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    WriteValue(name, REG_SZ, value.substr(0, value.find('\0')));
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    WriteValue(name, REG_EXPAND_SZ, value.substr(0, value.find('\0')));
}

int TRegistry::ReadInteger(const std::string& name) const
{
    auto value = FindValue(Root, Current, name);
    if (!value)
        throw ERegistryException(FormatText("Failed to get data for '%s'", name.c_str()));
    if (value->Type != REG_DWORD || value->Data.size() != 4)
        throw DataTypeError(name);
    return int(DwordValue(value->Data));
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    WriteValue(name, REG_DWORD, DwordData(uint32_t(value)));
}

std::string TRegistry::ReadBinaryData(const std::string& name) const
{
    auto value = FindValue(Root, Current, name);
    if (!value)
        return "";
    TRegDataType type = DataTypeOf(value->Type);
    if (type != rdBinary && type != rdUnknown)
        throw DataTypeError(name);
    return value->Data;
}

void TRegistry::WriteBinaryData(const std::string& name, std::string_view bytes)
{
    WriteValue(name, REG_BINARY, std::string(bytes));
}

std::vector<std::string> TRegistry::ReadMultiString(const std::string& name) const
{
    auto value = FindValue(Root, Current, name);
    if (!value)
        return {};
    if (value->Type != REG_MULTI_SZ)
        throw DataTypeError(name);
    std::vector<std::string> strings;
    for (size_t start = 0, end; start < value->Data.size(); start = end + 1) {
        end = value->Data.find('\0', start);
        strings.push_back(value->Data.substr(start, end - start));
    }
    return strings;
}

// Empty strings are left out: the stored list ends at the first empty string.
void TRegistry::WriteMultiString(const std::string& name, const std::vector<std::string>& strings)
{
    std::string data;
    for (const auto& text : strings) {
        std::string string = text.substr(0, text.find('\0'));
        if (!string.empty())
            data.append(string).push_back('\0');
    }
    WriteValue(name, REG_MULTI_SZ, std::move(data));
}
