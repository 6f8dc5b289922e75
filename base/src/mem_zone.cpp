// Zones, the per-thread memory manager and working memory.
//
// A zone carves fixed-size blocks into chunks: `cur` is the block being carved and `used` the
// bytes of it handed out; blocks past `cur` are kept for reuse after empty_zone. Chunks larger
// than a quarter of the block size get blocks of their own (`big`). A mark (cur, used, big count)
// is a point to which the zone can be rewound: empty_zone rewinds to the start, and each window
// of working memory is a mark on the thread's working zone.
#include "mem_internal.h"

#include <qb/mem.h>
#include <qb/report.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr size_t chunk_align = 16;
// Blocks of freed zones that a manager keeps for the thread's next zones, in bytes at most.
constexpr size_t manager_cache_bytes = size_t{4} << 20;
// Block size of the working-memory zone.
constexpr size_t work_block_bytes = 65536;

} // namespace

// A manager's saved fill state of its working zone. It is part of the manager's record, so it has
// the manager's linkage.
struct qb_zone_mark {
    size_t cur;
    size_t used;
    size_t big;
};

struct qb_zone {
    qb_memmgr* manager;
    size_t block_size;
    int32_t kind;
    std::vector<char*> blocks; // blocks of block_size bytes, in carving order
    std::vector<char*> big;    // chunks with a block of their own
    size_t cur = 0;
    size_t used = 0;
};

struct qb_memmgr {
    std::mutex lock;                // zones of this manager may be freed on other threads
    std::vector<char*> cache;       // blocks of freed zones
    std::vector<size_t> cache_size; // their sizes
    size_t cached = 0;              // bytes in the cache
    int live_zones = 0;
    bool orphan = false; // its thread has ended; the last zone to go deletes it
    qb_zone* work = nullptr;
    std::vector<qb_zone_mark> windows;
};

namespace {

char* new_block(qb_memmgr* manager, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(manager->lock);
        for (size_t i = manager->cache.size(); i-- > 0;)
            if (manager->cache_size[i] == bytes) {
                char* block = manager->cache[i];
                manager->cache.erase(manager->cache.begin() + static_cast<std::ptrdiff_t>(i));
                manager->cache_size.erase(manager->cache_size.begin() +
                                          static_cast<std::ptrdiff_t>(i));
                manager->cached -= bytes;
                return block;
            }
    }
    char* block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr)
        crash("zone_getmem", "out of memory (%zu bytes)", bytes);
    qb_mem::range_add(block, bytes, nullptr);
    QB_POISON(block, bytes);
    return block;
}

void drop_block(char* block, size_t bytes) {
    qb_mem::range_remove(block);
    QB_UNPOISON(block, bytes);
    std::free(block);
}

void rewind(qb_zone* zone, const qb_zone_mark& mark) {
    for (size_t i = mark.big; i < zone->big.size(); ++i) {
        qb_mem::range_remove(zone->big[i]);
        std::free(zone->big[i]);
    }
    zone->big.resize(mark.big);
    // Everything carved after the mark becomes unaddressable again.
    for (size_t b = mark.cur; b < zone->blocks.size() && b <= zone->cur; ++b) {
        size_t from = b == mark.cur ? mark.used : 0;
        QB_POISON(zone->blocks[b] + from, zone->block_size - from);
    }
    zone->cur = mark.cur;
    zone->used = mark.used;
}

void delete_manager(qb_memmgr* manager) {
    for (size_t i = 0; i < manager->cache.size(); ++i)
        drop_block(manager->cache[i], manager->cache_size[i]);
    delete manager;
}

void destroy_work(qb_memmgr* manager) {
    if (manager->work != nullptr) {
        manager->windows.clear();
        qb_zone* work = manager->work;
        manager->work = nullptr;
        free_zone(work);
    }
}

// Owns the thread's manager; at the end of the thread the manager goes, or, while zones made on
// it are still alive, is left to the last of them.
struct manager_owner {
    qb_memmgr* manager = nullptr;
    ~manager_owner() {
        if (manager == nullptr)
            return;
        destroy_work(manager);
        bool last;
        {
            std::lock_guard<std::mutex> hold(manager->lock);
            manager->orphan = true;
            last = manager->live_zones == 0;
        }
        if (last)
            delete_manager(manager);
    }
};

thread_local manager_owner this_thread;

qb_memmgr* current_manager() {
    if (this_thread.manager == nullptr)
        this_thread.manager = new qb_memmgr;
    return this_thread.manager;
}

qb_memmgr* work_manager() {
    qb_memmgr* manager = current_manager();
    if (manager->work == nullptr)
        manager->work = alloc_zone(manager, work_block_bytes, 0);
    return manager;
}

} // namespace

extern "C" {

void init_memory(void) {
    (void)current_manager();
}

qb_memmgr* memmgr_for_current_thread(void) {
    return current_manager();
}

qb_zone* alloc_zone(qb_memmgr* manager, size_t block_size, int32_t kind) {
    if (block_size < chunk_align * 4) {
        dbg_err_crash("alloc_zone", "block size %zu is too small", block_size);
        return nullptr;
    }
    if (manager == nullptr)
        manager = current_manager();
    auto* zone = new qb_zone;
    zone->manager = manager;
    zone->block_size = (block_size + chunk_align - 1) & ~(chunk_align - 1);
    zone->kind = kind;
    std::lock_guard<std::mutex> hold(manager->lock);
    ++manager->live_zones;
    return zone;
}

void* zone_getmem(qb_zone* zone, size_t size) {
    if (zone == nullptr) {
        dbg_err_crash("zone_getmem", "NULL pointer: no zone");
        return nullptr;
    }
    size_t bytes = (std::max<size_t>(size, 1) + chunk_align - 1) & ~(chunk_align - 1);
    char* chunk;
    if (bytes > zone->block_size / 4) {
        // Exactly the size asked, so that the sanitizer build sees an overrun of it.
        chunk = static_cast<char*>(std::malloc(std::max<size_t>(size, 1)));
        if (chunk == nullptr)
            crash("zone_getmem", "out of memory (%zu bytes)", size);
        qb_mem::range_add(chunk, std::max<size_t>(size, 1), nullptr);
        zone->big.push_back(chunk);
    } else {
        if (zone->blocks.empty() || zone->used + bytes > zone->block_size) {
            if (!zone->blocks.empty()) {
                ++zone->cur;
                zone->used = 0;
            }
            if (zone->cur == zone->blocks.size())
                zone->blocks.push_back(new_block(zone->manager, zone->block_size));
        }
        chunk = zone->blocks[zone->cur] + zone->used;
        zone->used += bytes;
        QB_UNPOISON(chunk, size);
    }
    std::memset(chunk, 0, size);
    return chunk;
}

void empty_zone(qb_zone* zone) {
    if (zone == nullptr) {
        dbg_err_crash("empty_zone", "NULL pointer: no zone");
        return;
    }
    rewind(zone, qb_zone_mark{0, 0, 0});
}

void free_zone(qb_zone* zone) {
    if (zone == nullptr)
        return;
    rewind(zone, qb_zone_mark{0, 0, 0});
    qb_memmgr* manager = zone->manager;
    std::vector<char*> drop;
    bool last_of_orphan;
    {
        std::lock_guard<std::mutex> hold(manager->lock);
        for (char* block : zone->blocks) {
            if (!manager->orphan && manager->cached + zone->block_size <= manager_cache_bytes) {
                manager->cache.push_back(block);
                manager->cache_size.push_back(zone->block_size);
                manager->cached += zone->block_size;
            } else {
                drop.push_back(block);
            }
        }
        --manager->live_zones;
        last_of_orphan = manager->orphan && manager->live_zones == 0;
    }
    for (char* block : drop)
        drop_block(block, zone->block_size);
    delete zone;
    if (last_of_orphan)
        delete_manager(manager);
}

int init_w_getmem(void) {
    (void)work_manager();
    return 0;
}

int start_w_getmem(void) {
    qb_memmgr* manager = work_manager();
    qb_zone* work = manager->work;
    manager->windows.push_back(qb_zone_mark{work->cur, work->used, work->big.size()});
    return static_cast<int>(manager->windows.size());
}

void* w_getmem(size_t size) {
    qb_memmgr* manager = current_manager();
    if (manager->windows.empty()) {
        dbg_err_crash("w_getmem", "no working-memory window is open");
        return nullptr;
    }
    return zone_getmem(manager->work, size);
}

int end_w_getmem(void) {
    qb_memmgr* manager = current_manager();
    if (manager->windows.empty()) {
        dbg_err_crash("end_w_getmem", "no working-memory window is open");
        return -1;
    }
    rewind(manager->work, manager->windows.back());
    manager->windows.pop_back();
    return 0;
}

void destroy_w_getmem(void) {
    qb_memmgr* manager = current_manager();
    if (!manager->windows.empty())
        dbg_err_crash("destroy_w_getmem", "%zu working-memory window(s) still open, closed now",
                      manager->windows.size());
    destroy_work(manager);
}

} // extern "C"
