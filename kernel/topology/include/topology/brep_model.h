// The boundary representation as plain records: surfaces (geom_record) with their contours
// (contour_record), and edges (edge_record) shared by the contours of the two surfaces that meet
// along them. There is no vertex record; a vertex is where consecutive edges of a ring meet.
//
// Notation used throughout:
// - side s of an edge: the surface crv_hdr_geom_ptr[s]; an edge with a null surface pointer is
//   one-sided and lies in one ring only.
// - point array crv_pnt_arr: n points of four doubles (u, v on side 0, then u, v on side 1);
//   point i is the edge at t = i / (n - 1).
// - crv_pnt_dir[s] = +1: walking the contour of the side-s surface, the edge runs from point 0 to
//   point n - 1; -1 the other way. A consistent two-sided edge has opposite directions.
// - ring of surface S: from a contour's first edge, the next edge of e is next_crv_hdr_ptr[0]
//   when e's side-0 surface is S, else next_crv_hdr_ptr[1]. A well-formed ring closes; a null
//   link ends an open chain.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <store/geom_records.h>

// Edge types (edge_record::type); their printed names are the store's (edge_type_name).
enum edge_type_code : int32_t {
    NORMAL_EDGE = 0,
    ARTIFICIAL_EDGE = 1,
    ONE_SIDED_EDGE = 2,
    HP_ARTIFICIAL_EDGE = 3,
    INVISIBLE_EDGE = 4,
    SPLIT_EDGE = 5,
    NON_REFINABLE_EDGE = 6,
    // 7 is UNINIT_EDGE (store/geom_records.h), the type of a new record.
    TANGENT_EDGE = 8,
    ATTACHED_EDGE = 9,
    SILHOUETTE = 10,
    REMAPPED_EDGE = 11,
};

// Boundary types (geom_record::boundary_type); printed names: bnd_type_name of the store.
enum boundary_type_code : int32_t {
    K_NOT_ATTACHED = -5,
    K_TRIMMED_NEW = -4,
    K_ATTACHED = -2,
    K_INVISIBLE = -1, // walks treat the surface as absent unless asked to include it
    K_TRIMMED = 0,
    K_RECTANGULAR = 1,
    K_OPEN_BOUNDARY = 2,
    K_EXTENDED = 4,
    K_REVERSED = 5,
    K_ATTACHED_NEW = 15000,
};

// Run mode under which an edge with the same surface on both sides stops the program.
inline constexpr int EDGE_SAME_NEIGHBOR_RUN_MODE = 721;

typedef double edge_pnt4[4]; // one point of an edge's point array

QUARNEL_BEGIN_C

// ---- Sides and rings -----------------------------------------------------------------------

// The point array of the edge, with its count, the side of `srf` and the direction on that side
// (each out may be null). The side is 0 when `srf` is the side-0 surface or (non-null) the
// side-0 reference geometry, else 1 when it is the side-1 surface or reference geometry.
// Reported, with side 0 used: an edge with the same surface on both sides and a ring link set
// ("neighbors are the same"; stops under run mode 721), a surface that is neither side ("invalid
// Geom"). A null `srf` picks a side without a surface (side 0 first); on a two-sided edge it is
// allowed only without side and direction outs. A missing array is reported ("invalid traverse")
// and answered null with count 0; so is a null edge.
edge_pnt4* edge_points(const edge_record* edge, const geom_record* srf, int32_t* count,
                       int32_t* side, int32_t* dir);
// The side of `srf` on the edge: 0 or 1, or 2 after reporting "invalid Geom".
int get_s_idx(const edge_record* edge, const geom_record* srf);
// The side of `srf` on the edge: 0, 1, or -1 when it is neither (also for a null edge); silent.
int edge_side_index(const edge_record* edge, const geom_record* srf);
// The surface on the other side of the edge from `srf` (null on a one-sided edge). A null edge or
// a surface that is neither side is wrong topology: silently null in a user run, else printed and
// fatal.
geom_record* opp_srf(const edge_record* edge, const geom_record* srf);
// 1 when either surface pointer of the edge is null (0 for a null edge, reported).
QUARNEL_API int edge_is_one_sided(const edge_record* edge);
// The next edge of the ring of `srf` after `edge` by the next-edge rule (null for a null edge).
edge_record* ring_next_edge(const edge_record* edge, const geom_record* srf);
// The edge before `edge` in the ring of `srf`, or null. On an open chain the walk restarts from
// the first edge of the contour that holds the edge; the first edge of an open chain has no
// predecessor. A ring that cycles without passing the edge answers null in a user run and is
// fatal in a development run mode.
QUARNEL_API edge_record* prev_curve(const edge_record* edge, const geom_record* srf);

// ---- Counting and ring tests ---------------------------------------------------------------

// Number of contours of the surface (0 for null).
int cntr_count(const geom_record* srf);
// Number of edges in the contour's ring, from its first edge until a null link or back to it. A
// ring that cycles without coming back to its first edge is reported and counted up to where
// the cycle was seen.
int cntr_edge_count(const contour_record* cntr, const geom_record* srf);
// Sum of cntr_edge_count over the surface's contours.
int srf_edge_count(const geom_record* srf);
// Number of contours of the surface whose trv equals `value`.
int cntr_trv_count(const geom_record* srf, int32_t value);
// 1 when walking the ring of `srf` from the edge comes back to the edge; 0 at a null link, on a
// cycle that does not pass the edge, and for a null edge.
int cntr_is_closed_ring(const edge_record* edge, const geom_record* srf);
// 1 when `other` is met walking the ring of `srf` from `edge` before the walk comes back to
// `edge` or meets a null link; past an edge that does not lie on `srf` the walk ends.
int edge_in_cntr_of(const edge_record* edge, const edge_record* other, const geom_record* srf);
// Appends to the growable array of edge pointers in *edges (made when absent) the ring edges of
// `srf` from `from` to `to` inclusive. Every edge after `from` must have the opposite surface of
// `from`. 0 when `to` was appended; 25 (K_COUNT_MISMATCH) when an edge with another opposite
// surface comes first (the edges before it stay appended), when the walk comes back to `from`
// or meets a null link first; K_INVALID_INPUT for null arguments.
int walk_cntr_collect(const geom_record* srf, edge_record* from, const edge_record* to,
                      edge_record*** edges);

// ---- End accessors -------------------------------------------------------------------------
// Each copies doubles into `out` and answers 0, or K_INVALID_INPUT (reported, nothing copied)
// for a null edge or output, or an edge without points.

// The first point (last 0) or the last point (last non-zero), both sides: four doubles.
int edge_end_pnt(const edge_record* edge, int last, double out[4]);
// uv of the first or last point on side 0 or 1.
int edge_end_uv_side(int side, const edge_record* edge, int last, double out[2]);
// uv of the first (which 0) or last (which 1) point on the side of `srf` (side 0 when `srf` is
// the side-0 surface, side 1 for any other surface). Any other `which` answers 100
// (K_NONE_FOUND) and copies nothing.
int edge_end_uv(const geom_record* srf, const edge_record* edge, int which, double out[2]);
// uv of the first / last point on the side of `srf`, chosen as in edge_end_uv.
int edge_start_uv_side(const geom_record* srf, const edge_record* edge, double out[2]);
int edge_last_uv_side(const geom_record* srf, const edge_record* edge, double out[2]);
// uv where the edge starts / ends when the contour of `srf` is traversed.
int edge_dir_start_uv(const edge_record* edge, const geom_record* srf, double out[2]);
int edge_dir_end_uv(const edge_record* edge, const geom_record* srf, double out[2]);
// out[0]: coordinate `coord` (0 u, 1 v) of the start of edge1 on `srf`; out[1]: the same
// coordinate of the end of edge2, both in the traversal of `srf` (edge2 precedes edge1 at their
// common vertex). K_INVALID_INPUT for a coordinate other than 0 and 1.
int edge_end_uv_pair(const geom_record* srf, const edge_record* edge1, const edge_record* edge2,
                     int coord, double out[2]);
// The ends of a chain of n edges given with a sign per edge: s0 = (direction of edges[0] on
// `srf`) x signs[0]. 25 when (direction of edges[n-1]) x signs[n-1] x s0 is negative (the chain's
// two ends disagree); else *end is edges[n-1] when s0 < 1 and edges[0] otherwise, *other the
// opposite end, and 0. K_INVALID_INPUT for n < 1, null arguments or an edge not on `srf`.
int edge_ring_end_pick(edge_record* const* edges, int n, const geom_record* srf,
                       const int32_t* signs, edge_record** end, edge_record** other);

// ---- Temporary edges -----------------------------------------------------------------------

// A new edge record as alloc_edge makes it, with crv_id -n for n > 0, -1 for n = 0 and n for
// negative n: an id no id table holds.
edge_record* alloc_temp_edge(int32_t n);
// 1 when the edge's id is negative (0 for null).
int edge_is_temp(const edge_record* edge);

QUARNEL_END_C
