// The English interface texts compiled into the program: one (number, text) pair per
// visible text, sorted by number. The language file overrides them per language.
#pragma once

#include <span>

struct TBuiltInText {
    int Number;
    const char* Text;
};

// Every built-in text, in ascending number order.
std::span<const TBuiltInText> BuiltInTexts();

// The built-in English text of number; nullptr when the table has none.
const char* FindBuiltInText(int number);
