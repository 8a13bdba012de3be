// qorva package: lists and extracts the entries of an install package (an installer, a ".qip"
// file) and shows the install log appended to an uninstaller.
#include "Commands.h"

#include "Installer/Package.h"
#include "Installer/RunInstall.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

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
    for (int i = 0; i < list.Count(); ++i)
        std::printf("%10u %10u %10u %s %s -> %s\n", list[i].Offset, list[i].PackedSize, list[i].Size,
                    list[i].Compressed ? "zlib  " : "stored", list[i].SourceName.c_str(), list[i].TargetName.c_str());
    return ecSuccess;
}

// A source name as a path under the extraction folder; refused when it would leave it.
std::string SafeRelative(const std::string& sourceName)
{
    std::string path = NativeTarget(sourceName);
    if (path.empty() || path[0] == '/' || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return {};
    for (const auto& part : fs::path(path))
        if (part == "..")
            return {};
    return path;
}

int Extract(Arguments& arguments)
{
    std::string folder = TakeOption(arguments, "to").value_or(".");
    RejectUnknownOptions(arguments);
    if (arguments.empty())
        throw UsageError("extract takes FILE and optional NAMEs");
    auto list = ReadTable(arguments[0]);
    Arguments wanted(arguments.begin() + 1, arguments.end());
    int failures = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& name = list[i].SourceName;
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            continue;
        std::string relative = SafeRelative(name);
        if (relative.empty()) {
            std::fprintf(stderr, "qorva package: \"%s\" would leave %s; skipped\n", name.c_str(), folder.c_str());
            ++failures;
            continue;
        }
        fs::path target = fs::path(folder) / relative;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        bool ok = false;
        try {
            ok = out && ExtractEntry(arguments[0], out, false, name);
        } catch (const std::exception&) {
        }
        if (!ok) {
            std::fprintf(stderr, "qorva package: \"%s\" cannot be extracted\n", name.c_str());
            ++failures;
        } else {
            std::printf("%s\n", target.c_str());
        }
    }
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
    std::fwrite(log.data(), 1, log.size(), stdout);
    return ecSuccess;
}

int RunPackage(Arguments& arguments)
{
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

const TCommandGroup PackageCommand = {"package", "install packages and install logs", "Usage:\n" PACKAGE_USAGE,
                                      RunPackage};
