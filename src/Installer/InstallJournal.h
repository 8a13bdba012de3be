// The journal of a running installation: each change is recorded on disk (and synced) before
// it is made, so that a run cut short by a crash or a kill can be undone exactly later.
#pragma once

#include <string>
#include <vector>

class TInstallJournal {
public:
    // The journal of the installation into installFolder; nothing is created until Begin.
    explicit TInstallJournal(const std::string& installFolder);

    // Whether an earlier run into this folder left its journal behind.
    bool Exists() const;
    bool Begin();

    // Each records one change about to be made; false when the record could not be synced.
    bool FileCreated(const std::string& path);
    // Moves an existing file aside into the private folder; the undo puts it back.
    bool MoveAside(const std::string& path);
    bool DirCreated(const std::string& path);
    bool RegistryWritten(unsigned root, const std::string& key, const std::string& param, bool keyCreated);
    // A value about to be replaced: the undo writes it back (type as TRegDataType).
    bool RegistryReplaced(unsigned root, const std::string& key, const std::string& param, int type,
                          const std::string& data);
    bool IniWritten(const std::string& file, const std::string& section, const std::string& key, bool hadValue,
                    const std::string& oldValue, bool sectionCreated);
    bool LinkCreated(const std::string& path);
    // Whether Begin made this folder (a parent of the private folder, such as ~/.local).
    bool MadeFolder(const std::string& path) const;

    // Undoes every recorded change, newest first, then removes the journal and its backups.
    bool Undo();
    // Removes what a run killed before its journal was complete left (nothing had changed yet).
    void Discard();
    // The installation succeeded: drops the backups and the journal.
    void Commit();

    std::string Folder;  // private: journal and the files moved aside

private:
    bool Record(const std::vector<std::string>& fields);
    std::string JournalPath() const;
    void RemoveFolder();
    std::vector<std::string> FCreated;  // the private folder and the parents made for it
    int FDescriptor = -1;
    int FBackups = 0;
};
