// Fuzz target: the INI engine on an arbitrary file: every section and key read back, the
// typed readers, and one write that rewrites the file.
#include "FuzzFile.h"
#include "Settings/MyIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("fuzz.ini", data, size);
    TQorvaIniFile ini(path);
    std::vector<std::string> sections, keys, values;
    ini.ReadSections(sections);
    for (size_t s = 0; s < sections.size() && s < 32; ++s) {
        ini.ReadSection(sections[s], keys);
        ini.ReadSectionValues(sections[s], values);
        for (size_t k = 0; k < keys.size() && k < 32; ++k) {
            (void)ini.ReadString(sections[s], keys[k], "");
            (void)ini.ReadInteger(sections[s], keys[k], 0);
            (void)ini.ReadFloat(sections[s], keys[k], 0);
            (void)ini.ReadDateTime(sections[s], keys[k], 0);
        }
    }
    try {
        ini.WriteString(sections.empty() ? "New" : sections.front(), "FuzzKey", "value");
        if (!sections.empty())
            ini.EraseSection(sections.back());
    } catch (const EIniFileError&) {
    }
    return 0;
}
