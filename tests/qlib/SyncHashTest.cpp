/*
 * Tests three pieces of sync and lookup code. TStringStrHash is a chained hash table of string
 * pairs: equal keys pile up instead of replacing each other, keys are hashed by rotate-and-xor,
 * and a case-folding mode is optional. TSharedCriticalSection hashes a key into one section of a
 * fixed pool, so different keys can share a lock. TQCSSync is a re-entrant lock whose user count
 * includes nested entries by the owner and threads still waiting.
 */
#include "qlib/QCSSync.h"
#include "qlib/SharedCriticalSection.h"
#include "qlib/StringStrHash.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

TEST(StringStrHash, NewestOfEqualKeysWins)
{
    TStringStrHash table(256, true);
    // Add never replaces a value. The second "151" goes in front of the first in its chain, so
    // lookups find the newest one and Count counts both.
    table.Add("151", "Error");
    table.Add("151", "Błąd");
    table.Add("152", "Information");
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Value("151"), "Błąd");
    ASSERT_NE(table.Find("151"), nullptr);
    EXPECT_EQ(table.Find("151")->Next->Value, "Error");  // the older item stays behind it
    EXPECT_EQ(table.Value("153"), "");
    // Value gives an empty string for a missing key, and values themselves are never searched.
    EXPECT_EQ(table.Value("error"), "");
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Find("151"), nullptr);
}

TEST(StringStrHash, HashRule)
{
    TStringStrHash table(256, false);
    EXPECT_EQ(table.HashKey(""), 0u);
    EXPECT_EQ(table.HashKey("ab"), 486u);  // (97 rotl 2) xor 98
    EXPECT_EQ(table.HashKey("Hello, Qorva"), 362138713u);
    // A rotation, not a shift: 16 more bytes carry the first bit all the way round.
    EXPECT_EQ(table.HashKey(std::string("\x01") + std::string(16, '\0')), 1u);
    EXPECT_EQ(table.HashKey("\xff"), 255u);  // bytes are unsigned

    // With CaseSensitive off, keys are stored and hashed upper-cased, so any mix of cases finds
    // them and Find returns the stored "KEY".
    table.CaseSensitive = false;
    EXPECT_EQ(table.HashKey("abc"), table.HashKey("ABC"));
    table.Add("Key", "v");
    EXPECT_EQ(table.Find("kEY")->Key, "KEY");
    EXPECT_EQ(table.Value("KEY"), "v");
}

TEST(StringStrHash, ManyItemsInFewBuckets)
{
    // Three buckets for 2000 keys make chains hundreds of items long. Every seventh key is looked
    // up to show that long chains still resolve.
    TStringStrHash table(3, true);
    for (int i = 0; i < 2000; ++i)
        table.Add(std::to_string(i), "text " + std::to_string(i));
    for (int i = 0; i < 2000; i += 7)
        EXPECT_EQ(table.Value(std::to_string(i)), "text " + std::to_string(i));
    EXPECT_EQ(table.Count(), 2000u);
}

TEST(SharedCriticalSection, KeysPickSectionsByHash)
{
    // The hash takes each byte as hash * 37 + byte, and the section is the hash modulo 47. So "a"
    // (97 = 3 + 47 * 2) and "Bc" (2541 = 3 + 47 * 54) both land on section 3.
    TSharedCriticalSection pool(47, 37);
    EXPECT_EQ(pool.HashKey("a"), 97u);
    EXPECT_EQ(pool.HashKey("Bc"), 66u * 37 + 99);  // 97 + 47 * 52
    EXPECT_EQ(&pool.GetCriticalSection("a"), &pool.GetCriticalSection("Bc"));
    EXPECT_EQ(&pool.GetCriticalSection("a"), &pool.GetCriticalSection(97u + 47 * 1000));
    EXPECT_NE(&pool.GetCriticalSection("a"), &pool.GetCriticalSection("b"));
    // The empty key hashes to 0 and so maps to section 0.
    EXPECT_EQ(&pool.GetCriticalSection(""), &pool.GetCriticalSectionAt(0));
    // 32-bit unsigned arithmetic with unsigned bytes.
    EXPECT_EQ(pool.HashKey(std::string(7, '\xff')), 2419231509u);
    EXPECT_EQ(&pool.GetCriticalSection(std::string(7, '\xff')), &pool.GetCriticalSectionAt(39));

    // Section indexes run from 0 to 46; index 47 throws ECriticalSectionError.
    EXPECT_NO_THROW(pool.GetCriticalSectionAt(46));
    try {
        pool.GetCriticalSectionAt(47);
        FAIL() << "no error beyond the pool";
    } catch (const ECriticalSectionError& error) {
        EXPECT_STREQ(error.what(), "TSharedCriticalSection.GetCriticalSection: Key too large");
    }
    EXPECT_EQ(pool.GetCriticalSectionAt(3).Label().substr(0, 6), " (SCS:");
}

TEST(QCSSync, ExcludesOtherThreadsAndCountsUsers)
{
    TQCSSync sync("FCL");
    EXPECT_TRUE(sync.Label().starts_with(" (FCL:0x")) << sync.Label();
    EXPECT_TRUE(sync.Label().ends_with(")"));

    // Enter and Lock are the same re-entrant entry, so the owner's two entries give a count of 2.
    sync.Enter();
    sync.Lock();  // re-entrant on the owning thread
    EXPECT_EQ(sync.UserCount(), 2);
    bool entered = false;
    std::thread waiter([&] {
        // lock_guard works because TQCSSync offers lock and unlock. This thread blocks until the
        // owner has released both entries.
        std::lock_guard guard(sync);
        entered = true;
    });
    // Polls for up to a second until the waiting thread has registered.
    for (int i = 0; i < 500 && sync.UserCount() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(sync.UserCount(), 3);  // the waiting thread counts too
    sync.Unlock();
    sync.Leave();
    waiter.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(sync.UserCount(), 0);

    long counter = 0;
    // Two threads each add 1 to a plain long 20000 times. The total reaches 40000 only if Enter
    // and Leave keep them apart.
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            sync.Enter();
            ++counter;
            sync.Leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}
