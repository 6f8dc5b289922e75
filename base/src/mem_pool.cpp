// Record pools, the clump sizes that getmem serves from pools, and the registry of pool and zone
// address ranges that lets rlsmem give a pool record back to its pool.
//
// The registry and the clump table are made once and never destroyed: rlsmem may run from static
// destructors of other code after this file's statics would be gone.
#include "mem_internal.h"

#include <qb/mem.h>
#include <qb/report.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

struct qb_pool {
    std::mutex lock;
    size_t record_size;
    size_t stride;            // record size rounded up to 8: records stay 8-byte aligned
    size_t records_per_slab;  //
    std::vector<char*> slabs; // every slab, each registered as a range
    char* next = nullptr;     // unused room of the newest slab
    char* end = nullptr;
    void* free_list = nullptr; // records given back with rlsmem, linked through their first word
};

namespace {

// A slab of a pool holds at least this many bytes (and at least 8 records).
constexpr size_t pool_slab_bytes = 16384;
constexpr int max_clump_sizes = 32;

struct range_info {
    size_t bytes;
    qb_pool* pool; // null: a zone block
};

struct pool_registry {
    std::mutex lock;
    std::map<uintptr_t, range_info> ranges; // by first address
    std::atomic<size_t> live{0};            // lets rlsmem skip the look-up when nothing is here
};

pool_registry& ranges() {
    static pool_registry* r = new pool_registry;
    return *r;
}

struct clump_table {
    std::mutex lock; // serialises registrations only
    std::atomic<int> count{0};
    std::atomic<size_t> size[max_clump_sizes]{};
    std::atomic<qb_pool*> pool[max_clump_sizes]{};
};

clump_table& clumps() {
    static clump_table* t = new clump_table;
    return *t;
}

void give_back(qb_pool* pool, void* record) {
    std::lock_guard<std::mutex> hold(pool->lock);
    QB_UNPOISON(record, sizeof(void*));
    *static_cast<void**>(record) = pool->free_list;
    pool->free_list = record;
    QB_POISON(record, pool->stride);
}

} // namespace

namespace qb_mem {

void range_add(void* begin, size_t bytes, qb_pool* pool) {
    pool_registry& r = ranges();
    std::lock_guard<std::mutex> hold(r.lock);
    r.ranges[reinterpret_cast<uintptr_t>(begin)] = range_info{bytes, pool};
    r.live.store(r.ranges.size(), std::memory_order_release);
}

void range_remove(void* begin) {
    pool_registry& r = ranges();
    std::lock_guard<std::mutex> hold(r.lock);
    r.ranges.erase(reinterpret_cast<uintptr_t>(begin));
    r.live.store(r.ranges.size(), std::memory_order_release);
}

bool range_release(void* block) {
    pool_registry& r = ranges();
    if (r.live.load(std::memory_order_acquire) == 0)
        return false;
    auto at = reinterpret_cast<uintptr_t>(block);
    qb_pool* pool = nullptr;
    size_t offset = 0;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        auto it = r.ranges.upper_bound(at);
        if (it == r.ranges.begin())
            return false;
        --it;
        offset = at - it->first;
        if (offset >= it->second.bytes)
            return false;
        pool = it->second.pool;
    }
    if (pool == nullptr) {
        dbg_err_crash("rlsmem", "block %p belongs to a zone; zones are given back whole", block);
        return true;
    }
    if (offset % pool->stride != 0) {
        dbg_err_crash("rlsmem", "block %p is inside a pool record, not at its start", block);
        return true;
    }
    give_back(pool, block);
    return true;
}

qb_pool* clump_pool(size_t size) {
#ifdef QB_MEM_ASAN
    // The sanitizer build keeps every getmem block a block of its own, so that the leak checker
    // still sees each one; the sizes are only recorded.
    (void)size;
    return nullptr;
#endif
    clump_table& t = clumps();
    int n = t.count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (t.size[i].load(std::memory_order_relaxed) == size)
            return t.pool[i].load(std::memory_order_relaxed);
    return nullptr;
}

} // namespace qb_mem

extern "C" {

qb_pool* alloc_pool(size_t record_size) {
    if (record_size == 0 || record_size > pool_slab_bytes) {
        dbg_err_crash("alloc_pool", "bad record size %zu", record_size);
        return nullptr;
    }
    auto* pool = new qb_pool;
    pool->record_size = record_size;
    pool->stride = (std::max(record_size, sizeof(void*)) + 7) & ~size_t{7};
    pool->records_per_slab = std::max<size_t>(8, pool_slab_bytes / pool->stride);
    return pool;
}

void* pool_getmem(qb_pool* pool) {
    if (pool == nullptr) {
        dbg_err_crash("pool_getmem", "NULL pointer: no pool");
        return nullptr;
    }
    void* record = nullptr;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        if (pool->free_list != nullptr) {
            record = pool->free_list;
            QB_UNPOISON(record, sizeof(void*));
            pool->free_list = *static_cast<void**>(record);
        } else {
            if (pool->next == pool->end) {
                size_t bytes = pool->stride * pool->records_per_slab;
                char* slab = static_cast<char*>(std::malloc(bytes));
                if (slab == nullptr)
                    crash("pool_getmem", "out of memory (%zu bytes)", bytes);
                pool->slabs.push_back(slab);
                qb_mem::range_add(slab, bytes, pool);
                QB_POISON(slab, bytes);
                pool->next = slab;
                pool->end = slab + bytes;
            }
            record = pool->next;
            pool->next += pool->stride;
        }
        QB_POISON(record, pool->stride);
        QB_UNPOISON(record, pool->record_size);
    }
    std::memset(record, 0, pool->record_size);
    return record;
}

void free_pool(qb_pool* pool) {
    if (pool == nullptr)
        return;
    for (char* slab : pool->slabs) {
        qb_mem::range_remove(slab);
        QB_UNPOISON(slab, pool->stride * pool->records_per_slab);
        std::free(slab);
    }
    delete pool;
}

int register_clump_size(size_t size) {
    if (size == 0) {
        dbg_err_crash("register_clump_size", "bad size 0");
        return -1;
    }
    clump_table& t = clumps();
    std::lock_guard<std::mutex> hold(t.lock);
    int n = t.count.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        if (t.size[i].load(std::memory_order_relaxed) == size)
            return 0;
    if (n == max_clump_sizes) {
        dbg_err_crash("register_clump_size", "too many clump sizes (%d)", max_clump_sizes);
        return -1;
    }
    qb_pool* pool = alloc_pool(size);
    if (pool == nullptr)
        return -1;
    t.size[n].store(size, std::memory_order_relaxed);
    t.pool[n].store(pool, std::memory_order_relaxed);
    t.count.store(n + 1, std::memory_order_release);
    return 0;
}

} // extern "C"
