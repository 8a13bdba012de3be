// The setup wizard's look and behaviour from the project's "Config", "Labels" and
// "DialogBitmaps" parameter groups, read into typed values: fonts, colours, positions, pages.
#pragma once

#include "Installer/WizardPages.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Colours in the 0x00BBGGRR layout of the project file.
using TColourRef = uint32_t;

struct TFontSpec {
    std::string Name;
    int Size = 8;
    TColourRef Colour = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool operator==(const TFontSpec&) const = default;
};

struct TPosition {
    int X = 0, Y = 0;
    bool operator==(const TPosition&) const = default;
};

// The program the finished page offers to start.
struct TAutoRun {
    std::string Caption, Number, Command, Arguments, WorkDir;
    bool Set() const { return !Command.empty(); }
};

// Decimal or "$" and hexadecimal digits; fallback for anything else.
TColourRef ParseColour(const std::string& text, TColourRef fallback);
// "name, size, colour, BIUS": size 8, colour 0 and no style unless given; an empty part ends
// the spec; base stands for an empty spec and gives the name when none is written.
TFontSpec ParseFontSpec(const std::string& text, const TFontSpec& base);
// "x,y"; fallback when either is no integer.
TPosition ParsePosition(const std::string& text, TPosition fallback);
// Up to five comma-separated parts, blanks trimmed and single quotes removed.
TAutoRun ParseAutoRun(const std::string& text);

using TParamGroups = std::map<std::string, std::map<std::string, std::string>>;

struct TWizardSettings {
    std::vector<TWizardPage> PreInstallDialogSequence{wpNotFinish};
    bool ShowMainWindow = false;
    bool ShowDialogTitle = true, ShowDialogSubTitle = true;
    bool ShowFinalDialog = false;
    TColourRef GradientTopColor = 0, GradientBottomColor = 0;
    bool StretchBanner = false;
    TFontSpec DialogFont{"Sans", 8};
    std::string DialogBitmap;
    TFontSpec DialogTitleFont{"Sans", 10, 0, true};
    bool DialogTitleShadow = false;
    TColourRef DialogTitleShadowColor = 0;
    TPosition DialogPosition;
    TColourRef DialogTitleFrontColor = 0;
    std::string BackgroundBitmap;
    TColourRef LicenseBackColor = 0xFFFFFF, ReadmeBackColor = 0xFFFFFF;
    TFontSpec UninstallTitleFont{"Sans", 8};
    TAutoRun AutoRun1;
    TPosition TitlePosition{256, 8};
    TPosition DialogSubTitlePosition{10, 32};
    TFontSpec DialogSubTitleFont{"Sans", 8};

    std::map<std::string, std::string> Labels;
    std::map<TWizardPage, std::string> DialogBitmaps;

    // Back to the defaults, then the groups' values; an unknown page name raises ESetupError.
    void Read(const TParamGroups& groups);
    // The page's own banner, else DialogBitmap.
    std::string BannerOf(TWizardPage page) const;
};
