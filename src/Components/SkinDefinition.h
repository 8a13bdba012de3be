// One skinned control's definition (TButtonProperty) and its two sources: a skin's Skin.qps
// file with the bitmaps it names (TSkinIniFile) and the base skin built into the program.
#pragma once

#include "Components/SkinPainting.h"
#include "Settings/MyIniFile.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

enum TControlType : uint8_t {
    ctUnknown,
    ctRegionedForm,
    ctRegionedButton,
    ctRegionedStatus,
    ctRegionedSliderBackground,
    ctRegionedSliderButton,
    ctRegionedFlatSlider,
    ctSkinLabel
};
const char* ControlTypeName(TControlType type);
// The type whose name equals text without regard to case; ctUnknown for anything else.
TControlType ControlTypeFromName(const std::string& text);

struct TButtonProperty {
    std::string Name;
    TControlType ControlType = ctUnknown;
    QImage Bitmap;
    int32_t ButtonCount = 0;
    int32_t LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    int32_t XCoord = 0, YCoord = 0, Height = 0, Width = 0;
    TSplitMode SplitMode = spNone;
    TInteriorArea InteriorArea = iaStretched;
    bool Visible = true;
    bool Transparent = true;
    std::string FontName;  // in the built-in table: the bitmap resource for types 1..6
    int32_t FontSize = -1;
    int32_t FontColor = -1;  // R + 256 G + 65536 B, -1 = none
    bool FontStyleBold = false, FontStyleItalic = false, FontStyleUnderline = false, AutoSize = false;
    uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
    uint8_t Layout = 0;     // 0 top, 1 centre, 2 bottom
    bool WordWrap = false;

    TNineSlice Slice() const { return {LeftMargin, TopMargin, RightMargin, BottomMargin, InteriorArea}; }
    // Whether the record can skin a control: a strip with frames and a size, or a label colour.
    bool IsUsable() const;
};

// "R G B" (single blanks, decimal) -> R + 256 G + 65536 B, each taken mod 256; -1 otherwise.
int32_t ParseColor(const std::string& text);

// A BMP file (or Qt resource path) as an RGB32 picture; throws with the file's problem.
QImage LoadBmpPicture(const std::string& path);
// The program's base-skin bitmap of that name (any case); throws when there is none.
QImage LoadBitmapResource(const std::string& name);

// The file under skinsFolder that a skin's relative path (backslashes allowed) names. A
// missing part is matched without regard to case; a path leaving the folder (.., absolute,
// a link pointing outside) gives nothing.
std::optional<std::string> ResolveSkinPath(const std::string& skinsFolder, const std::string& relative);

struct TSkinInfo {
    std::string Name, AuthorName, AuthorEmail, AuthorNotes, Generator, AuthorWWW, SkinEditor;
    uint16_t Version = 0;
};

// A skin's Skin.qps.
class TSkinIniFile : public TQorvaIniFile {
public:
    explicit TSkinIniFile(std::string fileName);

    bool IsValid() const { return FIsValid; }
    const TSkinInfo& Info() const { return FInfo; }
    // Fills Button from the section; false (with a trace line on errors) when unusable.
    bool LoadButton(const std::string& section);
    // Why LoadButton's bitmap was refused (damaged, too large, no regular file); empty when it
    // was not (a control the skin leaves out or whose bitmap is missing is no refusal).
    std::string BitmapError;
    int32_t ReadColor(const std::string& section, const std::string& key);
    TControlType ReadControlType(const std::string& section, const std::string& key);
    // The folder holding the skin folders, which ButtonImage paths start from.
    std::string SkinsFolder() const;

    TButtonProperty Button;

private:
    void ReadSkinInfo();
    TSkinInfo FInfo;
    bool FIsValid = false;
};

// The base skin compiled into the program.
class TSkinResources {
public:
    TSkinResources();
    bool IsValid() const { return true; }
    const TSkinInfo& Info() const { return FInfo; }
    bool LoadButton(const std::string& controlName);

    TButtonProperty Button;

private:
    TSkinInfo FInfo;
};
