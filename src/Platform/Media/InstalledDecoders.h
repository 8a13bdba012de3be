// The decoders installed for the media layer: what the update window lists as installed codecs.
#pragma once

#include <string>
#include <vector>

struct TInstalledDecoder {
    std::string Name;     // the decoder's long name
    std::string Factory;  // its factory name, the identity an offered item names as its CLSID
    bool Video = false;   // else audio
};

// Every video and audio decoder GStreamer can use, sorted by name.
std::vector<TInstalledDecoder> InstalledDecoders();
