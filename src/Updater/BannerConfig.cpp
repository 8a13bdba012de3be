/*
 * Parses the banner configuration XML into a TBannerConfig for one country. ParseBannerConfig
 * reads the timing attributes from the config element under ads. It then loads regions into a
 * lower-cased table that maps each id to its countries. Finally it keeps each active banner whose
 * regions reach the country and whose w and h read as integers. Missing or bad numbers get
 * defaults through NumberOr, and out-of-range durations and cycle counts are clamped rather than
 * rejected.
 */
#include "Updater/BannerConfig.h"

#include "qlib/StringStrHash.h"
#include "qlib/TextTools.h"
#include "qlib/Xml/XmlDocument.h"

#include <climits>
#include <stdexcept>

namespace {

// Any std::invalid_argument from GetAttributeFloat yields fallback. Callers pick fallbacks their
// own checks reject, such as -1 for the durations, so absent and bad values end in the same
// default.
double NumberOr(TXML& xml, const std::string& name, double fallback)
{
    try {
        return xml.GetAttributeFloat(name);
    } catch (const std::invalid_argument&) {
        return fallback;
    }
}

// Keeps empty pieces: "a,,b" gives a, an empty string and b, and "" gives one empty string.
std::vector<std::string> CommaParts(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A part matches when it is "all", the country itself, or a region id whose country list holds the
// country. For example, "EU,us" with region eu = "de,fr" matches de. Country is compared as given,
// so it must already be lower case.
bool RegionsMatch(const std::string& regions, const std::string& country, const TStringStrHash& regionCountries)
{
    if (regions == "all")
        return true;
    for (const std::string& part : CommaParts(LowerCase(regions))) {
        // Empty pieces from stray or trailing commas are skipped.
        if (part.empty())
            continue;
        if (part == "all" || part == country)
            return true;
        if (const auto* region = regionCountries.Find(part)) {
            for (const std::string& member : CommaParts(region->Value))
                if (member == country)
                    return true;
        }
    }
    return false;
}

} // namespace

std::optional<TBannerConfig> ParseBannerConfig(const std::string& text, const std::string& country)
{
    TXML xml(true, false);
    TBannerConfig config;
    if (!xml.LoadFromString(text) || !xml.FindChild("ads", true) || !xml.GoToChild() ||
        !xml.FindChild("config", true) || !xml.GetAttributeBool("active"))
        return std::nullopt;
    // A missing version becomes 2 and is refused like any version of 2 or more. The negated test
    // also refuses NaN.
    config.Version = NumberOr(xml, "version", 2);
    if (!(config.Version < 2))
        return std::nullopt;
    config.ShowDuration = NumberOr(xml, "showduration", -1);
    // The negated test sends missing, negative and NaN values alike to 1 second.
    if (!(config.ShowDuration >= 0))
        config.ShowDuration = 1;
    config.PauseDuration = NumberOr(xml, "pauseduration", -1);
    if (!(config.PauseDuration >= 0))
        config.PauseDuration = 0;
    // Compared as a number first: a value beyond int ("2e12") has no int form.
    const double cycles = NumberOr(xml, "cycles", 0);
    // For example, a missing count or 0.5 gives 1, 3.7 gives 3, and 2e12 gives INT_MAX.
    config.Cycles = !(cycles >= 1) ? 1 : cycles >= double(INT_MAX) ? INT_MAX : int(cycles);
    config.HideAfterClick = xml.GetAttributeBool("hideafterclick");

    // Ids are stored in lower case to match the lower-cased parts that RegionsMatch looks up.
    TStringStrHash regionCountries(256, true);
    if (!xml.FindChild("regions", false) || !xml.GoToChild())
        return std::nullopt;
    while (xml.FindChild("region", false))
        regionCountries.Add(LowerCase(xml.GetAttribute("id")), LowerCase(xml.GetAttribute("countries")));
    // Back up one level, so banners is found as a sibling of regions.
    xml.GoToParent();
    if (!xml.FindChild("banners", false) || !xml.GoToChild())
        return std::nullopt;
    while (xml.FindChild("banner", false)) {
        // Skipped banners are dropped before their sizes are read, so their w and h are never
        // checked.
        if (!xml.GetAttributeBool("active") || xml.GetAttribute("name") == "qorva.player" ||
            !RegionsMatch(xml.GetAttribute("regions"), country, regionCountries))
            continue;
        TBannerData banner;
        // A w or h that does not read as an int drops only this banner, not the whole
        // configuration.
        try {
            banner.Width = xml.GetAttributeInt("w");
            banner.Height = xml.GetAttributeInt("h");
        } catch (const std::invalid_argument&) {
            continue;
        }
        banner.Name = xml.GetAttribute("name");
        banner.PictureAddress = xml.GetAttribute("img");
        banner.DestinationAddress = xml.GetAttribute("dest");
        config.Banners.push_back(std::move(banner));
    }
    return config;
}
