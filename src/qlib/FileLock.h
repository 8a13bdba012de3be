// The inter-process lock of a file that is read, changed and written back whole: flock on
// "<file>.lock" beside it, held for the lifetime of the object.
#pragma once

#include <string>

// Waits for the lock. Also excludes other threads of this process (each lock is its own open
// file). Not locked when the lock file can be neither created nor opened.
class TFileLock {
public:
    explicit TFileLock(const std::string& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Locked() const { return Fd >= 0; }

private:
    int Fd = -1;
};
