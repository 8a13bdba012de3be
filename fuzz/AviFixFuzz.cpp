// Fuzz target: the AVI repair engine on whatever file the input is; a refused or failed repair
// must leave the file byte for byte as it was.
#include "Avi/AviFix.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

struct AnswerNo : TAviFixQuestions {
    bool AskOptions(TRepairOptions&, bool) override { return true; }
    bool AskYesNo(const std::string&, const std::string&, bool) override { return false; }
};

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const struct TempFile {
        std::string Path = "/tmp/qorva-avifix-fuzz-" + std::to_string(getpid()) + ".avi";
        ~TempFile() { std::remove(Path.c_str()); }
    } file;
    const std::string& path = file.Path;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    AnswerNo questions;
    bool repaired;
    {
        TAviFix fix(path);
        fix.Questions = &questions;
        repaired = fix.Repair();
    }
    if (!repaired && ReadBack(path) != bytes)
        std::abort();
    return 0;
}
