#include "Installer/Uninstall.h"

#include "Installer/Package.h"
#include "Installer/SetupConfig.h"

bool TUninstall::ReadLog(const std::string& ownPath)
{
    OwnPath = ownPath;
    InstallFolder = ownPath.substr(0, ownPath.rfind('/'));
    if (!ReadLogFrame(ownPath, FText))
        return false;
    TXML xml(true, false);
    if (xml.LoadFromString(FText) && xml.Root && xml.Root->Children.First())
        if (const TTag* name = ChildNamed(xml.Root->Children.First(), "appname"))
            AppName = name->Text;
    return true;
}

std::string TUninstall::DisplayName() const
{
    if (AppName.find_first_not_of(" \t\r\n") != std::string::npos)
        return AppName;
    return OwnPath.substr(OwnPath.rfind('/') + 1);
}

bool TUninstall::Uninstall()
{
    std::string name;
    Log.FromXml(FText, name);
    // The installed programs are still there for the first ones: the player's own file-type
    // registration is taken back by its companion this way.
    bool ok = Log.RunPrograms(stBeforeUninstall);
    // This system lets a running program's file go, so the uninstaller goes with the rest.
    Report = {};
    ok = Log.Rollback(OwnPath, TSetupConfig(), Report) && ok;
    return Log.RunPrograms(stAfterUninstall) && ok;
}

std::string UninstallText(int number, const std::string& value)
{
    return TSetupConfig().Text(number, value);
}
