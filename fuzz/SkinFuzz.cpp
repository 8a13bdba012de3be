// Fuzz target: a downloaded skin's Skin.qps: its information and every control's section,
// with a bitmap beside it that the first input bytes may name.
#include "Components/SkinDefinition.h"
#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A 2x2 picture of 24 bits, for ButtonImage=Fuzz\a.bmp.
    static const uint8_t bitmap[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                                 // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,       // info header
        0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};             // two rows
    static const bool written = (WriteFuzzFile("Skins/Fuzz/a.bmp", bitmap, sizeof bitmap), true);
    (void)written;
    TSkinIniFile skin(WriteFuzzFile("Skins/Fuzz/Skin.qps", data, size));
    if (!skin.IsValid())
        return 0;
    std::vector<std::string> sections;
    skin.ReadSections(sections);
    for (size_t i = 0; i < sections.size() && i < 64; ++i) {
        skin.LoadButton(sections[i]);
        (void)skin.ReadColor(sections[i], "Color");
        (void)skin.ReadControlType(sections[i], "Type");
    }
    return 0;
}
