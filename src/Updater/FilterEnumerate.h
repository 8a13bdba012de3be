// TItem and TFilter: descriptions of installed or installable items (codecs, programs)
// that the updater window lists.
#pragma once

#include <cstdint>
#include <string>

// "Unknown", "Codec video", "Codec audio", "Codec", "Program"; "None" for any other kind.
std::string ItemKindName(int kind);

class TItem {
public:
    TItem(std::string name, std::string clsid, uint8_t kind)
        : Name(std::move(name)), CLSID(std::move(clsid)), Kind(kind) {}
    virtual ~TItem() = default;
    // "Name (kind name)".
    virtual std::string Description() const;

    std::string Name;
    std::string CLSID;
    uint8_t Kind = 0;
};

// A video or audio codec (kind 1 or 2 only).
class TFilter : public TItem {
public:
    TFilter(std::string name, std::string clsid, uint8_t kind);
    // "Name - kind name\r\nCLSID: clsid".
    std::string Description() const override;
};
