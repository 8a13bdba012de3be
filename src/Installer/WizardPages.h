// The setup wizard's pages: their numbers, names, text bases and buttons, and the sequence
// of pages one run walks, with the features page present only for a custom install type.
#pragma once

#include <string>
#include <vector>

enum TWizardPage : int {
    wpLanguage = 0,
    wpWelcome = 1,
    wpLicense = 2,
    wpReadme = 3,
    wpDir = 4,
    wpInstallType = 5,
    wpFeatures = 6,
    wpGroup = 7,
    wpStart = 9,
    wpProgress = 10,
    wpReboot = 11,
    wpFinish = 12,
    wpNotFinish = 13,
    wpGetPackage = 14,
    wpVersionConflict = 15,
    // Offered before every other page when an interrupted run left its journal.
    wpUndoInterrupted = 16,
};

struct TPageButtons {
    bool Back = false, Next = false, Cancel = false, OK = false;
};

// "DLG_WELCOME" and the like; an unknown name raises ESetupError "Dialog %s not available!".
TWizardPage PageByName(const std::string& name);
std::string PageName(TWizardPage page);
// Title and subtitle are texts base + 101 and base + 102.
int PageTextBase(TWizardPage page);
TPageButtons PageButtons(TWizardPage page);

// The comma-separated names, blanks trimmed, empty names skipped.
std::vector<TWizardPage> ParsePageSequence(const std::string& names);

class TPageSequence {
public:
    std::vector<TWizardPage> Pages;

    int IndexOf(TWizardPage page) const;
    bool Contains(TWizardPage page) const { return IndexOf(page) >= 0; }
    // Puts page right after `after` unless it is in the sequence already (at the end when
    // `after` is missing).
    void InsertAfter(TWizardPage after, TWizardPage page);
    void Remove(TWizardPage page);
    // The features page follows the install-type page for a custom type and is gone otherwise.
    void SetCustomType(bool custom);

    // The page after / before the one at index; the same page at either end.
    TWizardPage Next(int index) const;
    TWizardPage Previous(int index) const;
    // Back is shown where the page allows it and the page is not the first of the sequence.
    TPageButtons Buttons(TWizardPage page) const;
};
