// TSkinManager: finds the installed skins, keeps the controls it skins and, when the skin
// changes, hands every control its definition from the chosen skin or the base skin.
#pragma once

#include "Components/SkinDefinition.h"

#include <functional>
#include <string>
#include <vector>

// What the manager needs of a skinned control, form or label.
class TSkinnable {
public:
    enum TSkinKind { skControl, skForm, skLabel };
    virtual ~TSkinnable() = default;
    virtual TSkinKind SkinKind() const = 0;
    // The skin section name ("PlayerControl.rbPlay"); empty when it has none.
    virtual std::string ControlName() const = 0;
    virtual void ApplyDefinition(const TButtonProperty& definition) = 0;
    // Whether the current skin shows the control (the form ignores it).
    virtual void SetSkinVisible(bool visible) = 0;
    // The real visibility, set around a change of skin.
    virtual void SetShown(bool shown) = 0;
    // Shows the control again as the program asked (only when the skin shows it).
    virtual void RestoreRequestedVisibility() = 0;
};

struct TSkinNameItem {
    std::string Name;
    std::string FileName;  // full path of the Skin.qps
};

inline constexpr const char* BaseSkinName = "<<Base Skin>>";

// The folders searched for skins, in order: Skins beside the program (else
// ../share/qorvaplayer/Skins), then $XDG_DATA_HOME/QorvaPlayer/Skins for skins a user installs.
std::vector<std::string> DefaultSkinFolders();

class TSkinManager {
public:
    explicit TSkinManager(std::vector<std::string> skinFolders = DefaultSkinFolders());
    ~TSkinManager();
    TSkinManager(const TSkinManager&) = delete;
    TSkinManager& operator=(const TSkinManager&) = delete;

    void LoadSkinList();
    // False only without a list; a control already registered is not added twice.
    bool RegisterControl(TSkinnable* control);
    // "<<Base Skin>>", then every skin name in list order.
    void GetSkinList(std::vector<std::string>& list) const;

    std::string SkinName() const;
    // "<<Base Skin>>", the empty text or an unknown name select the base skin; else the first
    // skin of that exact name.
    void SetSkinName(const std::string& name);
    std::string SkinFileName() const;
    int SkinIndex() const { return FSkinIndex; }
    // -1 the base skin, 0.. a listed skin; the current index again, below -1 or beyond the
    // list is ignored. Re-skins every registered control.
    void SetSkinIndex(int index);
    void SetBaseSkin() { SetSkinIndex(-1); }
    bool UpdateControl(TSkinnable* control);
    bool LoadSkinInfo();

    int SkinCount() const { return int(FSkins.size()); }
    int ControlCount() const { return int(FControls.size()); }
    const std::vector<TSkinNameItem>& Skins() const { return FSkins; }

    // Called when a skin was refused (a bitmap of it damaged, too large or no regular file)
    // and the base skin took its place: the skin's name and the reason.
    std::function<void(const std::string& skinName, const std::string& reason)> OnSkinRefused;

    std::string AuthorName, AuthorEmail, AuthorNotes, Generator, AuthorURL, SkinEditor;
    uint16_t QFPVer = 0;

private:
    std::vector<std::string> FSkinFolders;
    std::vector<TSkinNameItem> FSkins;
    std::vector<TSkinnable*> FControls;
    int FSkinIndex = -2;
    std::string FRefusal;  // why the skin being applied cannot be used; empty while it can
};
