// Registered projection grids: a process-wide work table in which callers that project many
// points onto a known set of surfaces register each surface once; it is sampled into a grid of
// points with their uv, and srf_parm_new takes the start value of each projection from the
// closest sample or grid segment (optionally only inside a 3D box) before the Newton solve.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Statuses of the work table beside 0.
inline constexpr int SRF_PARM_NO_SAMPLE = 4;    // the registered grid yields no sample
inline constexpr int SRF_PARM_TOO_MANY = 92;    // more than SRF_PARM_MAX_SAMPLES samples
inline constexpr int SRF_PARM_NOT_IN_TAB = 100; // the surface is not in the work table
inline constexpr int32_t SRF_PARM_MAX_SAMPLES = 30000;

// The query of srf_parm_new.
struct srf_parm_query {
    double radius;       // a sample closer than this is a hit
    int32_t stop_on_hit; // enables the hit flag
    int32_t hit;         // set to 1 by the search
    int32_t stop_first;  // end the search at the first hit (no result then)
    int32_t box_on;      // search only inside the box
    double box_min[3];
    double box_max[3];
    double uv[2]; // the start value found
};

QUARNEL_BEGIN_C

// Makes the table n slots long (reallocated when the size changes) and empties every slot.
void srf_parm_tab_init(int32_t n);
void srf_parm_tab_free(void);
// The slot of the surface's geom_id, else the first free slot, else 0.
int32_t srf_parm_tab_slot(const geom_record* srf);
// The slot of the surface's geom_id, or -1.
int32_t srf_parm_tab_find(const geom_record* srf);
// Writes a new id into the surface's slot; SRF_PARM_NOT_IN_TAB when it has none.
int srf_parm_tab_rename(const geom_record* srf, int32_t new_id);
// Samples the surface into a slot (slot -1: srf_parm_tab_slot). SRF_PARM_TOO_MANY when the grid
// would hold more than SRF_PARM_MAX_SAMPLES samples (the surface stays unregistered); an
// evaluation's status; K_INVALID_INPUT for a null surface or a slot out of range.
int srf_parm_tab_add_grid(const geom_record* srf, int32_t slot);
// The uv of pnt on the surface: the start value from the registered grid (or, for a surface not
// in the table, reported in a development run, from a fresh sample grid), then Newton. The
// Newton status; SRF_PARM_NO_SAMPLE when the grid yields no sample.
QUARNEL_API int srf_parm_new(const geom_record* srf, const double pnt[3], double uv[2],
                             srf_parm_query* query);

QUARNEL_END_C
