#include "Platform/Media/InstalledDecoders.h"

#include <gst/gst.h>

#include <algorithm>

std::vector<TInstalledDecoder> InstalledDecoders()
{
    std::vector<TInstalledDecoder> decoders;
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return decoders;
    GList* factories = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    for (GList* entry = factories; entry; entry = entry->next) {
        auto* factory = GST_ELEMENT_FACTORY(entry->data);
        const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        const bool video = klass && std::string(klass).find("Video") != std::string::npos;
        const bool audio = klass && std::string(klass).find("Audio") != std::string::npos;
        if (!video && !audio)
            continue;
        const char* name = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        decoders.push_back({name ? name : GST_OBJECT_NAME(factory), GST_OBJECT_NAME(factory), video});
    }
    gst_plugin_feature_list_free(factories);
    std::sort(decoders.begin(), decoders.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return decoders;
}
