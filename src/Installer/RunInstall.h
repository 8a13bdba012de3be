// The install engine: builds the lists of files and operations of the chosen features, copies
// the files out of the packages, applies registry, INI, desktop-entry and program operations,
// logs everything for the uninstaller and undoes a failed run.
#pragma once

#include "Installer/InstallJournal.h"
#include "Installer/InstallLog.h"
#include "Installer/Package.h"
#include "Installer/SetupConfig.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRunInstall {
public:
    explicit TRunInstall(TSetupConfig& config);
    ~TRunInstall();

    std::string SetupFile;     // the running installer: its own package
    std::string SourceFolder;  // where further packages lie
    std::string InstallFolder;
    // Set from the window's thread while Execute runs on another: stops before the next file.
    std::atomic<bool> Cancelled{false};
    std::vector<std::string> EventLog;

    TFileConfigurationList InstallList;
    std::vector<TRegistryItem> RegistryList;
    std::vector<TIniFileItem> IniList;
    std::vector<TShortCutItem> ShortCutList;
    std::vector<TRunAppsItem> RunAppsList;
    TInstallerLog Log;
    TCompressor Compressor;

    std::function<void(int64_t min, int64_t max)> OnFileStart, OnTotalStart;
    std::function<void(int64_t position)> OnFileProgress, OnTotalProgress;
    std::function<void(const std::string& path)> OnCopyFile;
    // Whether to replace an existing file that an earlier installation did not put there (its
    // own files are replaced without asking); applyToAll makes the answer stick. Without a
    // hook the answer is no: the file stays, and the event log says so.
    std::function<bool(const std::string& path, bool& applyToAll)> OnOverwriteQuestion;
    // The warning boxes of the project reading; without a hook they go to the event log.
    std::function<void(const std::string& text)> OnWarning;

    bool InitList();
    bool Execute();
    // Undoes everything the last Execute changed, pre-existing files put back.
    bool Rollback();

    // Whether an interrupted run into the configured install folder left its journal, and undo it.
    bool InterruptedRunExists();
    bool UndoInterruptedRun();

    std::string UninstallerPath;

private:
    bool Fail(const std::string& line);
    void Warn(const std::string& text);
    bool IsSafeTarget(const std::string& path) const;
    bool CheckTargets();
    bool ForceDirs(const std::string& folder);
    // The failure line with the system's reason for errno (a full disk, a read-only folder).
    bool FailWithReason(const std::string& line, int error);
    void ReadEarlierLog();
    bool Owned(const std::string& path) const;
    bool AddFile(TFileConfiguration& entry);
    bool OverwriteAllowed(const TFileConfiguration& entry);
    bool SetShortCut(const TShortCutItem& item);
    std::string LocalizedKeys(const std::string& key, const std::string& text) const;
    bool MakeShortCuts();
    bool MakeIniFiles();
    bool MakeRegistryKeys();
    bool WriteRegistryItem(const TRegistryItem& item);
    bool RegisterCOMServers();
    bool RegisterFonts();
    bool RunApps(int startMode);
    void LogUninstallPrograms();
    bool WriteLog();
    void QueueComponent(const class TTag* component);

    TSetupConfig& Config;
    std::unique_ptr<TInstallJournal> Journal;
    // The log of an earlier installation into the same folder (its uninstaller's): what it
    // lists is ours, and the uninstaller written now removes it too.
    TInstallerLog FEarlier;
    bool FEarlierFound = false;
    int FDirError = 0;  // why the last ForceDirs failed
    bool FApplyToAll = false, FLastAnswer = false;
    int64_t FDone = 0, FLastPosition = 0;
};

// This system's form of a path written with backslashes.
std::string NativeTarget(const std::string& path);
