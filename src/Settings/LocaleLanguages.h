// Languages of locales: the English name and the three-letter code of a locale's language,
// from a Linux locale name ("pl_PL.UTF-8") or a Windows locale / primary language id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The user's locale name for messages: the first non-empty of LC_ALL, LC_MESSAGES, LANG;
// "C" when none is set.
std::string UserLocaleName();

// The English name of the language of a locale name such as "pl_PL.UTF-8", "pl", "pol"
// ("Polish"); "English" for the "C" and "POSIX" locales (and an empty name); empty for a
// language this table does not know.
std::string GetLocaleLanguageName(std::string_view localeName);

// The same for a Windows locale id (0x0415) or primary language id (0x15); the special ids
// 0x0400 (user default) and 0x0800 (system default) name the user's locale.
std::string GetLocaleLanguageName(uint32_t localeId);

// The Windows primary language id of a locale name's language (0x15 for "pl_PL.UTF-8",
// 0x09 for "C"); 0 (neutral) when unknown.
uint32_t LocalePrimaryLanguageId(std::string_view localeName);

// The user locale's language as a lower-case ISO 639-2 (terminology) code: "pol", "eng",
// "deu"; empty when the language is unknown.
std::string GetUserLanguageAbbreviation();
