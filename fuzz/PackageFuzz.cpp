// Fuzz target: the package table, entry extraction and the install log on arbitrary files.
#include "Installer/InstallLog.h"
#include "Installer/Package.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps parallel fuzzing processes apart; each input overwrites the file.
    static const std::string path = "/tmp/qorva-package-fuzz-" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TFileConfigurationList list;
    list.AllowDuplicates = true;
    // Duplicates are allowed so that a table with repeated names still loads; at most eight
    // entries are extracted, into memory, and a decompression error is an expected outcome.
    if (ReadPackageTable(path, list))
        for (int i = 0; i < list.Count() && i < 8; ++i) {
            std::stringstream out;
            try {
                ExtractEntry(path, out, false, list[i].SourceName);
            } catch (const EDecompressError&) {
            }
        }
    std::string log;
    // The log frame is read whether or not the table loaded.
    if (ReadLogFrame(path, log)) {
        TInstallerLog parsed;
        std::string name;
        try {
            parsed.FromXml(log, name);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
