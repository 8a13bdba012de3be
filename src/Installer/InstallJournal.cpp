/*
 * Keeps an undo journal for an install. Each change reported to it, such as a created file or
 * folder, a file moved aside, a registry value or an INI entry, is appended as one line of
 * escaped, tab-separated fields and synced before the call returns. Begin must come first, since
 * without its open journal every record call fails. Undo, in this run or a later one, replays the
 * records newest first. If all succeed, Commit deletes the state folder and the folders Begin
 * made, which FCreated carries between these steps.
 */
#include "Installer/InstallJournal.h"

#include "Installer/InstallLog.h"
#include "Installer/SystemFolders.h"
#include "Platform/Registry.h"
#include "Settings/MyIniFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A write killed between making its temporary file and the rename leaves ".NAME.XXXXXX" beside
// the file (the temporary-file-and-rename write); the undo takes those away too.
void RemoveUnfinishedWrites(const std::string& path)
{
    // For "/etc/app.conf" the folder is "/etc/" and the prefix ".app.conf.", and a bare name
    // searches ".". Only names exactly six characters longer than the prefix are removed. A
    // missing folder yields an empty loop.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string prefix = "." + path.substr(path.rfind('/') + 1) + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            std::filesystem::remove(entry.path(), error);
    }
}


std::string Escape(const std::string& field)
{
    // Escaping the backslash as well keeps the escapes unambiguous, and escaped tabs and newlines
    // can no longer split a field or a record.
    std::string text;
    for (char c : field) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text;
}

std::vector<std::string> Split(const std::string& line)
{
    // Reverses Escape. It starts with one empty field, so an empty line gives one empty field. An
    // unknown escape keeps its character, and a backslash at the very end is kept as is.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

// Moves from over to; across file systems by copy and delete.
bool MoveFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Only EXDEV, a move across file systems, falls back to copy and delete. Success then needs
    // both steps, so a source that is already missing fails.
    if (errno != EXDEV)
        return false;
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return !error && fs::remove(from, error);
}

} // namespace

TInstallJournal::TInstallJournal(const std::string& installFolder) : Folder(InstallStateFolder(installFolder)) {}

std::string TInstallJournal::JournalPath() const
{
    return Folder + "/journal";
}

bool TInstallJournal::Exists() const
{
    return ::access(JournalPath().c_str(), F_OK) == 0;
}

// The folders made for the journal are recorded in it, so that whoever ends the journal
// (this run, or a later one undoing it) removes them too.
bool TInstallJournal::Begin()
{
    std::vector<std::string> missing;
    // Walks up from Folder, collecting each level that does not exist yet, and stops at the first
    // one that exists or at the root. It then makes them outermost first, with the state folder
    // itself private. A level made meanwhile by someone else counts as made.
    for (fs::path folder = Folder; !folder.empty() && folder != folder.root_path() && !fs::exists(folder);
         folder = folder.parent_path())
        missing.push_back(folder);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        if (::mkdir(folder->c_str(), *folder == Folder ? 0700 : 0755) != 0 && errno != EEXIST)
            return false;
    // The journal appears complete with its first records or not at all.
    std::string first = JournalPath() + ".new";
    FDescriptor = ::open(first.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (FDescriptor < 0)
        return false;
    FCreated = missing;
    for (const auto& folder : missing)
        if (!Record({"statedir", folder}))
            return false;
    // Until this rename only journal.new exists. If any step fails the file stays under that name,
    // which is where Discard looks for it.
    return Record({"begin"}) && ::rename(first.c_str(), JournalPath().c_str()) == 0;
}

// rmdir removes only empty folders, so Discard leaves the state folder and its parent in place
// when they hold anything.
void TInstallJournal::Discard()
{
    ::unlink((JournalPath() + ".new").c_str());
    ::rmdir(Folder.c_str());
    ::rmdir(fs::path(Folder).parent_path().c_str());
}

void TInstallJournal::RemoveFolder()
{
    std::error_code error;
    fs::remove_all(Folder, error);
    // Within one chain of folders a longer path lies deeper, so sorting by length removes children
    // before their parents.
    std::sort(FCreated.begin(), FCreated.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& folder : FCreated)  // deepest first
        ::rmdir(folder.c_str());
    FCreated.clear();
}

bool TInstallJournal::Record(const std::vector<std::string>& fields)
{
    if (FDescriptor < 0)
        return false;
    std::string line;
    // Fields are joined by tabs after escaping, and the line is written in one call and then
    // synced. A short write or a failed sync returns false.
    for (const auto& field : fields)
        line += (line.empty() ? "" : "\t") + Escape(field);
    line += '\n';
    return ::write(FDescriptor, line.data(), line.size()) == ssize_t(line.size()) && ::fdatasync(FDescriptor) == 0;
}

bool TInstallJournal::FileCreated(const std::string& path)
{
    return Record({"file", path});
}

bool TInstallJournal::MoveAside(const std::string& path)
{
    std::string backup = Folder + "/backup-" + std::to_string(++FBackups);
    // The record is written before the move, so a crash between the two leaves a record whose
    // backup Undo finds missing and skips. Backups are numbered backup-1, backup-2 and so on.
    return Record({"backup", path, backup}) && MoveFile(path, backup);
}

bool TInstallJournal::DirCreated(const std::string& path)
{
    return Record({"dir", path});
}

bool TInstallJournal::RegistryWritten(unsigned root, const std::string& key, const std::string& param,
                                      bool keyCreated)
{
    return Record({keyCreated ? "regkey" : "reg", std::to_string(root), key, param});
}

bool TInstallJournal::RegistryReplaced(unsigned root, const std::string& key, const std::string& param, int type,
                                       const std::string& data)
{
    return Record({"regold", std::to_string(root), key, param, std::to_string(type), data});
}

bool TInstallJournal::IniWritten(const std::string& file, const std::string& section, const std::string& key,
                                 bool hadValue, const std::string& oldValue, bool sectionCreated)
{
    return Record({"ini", file, section, key, hadValue ? "1" : "0", oldValue, sectionCreated ? "1" : "0"});
}

bool TInstallJournal::LinkCreated(const std::string& path)
{
    return Record({"file", path});
}

bool TInstallJournal::MadeFolder(const std::string& path) const
{
    return std::find(FCreated.begin(), FCreated.end(), path) != FCreated.end();
}

bool TInstallJournal::Undo()
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
    std::vector<std::vector<std::string>> records;
    std::ifstream in(JournalPath());
    for (std::string line; std::getline(in, line);)
        records.push_back(Split(line));  // a torn last line has too few fields and is skipped
    bool ok = true;
    // A file this run made goes whole: the entries written into it need no rewrite first
    // (which a full disk would refuse).
    std::vector<std::string> created;
    for (const auto& f : records)
        if (f[0] == "file" && f.size() == 2)
            created.push_back(f[1]);
    auto madeHere = [&](const std::string& path) { return std::find(created.begin(), created.end(), path) != created.end(); };
    // Records are undone newest first. A file moved aside and then written anew is unlinked before
    // its backup returns to the same path.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        const auto& f = *record;
        if (f[0] == "statedir" && f.size() == 2) {
            // statedir records refill FCreated, so Commit also removes the folders that Begin made
            // in an earlier run.
            FCreated.push_back(f[1]);
        } else if (f[0] == "file" && f.size() == 2) {
            RemoveUnfinishedWrites(f[1]);
            // A file that is already gone counts as undone. ok collects failures, while every
            // later record is still tried.
            ok = (::unlink(f[1].c_str()) == 0 || errno == ENOENT) && ok;
        } else if (f[0] == "backup" && f.size() == 3) {
            if (::access(f[2].c_str(), F_OK) == 0)
                ok = MoveFile(f[2], f[1]) && ok;
        } else if (f[0] == "dir" && f.size() == 2) {
            // what this run put in it went with its own records; anything else is someone's
            ::rmdir(f[1].c_str());
        } else if ((f[0] == "reg" || f[0] == "regkey") && f.size() == 4) {
            HKEY root = HKEY(std::stoul(f[1]));
            RemoveUnfinishedWrites(RegistryHivePath(root));
            ok = (f[0] == "regkey" ? DeleteEmptyRegistryKey(root, f[2]) : DeleteRegistryValue(root, f[2], f[3])) && ok;
        } else if (f[0] == "regold" && f.size() == 6) {
            RemoveUnfinishedWrites(RegistryHivePath(HKEY(std::stoul(f[1]))));
            ok = RestoreRegistryValue(HKEY(std::stoul(f[1])), f[2], f[3], TRegDataType(std::stoi(f[4])), f[5]) && ok;
        } else if (f[0] == "ini" && f.size() >= 6 && !madeHere(f[1]) &&
                   (RemoveUnfinishedWrites(f[1]), ::access(f[1].c_str(), F_OK) == 0)) {
            // The comma expression clears unfinished writes before the existence test, so an INI
            // file that is missing or that this run made is left untouched. A key that had a value
            // gets it back, and other keys are deleted. A section the install created is erased
            // once it is empty.
            try {
                TQorvaIniFile ini(f[1]);
                if (f[4] == "1")
                    ini.WriteString(f[2], f[3], f[5]);
                else
                    ini.DeleteKey(f[2], f[3]);
                std::vector<std::string> keys;
                ini.ReadSection(f[2], keys);
                if (f.size() == 7 && f[6] == "1" && keys.empty())
                    ini.EraseSection(f[2]);
            } catch (const std::exception&) {
                ok = false;
            }
        }
    }
    // On any failure the journal stays in place, so a later Undo can try again.
    if (ok)
        Commit();
    return ok;
}

void TInstallJournal::Commit()
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
    RemoveFolder();
}
