// A chained hash table from strings to strings.
#include "qlib/StringStrHash.h"

#include <cassert>
#include <stdexcept>

namespace {

char AsciiUpper(char c)
{
    // Only ASCII letters are folded; other bytes compare as they are.
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

bool SameKey(std::string_view a, std::string_view b, bool caseSensitive)
{
    // Keys of different lengths are never equal, in either mode.
    if (caseSensitive || a.size() != b.size())
        return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

} // namespace

TStringStrHash::TStringStrHash(size_t bucketCount, bool ownsValues) : FOwnsValues(ownsValues)
{
    if (bucketCount == 0)
        throw std::invalid_argument("TStringStrHash needs at least one bucket");
    FBuckets.resize(bucketCount);
}

TStringStrHash::~TStringStrHash()
{
    Clear();
}

void TStringStrHash::Clear()
{
    for (auto& head : FBuckets) {
        // Unlinked one by one: a long chain must not free itself recursively.
        while (head) {
            auto item = std::move(head);
            head = std::move(item->Next);
            // When values are not owned, they are left as they were before the item is freed.
            if (FOwnsValues)
                item->Value.clear();
            // FCount drops once per item, so it reaches 0 only if Add counted every item.
            --FCount;
        }
    }
    assert(FCount == 0);
}

uint32_t TStringStrHash::HashKey(std::string_view key) const
{
    uint32_t hash = 0;
    for (char c : key) {
        // Folding before hashing puts "ab" and "AB" in the same bucket when the table is
        // case-insensitive.
        auto byte = static_cast<unsigned char>(CaseSensitive ? c : AsciiUpper(c));
        // For "AB": 0 xor 65 = 65, then (65 rotated left by 2) = 260, and 260 xor 66 = 326.
        hash = ((hash << 2) | (hash >> 30)) ^ byte;
    }
    return hash;
}

void TStringStrHash::Add(std::string_view key, std::string_view value)
{
    auto item = std::make_unique<TStringStrHashItem>();
    item->Key = key;
    if (!CaseSensitive)
        for (char& c : item->Key)
            c = AsciiUpper(c);
    item->Value = value;
    // The bucket is picked from the unfolded key; HashKey folds it the same way, so Find reaches
    // this bucket.
    auto& head = FBuckets[HashKey(key) % FBuckets.size()];
    // An equal key is not replaced: the older item stays in the chain and still counts in FCount.
    item->Next = std::move(head);
    head = std::move(item);
    ++FCount;
}

const TStringStrHashItem* TStringStrHash::Find(std::string_view key) const
{
    // The chain is walked from the head, so the newest matching item is found first.
    for (const auto* item = FBuckets[HashKey(key) % FBuckets.size()].get(); item; item = item->Next.get())
        if (SameKey(item->Key, key, CaseSensitive))
            return item;
    return nullptr;
}

std::string TStringStrHash::Value(std::string_view key) const
{
    const auto* item = Find(key);
    // An absent key and a stored empty value both give "".
    return item ? item->Value : std::string();
}
