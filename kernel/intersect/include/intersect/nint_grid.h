// The start-point grid of a surface/surface intersection: one ascending list of values per
// parameter of the quadruple (u1, v1, u2, v2), the envelope bounds that may join the lists, and a
// filter of candidate points; and the operations on the lists and on a point set of candidates
// that remembers for each point the grid line (list and value index) it lies on.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct nint_pnts;

// Asked (kind 1, quadruple, null, user word) whether a candidate point is acceptable: 0 = yes.
typedef int (*nint_grid_filter_fn)(int kind, const double* x, void* unused, void* user);

struct nint_grid {
    int32_t n[4];           // intervals per list
    double* vals[4];        // growable: the n + 1 ascending values of each list
    double bnd[4][2];       // envelope bounds (low, high) of each parameter
    int32_t bnd_flag[4][2]; // which bounds grid_add_envelope_bounds puts into the lists
    nint_grid_filter_fn filter;
    void* filter_data;
    // Set by the grid's owner: keep_flag[k] asks grid_uniform_lists for at least
    // 5 x range / keep_spacing[k] intervals in list k.
    int32_t keep_flag[4];
    double keep_spacing[4];
    // Written by grid_uniform_lists: 1 where the low (0) or high (1) end of list k stops short
    // of the surface's envelope bound, 0 where it lies on it.
    int32_t open_end[4][2];
};

// A candidate with the direction of the intersection curve through it (grid_snap_pnt).
struct nint_grid_pnt {
    double x[4];
    double t[4];
};

// The point check that candidates pass besides the grid's filter: int (n, point) -> 0 when the
// point is acceptable. Reached by this name; unbound, every point passes.
#define NINT_SRV_PNT_CHECK "nint_grid_pnt_check"
typedef int (*nint_grid_pnt_check_fn)(int n, const double* x);

// The grid's collector of point lists: int (grid, data, lists) fills the growable array of
// growable double arrays (quadruples one after another) that *lists holds. Reached by this name;
// unbound, no list is collected.
#define NINT_SRV_GRID_PNT_LISTS "grid_pnt_lists_collect"
typedef int (*nint_grid_pnt_lists_fn)(nint_grid* grid, void* data, double*** lists);

QUARNEL_BEGIN_C

// ---- The record -------------------------------------------------------------------------------

// A zeroed grid (getmem) whose four lists exist and are empty.
QUARNEL_API nint_grid* grid_alloc(void);
// Frees the four lists and the record (null allowed).
QUARNEL_API void grid_free(nint_grid* grid);
// Replaces list k by the n + 1 values (ascending); 0, K_FAILED for bad arguments.
QUARNEL_API int grid_set_list(nint_grid* grid, int k, int32_t n, const double* values);

// The interval i (0 <= i < n_lines - 1) of the ascending values that holds the value (a value
// on an inner line k gives k, one on the last line n_lines - 2). A value below the first line or
// above the last by at most 1e-9 gives, with fix 1454, 0 or n_lines - 1 (the index of the last
// line), without it -1; -1 farther outside, for a value that is not finite and for fewer than
// two values.
QUARNEL_API int grid_line_search(double value, int32_t n_lines, const double* lines);

// Inserts a value before value index `index` of list k; the value index of every point on that
// list at or above `index` (and not negative) grows by one. 0; K_FAILED for bad arguments.
QUARNEL_API int grid_insert_value(nint_grid* grid, nint_pnts* set, int k, int32_t index,
                                  double value);

// ---- Locating, removing, setting ----------------------------------------------------------------

// Where the quadruple lies in the first `count` lists (skip[i] set: list i is not scanned):
// -1 when a value lies outside its list (slack 1e-9 with fix 4503, else none); 0 with the list
// and value index when a scanned value lies within 1e-9 of a grid value (the scan stops there);
// otherwise 1 with the list and interval whose relative position is nearest its middle (later
// lists win ties); -1 when nothing was found.
QUARNEL_API int grid_locate_pnt(int count, const nint_grid* grid, const double* x,
                                const int32_t* skip, int32_t* list_out, int32_t* index_out);
// Removes value `index` of list k. Of the first `count` points on that list, those on the value
// are marked -99 (list and index), those above it move down one.
QUARNEL_API int grid_remove_value(nint_grid* grid, nint_pnts* set, int32_t count, int32_t index,
                                  int k);
// Stores the flagged envelope bounds (srf1 for u1, v1; srf2 for u2, v2) and puts them into the
// lists (a low bound in front, a high bound at the end).
QUARNEL_API int grid_add_envelope_bounds(const geom_record* srf1, const geom_record* srf2,
                                         nint_grid* grid, nint_pnts* set);
// 1 when at every point of the set the unit normals are parallel (|N1 . N2| >= 0.99966); else 0.
QUARNEL_API int pnts_all_tangent(const geom_record* srf1, const geom_record* srf2,
                                 const nint_pnts* set);
// Adds the n values as a point without grid line when the filter and the point check accept it:
// 1 added, 0 refused.
QUARNEL_API int grid_try_add_pnt(const nint_grid* grid, nint_pnts* set, int32_t n,
                                 const double* values);
// Overwrites value `index` of list k and drops the points on it (from the last point down to the
// fixed count; grid_set_value_all: every point).
QUARNEL_API int grid_set_value(nint_grid* grid, nint_pnts* set, int k, int32_t index, double value);
QUARNEL_API int grid_set_value_all(nint_grid* grid, nint_pnts* set, int k, int32_t index,
                                   double value);
// Moves or inserts grid values so that the candidate lies on a grid line of a parameter along
// which the curve runs steeply enough, keeps other lines clear of it and adds it to the set on
// that line. 1 when added, 0 when a parameter lies outside its list or no parameter qualifies.
QUARNEL_API int grid_snap_pnt(nint_grid* grid, nint_pnts* set, const nint_grid_pnt* pnt);
// Every flagged list's intervals are split into m equal parts.
QUARNEL_API int grid_refine_lists(nint_grid* grid, const int32_t flags[4], int32_t m);
// Rebuilds the first `count` lists with three times as many intervals, so that x is a value of
// each list that is not skipped; the last such list and x's index in it come out. 0; 26 when a
// value lies outside its list or every list was skipped.
QUARNEL_API int grid_rebuild_through(int count, nint_grid* grid, const double* x,
                                     const int32_t* skip, int32_t* list_out, int32_t* index_out);
// Adds the quadruples (list's grid value at position list, the triple elsewhere) of n triples on
// their grid line: strict, when the filter and the point check accept; otherwise always when
// normals are not checked, else when the normals are not nearly parallel (cos^2 < 0.997) or the
// filter and point check accept. Answers the number added.
QUARNEL_API int grid_add_line_pnts(const nint_grid* grid, int k, int32_t index, int strict,
                                   int32_t n, const double (*triples)[3], nint_pnts* set,
                                   int check_normals, const geom_record* srf1,
                                   const geom_record* srf2);
// The axis offset t = (origin 2 - origin 1) . z1 of two local systems as a candidate value of
// list 3 - 2a: inserted after its interval when it lies inside one.
QUARNEL_API int grid_add_axis_value(int a, nint_grid* grid, const double sys1[4][3],
                                    const double sys2[4][3], nint_pnts* set);

// ---- Point sets and edges -----------------------------------------------------------------------

// Copies count quadruples.
QUARNEL_API void copy_quads(const double (*source)[4], double (*destination)[4], int32_t count);
// Merges the set into the process-wide current set and empties it; without a current set the
// process-wide static set becomes current (initialised). 0.
QUARNEL_API int grid_pnts_merge_current(nint_pnts* set);
// The current set (null before the first merge); grid_pnts_current_release frees it.
QUARNEL_API nint_pnts* grid_pnts_current(void);
QUARNEL_API void grid_pnts_current_release(void);
// Appends a new intersection edge between the two surfaces (type UNINIT_EDGE, directions 1) to
// the growable array of edge pointers; its point array is taken over when given. The edge.
QUARNEL_API edge_record* add_int_edge_rec(const geom_record* srf1, const geom_record* srf2,
                                          edge_record*** edges, double (*pnts)[4]);
// The count / 4 quadruples of the growable double array as a new intersection edge of the two
// surfaces appended to the edge array. 0; K_FAILED for bad arguments.
QUARNEL_API int grid_pnts_to_quads(const geom_record* srf1, const geom_record* srf2,
                                   const double* flat, edge_record*** edges);

// Edges of a growable edge array that pass the midpoint M of the quadruple's two surface points:
// an edge is dropped (and freed) when M has no parameter on it, the parameter lies outside
// [-e / L, 1 + e / L] (L: the edge's speed at its middle, e the part accuracy), or the edge's
// point there, plain or refined, lies farther than e from M. 0; 25 when the two surface points
// lie farther apart than e; K_INVALID_INPUT for bad arguments.
QUARNEL_API int edges_near_pnt(const geom_record* srf1, const geom_record* srf2, const double x[4],
                               edge_record*** edges);
// Drops (and frees) every edge that passes none of the midpoints of the n quadruples (as in
// edges_near_pnt); with no quadruples every edge. 0; 25 when a quadruple's surface points lie
// farther apart than the part accuracy (nothing dropped).
QUARNEL_API int edges_through_pnts(const geom_record* srf1, const geom_record* srf2,
                                   const double (*quads)[4], int32_t n, edge_record*** edges);
// The grid's point lists (through the collector reached by name) each made an intersection edge
// of the pair appended to the edge array; the lists are freed. The number of lists.
QUARNEL_API int grid_collect_pnt_lists(const geom_record* srf1, const geom_record* srf2,
                                       nint_grid* grid, void* data, edge_record*** edges);

QUARNEL_END_C
