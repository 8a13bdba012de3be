// A fixed pool of critical sections from which an object picks one by a key, so that many
// objects (the captions of a list) share a few locks without all sharing one.
#pragma once

#include "qlib/QCSSync.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

// A section index beyond the pool.
struct ECriticalSectionError : std::out_of_range {
    using std::out_of_range::out_of_range;
};

class TCriticalSectionFactory {
public:
    virtual ~TCriticalSectionFactory() = default;
    virtual TQCSSync& GetCriticalSection(uint32_t key) = 0;
    virtual TQCSSync& GetCriticalSection(std::string_view key) = 0;
    virtual TQCSSync& GetCriticalSectionAt(size_t index) = 0;
};

class TSharedCriticalSection : public TCriticalSectionFactory {
public:
    // count sections (at least one), labelled "SCS"; multiplier of the string hash.
    TSharedCriticalSection(size_t count, uint32_t multiplier);

    // The section at key mod count.
    TQCSSync& GetCriticalSection(uint32_t key) override;
    // The section for the integer key HashKey(key).
    TQCSSync& GetCriticalSection(std::string_view key) override;
    // The index-th section; ECriticalSectionError beyond the pool.
    TQCSSync& GetCriticalSectionAt(size_t index) override;

    // h := h * multiplier + byte for every byte, in 32-bit unsigned arithmetic; "" is 0.
    uint32_t HashKey(std::string_view key) const;
    size_t Count() const { return FSections.size(); }

private:
    std::vector<std::unique_ptr<TQCSSync>> FSections;
    uint32_t FMultiplier;
};
