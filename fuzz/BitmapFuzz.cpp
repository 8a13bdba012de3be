// Fuzz target: the bitmap decoder that reads skin bitmaps (uncompressed, RLE4, RLE8 and bit
// fields), then every row of the picture it made.
#include "Components/QorvaDIB.h"

#include <sstream>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    TDIB dib;
    try {
        dib.LoadFromStream(stream);
    } catch (const std::exception&) {
        return 0;
    }
    if (dib.Empty())
        return 0;
    std::vector<uint8_t> red(size_t(dib.Width())), green(red.size()), blue(red.size());
    (void)dib.ToImage();
    for (int y = 0; y < dib.Height(); ++y)
        dib.DecodeRow(y, red.data(), green.data(), blue.data());
    return 0;
}
