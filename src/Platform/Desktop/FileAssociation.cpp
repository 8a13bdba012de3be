// File associations: the registry classes as the player has always written them, plus the
// freedesktop desktop entry and default applications that make them work on the desktop.
#include "Platform/Desktop/FileAssociation.h"

#include "Platform/Desktop/DesktopAssociations.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

// Left empty, MimeTypes gives nothing and UpdateDesktop returns at once, so registrations then
// touch the registry only.
std::function<std::vector<std::string>(const std::string& extension)> MimeTypesOfExtension;

namespace {

const char* const CapabilitiesKey = "\\SOFTWARE\\Clients\\Media\\";
const char* const FileExtsKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.";
// The desktop default each type had before we took it, put back when we let it go.
const char* const PreviousDefaultsKey = "\\Software\\Qorva\\Player\\PreviousDefaultApplications";
// Set when the desktop database's cache did not exist before our first registration, so that
// taking everything back removes the cache too.
const char* const DesktopCacheKey = "\\Software\\Qorva\\Player\\DesktopCache";
// Set when the user's mimeapps.list did not exist before our first registration, so that
// taking everything back removes the list once nothing is left in it.
const char* const MimeAppsListKey = "\\Software\\Qorva\\Player\\MimeAppsList";

// Message of the last exception caught by RegisterAssociation or RemoveAllAssociations; cleared
// when each starts and by RenewAssociation, read by LastAssociationError.
std::string LastError;

// Lower-cased before splitting, so "AVI,Mkv" gives "avi" and "mkv".
std::vector<std::string> ExtensionList(const std::string& extensions)
{
    return SplitList(LowerCase(extensions), ',');
}

// Per-extension class name: identifier "X" and extension "avi" give "X.avi"; the extension keeps
// the case it is passed with.
std::string ClassOf(const TRegisterAssociationData& data, const std::string& extension)
{
    return data.ClassIdentifier + "." + extension;
}

// Machine-wide keys are written only with the rights of the machine's administrator.
bool MachineWritable() { return geteuid() == 0; }

// Drops empty names and "application/octet-stream", the generic binary type. The lookup's order is
// kept, so the main type stays first, which IsAssociated relies on.
std::vector<std::string> MimeTypes(const std::string& extension)
{
    std::vector<std::string> types;
    if (MimeTypesOfExtension)
        for (const auto& type : MimeTypesOfExtension(extension))
            if (!type.empty() && type != "application/octet-stream")
                types.push_back(type);
    return types;
}

// The extensions whose class is ours now: created by us (the description in its default).
std::vector<std::string> OurExtensions(const TRegisterAssociationData& data)
{
    TRegistry classes(HKEY_CLASSES_ROOT);
    std::string prefix = LowerCase(data.ClassIdentifier + ".");
    std::vector<std::string> ours;
    for (const auto& name : classes.GetKeyNames()) {
        // rfind at position 0 matches only at the start, so "X.avi" has the lower-cased prefix
        // "x.", and the rest of the name is the extension.
        if (LowerCase(name).rfind(prefix, 0) != 0)
            continue;
        TRegistry key(HKEY_CLASSES_ROOT);
        // A substring test of the description: RegisterClass writes "Description (.ext)", so a
        // class under our prefix without the description is not counted as ours.
        if (key.OpenKeyReadOnly("\\" + name) && key.ReadString("").find(data.Description) != std::string::npos)
            ours.push_back(LowerCase(name.substr(prefix.size())));
    }
    return ours;
}

std::set<std::string> TypesOf(const std::vector<std::string>& extensions)
{
    // A set, so a type shared by two extensions appears once.
    std::set<std::string> types;
    for (const auto& extension : extensions)
        for (const auto& type : MimeTypes(extension))
            types.insert(type);
    return types;
}

// Runs only with machine rights. A failed write to RegisteredApplications is ignored without a
// trace; a capabilities key that cannot be opened stops the two writes below.
void WriteMachineCapabilities(const TRegisterAssociationData& data)
{
    TRegistry machine(HKEY_LOCAL_MACHINE);
    std::string capabilities = CapabilitiesKey + data.ClassIdentifier + "\\Capabilities";
    try {
        if (machine.OpenKey("\\SOFTWARE\\RegisteredApplications\\", true))
            machine.WriteString(data.ClassIdentifier, capabilities.substr(1));
    } catch (const ERegistryException&) {
    }
    if (!machine.OpenKey(capabilities, true)) {
        TraceFormat("[RegisterAssociation] Warning: cannot set ApplicationDescription to registry (\"%s\").",
                    data.Description.c_str());
        return;
    }
    try {
        machine.WriteExpandString("ApplicationDescription", data.Description);
    } catch (const ERegistryException&) {
        TraceFormat("[RegisterAssociation] Warning: cannot set ApplicationDescription to registry (\"%s\").",
                    data.Description.c_str());
    }
    try {
        machine.WriteExpandString("ApplicationName", data.ClassIdentifier);
    } catch (const ERegistryException&) {
        TraceFormat("[RegisterAssociation] Warning: cannot set ApplicationName to registry (\"%s\")",
                    data.ClassIdentifier.c_str());
    }
}

void RegisterClass(const TRegisterAssociationData& data, const std::string& extension)
{
    std::string classKey = "\\" + ClassOf(data, extension);
    TRegistry classes(HKEY_CLASSES_ROOT);
    // Any registry exception in this chain skips its remaining steps and is only traced; the user
    // and machine writes below still run.
    try {
        classes.OpenKey(classKey, true);
        // The "(.ext)" suffix keeps the description as a substring, which is how OurExtensions,
        // RemoveClass and the other checks tell our classes apart.
        classes.WriteString("", data.Description + " (." + extension + ")");
        classes.OpenKey(classKey + "\\DefaultIcon", true);
        classes.WriteString("", data.ExecutablePath + ",0");
        classes.OpenKey(classKey + "\\shell\\open\\command", true);
        classes.WriteString("", "\"" + data.ExecutablePath + "\" /AutoText \"%1\"");
        // A false return is turned into an exception so it reaches the same trace as the thrown
        // failures.
        if (!classes.OpenKey("\\." + extension, true))
            throw ERegistryException("cannot open");
        classes.WriteString("", ClassOf(data, extension));
    } catch (const ERegistryException&) {
        TraceFormat("[RegisterAssociation] Warning: cannot set \"%s\" to \"\\%s\"", ClassOf(data, extension).c_str(),
                    ("." + extension).c_str());
    }
    TRegistry user(HKEY_CURRENT_USER);
    try {
        // The user's per-extension choice; IsUserChoiceOurs reads this Progid back.
        if (user.OpenKey(FileExtsKey + extension, true))
            user.WriteString("Progid", ClassOf(data, extension));
    } catch (const ERegistryException&) {
    }
    if (MachineWritable()) {
        TRegistry machine(HKEY_LOCAL_MACHINE);
        try {
            if (machine.OpenKey(CapabilitiesKey + data.ClassIdentifier + "\\Capabilities\\FileAssociations", true))
                machine.WriteString("." + extension, ClassOf(data, extension));
        } catch (const ERegistryException&) {
        }
    }
}

void RemoveClass(const TRegisterAssociationData& data, const std::string& extension)
{
    std::string classKey = "\\" + ClassOf(data, extension);
    TRegistry classes(HKEY_CLASSES_ROOT);
    // The class goes only while its default still holds our description; a class rewritten by
    // another program stays.
    if (classes.OpenKeyReadOnly(classKey) && classes.ReadString("").find(data.Description) != std::string::npos) {
        classes.CloseKey();
        classes.DeleteKey(classKey);
    }
    classes.CloseKey();
    // Our machine-wide entry for the extension is removed only while ".ext" still names our class;
    // the ".ext" value itself is left here and cleared by RemoveAllAssociations.
    if (MachineWritable() && classes.OpenKeyReadOnly("\\." + extension) &&
        classes.ReadString("") == ClassOf(data, extension)) {
        TRegistry machine(HKEY_LOCAL_MACHINE);
        if (machine.OpenKey(CapabilitiesKey + data.ClassIdentifier + "\\Capabilities\\FileAssociations", false))
            machine.DeleteValue("." + extension);
    }
}

// The desktop's side: our entry lists the types of every extension that is ours; claimed
// types get us as their default (the default before us recorded first), released ones get
// that default back.
void UpdateDesktop(const TRegisterAssociationData& data, const std::vector<std::string>& extensions, bool remove)
{
    if (!MimeTypesOfExtension)
        return;
    // Read from the registry after the class writes or removals, so it is the state after this
    // call: removing "avi" while "mkv" stays ours leaves mkv's types in the entry.
    std::set<std::string> ourTypes = TypesOf(OurExtensions(data));
    std::set<std::string> touched = TypesOf(extensions);
    TRegistry records(HKEY_CURRENT_USER);
    // Throwing here makes RegisterAssociation return false with this message in LastError.
    if (!records.OpenKey(PreviousDefaultsKey, true))
        throw EDesktopFileError("Cannot record the previous default applications in the registry");

    TMimeAppsChange change;
    if (!remove) {
        std::vector<std::string> claim(touched.begin(), touched.end());
        // A type's current default is recorded only when it is not ours and has no record yet, so
        // repeated registrations keep the first default rather than replacing it with ours.
        for (const auto& [type, value] : UserDefaultApplications(claim))
            if (!IsOurDefault(value) && !records.ValueExists(type))
                records.WriteString(type, value);
        change.Claim = claim;
        // Notes the cache and mimeapps.list that do not exist yet, before ChangeMimeAppsList and
        // NotifyAssociationsChanged run, so RemoveAllAssociations deletes only files made after
        // this point.
        for (auto [file, key] : {std::pair{UserMimeInfoCache(), DesktopCacheKey}, {UserMimeAppsList(), MimeAppsListKey}})
            if (!std::filesystem::exists(file)) {
                TRegistry made(HKEY_CURRENT_USER);
                if (made.OpenKey(key, true))
                    made.WriteString("MadeByUs", "1");
            }
    } else {
        // A type still given by an extension that is ours is kept: with two extensions of one
        // type, removing one releases nothing. A released type gets the default recorded for it.
        for (const auto& type : touched)
            if (!ourTypes.count(type))
                change.Release[type] = records.ReadString(type);
    }

    // With no extension of ours left the entry goes; otherwise it is rewritten with every type
    // that is ours, not only the touched ones.
    if (ourTypes.empty()) {
        RemoveDesktopEntry();
    } else {
        TDesktopEntry entry;
        entry.Name = "Qorva Player";
        entry.Comment = "A film player with subtitles";
        entry.PolishComment = "Odtwarzacz filmów z napisami";
        // %f passes the opened file's local path to the command.
        entry.Exec = DesktopExecArgument(data.ExecutablePath) + " /AutoText %f";
        entry.Icon = PlayerIcon();
        entry.MimeTypes.assign(ourTypes.begin(), ourTypes.end());
        WriteDesktopEntry(entry);
    }
    // The list changes before the released records are deleted, so if this throws the records
    // stay.
    ChangeMimeAppsList(change);
    for (const auto& [type, previous] : change.Release)
        records.DeleteValue(type);
    NotifyAssociationsChanged();
}

} // namespace

bool RegisterAssociation(const TRegisterAssociationData& data, bool remove)
{
    LastError.clear();
    std::vector<std::string> extensions = ExtensionList(data.Extensions);
    // An empty list returns false with LastError already cleared.
    if (extensions.empty())
        return false;
    try {
        // Capabilities first, then each extension's class, then the desktop side, which reads the
        // classes just written to learn what is ours. Any std::exception stops the sequence;
        // writes already made stay.
        if (!remove && MachineWritable())
            WriteMachineCapabilities(data);
        for (const auto& extension : extensions)
            remove ? RemoveClass(data, extension) : RegisterClass(data, extension);
        UpdateDesktop(data, extensions, remove);
        return true;
    } catch (const std::exception& error) {
        LastError = error.what();
        TraceFormat("[RegisterAssociation] Exception: %s", error.what());
        return false;
    }
}

namespace {

// Deletes the key when it has neither values nor subkeys left.
void DeleteKeyIfEmpty(HKEY root, const std::string& path)
{
    TRegistry key(root);
    if (key.OpenKeyReadOnly(path) && key.GetValueNames().empty() && key.GetKeyNames().empty()) {
        key.CloseKey();
        key.DeleteKey(path);
    }
}

// Deletes the value when it names our class, then the key if that left it empty.
void DeleteValueNaming(HKEY root, const std::string& path, const std::string& name, const std::string& ourClass)
{
    TRegistry key(root);
    // Compared case-insensitively; a missing key, or a value naming another class, leaves
    // everything as it is.
    if (!key.OpenKeyReadOnly(path) || LowerCase(key.ReadString(name)) != LowerCase(ourClass))
        return;
    key.CloseKey();
    // Reopened writable only after the read check passed.
    if (key.OpenKey(path, false))
        key.DeleteValue(name);
    key.CloseKey();
    DeleteKeyIfEmpty(root, path);
}

} // namespace

bool RemoveAllAssociations(const TRegisterAssociationData& data)
{
    LastError.clear();
    try {
        // Extensions whose class is ours, plus those listed in data, each once, so classes left
        // from an older extension list are removed too.
        std::vector<std::string> extensions = OurExtensions(data);
        for (const auto& extension : ExtensionList(data.Extensions))
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                extensions.push_back(extension);
        for (const auto& extension : extensions) {
            RemoveClass(data, extension);
            // The ".ext" default and the user's Progid are cleared only where they still name our
            // class, and their keys only if that empties them.
            DeleteValueNaming(HKEY_CLASSES_ROOT, "\\." + extension, "", ClassOf(data, extension));
            DeleteValueNaming(HKEY_CURRENT_USER, FileExtsKey + extension, "Progid", ClassOf(data, extension));
        }
        if (MachineWritable()) {
            TRegistry machine(HKEY_LOCAL_MACHINE);
            // The whole capabilities subtree goes, then our RegisteredApplications value, then
            // that key if nothing else is left in it.
            machine.DeleteKey(CapabilitiesKey + data.ClassIdentifier);
            if (machine.OpenKey("\\SOFTWARE\\RegisteredApplications", false))
                machine.DeleteValue(data.ClassIdentifier);
            machine.CloseKey();
            DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\RegisteredApplications");
        }

        // Every type that still names our entry, or whose default before ours is recorded,
        // gets that default back.
        TRegistry records(HKEY_CURRENT_USER);
        bool recorded = records.OpenKeyReadOnly(PreviousDefaultsKey);
        TMimeAppsChange change;
        for (const auto& type : TypesNamingOurEntry())
            change.Release[type] = recorded ? records.ReadString(type) : "";
        // The loop over recorded values overwrites or adds, so every recorded type is released to
        // its record, even when it no longer names our entry.
        if (recorded)
            for (const auto& type : records.GetValueNames())
                change.Release[type] = records.ReadString(type);
        records.CloseKey();
        // hadEntry and the release list decide below whether the desktop is notified.
        bool hadEntry = RemoveDesktopEntry();
        ChangeMimeAppsList(change);
        // The records are deleted only after the list change, so an exception before this line
        // leaves them for another attempt.
        records.DeleteKey(PreviousDefaultsKey);
        // Nothing of ours on the desktop: its cache is not made or touched.
        if (hadEntry || !change.Release.empty())
            NotifyAssociationsChanged();
        if (records.OpenKeyReadOnly(DesktopCacheKey) && records.ValueExists("MadeByUs")) {
            std::error_code error;
            // Deleted only when our marker says we created it; the error_code form does not throw
            // when the file is missing or cannot be removed.
            std::filesystem::remove(UserMimeInfoCache(), error);
        }
        records.CloseKey();
        records.DeleteKey(DesktopCacheKey);
        // The list file goes only when we made it and nothing is left in it.
        if (records.OpenKeyReadOnly(MimeAppsListKey) && records.ValueExists("MadeByUs") && MimeAppsListIsEmpty()) {
            std::error_code error;
            std::filesystem::remove(UserMimeAppsList(), error);
        }
        records.CloseKey();
        records.DeleteKey(MimeAppsListKey);
        return true;
    } catch (const std::exception& error) {
        LastError = error.what();
        TraceFormat("[RemoveAllAssociations] Exception: %s", error.what());
        return false;
    }
}

bool IsAssociated(const TRegisterAssociationData& data)
{
    // The running executable's lower-cased file name must appear in the lower-cased open command,
    // e.g. "player" inside "\"/opt/p/player\" /AutoText \"%1\"".
    std::string program = LowerCase(ExtractFileName(ExecutablePath()));
    std::vector<std::string> extensions = ExtensionList(data.Extensions);
    // Extensions are checked last to first; the first failed check gives false, and an empty list
    // gives true.
    for (auto it = extensions.rbegin(); it != extensions.rend(); ++it) {
        const std::string& extension = *it;
        TRegistry classes(HKEY_CLASSES_ROOT);
        if (!classes.OpenKeyReadOnly("\\." + extension) || classes.ReadString("") != ClassOf(data, extension))
            return false;
        std::string classKey = "\\" + ClassOf(data, extension);
        if (!classes.KeyExists(classKey) || !classes.OpenKeyReadOnly(classKey + "\\Shell\\Open\\Command"))
            return false;
        if (LowerCase(classes.ReadString("")).find(program) == std::string::npos)
            return false;
        // An extension without MIME types passes on the registry checks alone.
        for (const auto& type : MimeTypes(extension)) {
            std::optional<std::string> answer = DesktopDefaultApplication(type);
            if (!answer)  // without xdg-mime, the user's own list is the answer
                answer = UserDefaultApplications({type})[type];
            if (!IsOurDefault(*answer))
                return false;
            break;  // the main type decides; aliases follow it
        }
    }
    return true;
}

bool IsUserChoiceOurs(const TRegisterAssociationData& data)
{
    std::vector<std::string> extensions = ExtensionList(data.Extensions);
    for (auto it = extensions.rbegin(); it != extensions.rend(); ++it) {
        TRegistry user(HKEY_CURRENT_USER);
        // An exact, case-sensitive comparison of the user's Progid with our class name; an empty
        // list gives true.
        if (!user.OpenKeyReadOnly(FileExtsKey + *it) || user.ReadString("Progid") != ClassOf(data, *it))
            return false;
    }
    return true;
}

bool RepairUserChoice(const TRegisterAssociationData& data)
{
    // Short-circuit: registration runs only when the user's choice check fails.
    return IsUserChoiceOurs(data) || RegisterAssociation(data, false);
}

bool RenewAssociation(const TRegisterAssociationData& data)
{
    TRegisterAssociationData ours = data;
    ours.Extensions.clear();
    for (const auto& extension : ExtensionList(data.Extensions)) {
        auto defaults = UserDefaultApplications(MimeTypes(extension));
        // An extension is kept when each of its types has no user default or has ours; one without
        // types passes all_of and is renewed, e.g. "avi,mkv" with mkv's type given to another
        // program gives "avi".
        if (std::all_of(defaults.begin(), defaults.end(),
                        [](const auto& type) { return type.second.empty() || IsOurDefault(type.second); }))
            ours.Extensions += (ours.Extensions.empty() ? "" : ",") + extension;
    }
    // Cleared here too, so a renewal with nothing to do reports no earlier error.
    LastError.clear();
    // Nothing to renew gives true without touching the registry or the desktop.
    return ours.Extensions.empty() || RegisterAssociation(ours, false);
}

std::string LastAssociationError() { return LastError; }

TAssociationRoutines FileAssociationRoutines()
{
    // Aggregate initialisation: the order must match TAssociationRoutines' fields.
    return {RegisterAssociation, IsAssociated, IsUserChoiceOurs, RepairUserChoice, RenewAssociation};
}
