// qipbuild: builds the install package of a project from a folder of built files and appends
// it to a copy of the Setup stub. Packages other than the main one become ".qip" files beside
// the output.
#include "Installer/PackageWriter.h"
#include "Installer/SetupConfig.h"
#include "qlib/FileTools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the project XML and goes through each "package" element of its "packages" element. For
// each, it collects the files named by the package's components and presetup section, then writes
// them into one package. The main package gets the project file first, plus Uninstall when the
// project sets that variable, and is appended to the STUB bytes at OUTPUT. Every other package is
// written without a stub beside OUTPUT, under its "filename" attribute, with ".qip" added when
// that name has no extension. A set of source names kept per package stops a file named twice from
// being packed twice. Failures are thrown as TBuildError or other exceptions and end the run with
// exit code 1; a wrong argument count exits with 2.
const char* const Usage =
    "Usage: qipbuild PROJECT FILES STUB OUTPUT\n"
    "  PROJECT  the project file (XML)\n"
    "  FILES    the folder the project's source names are relative to\n"
    "  STUB     the Setup program the main package is appended to\n"
    "  OUTPUT   the installer to write\n";

struct TBuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Project source names use backslashes; they are turned into forward slashes for the file system,
// e.g. "bin\\a.dll" becomes "bin/a.dll".
std::string Native(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string Read(const std::string& path)
{
    // A failed read becomes a TBuildError naming the path, so every caller can use the returned
    // bytes directly.
    auto bytes = ReadFileBytes(path);
    if (!bytes)
        throw TBuildError("cannot read " + path);
    return *bytes;
}

// Adds the files one "file" element names: a plain source name, or every file of its folder
// matching its wildcards (their targets are the element's "dst" folder + the file's name).
void AddFiles(const TTag* file, const std::string& root, std::vector<TPackageSource>& entries,
              std::set<std::string>& taken)
{
    std::string source = Attr(file, "src"), target = Attr(file, "dst");
    auto add = [&](const std::string& name, const std::string& dst) {
        // The first element to name a source wins; a later duplicate in the same package is
        // skipped silently, before the readability check is made again.
        if (!taken.insert(name).second)
            return;
        std::string path = root + "/" + Native(name);
        // Each file must exist, be readable and not be a folder when the build runs, so a missing
        // file stops the build instead of leaving it out of the package.
        if (::access(path.c_str(), R_OK) != 0 || fs::is_directory(path))
            throw TBuildError("cannot read " + path);
        entries.push_back({name, dst, "", path});
    };
    // Without * or ? the source is one named file, and its target is the "dst" attribute exactly
    // as given.
    if (source.find_first_of("*?") == std::string::npos) {
        add(source, target);
        return;
    }
    // The folder part keeps its trailing backslash, e.g. "plugins\\*.dll" gives folder
    // "plugins\\". Each listed name is then tested as "plugins\\x.dll" against the whole pattern,
    // so wildcards only work in the file part.
    size_t slash = source.rfind('\\');
    std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form, a missing folder yields no names instead of an exception, and ends
    // in the "no file matches" error below.
    for (const auto& entry : fs::directory_iterator(root + "/" + Native(folder), error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Sorting makes the order inside the package independent of the order the file system lists
    // the folder in.
    std::sort(names.begin(), names.end());
    bool any = false;
    for (const auto& name : names)
        if (MatchWildcard(source, folder + name)) {
            add(folder + name, JoinPath(target, name));
            any = true;
        }
    // A pattern that matches nothing fails the build. A pattern whose matches were all packed
    // already does not, because any is set whether or not add skipped the file.
    if (!any)
        throw TBuildError("no file matches " + source);
}

void Write(const std::string& path, const std::string& stub, const std::vector<TPackageSource>& entries, int level)
{
    // The package is written to PATH.part and only renamed to PATH at the end, so a failed build
    // leaves no half-written file under the output name. On any exception the partial file is
    // removed and the exception passes on to main.
    std::string partial = path + ".part";
    try {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // The stub bytes go first, and WritePackage is given the stub's length; for a ".qip" the
        // stub is empty, so that length is 0.
        out.write(stub.data(), std::streamsize(stub.size()));
        if (!WritePackage(out, stub.size(), entries, level))
            throw TBuildError("cannot write " + partial);
    } catch (...) {
        std::error_code error;
        fs::remove(partial, error);
        throw;
    }
    ::chmod(partial.c_str(), stub.empty() ? 0644 : 0755);
    fs::rename(partial, path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string projectPath = argv[1], root = argv[2], stubPath = argv[3], output = argv[4];
    try {
        const std::string project = Read(projectPath);
        TSetupConfig config;
        if (!config.LoadFromString(project))
            throw TBuildError(projectPath + ": " + config.LastError);
        // DontPackFiles forces level 0. Otherwise CompressionLevel is parsed with atoi, so a
        // missing or non-numeric value gives 0, and the result is clamped to 0..9, e.g. "12" gives
        // 9.
        int level = config.BoolVariable("DontPackFiles") ? 0 : std::clamp(std::atoi(config.Variable("CompressionLevel").c_str()), 0, 9);
        std::string projectName = fs::path(projectPath).filename().string();
        for (const TTag* package : ChildrenNamed(ChildNamed(config.Project(), "packages"), "package")) {
            bool main = AttrBool(package, "main");
            std::vector<TPackageSource> entries;
            std::set<std::string> taken;
            // Only the main package carries the project file, stored in %Temporary% under the
            // project's name with a ".qip" extension, e.g. "app.xml" becomes
            // "%Temporary%\\app.qip".
            if (main) {
                // The project file comes first: the installer reads its configuration from it.
                entries.push_back({projectName, "%Temporary%\\" + fs::path(projectName).replace_extension(".qip").string(),
                                   project});
                // Uninstall is taken from the FILES folder and entered in taken, so a component
                // that also names Uninstall does not pack it a second time.
                if (config.BoolVariable("Uninstall") && taken.insert("Uninstall").second)
                    entries.push_back({"Uninstall", "%InstallPath%\\Uninstall", "", root + "/Uninstall"});
            }
            // Component files come before presetup files, each in project order; this is the order
            // of entries in the package.
            for (const TTag* component : ChildrenNamed(ChildNamed(package, "components"), "component"))
                for (const TTag* file : ChildrenNamed(ChildNamed(component, "files"), "file"))
                    AddFiles(file, root, entries, taken);
            for (const TTag* file : ChildrenNamed(ChildNamed(package, "presetup"), "file"))
                AddFiles(file, root, entries, taken);
            if (main) {
                // The stub is read again for each main package and is never changed on disk; only
                // the copy at OUTPUT gets the package.
                Write(output, Read(stubPath), entries, level);
            } else {
                std::string name = Attr(package, "filename");
                if (fs::path(name).extension().empty())
                    name += ".qip";
                // Other packages go into OUTPUT's folder; a filename with backslash subfolders is
                // turned into a relative path with slashes.
                Write((fs::path(output).parent_path() / Native(name)).string(), "", entries, level);
            }
        }
    } catch (const std::exception& error) {
        // Every failure, from the project file to the final write, ends here with one message and
        // exit code 1.
        std::fprintf(stderr, "qipbuild: %s\n", error.what());
        return 1;
    }
    return 0;
}
