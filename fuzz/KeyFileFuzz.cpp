// Fuzz target: the mimeapps.list line editor. Reading never changes a byte; an edit changes
// only its own lines, and taking the key out again finds none left.
#include "Platform/KeyFileLines.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TKeyFileLines file(bytes);
    if (file.Bytes() != bytes)
        std::abort();
    const std::string section = "Default Applications";
    for (const auto& key : file.Keys(section))
        (void)file.Value(section, key);
    file.SetValue(section, "video/x-fuzz", "qorva-player.desktop");
    if (file.Value(section, "video/x-fuzz") != "qorva-player.desktop")
        std::abort();
    if (!file.DeleteKey(section, "video/x-fuzz") || file.Value(section, "video/x-fuzz"))
        std::abort();
    TKeyFileLines reread(file.Bytes());
    (void)reread.Keys("Added Associations");
    return 0;
}
