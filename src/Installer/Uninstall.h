// The uninstall engine: reads the install log appended to the uninstaller's own file, undoes
// every logged operation and removes the uninstaller and the folders left empty.
#pragma once

#include "Installer/InstallLog.h"

#include <string>

class TUninstall {
public:
    // Reads the log appended to the file; false when none is appended.
    bool ReadLog(const std::string& ownPath);
    // The name the confirmation shows: the log's application name, else the file's name.
    std::string DisplayName() const;
    // Runs the logged before_uninstall programs, undoes the installation, removes the
    // uninstaller, then runs the after_uninstall programs; true when every step succeeded.
    // What was kept or failed is in Report. A log that cannot be read raises.
    bool Uninstall();
    TRollbackReport Report;

    std::string OwnPath;
    std::string InstallFolder;
    std::string AppName;
    TInstallerLog Log;

private:
    std::string FText;
};

// A text of the wizard table in the language of the system locale, "%s" filled with value.
std::string UninstallText(int number, const std::string& value = "");
