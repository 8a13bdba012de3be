// Fuzz target: registry hive files. A hive that parses is written out and must parse again
// to the same text: the writer's output is the next run's input.
#include "Platform/RegistryHive.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto hive = ParseHive(bytes, "HKEY_CURRENT_USER");
    if (!hive)
        return 0;
    const std::string text = FormatHive(*hive, "HKEY_CURRENT_USER");
    auto again = ParseHive(text, "HKEY_CURRENT_USER");
    if (!again || FormatHive(*again, "HKEY_CURRENT_USER") != text)
        std::abort();
    return 0;
}
