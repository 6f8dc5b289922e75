#include <qb/mem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define MEM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_TEST_ASAN 1
#endif
#endif
#ifdef MEM_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

bool all_zero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

TEST(Mem, GetmemIsZeroedAndRelmemClearsTheSlot) {
    auto* p = static_cast<char*>(getmem(100));
    EXPECT_TRUE(all_zero(p, 100));
    void* q = getmem(0);
    EXPECT_NE(q, nullptr);
    EXPECT_NE(q, p);
    rlsmem(q);
    rlsmem(nullptr);
    relmem(&p);
    EXPECT_EQ(p, nullptr);
    relmem(&p); // an empty slot is fine
    relmem(nullptr);
}

TEST(Mem, ClearFreedPointerClearsTheSlotAndFreesNothing) {
    // A record of a pool comes back from the pool once it is released: when clearing the slot
    // released it, the next record would be the same one.
    qb_pool* pool = alloc_pool(48);
    ASSERT_NE(pool, nullptr);
    void* record = pool_getmem(pool);
    void* slot = record;
    clear_freed_pointer(&slot);
    EXPECT_EQ(slot, nullptr);
    void* next = pool_getmem(pool);
    EXPECT_NE(next, record);
    clear_freed_pointer(&slot); // an empty slot is fine
    EXPECT_EQ(slot, nullptr);
    clear_freed_pointer(nullptr);
    // The owner's release frees; the clear only forgets.
    struct Holder {
        int32_t* ref;
    } holder{static_cast<int32_t*>(getmem(sizeof(int32_t)))};
    rlsmem(holder.ref);
    clear_freed_pointer(&holder.ref);
    EXPECT_EQ(holder.ref, nullptr);
    free_pool(pool);
}

TEST(Zone, ChunksAreZeroedAlignedAndDistinct) {
    qb_zone* z = alloc_zone(nullptr, 1024, 5);
    ASSERT_NE(z, nullptr);
    std::vector<std::pair<char*, size_t>> chunks;
    for (size_t size : {1, 7, 16, 100, 250, 3, 200, 0, 600, 40}) { // 600 > 1024 / 4: own block
        auto* p = static_cast<char*>(zone_getmem(z, size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_TRUE(all_zero(p, size)) << size;
        std::memset(p, 0xA5, size);
        chunks.emplace_back(p, size);
    }
    // No chunk overlaps another.
    for (size_t i = 0; i < chunks.size(); ++i)
        for (size_t j = i + 1; j < chunks.size(); ++j) {
            auto [a, na] = chunks[i];
            auto [b, nb] = chunks[j];
            EXPECT_TRUE(a + na <= b || b + nb <= a) << i << " " << j;
        }
    free_zone(z);
}

TEST(Zone, EmptyZoneReusesItsBlocksAndZeroesThemAgain) {
    qb_zone* z = alloc_zone(nullptr, 4096, 0);
    std::vector<char*> first;
    for (int i = 0; i < 100; ++i) { // several blocks' worth
        auto* p = static_cast<char*>(zone_getmem(z, 96));
        std::memset(p, 0xFF, 96);
        first.push_back(p);
    }
    empty_zone(z);
    for (int i = 0; i < 100; ++i) {
        auto* p = static_cast<char*>(zone_getmem(z, 96));
        EXPECT_EQ(p, first[i]) << i; // the same memory, in the same order
        EXPECT_TRUE(all_zero(p, 96)) << i;
    }
    free_zone(z);
}

TEST(Zone, BlocksOfAFreedZoneServeTheThreadsNextZone) {
    qb_zone* z = alloc_zone(memmgr_for_current_thread(), 65536, 5);
    auto* p = static_cast<char*>(zone_getmem(z, 64));
    std::memset(p, 0x3C, 64);
    free_zone(z);
    qb_zone* again = alloc_zone(nullptr, 65536, 5);
    auto* q = static_cast<char*>(zone_getmem(again, 64));
    EXPECT_EQ(q, p);
    EXPECT_TRUE(all_zero(q, 64));
    free_zone(again);
}

TEST(Zone, BadArgumentsAreReportedNotACrash) {
    EXPECT_EQ(alloc_zone(nullptr, 0, 0), nullptr);
    EXPECT_EQ(zone_getmem(nullptr, 8), nullptr);
    empty_zone(nullptr);
    free_zone(nullptr);
    // A chunk of a zone given to rlsmem is reported and left in the zone (no bad free).
    qb_zone* z = alloc_zone(nullptr, 1024, 0);
    auto* p = static_cast<int32_t*>(zone_getmem(z, 16));
    rlsmem(p);
    p[0] = 1; // still the zone's
    void* big = zone_getmem(z, 1000);
    rlsmem(big);
    free_zone(z);
}

TEST(Pool, RecordsAreZeroedDistinctAndReusedAfterRlsmem) {
    qb_pool* pool = alloc_pool(72);
    ASSERT_NE(pool, nullptr);
    std::set<char*> seen;
    for (int i = 0; i < 1000; ++i) { // several slabs
        auto* r = static_cast<char*>(pool_getmem(pool));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 8, 0u);
        EXPECT_TRUE(all_zero(r, 72)) << i;
        std::memset(r, 0xEE, 72);
        EXPECT_TRUE(seen.insert(r).second) << "record handed out twice";
    }
    // Records given back one by one come back, zero-filled again.
    char* some = *std::next(seen.begin(), 500);
    char* other = *std::next(seen.begin(), 3);
    rlsmem(some);
    rlsmem(other);
    std::set<char*> back = {static_cast<char*>(pool_getmem(pool)),
                            static_cast<char*>(pool_getmem(pool))};
    EXPECT_EQ(back, (std::set<char*>{some, other}));
    for (char* r : back)
        EXPECT_TRUE(all_zero(r, 72));
    free_pool(pool); // every record with it; the leak check holds us to that
}

TEST(Pool, BadArgumentsAreReportedNotACrash) {
    EXPECT_EQ(alloc_pool(0), nullptr);
    EXPECT_EQ(pool_getmem(nullptr), nullptr);
    free_pool(nullptr);
    qb_pool* pool = alloc_pool(48);
    auto* r = static_cast<char*>(pool_getmem(pool));
    rlsmem(r + 8); // not the start of a record: reported, nothing given back
    EXPECT_NE(pool_getmem(pool), r);
    free_pool(pool);
}

#ifdef MEM_TEST_ASAN
TEST(Pool, SanitizerSeesOverrunsAndUseAfterRelease) {
    qb_pool* pool = alloc_pool(68);
    auto* r = static_cast<char*>(pool_getmem(pool));
    EXPECT_FALSE(__asan_address_is_poisoned(r + 67));
    EXPECT_TRUE(__asan_address_is_poisoned(r + 68));
    rlsmem(r);
    EXPECT_TRUE(__asan_address_is_poisoned(r + 16));
    qb_zone* z = alloc_zone(nullptr, 1024, 0);
    auto* p = static_cast<char*>(zone_getmem(z, 20));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 20));
    empty_zone(z);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    free_zone(z);
    free_pool(pool);
}
#endif

TEST(Clump, RegisteredSizesStillGiveZeroedBlocks) {
    EXPECT_EQ(register_clump_size(0), -1);
    ASSERT_EQ(register_clump_size(136), 0);
    ASSERT_EQ(register_clump_size(136), 0); // twice is once
    auto* a = static_cast<char*>(getmem(136));
    EXPECT_TRUE(all_zero(a, 136));
    std::memset(a, 0x11, 136);
    rlsmem(a);
    auto* b = static_cast<char*>(getmem(136));
    EXPECT_TRUE(all_zero(b, 136));
#ifndef MEM_TEST_ASAN
    EXPECT_EQ(b, a); // served from the clump's pool (the sanitizer build keeps blocks apart)
#endif
    relmem(&b);
}

TEST(WorkingMemory, WindowsNestAndGiveBackWhatTheyTook) {
    ASSERT_EQ(init_w_getmem(), 0);
    EXPECT_EQ(w_getmem(8), nullptr); // no window open
    EXPECT_EQ(end_w_getmem(), -1);

    ASSERT_EQ(start_w_getmem(), 1);
    auto* outer = static_cast<int32_t*>(w_getmem(sizeof(int32_t) * 4));
    ASSERT_NE(outer, nullptr);
    outer[3] = 77;
    ASSERT_EQ(start_w_getmem(), 2);
    auto* inner = static_cast<char*>(w_getmem(40));
    for (int i = 0; i < 5000; ++i) // past one block, and some blocks of their own
        std::memset(w_getmem(i % 7 == 0 ? 30000 : 100), 0xCD, i % 7 == 0 ? 30000 : 100);
    ASSERT_EQ(end_w_getmem(), 0);
    EXPECT_EQ(outer[3], 77); // the outer window's blocks are untouched
    auto* again = static_cast<char*>(w_getmem(40));
    EXPECT_EQ(again, inner); // the inner window's memory is reused
    EXPECT_TRUE(all_zero(again, 40));
    ASSERT_EQ(end_w_getmem(), 0);
    EXPECT_EQ(w_getmem(8), nullptr);

    // Destroying with a window open closes it; the next window starts afresh.
    ASSERT_EQ(start_w_getmem(), 1);
    ASSERT_NE(w_getmem(8), nullptr);
    destroy_w_getmem();
    EXPECT_EQ(w_getmem(8), nullptr);
    ASSERT_EQ(start_w_getmem(), 1);
    ASSERT_EQ(end_w_getmem(), 0);
    destroy_w_getmem();
}

TEST(Manager, EachThreadHasItsOwn) {
    init_memory();
    init_memory();
    qb_memmgr* mine = memmgr_for_current_thread();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(memmgr_for_current_thread(), mine);
    qb_memmgr* theirs = nullptr;
    qb_zone* left_behind = nullptr;
    std::thread worker([&] {
        theirs = memmgr_for_current_thread();
        // Working memory of this thread is its own, and goes with the thread.
        start_w_getmem();
        std::memset(w_getmem(500), 1, 500);
        // A zone made here outlives the thread.
        left_behind = alloc_zone(theirs, 2048, 5);
        std::memset(zone_getmem(left_behind, 100), 2, 100);
    });
    worker.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    // Still usable, and freeing it releases the ended thread's manager (the leak check sees it).
    std::memset(zone_getmem(left_behind, 100), 3, 100);
    free_zone(left_behind);
}

} // namespace
