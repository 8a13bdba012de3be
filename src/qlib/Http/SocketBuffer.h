// TSocketBuffer: the bytes of one response body as they arrive, kept in one growing block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TSocketBuffer {
public:
    size_t Size() const { return FBytes.size(); }
    void SetSize(size_t size) { FBytes.resize(size); }  // growth keeps the content
    void Clear() { FBytes.clear(); FBytes.shrink_to_fit(); }
    void Append(std::string_view bytes) { FBytes.append(bytes); }
    void RemoveFirst(size_t count) { FBytes.erase(0, count); }
    const std::string& AsString() const { return FBytes; }
    // Writes the bytes to path through a temporary file and a rename.
    bool SaveToFile(const std::string& path) const;

private:
    std::string FBytes;
};
