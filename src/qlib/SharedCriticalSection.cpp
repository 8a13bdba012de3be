// A fixed pool of critical sections picked by key.
#include "qlib/SharedCriticalSection.h"

TSharedCriticalSection::TSharedCriticalSection(size_t count, uint32_t multiplier) : FMultiplier(multiplier)
{
    // An empty pool would make the modulo in GetCriticalSection divide by zero.
    if (count == 0)
        throw std::invalid_argument("TSharedCriticalSection needs at least one section");
    for (size_t i = 0; i < count; ++i)
        FSections.push_back(std::make_unique<TQCSSync>("SCS"));
}

TQCSSync& TSharedCriticalSection::GetCriticalSection(uint32_t key)
{
    // key mod count always lands inside the pool, so the range check below matters only for direct
    // indexes.
    return GetCriticalSectionAt(key % FSections.size());
}

TQCSSync& TSharedCriticalSection::GetCriticalSection(std::string_view key)
{
    return GetCriticalSection(HashKey(key));
}

TQCSSync& TSharedCriticalSection::GetCriticalSectionAt(size_t index)
{
    if (index >= FSections.size())
        throw ECriticalSectionError("TSharedCriticalSection.GetCriticalSection: Key too large");
    return *FSections[index];
}

uint32_t TSharedCriticalSection::HashKey(std::string_view key) const
{
    uint32_t hash = 0;
    // With multiplier 31, "ab" hashes to 97 * 31 + 98 = 3105, which picks section 1 of a pool of
    // four.
    for (unsigned char byte : key)
        hash = hash * FMultiplier + byte;
    return hash;
}
