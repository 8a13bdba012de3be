// The skin manager: the skin list and applying a skin to the registered controls.
#include "Components/SkinManager.h"

#include "Platform/System.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Folders beyond this many in one skins folder are not looked at: a start stays quick.
constexpr int MaxSkinFolders = 4096;

// UpdateControl hands every definition to a control through here, whether it came from a skin file
// or from the base skin.
void ApplyDefinitionTo(TSkinnable* control, const TButtonProperty& definition)
{
    control->ApplyDefinition(definition);
}

}  // namespace

// The read-only Skins folder always comes first. A user folder is added only when XDG_DATA_HOME is
// an absolute path, or else when HOME is set and non-empty; with neither, the list has one folder.
// For example, with XDG_DATA_HOME unset and HOME=/h, the second folder is
// /h/.local/share/QorvaPlayer/Skins.
std::vector<std::string> DefaultSkinFolders()
{
    std::vector<std::string> folders{ReadOnlyDataPath("Skins")};
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string userData;
    if (dataHome && *dataHome == '/')
        userData = dataHome;
    else if (const char* home = std::getenv("HOME"); home && *home)
        userData = std::string(home) + "/.local/share";
    if (!userData.empty())
        folders.push_back(userData + "/QorvaPlayer/Skins");
    return folders;
}

// FSkinIndex starts at -2, which differs from -1, so even a first selection of the base skin
// applies it to the controls.
TSkinManager::TSkinManager(std::vector<std::string> skinFolders) : FSkinFolders(std::move(skinFolders))
{
    LoadSkinList();
}

TSkinManager::~TSkinManager()
{
    FSkins.clear();
    FControls.clear();
}

// Rebuilds FSkins from scratch, going through the folders in order and through each folder's
// subfolders sorted by path. A subfolder is listed only when it holds a regular Skin.qps that
// TSkinIniFile accepts. FSkinIndex is left as it is, so an index taken before a reload may then
// name a different skin.
void TSkinManager::LoadSkinList()
{
    FSkins.clear();
    for (const std::string& folder : FSkinFolders) {
        std::error_code error;
        std::vector<fs::path> entries;
        // The error_code overloads stop the scan of a missing or unreadable folder instead of
        // throwing.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error))
                entries.push_back(it->path());
            if (int(entries.size()) >= MaxSkinFolders) {
                TraceLine("[TSkinManager.LoadSkinList] Warning: more than " + std::to_string(MaxSkinFolders) +
                          " folders in \"" + folder + "\"; the rest are not read");
                break;
            }
        }
        // Directory order differs between file systems; listing by name keeps it stable.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries) {
            fs::path file = entry / "Skin.qps";
            if (!fs::is_regular_file(file, error)) {
                TraceLine("[TSkinManager.LoadSkinList] Warning: File \"" + file.string() + "\" not found");
                continue;
            }
            TSkinIniFile skin(file.string());
            // Invalid files are dropped without a trace line. Duplicate names are kept, and
            // SetSkinName finds only the first of them.
            if (skin.IsValid())
                FSkins.push_back({skin.Info().Name, file.string()});
        }
    }
}

// Null pointers and pointers already registered are skipped, yet the result is true either way.
// Registering does not skin the control; it gets its definition at the next index change.
bool TSkinManager::RegisterControl(TSkinnable* control)
{
    if (control && std::find(FControls.begin(), FControls.end(), control) == FControls.end())
        FControls.push_back(control);
    return true;
}

// Appends to list without clearing it first.
void TSkinManager::GetSkinList(std::vector<std::string>& list) const
{
    list.push_back(BaseSkinName);
    for (const TSkinNameItem& item : FSkins)
        list.push_back(item.Name);
}

std::string TSkinManager::SkinName() const
{
    return FSkinIndex >= 0 && FSkinIndex < SkinCount() ? FSkins[size_t(FSkinIndex)].Name : std::string();
}

std::string TSkinManager::SkinFileName() const
{
    return FSkinIndex >= 0 && FSkinIndex < SkinCount() ? FSkins[size_t(FSkinIndex)].FileName : std::string();
}

// A name that is not found, including the empty one, leaves index at -1 and so selects the base
// skin.
void TSkinManager::SetSkinName(const std::string& name)
{
    int index = -1;
    if (name != BaseSkinName)
        for (int i = 0; i < SkinCount(); ++i)
            if (FSkins[size_t(i)].Name == name) {
                index = i;
                break;
            }
    SetSkinIndex(index);
}

void TSkinManager::SetSkinIndex(int index)
{
    if (index == FSkinIndex || index < -1 || index >= SkinCount())
        return;
    FSkinIndex = index;
    LoadSkinInfo();
    if (FControls.empty())
        return;
    for (TSkinnable* control : FControls)
        control->SetShown(false);
    // UpdateControl sets FRefusal on the first refused bitmap. After that, the remaining controls
    // of a listed skin are skipped, while the base skin (index < 0) updates every control.
    FRefusal.clear();
    for (TSkinnable* control : FControls)
        if (FRefusal.empty() || index < 0)
            UpdateControl(control);
    // Falls back to the base skin by recursion. The base-skin branch never sets FRefusal, so the
    // recursion goes only one level deep. Name and reason are copied first because the recursive
    // call clears FRefusal. OnSkinRefused runs once the base skin is already applied and shown.
    if (!FRefusal.empty() && index >= 0) {
        std::string name = FSkins[size_t(index)].Name, reason = FRefusal;
        TraceLine("[TSkinManager.SetSkinIndex] Skin \"" + name + "\" refused: " + reason);
        SetSkinIndex(-1);
        if (OnSkinRefused)
            OnSkinRefused(name, reason);
        return;
    }
    for (TSkinnable* control : FControls)
        if (control->SkinKind() != TSkinnable::skForm)
            control->RestoreRequestedVisibility();
    // Forms are shown only after every other control has its visibility back.
    for (TSkinnable* control : FControls)
        if (control->SkinKind() == TSkinnable::skForm)
            control->SetShown(true);
}

// A listed skin's file is opened again for each control. The result is true when the definition is
// applied. When a bitmap is refused, FRefusal is set and the control is left untouched. When the
// skin lacks the control, a non-form control is hidden by the skin. Exceptions are traced and give
// false without setting FRefusal.
bool TSkinManager::UpdateControl(TSkinnable* control)
{
    std::string name = control ? control->ControlName() : std::string();
    if (name.empty()) {
        TraceLine("[TSkinManager.UpdateControl] Error: Unknown AControl`s ClassName ()");
        return false;
    }
    try {
        std::string fileName = SkinFileName();
        if (!fileName.empty()) {
            TSkinIniFile skin(fileName);
            if (skin.IsValid() && skin.LoadButton(name)) {
                ApplyDefinitionTo(control, skin.Button);
                return true;
            }
            if (!skin.BitmapError.empty()) {
                FRefusal = skin.BitmapError;
                return false;
            }
            // A form missing from the skin keeps its previous definition.
            if (control->SkinKind() != TSkinnable::skForm)
                control->SetSkinVisible(false);
            return false;
        }
        TraceLine("[TSkinManager.UpdateControl] Trying to load skin from resources");
        TSkinResources resources;
        // A control that the base skin lacks is left as it is.
        if (!resources.LoadButton(name))
            return false;
        ApplyDefinitionTo(control, resources.Button);
        return true;
    } catch (const std::exception& error) {
        TraceLine(std::string("[TSkinManager.UpdateControl] Exception raised: ") + error.what());
        return false;
    }
}

// If the skin file is invalid, the author fields keep the previous skin's values and the result is
// false; SetSkinIndex does not look at it.
bool TSkinManager::LoadSkinInfo()
{
    std::string fileName = SkinFileName();
    TSkinInfo info;
    if (!fileName.empty()) {
        TSkinIniFile skin(fileName);
        if (!skin.IsValid())
            return false;
        info = skin.Info();
    } else {
        TraceLine("[TSkinManager.UpdateControl] Trying to load skin from resources");
        info = TSkinResources().Info();
    }
    AuthorName = info.AuthorName;
    AuthorEmail = info.AuthorEmail;
    AuthorNotes = info.AuthorNotes;
    Generator = info.Generator;
    AuthorURL = info.AuthorWWW;
    SkinEditor = info.SkinEditor;
    QFPVer = info.Version;
    return true;
}
