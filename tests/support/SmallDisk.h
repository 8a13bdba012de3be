// A small file system of its own for a test that needs a disk that fills up: a tmpfs mounted
// in a mount name space of the test's own, so that nothing outside sees it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>

// Mounts a tmpfs of bytes at folder, seen by the calling thread and the programs it starts.
// False where mounting is not allowed.
inline bool MountSmallDisk(const std::string& folder, uintmax_t bytes)
{
    static bool ownNameSpace = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    std::filesystem::create_directories(folder);
    std::string size = "size=" + std::to_string(bytes);
    return ownNameSpace && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

// Takes away the disk mounted at Folder, if any, when it goes.
struct UnmountAtEnd {
    std::string Folder;
    ~UnmountAtEnd()
    {
        if (!Folder.empty())
            ::umount2(Folder.c_str(), MNT_DETACH);
    }
};
