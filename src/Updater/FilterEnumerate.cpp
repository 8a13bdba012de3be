// Item descriptions for the updater window.
#include "Updater/FilterEnumerate.h"

#include <cassert>

std::string ItemKindName(int kind)
{
    static const char* const Names[] = {"Unknown", "Codec video", "Codec audio", "Codec", "Program"};
    // Kinds 0 to 4 index Names; any other value, such as 5 or -1, gives "None".
    return kind >= 0 && kind <= 4 ? Names[kind] : "None";
}

std::string TItem::Description() const
{
    // Kind is widened to int, so every uint8_t value reaches the range check.
    return Name + " (" + ItemKindName(Kind) + ")";
}

TFilter::TFilter(std::string name, std::string clsid, uint8_t kind) : TItem(std::move(name), std::move(clsid), kind)
{
    // assert is compiled out under NDEBUG, so release builds accept any kind.
    assert((kind == 1 || kind == 2) && "FilterEnumerate: a TFilter is a video or audio codec");
}

std::string TFilter::Description() const
{
    return Name + " - " + ItemKindName(Kind) + "\r\nCLSID: " + CLSID;
}
