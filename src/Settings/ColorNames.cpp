// Colour names and the "$00BBGGRR" form.
#include "Settings/ColorNames.h"

#include "qlib/TextTools.h"
#include "qlib/Trace.h"

namespace {

// Pairs a colour value with the exact spelling the settings file writes and reads for it.
struct TColorName {
    TColor Color;
    const char* Name;
};

// Sets the top bit over the index, so SystemColor(15) is the bit pattern 0x8000000F, which is
// negative as the signed TColor.
constexpr TColor SystemColor(int index) { return TColor(0x80000000u | unsigned(index)); }

// The toolkit's vocabulary: the sixteen standard colours, the four extra ones, the two
// special values and the system colours.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {SystemColor(0), "clScrollBar"},
    {SystemColor(1), "clBackground"},
    {SystemColor(2), "clActiveCaption"},
    {SystemColor(3), "clInactiveCaption"},
    {SystemColor(4), "clMenu"},
    {SystemColor(5), "clWindow"},
    {SystemColor(6), "clWindowFrame"},
    {SystemColor(7), "clMenuText"},
    {SystemColor(8), "clWindowText"},
    {SystemColor(9), "clCaptionText"},
    {SystemColor(10), "clActiveBorder"},
    {SystemColor(11), "clInactiveBorder"},
    {SystemColor(12), "clAppWorkSpace"},
    {SystemColor(13), "clHighlight"},
    {SystemColor(14), "clHighlightText"},
    {SystemColor(15), "clBtnFace"},
    {SystemColor(16), "clBtnShadow"},
    {SystemColor(17), "clGrayText"},
    {SystemColor(18), "clBtnText"},
    {SystemColor(19), "clInactiveCaptionText"},
    {SystemColor(20), "clBtnHighlight"},
    {SystemColor(21), "cl3DDkShadow"},
    {SystemColor(22), "cl3DLight"},
    {SystemColor(23), "clInfoText"},
    {SystemColor(24), "clInfoBk"},
    {SystemColor(26), "clHotLight"},
    {SystemColor(27), "clGradientActiveCaption"},
    {SystemColor(28), "clGradientInactiveCaption"},
    {SystemColor(29), "clMenuHighlight"},
    {SystemColor(30), "clMenuBar"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
};

} // namespace

std::string ColorToString(TColor color)
{
    // Scans rows in table order and returns the first name whose value is equal.
    for (const auto& entry : ColorNames)
        if (entry.Color == color)
            return entry.Name;
    // A value with no row prints its full 32-bit pattern as "$" and eight upper-case hex digits,
    // so system index 31, absent from the table, prints as "$8000001F".
    return FormatText("$%.8X", unsigned(color));
}

std::optional<TColor> StringToColor(std::string_view text)
{
    // Names are tried before numbers, with letter case ignored, so "CLLIME" yields 0x00FF00.
    for (const auto& entry : ColorNames)
        if (SameText(text, entry.Name))
            return entry.Color;
    auto number = ParseInteger(text);
    // The range runs from INT32_MIN to UINT32_MAX so that both a negative number and the unsigned
    // pattern ColorToString writes, such as "$8000000F", are accepted.
    if (!number || *number < INT32_MIN || *number > UINT32_MAX)
        return std::nullopt;
    // The cast through uint32_t keeps the bit pattern: "$8000000F" and "-2147483633" give the same
    // TColor, so every string ColorToString writes reads back to its value.
    return TColor(uint32_t(*number));
}
