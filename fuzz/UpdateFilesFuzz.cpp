// Fuzz target: the files the maker's server sends: the update information and the banner
// configuration, both read from the same bytes.
#include "Updater/BannerConfig.h"
#include "Updater/UpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ParseUpdateInfo(text);
    for (const char* country : {"pl", "de", ""})
        (void)ParseBannerConfig(text, country);
    return 0;
}
