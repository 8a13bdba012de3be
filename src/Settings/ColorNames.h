// Colours as the settings file writes them: a colour name such as "clLime" when the value has
// one, else "$" and eight hexadecimal digits of the 0x00BBGGRR value; and the way back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 0x00BBGGRR; values with the top bit set name a system colour (clBtnFace, ...).
using TColor = int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;

// "clLime" for 0x00FF00, "$00123456" (upper-case digits) for a value without a name.
std::string ColorToString(TColor color);

// The inverse: a colour name (letter case ignored), or a decimal or "$"/"0x" hexadecimal
// number; nullopt for anything else.
std::optional<TColor> StringToColor(std::string_view text);
