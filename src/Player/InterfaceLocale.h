// The Qt side of the interface language: Qt's own dialogs and buttons in that language, and
// dates and numbers in its locale.
#pragma once

#include <string>

// Installs Qt's translations for the interface language (by its name in the language file,
// "Polski") and makes its locale the default; an unknown language gets English and the C
// locale's formats.
void ApplyInterfaceLocale(const std::string& languageName);
