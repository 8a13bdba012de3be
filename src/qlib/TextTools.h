// Small text helpers shared by every program: play-time formatting, decimal parsing that
// takes "." or ",", letter case for UTF-8 text, trimming and line splitting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Seconds as "h:mm:ss" (hours modulo 24, shown only when not 0) or "0:mm:ss"; rounded.
std::string FormatPlayTime(double seconds);

// Parses a decimal number written with "." or "," as separator (blanks around allowed).
std::optional<double> ParseDecimal(std::string_view text);

// Parses a whole decimal number, or hexadecimal with a "0x"/"0X" or "$" prefix.
std::optional<long long> ParseInteger(std::string_view text);

// Letter case of UTF-8 text, for every script the C.UTF-8 locale knows (Polish included).
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// text starts with prefix, ASCII letters compared without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

std::string Trim(std::string_view text);  // blanks and control characters at both ends
// The trimmed, non-empty pieces of text between separators ("a, ,b;" -> "a", "b" for ',').
std::vector<std::string> SplitList(std::string_view text, char separator);

// Splits at LF, CR LF or a lone CR; no empty last line for a trailing line end.
std::vector<std::string> SplitLines(std::string_view text);
