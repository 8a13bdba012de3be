/*
 * Holds the player's fixed table of menu actions and the helpers that turn an action number into a
 * caption, a caption back into a number, a number into a bookmark slot, and a volume into the next
 * step up or down. Captions come from the current language through Language().GetText and have
 * their ampersands removed. ActionOfCaption finds a number by building the caption of each
 * built-in text number in turn and comparing it with the one given.
 */
#include "Actions/ActionTable.h"

#include "Settings/BuiltInTexts.h"
#include "Settings/Languages.h"

#include <algorithm>
#include <array>

namespace {

// Holds 57 entries; a std::array given fewer initialisers would fill the rest with zeroed entries,
// and more would not compile. One entry has number 0 and an empty name.
constexpr std::array<TPlayerAction, 57> Actions{{
    {1, false, 1, "MenuPlay"},
    {2, false, 1, "MenuPause"},
    {3, false, 1, "MenuStop"},
    {0, false, 1, ""},
    {4, false, 1, "MenuZaladujfilm"},
    {5, false, 1, "MenuZaladujTekst"},
    {6, false, 1, "MenuFullScreen"},
    {1131, false, 1, "SubMenuLadujUstawienie1"},
    {1132, false, 1, "SubMenuLadujUstawienie2"},
    {1133, false, 1, "SubMenuLadujUstawienie3"},
    {1134, false, 1, "SubMenuLadujUstawienie4"},
    {1135, false, 1, "SubMenuLadujUstawienie5"},
    {1136, false, 1, "SubMenuLadujUstawienie6"},
    {1137, false, 1, "SubMenuLadujUstawienie7"},
    {1138, false, 1, "SubMenuLadujUstawienie8"},
    {1139, false, 1, "SubMenuLadujUstawienie9"},
    {1140, false, 1, "SubMenuLadujUstawienie10"},
    {1141, false, 1, "SubMenuUstawienie1"},
    {1142, false, 1, "SubMenuUstawienie2"},
    {1143, false, 1, "SubMenuUstawienie3"},
    {1144, false, 1, "SubMenuUstawienie4"},
    {1145, false, 1, "SubMenuUstawienie5"},
    {1146, false, 1, "SubMenuUstawienie6"},
    {1147, false, 1, "SubMenuUstawienie7"},
    {1148, false, 1, "SubMenuUstawienie8"},
    {1149, false, 1, "SubMenuUstawienie9"},
    {1150, false, 1, "SubMenuUstawienie10"},
    {20, true, 4, "MenuLauder"},
    {21, true, 4, "MenuNoLaud"},
    {23, false, 1, "MenuDopasujDoEkranu"},
    {24, false, 1, "MenuZoom1To1"},
    {25, false, 1, "MenuZoom1To1Plus"},
    {26, false, 1, "MenuZoom4To3"},
    {27, false, 1, "MenuZoom4To3Plus"},
    {28, false, 1, "MenuZoom16To9"},
    {29, false, 1, "MenuZoom16To9Plus"},
    {30, false, 1, "MenuPowiekszenie75"},
    {31, false, 1, "MenuPowiekszenie90"},
    {32, false, 1, "MenuPowiekszenie100"},
    {33, false, 1, "MenuPowiekszenie110"},
    {34, false, 1, "MenuPowiekszenie125"},
    {41, true, 1, "Zwikszszerokoobrazu1"},
    {42, true, 1, "Zmniejszszerokoobrazu1"},
    {44, true, 1, "Zwikszwysokoobrazu1"},
    {45, true, 1, "Zmniejszwysokoobrazu1"},
    {51, true, 1, "MenuMniejszaSzybkosc"},
    {52, true, 1, "MenuNormalnaszybkosc"},
    {53, true, 1, "MenuWiekszaSzybkosc"},
    {60, true, 1, "MenuPrzewinWstecz"},
    {61, true, 1, "MenuPrzewindoprzodu"},
    {62, false, 1, "MenuOdswiezpozycje"},
    {71, true, 1, "Wikszaczcionka1"},
    {72, true, 1, "Mniejszaczcionka1"},
    {74, false, 1, "MenuEdytujtekst"},
    {75, false, 1, "MenuCzyscTekst"},
    {76, false, 1, "MenuFixAviFile"},
    {77, false, 1, "MenuAbout"},
}};

}  // namespace

std::span<const TPlayerAction> ActionTable()
{
    return Actions;
}

// Linear search that returns the first entry with the number, or null when none has it; a search
// for 0 finds the entry with the empty name.
const TPlayerAction* FindAction(int actionId)
{
    auto it = std::find_if(Actions.begin(), Actions.end(),
                           [actionId](const TPlayerAction& a) { return a.ActionId == actionId; });
    return it == Actions.end() ? nullptr : &*it;
}

// Removes every ampersand, so "&Open file" becomes "Open file".
std::string StripAmpersands(std::string text)
{
    std::erase(text, '&');
    return text;
}

std::string CaptionOfAction(int actionId)
{
    return StripAmpersands(Language().GetText(actionId));
}

// The given caption is compared as it stands, while the built captions have their ampersands
// removed, so a caption still carrying an ampersand never matches; the first matching number wins,
// and -1 means none did.
int ActionOfCaption(const std::string& caption)
{
    // The language file carries the built-in numbers; its texts replace the English ones.
    for (const TBuiltInText& text : BuiltInTexts())
        if (CaptionOfAction(text.Number) == caption)
            return text.Number;
    return -1;
}

// Both ranges map onto slots 0 to 9, so the result does not tell a load from a save.
int BookmarkIndexOfAction(int actionId)
{
    if (actionId >= LoadBookmarkActionBase && actionId < LoadBookmarkActionBase + 10)
        return actionId - LoadBookmarkActionBase;
    if (actionId >= SaveBookmarkActionBase && actionId < SaveBookmarkActionBase + 10)
        return actionId - SaveBookmarkActionBase;
    return -1;
}

// The step shrinks as the volume rises, by 10 minus the volume's tens: 0 goes to 10, 45 to 51, 95
// to 96, and 100 stays 100; values outside 0 to 100 are clamped first.
int VolumeAfterUp(int volume)
{
    volume = std::clamp(volume, 0, 100);
    return std::min(100, volume + (10 - volume / 10));
}

// Uses the same step, but never less than 1: 100 goes to 99, 51 to 46, and 5 to 0 through the
// lower bound.
int VolumeAfterDown(int volume)
{
    volume = std::clamp(volume, 0, 100);
    return std::max(0, volume - std::max(10 - volume / 10, 1));
}
