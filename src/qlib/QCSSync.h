// A named, re-entrant critical section that counts its users; the lock the player's threads
// share (the caption list, the controller, the subtitle thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class TQCSSync {
public:
    // ownerName is a short label of the creator ("SCS", "FCL", "QP"); it appears in Label().
    explicit TQCSSync(const std::string& ownerName);
    TQCSSync(const TQCSSync&) = delete;
    TQCSSync& operator=(const TQCSSync&) = delete;

    // Counts the caller as a user, then waits for the section (re-entrant on one thread).
    void Enter();
    // Takes the section when nobody else holds it; false at once otherwise.
    bool TryEnter();
    // Releases the section, then stops counting the caller.
    void Leave();
    void Lock() { Enter(); }
    void Unlock() { Leave(); }
    // For std::lock_guard / std::scoped_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }

    // Threads inside or waiting; for diagnostics only.
    int32_t UserCount() const { return FUserCount.load(); }
    // " (owner:address)".
    const std::string& Label() const { return FLabel; }

private:
    std::recursive_mutex FSection;
    std::atomic<int32_t> FUserCount{0};
    std::string FLabel;
};
