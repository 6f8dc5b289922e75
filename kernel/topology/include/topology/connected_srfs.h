// Small accessors over edges and surfaces that other families call: the surfaces smoothly
// connected to given ones, an edge's binormal on one side into the caller's buffer, the forward
// walk of the period moves of an edge's points, and the pipe or sphere surface shrunk to radius 0.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;

// The most surfaces collected around each given surface.
inline constexpr int CONNECTED_SRFS_MAX_EACH = 25;

// The name under which the merge service's check of a surface with its smoothly connected
// neighbours is bound: int (geom_record* srf, int a, int b, void* data) -> 0 or a failure status,
// called as (srf, 0, 1, data).
inline constexpr const char* MERGE_SRF_WITH_SMOOTH_NBRS_NAME = "merge_srf_with_smooth_nbrs";

QUARNEL_BEGIN_C

// collect_smooth_srfs(srf, n, out, 1): srf first, then the surfaces smoothly connected to it
// (smooth class -1 accepted). Their number.
QUARNEL_API int connected_srfs(geom_record* srf, int n, geom_record** out);

// For each of the count surfaces, collect_smooth_srfs (at most CONNECTED_SRFS_MAX_EACH), appended
// to the growable array *list (made here when null). With recheck set, each surface of the list
// that is not invisible (boundary_type -1) is then passed to the merge check
// (MERGE_SRF_WITH_SMOOTH_NBRS_NAME with data; unbound, no check) and its first failure is
// answered. 0; K_INVALID_INPUT for null arguments or a negative count.
QUARNEL_API int connected_srfs_lists(void* data, geom_record* const* srfs, int count,
                                     int32_t recheck, geom_record*** list);
// connected_srfs_lists, then the list sorted by address with repeated entries and invisible
// surfaces (boundary_type -1) removed.
QUARNEL_API int connected_srfs_sorted(void* data, geom_record* const* srfs, int count,
                                      int32_t recheck, geom_record*** list);

// edge_srf_binormal of the edge on `side` at t into out (tangent x normal across the edge).
QUARNEL_API int edge_side_eval_at(const edge_record* edge, int side, double t, double out[3]);

// edge_pnts_mod_period walking forward from the first point.
QUARNEL_API int edge_pnts_mod_period_fwd(edge_record* edge, int side, double ref, double period,
                                         int coord);

// A pipe or sphere foreign surface evaluated at radius 0, its outline recomputed; nothing for
// other surfaces.
QUARNEL_API void zero_pipe_sphere_radius_outl(geom_record* srf);

QUARNEL_END_C
