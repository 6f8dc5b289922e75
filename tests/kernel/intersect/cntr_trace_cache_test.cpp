// The contour tracer's cache empties on reset (a released feature takes the records it points
// at), and the coordinate-system test reads a record's type word.
#include <intersect/cntr_trace_cache.h>

#include <gtest/gtest.h>

#include <stdint.h>

TEST(CntrTraceCache, ResetClearsPointersAndCounters) {
    cntr_trace_cache_rec* cache = get_cntr_trace_cache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, get_cntr_trace_cache()); // one cache for the process
    int32_t surface_a = 0, surface_b = 0, edge = 0;
    cache->geom[0] = reinterpret_cast<geom_record*>(&surface_a);
    cache->geom[1] = reinterpret_cast<geom_record*>(&surface_b);
    cache->edge = reinterpret_cast<edge_record*>(&edge);
    cache->calls = 12;
    cache->hits = 5;
    reset_cntr_trace_cache();
    EXPECT_EQ(cache->geom[0], nullptr);
    EXPECT_EQ(cache->geom[1], nullptr);
    EXPECT_EQ(cache->edge, nullptr);
    EXPECT_EQ(cache->calls, 0);
    EXPECT_EQ(cache->hits, 0);
}

TEST(CsysRecord, TheSecondWordOfTheRecordDecides) {
    struct {
        int32_t record[2];
        int expected;
    } rows[] = {
        {{7, 25}, 1},  // a coordinate system with id 7
        {{25, 5}, 0},  // a surface whose id happens to be 25
        {{0, 62}, 0},  // a section entity
        {{-1, 25}, 1}, // the type word alone counts
    };
    for (const auto& row : rows)
        EXPECT_EQ(is_csys_record(row.record), row.expected)
            << row.record[0] << " " << row.record[1];
    EXPECT_EQ(is_csys_record(nullptr), 0);
}
