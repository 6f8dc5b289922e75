// The contour tracer keeps the surfaces and edge it last traced on, with its counters, from one
// call to the next. Records it points at die with their feature, so the cache is reset whenever
// a feature is released.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

struct cntr_trace_cache_rec {
    geom_record* geom[2]; // the surfaces of the last trace
    edge_record* edge;    // the edge it started from
    int32_t calls;        // traces since the last reset
    int32_t hits;         // of those, traces that found their surfaces cached
};

// The record type of a coordinate system.
inline constexpr int32_t CSYS_RECORD_TYPE = 25;

QUARNEL_BEGIN_C

// The tracer's cache (process-wide).
cntr_trace_cache_rec* get_cntr_trace_cache(void);
// Clears the cached surface and edge pointers and the counters.
void reset_cntr_trace_cache(void);
// 1 when the record's type word (its second word) is 25, a coordinate system; 0 (also for null).
int is_csys_record(const void* record);

QUARNEL_END_C
