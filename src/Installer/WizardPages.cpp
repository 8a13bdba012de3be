/*
 * Maps each wizard page to its dialog name, text number base and default buttons through one
 * table, and keeps the ordered page sequence the wizard walks. Project names are parsed into
 * pages, the features page follows the install type choice, and Next and Previous clamp at the
 * sequence's ends.
 */
#include "Installer/WizardPages.h"

#include "Installer/SetupConfig.h"
#include "qlib/TextTools.h"

#include <algorithm>

namespace {

struct TPageRow {
    TWizardPage Page;
    const char* Name;
    int Base;
    TPageButtons Buttons;
};

const TPageRow Rows[] = {
    {wpLanguage, "DLG_LANGUAGE", 100, {false, true, true, false}},
    {wpWelcome, "DLG_WELCOME", 200, {true, true, true, false}},
    {wpLicense, "DLG_LICENSE", 300, {true, true, true, false}},
    {wpReadme, "DLG_README", 400, {true, true, true, false}},
    {wpDir, "DLG_DIR", 0, {true, true, true, false}},
    {wpInstallType, "DLG_INSTALLTYPE", 500, {true, true, true, false}},
    {wpFeatures, "DLG_FEATURES", 600, {true, true, true, false}},
    {wpGroup, "DLG_GROUP", 700, {true, true, true, false}},
    {wpStart, "DLG_START", 900, {true, true, true, false}},
    {wpProgress, "DLG_PROGRESS", 1000, {false, false, true, false}},
    {wpReboot, "DLG_REBOOT", 1100, {false, true, true, false}},
    {wpFinish, "DLG_FINISH", 1200, {false, false, false, true}},
    {wpNotFinish, "DLG_NOTFINISH", 1300, {false, false, false, true}},
    {wpGetPackage, "DLG_GETPACKAGE", 1400, {false, false, false, true}},
    {wpVersionConflict, "DLG_VERSIONCONFLICT", 1500, {false, false, false, true}},
    {wpUndoInterrupted, "DLG_UNDOINTERRUPTED", 1600, {false, true, true, false}},
};

// A page missing from the table yields the wpLanguage row rather than failing.
const TPageRow& Row(TWizardPage page)
{
    for (const auto& row : Rows)
        if (row.Page == page)
            return row;
    return Rows[0];
}

} // namespace

TWizardPage PageByName(const std::string& name)
{
    for (const auto& row : Rows)
        if (name == row.Name && row.Page != wpUndoInterrupted)
            return row.Page;
    throw ESetupError("Dialog " + name + " not available!");
}

std::string PageName(TWizardPage page)
{
    return Row(page).Name;
}

int PageTextBase(TWizardPage page)
{
    return Row(page).Base;
}

TPageButtons PageButtons(TWizardPage page)
{
    return Row(page).Buttons;
}

std::vector<TWizardPage> ParsePageSequence(const std::string& names)
{
    std::vector<TWizardPage> pages;
    // Using <= also visits the piece after a trailing comma; empty pieces are dropped, so
    // "DLG_WELCOME,,DLG_DIR," gives two pages.
    for (size_t start = 0; start <= names.size();) {
        // With no comma left, find returns npos, and min turns it into size so the last piece runs
        // to the end.
        size_t comma = std::min(names.find(',', start), names.size());
        if (std::string name = Trim(names.substr(start, comma - start)); !name.empty())
            pages.push_back(PageByName(name));
        start = comma + 1;
    }
    return pages;
}

int TPageSequence::IndexOf(TWizardPage page) const
{
    auto found = std::find(Pages.begin(), Pages.end(), page);
    return found == Pages.end() ? -1 : int(found - Pages.begin());
}

void TPageSequence::InsertAfter(TWizardPage after, TWizardPage page)
{
    // A page already present is not added twice.
    if (Contains(page))
        return;
    int at = IndexOf(after);
    // When after is absent, IndexOf gives -1 and the page is appended at the end.
    Pages.insert(at < 0 ? Pages.end() : Pages.begin() + at + 1, page);
}

void TPageSequence::Remove(TWizardPage page)
{
    Pages.erase(std::remove(Pages.begin(), Pages.end(), page), Pages.end());
}

void TPageSequence::SetCustomType(bool custom)
{
    // Features is only added behind an existing install type page; turning custom off removes it
    // wherever it sits.
    if (!custom)
        Remove(wpFeatures);
    else if (Contains(wpInstallType))
        InsertAfter(wpInstallType, wpFeatures);
}

TWizardPage TPageSequence::Next(int index) const
{
    if (Pages.empty())
        return wpNotFinish;
    // With three pages, Next(2) returns the last page again, and Next(-2) returns the first.
    return Pages[size_t(std::clamp(index + 1, 0, int(Pages.size()) - 1))];
}

TWizardPage TPageSequence::Previous(int index) const
{
    if (Pages.empty())
        return wpNotFinish;
    return Pages[size_t(std::clamp(index - 1, 0, int(Pages.size()) - 1))];
}

TPageButtons TPageSequence::Buttons(TWizardPage page) const
{
    TPageButtons buttons = PageButtons(page);
    // The first page, or a page not in the sequence (index -1), never offers Back.
    if (IndexOf(page) <= 0)
        buttons.Back = false;
    return buttons;
}
