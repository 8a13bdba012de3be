// The registry: keys and typed values kept in one ".reg" text file (hive) per root key,
// keys matched without regard to case, every change an atomic rewrite under a file lock.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The predefined root keys.
enum HKEY : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000,
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
    HKEY_USERS = 0x80000003,
    HKEY_PERFORMANCE_DATA = 0x80000004,
    HKEY_CURRENT_CONFIG = 0x80000005,
    HKEY_DYN_DATA = 0x80000006,
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary, rdMultiString };

// Raised by the typed reads and writes ("Failed to set data for 'Name'", ...).
struct ERegistryException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Full name of a root key ("HKEY_CURRENT_USER"); empty for a value that is no root key.
std::string RootKeyName(HKEY root);

// The hive file of a root key: every hive in $QORVA_REGISTRY_DIR when set; else the
// current user's in $XDG_CONFIG_HOME/qorva/registry/ and the machine-wide ones in
// /var/lib/qorva/registry/ (writable only with the rights to that folder).
std::string RegistryHivePath(HKEY root);

// Who hears of a damaged hive: its lines that did not parse were left out, the hive was
// written again without them and the damaged file kept aside. Messages raised before a
// handler is set are handed to it when it is set. Called on the thread that read the hive.
void SetRegistryDamageHandler(std::function<void(const std::string& message)> handler);

// One open key of one root, like the toolkit's registry wrapper. A key text starting with
// "\" is a path from the root; any other is relative to the open key. Not thread-safe itself;
// several objects (also in several processes) may work on the same hive at once.
class TRegistry {
public:
    explicit TRegistry(HKEY rootKey = HKEY_CURRENT_USER) : Root(rootKey) {}

    HKEY RootKey() const { return Root; }
    void SetRootKey(HKEY rootKey);        // also closes the open key
    std::string CurrentPath() const;      // path of the open key, "" for the root

    // Opens key for reading and writing, creating it (and its parents) when canCreate.
    // False when it is missing (and not created) or the hive cannot be written.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();                      // back to the root key
    bool CreateKey(const std::string& key);
    bool DeleteKey(const std::string& key);  // with all its subkeys; false when missing
    bool KeyExists(const std::string& key) const;

    // Values of the open key; an empty name means the key's default value.
    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;  // rdUnknown when missing
    int GetDataSize(const std::string& name) const;            // bytes as stored; -1 when missing
    bool DeleteValue(const std::string& name);
    std::vector<std::string> GetKeyNames() const;    // subkeys of the open key, sorted
    std::vector<std::string> GetValueNames() const;  // in the order they were created

    // Reads raise ERegistryException for a value of another type; a missing value reads as
    // empty, except for ReadInteger, which raises. Writes raise when the hive cannot be written.
    std::string ReadString(const std::string& name) const;  // string or expandable string
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    int ReadInteger(const std::string& name) const;
    void WriteInteger(const std::string& name, int value);
    std::string ReadBinaryData(const std::string& name) const;
    void WriteBinaryData(const std::string& name, std::string_view bytes);
    std::vector<std::string> ReadMultiString(const std::string& name) const;
    void WriteMultiString(const std::string& name, const std::vector<std::string>& strings);

private:
    std::vector<std::string> Resolve(const std::string& key) const;
    void WriteValue(const std::string& name, uint32_t type, std::string data);

    HKEY Root;
    std::vector<std::string> Current;  // path of the open key, one name per level
    bool ReadOnly = false;
};
