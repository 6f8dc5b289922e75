// Two services of face merging and patch building: a Coons boundary given a quadratic
// reparametrisation, and the check that merges the two surfaces of an edge when they are one.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct geom_record;
struct prim_coons;
struct sec_entity;

// Statuses of merge_edge_srfs_check.
enum edge_srf_merge_status : int {
    EDGE_MERGE_FAILED = 26,     // a surface missing, or the merge failed
    EDGE_MERGE_CNTR_KEPT = 102, // the edge's contour is still in place on the kept surface
};

QUARNEL_BEGIN_C

// Replaces boundary entities[index] by a cubic spline through 2 n points (n the entity's step
// count) at the parameters e = k / (2 n - 1), taken on the entity at s = 2 e - e^2 (flag set) or
// s = e^2 (flag clear); its end derivatives are the entity's times 2 where the map has slope 2
// and times 1e-5 at the other end. The spline goes into the patch's slot for the index (0, 1,
// 2, 3: p_ri_ent, p_le_ent, p_up_ent, p_dn_ent) and the patch's corner points are updated for
// that curve. The old entity is released (and an other entity the slot held). `option` is not
// read. 0; K_INVALID_INPUT for bad input; the evaluation's status (nothing changed).
QUARNEL_API int quad_reparam_boundary(sec_entity* entities[4], int index, int flag,
                                      prim_coons* patch, int option);

// Marks the edge and merges its two surfaces when they are one surface (into `list`, or the
// current part's merge list when null). 0; EDGE_MERGE_FAILED for an edge without both surfaces
// or a failed merge; EDGE_MERGE_CNTR_KEPT when the edge's contour is found still in place on the
// kept surface. The merging service is not built yet: every merge fails (EDGE_MERGE_FAILED).
QUARNEL_API int merge_edge_srfs_check(void* list, geom_record* surface, edge_record* edge,
                                      contour_record* node);

QUARNEL_END_C
