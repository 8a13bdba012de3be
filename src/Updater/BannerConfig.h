// The banner configuration the maker's server gives: timing, and the banners meant for the
// user's country.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TBannerData {
    std::string Name;
    int Width = 0;
    int Height = 0;
    std::string PictureAddress;
    std::string DestinationAddress;
};

struct TBannerConfig {
    double Version = 0;
    double ShowDuration = 1;   // seconds
    double PauseDuration = 0;  // seconds
    int Cycles = 1;
    bool HideAfterClick = false;
    std::vector<TBannerData> Banners;
};

// The configuration in text for a user in country (lower case), or nothing when it does not
// parse, is not active, has version 2 or higher, or lacks "config", "regions" or "banners".
std::optional<TBannerConfig> ParseBannerConfig(const std::string& text, const std::string& country);
