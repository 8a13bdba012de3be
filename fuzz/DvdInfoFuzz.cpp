// Fuzz target: a disc's information files as the player reads them through libdvdread. The
// first two bytes give the length of VIDEO_TS.IFO; the rest is every title set's IFO.
#include "FuzzFile.h"
#include "Platform/Media/DvdDisc.h"

// libdvdread asks calloc for the sizes a damaged table gives (up to 2^64) and copes with
// the null it gets back; here such an allocation fails at once instead of being poisoned
// byte by byte.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

// libdvdread's own error paths leak what they read of a damaged table (ifoRead_VTS_ATRT).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdvdread.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t manager = std::min(size - 2, size_t(data[0] | data[1] << 8));
    const uint8_t* rest = data + 2 + manager;
    const size_t restSize = size - 2 - manager;
    WriteFuzzFile("disc/VIDEO_TS/VIDEO_TS.IFO", data + 2, manager);
    for (const char* name : {"VTS_01_0.IFO", "VTS_02_0.IFO"})
        WriteFuzzFile(std::string("disc/VIDEO_TS/") + name, rest, restSize);
    (void)ReadDvdDisc(FuzzFolder() + "/disc");
    return 0;
}
