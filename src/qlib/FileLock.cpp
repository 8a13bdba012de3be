// The inter-process lock of a file that is read, changed and written back whole.
#include "qlib/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TFileLock::TFileLock(const std::string& path)
{
    std::string lockPath = path + ".lock";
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
