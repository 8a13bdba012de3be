// The inter-process lock of a file that is read, changed and written back whole.
#include "qlib/FileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// "$XDG_RUNTIME_DIR/qorva-locks/<hash of the file's full path>.lock" (else under /tmp, per
// user): every process that writes the file names the same lock.
std::string RuntimeLockPath(const std::string& path)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? std::string(runtime) + "/qorva-locks"
                                             : "/tmp/qorva-locks-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // A folder in /tmp that another user made first is not ours to lock in.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return path + ".lock";
    std::error_code error;
    std::string full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error).string();
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.lock", std::hash<std::string>{}(full.empty() ? path : full));
    return folder + "/" + name;
}

} // namespace

TFileLock::TFileLock(const std::string& path, TPlace place)
{
    std::string lockPath = place == lpBeside ? path + ".lock" : RuntimeLockPath(path);
    Fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Fd < 0)
        Fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);  // another user's lock file
    if (Fd < 0)
        return;
    int result;
    while ((result = ::flock(Fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        ::close(Fd);
        Fd = -1;
    }
}

TFileLock::~TFileLock()
{
    if (Fd >= 0)
        ::close(Fd);
}
