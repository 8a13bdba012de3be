// qorva package: lists and extracts the entries of an install package (an installer, a ".qip"
// file) and shows the install log appended to an uninstaller.
#include "Commands.h"

#include "Installer/Package.h"
#include "Installer/RunInstall.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <ostream>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Carries out the three package subcommands named by the first argument: list and extract read an
// installer's entry table through ReadTable, and log reads the install log frame. Extraction keeps
// every write under the chosen folder. SafeRelative first turns a source name into a relative
// path, each folder on the way is opened from a root descriptor without following links, and each
// file is written to a fresh temporary name in its folder and then renamed over the target. A
// failed entry is reported and counted, and the run goes on with the next one.
#define PACKAGE_USAGE                                                                                \
    "  qorva package list FILE                 the entries: offset, packed size, size, packing,\n"  \
    "                                          source name and target\n"                            \
    "  qorva package extract FILE [--to DIR] [NAME...]\n"                                          \
    "                                          writes the entries (all, or those named) under DIR\n" \
    "                                          by their source names\n"                              \
    "  qorva package log FILE                  the install log appended to an uninstaller\n"

TFileConfigurationList ReadTable(const std::string& path)
{
    TFileConfigurationList list;
    // Duplicates are kept so that list shows every entry and extract can report a second entry of
    // the same name instead of losing it silently.
    list.AllowDuplicates = true;
    if (!ReadPackageTable(path, list))
        throw std::runtime_error("\"" + path + "\" carries no readable install package");
    return list;
}

int List(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("list takes one FILE");
    auto list = ReadTable(arguments[0]);
    // Columns are ten wide; "zlib  " is padded to the width of "stored" so the names stay aligned.
    for (int i = 0; i < list.Count(); ++i)
        std::printf("%10u %10u %10u %s %s -> %s\n", list[i].Offset, list[i].PackedSize, list[i].Size,
                    list[i].Compressed ? "zlib  " : "stored", list[i].SourceName.c_str(), list[i].TargetName.c_str());
    return ecSuccess;
}

// A source name as a path under the extraction folder; refused when it would leave it.
std::string SafeRelative(const std::string& sourceName)
{
    std::string path = NativeTarget(sourceName);
    // The NUL is given by an explicit length of three, since a plain C literal would end before
    // it.
    if (path.empty() || path[0] == '/' || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return {};
    // Any ".." component is refused, even where the path would come back inside: "a/../b" is
    // rejected as well as "../b".
    for (const auto& part : fs::path(path))
        if (part == "..")
            return {};
    return path;
}

// Owns one descriptor and closes it on scope exit when it is not negative; copying is deleted so
// that no two owners close the same descriptor.
class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Fd;
};

// The folder that holds the last component of relative, under root, made where missing. Every
// component is opened without following links: a link already in the target folder can never
// lead the extraction outside it. The error text, or empty with parent set.
std::string OpenParent(int root, const fs::path& relative, int& parent)
{
    // The root is duplicated so that closing parent at each step never closes the caller's root
    // descriptor.
    parent = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (const auto& part : relative.parent_path()) {
        if (part == ".")
            continue;
        // An existing folder is accepted here; whether it really is a folder, and not a link or a
        // file, is settled by the openat below.
        if (::mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST)
            return std::strerror(errno);
        int next = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved before close, which may change it.
        int error = errno;
        ::close(parent);
        parent = next;
        if (next < 0)
            return error == ELOOP || error == ENOTDIR ? "\"" + part.string() + "\" is not a folder" : std::strerror(error);
    }
    return {};
}

// Writes the entry to relative under root through a new temporary file renamed over the name,
// so that neither a link nor a hard link there is written through. The error text, or empty.
std::string ExtractBeneath(int root, const fs::path& relative, const TFileConfiguration& entry)
{
    int parentFd;
    std::string error = OpenParent(root, relative, parentFd);
    // The descriptor is owned before the error is checked, so it is closed on the failure path
    // too.
    TFd parent(parentFd);
    if (!error.empty())
        return error;
    std::string name = relative.filename().string();
    std::string temporary;
    int fd = -1;
    // O_EXCL makes each attempt fail on an existing name. EEXIST moves on to the next n, so
    // ".film.avi.4242-0", then "-1", up to 100 tries, while any other error ends the extraction at
    // once.
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temporary = FormatText(".%s.%d-%d", name.c_str(), int(::getpid()), n);
        fd = ::openat(parent.Fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return std::strerror(errno);
    }
    if (fd < 0)
        return "no temporary file";
    bool ok = false;
    {
        // The stream owns fd, and the inner block ensures the data is flushed and the file closed
        // before the rename.
        __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::out | std::ios::binary);
        std::ostream out(&buffer);
        try {
            // An exception from the extraction counts like a false result, as damaged data.
            ok = ExtractKnownEntry(entry, out);
        } catch (const std::exception&) {
        }
    }
    if (ok && ::renameat(parent.Fd, temporary.c_str(), parent.Fd, name.c_str()) == 0)
        return {};
    // On either failure the temporary file is removed, so a failed entry leaves neither a partial
    // file nor a stray temporary name behind.
    error = ok ? std::strerror(errno) : "the entry's data is damaged or ends before its size";
    ::unlinkat(parent.Fd, temporary.c_str(), 0);
    return error;
}

int Extract(Arguments& arguments)
{
    // Without --to the entries go under the current folder.
    std::string folder = TakeOption(arguments, "to").value_or(".");
    RejectUnknownOptions(arguments);
    if (arguments.empty())
        throw UsageError("extract takes FILE and optional NAMEs");
    auto list = ReadTable(arguments[0]);
    Arguments wanted(arguments.begin() + 1, arguments.end());
    std::error_code made;
    // Errors here are ignored; a folder that still cannot be opened is reported by the open below.
    fs::create_directories(folder, made);
    TFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Fd < 0)
        throw std::runtime_error("cannot open the folder \"" + folder + "\": " + std::strerror(errno));
    // Names are told apart without regard to case, as the installer finds its entries.
    std::set<std::string> written;
    int failures = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& name = list[i].SourceName;
        // NAMEs are matched exactly, with case, against source names, and a NAME that matches no
        // entry is passed over without a message.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            continue;
        std::string relative = SafeRelative(name);
        std::string error;
        if (relative.empty())
            error = "would leave " + folder;
        else if (!written.insert(LowerCase(fs::path(relative).lexically_normal().string())).second)
            error = "has the name of an entry already extracted";
        else
            error = ExtractBeneath(root.Fd, relative, list[i]);
        // A failure is printed and counted, and the loop goes on with the remaining entries.
        if (!error.empty()) {
            std::fprintf(stderr, "qorva package: \"%s\" cannot be extracted: %s\n", name.c_str(), error.c_str());
            ++failures;
        } else {
            // Each written file is printed as the folder joined with its relative path.
            std::printf("%s\n", (fs::path(folder) / relative).c_str());
        }
    }
    // One failed entry is enough to make the whole run fail.
    return failures ? ecFailure : ecSuccess;
}

int Log(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("log takes one FILE");
    std::string log;
    if (!ReadLogFrame(arguments[0], log)) {
        std::fprintf(stderr, "qorva package: \"%s\" carries no install log\n", arguments[0].c_str());
        return ecFailure;
    }
    // fwrite writes the log byte for byte, so any NUL inside it is printed as well.
    std::fwrite(log.data(), 1, log.size(), stdout);
    return ecSuccess;
}

int RunPackage(Arguments& arguments)
{
    // The first argument names the subcommand and is removed, so each handler sees only its own
    // arguments.
    std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "list")
        return List(arguments);
    if (command == "extract")
        return Extract(arguments);
    if (command == "log")
        return Log(arguments);
    throw UsageError("unknown command \"" + command + "\"");
}

} // namespace

// The usage text of all three subcommands is the group's help.
const TCommandGroup PackageCommand = {"package", "install packages and install logs", "Usage:\n" PACKAGE_USAGE,
                                      RunPackage};
