// The interface text of a number as Qt shows it: the language table's text for window code.
#pragma once

#include "Settings/Languages.h"

#include <QString>

inline QString LanguageText(int number)
{
    return QString::fromStdString(GetText(number));
}
