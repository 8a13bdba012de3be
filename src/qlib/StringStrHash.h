// A chained hash table from strings to strings (language texts, banner data). Not
// thread-safe: its owner locks around it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TStringStrHashItem {
    std::unique_ptr<TStringStrHashItem> Next;
    std::string Key;
    std::string Value;
};

class TStringStrHash {
public:
    // bucketCount at least one; ownsValues: Clear also clears the stored value strings.
    TStringStrHash(size_t bucketCount, bool ownsValues);
    ~TStringStrHash();
    TStringStrHash(const TStringStrHash&) = delete;
    TStringStrHash& operator=(const TStringStrHash&) = delete;

    void Clear();
    // Puts a new item at the head of its bucket: an equal older key stays behind it.
    void Add(std::string_view key, std::string_view value);
    // The newest item with the key, or nullptr.
    const TStringStrHashItem* Find(std::string_view key) const;
    // The newest value for the key; empty when absent.
    std::string Value(std::string_view key) const;

    // h := rotate-left(h, 2) xor byte for every byte (upper-cased when case-insensitive).
    uint32_t HashKey(std::string_view key) const;
    size_t Count() const { return FCount; }

    // On as created. Off: keys are stored upper-cased and compared without regard to the
    // case of ASCII letters. Change it only while the table is empty.
    bool CaseSensitive = true;

private:
    size_t FCount = 0;
    std::vector<std::unique_ptr<TStringStrHashItem>> FBuckets;
    bool FOwnsValues;
};
