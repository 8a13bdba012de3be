// The inter-process lock of a file that is read, changed and written back whole: flock on a
// lock file, held for the lifetime of the object.
#pragma once

#include <string>

// Waits for the lock. Also excludes other threads of this process (each lock is its own open
// file). Not locked when the lock file can be neither created nor opened.
class TFileLock {
public:
    // Where the lock file lies: "<file>.lock" beside a file in a folder of our own, or in the
    // user's runtime folder for a file beside the user's own files, which must not gain one.
    enum TPlace { lpBeside, lpRuntimeFolder };
    explicit TFileLock(const std::string& path, TPlace place = lpBeside);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Locked() const { return Fd >= 0; }

private:
    int Fd = -1;
};
