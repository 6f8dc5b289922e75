// Small services on an edge's point array and on the edge rings of a surface: saving and
// restoring the point arrays of a surface, moving a periodic coordinate of an edge by whole
// periods, laying an edge on an iso-line, evaluating an edge on one of its surfaces, and ring
// queries (edges between two surfaces, smoothly connected surfaces, contour neighbours and
// counts). Every ring walk starts at a contour's first edge and follows the next-edge rule of the
// surface's side until it comes back to the first edge or meets a null link.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <topology/brep_model.h>

QUARNEL_BEGIN_C

// ---- Saving and restoring point arrays ---------------------------------------------------------

// A new growable array of point-array handles: a copy of the point array of every edge of every
// contour ring of the surface, in contour order and ring order (empty for a surface without
// contours). Null for a null surface.
edge_pnt4** copy_edges_pnt_arrays(const geom_record* srf);
// Walks the same rings in the same order and gives each edge its saved array (its current one is
// freed), recomputes the surface's contour boxes (set_uv_env) and frees the list of handles (not
// the arrays it handed over). The rings must be those the list was saved from: when the list
// holds another number of arrays than the rings have edges, nothing changes and 25
// (K_COUNT_MISMATCH) is answered (the list is kept for the caller). 0; K_INVALID_INPUT for a null
// surface or list holder.
int restore_edges_pnt_arrays(geom_record* srf, edge_pnt4*** saved);
// Frees every saved array, then the list; the holder is cleared. Null does nothing.
void free_pnt_array_list(edge_pnt4*** saved);

// ---- Periodic coordinates ----------------------------------------------------------------------
// `side` is 0 or 1, `coord` 0 (u) or 1 (v): the coordinate is double 2 side + coord of a point.
// Each answers 0, or K_INVALID_INPUT for a null edge, an edge without points, a side or
// coordinate out of range, or a period that is not positive and finite (nothing changed).

// Moves the coordinate of each point by whole periods to within half a period of the previous
// point's, the first point being compared with `ref`; from the first point on, or from the last
// when `walk_dir` is -1.
int edge_pnts_mod_period(edge_record* edge, int side, double ref, double period, int coord,
                         int walk_dir);
// Moves every point by the same whole number of periods toward `value`: m = trunc(|value - h| /
// period), h the coordinate of the reference end (the first point, or the last when that one is
// farther from `value` by more than 1e-9 period).
int edge_pnts_shift_periods(edge_record* edge, int side, double value, double period, int coord);
// edge_pnts_mod_period forward from the middle of the box's range in the coordinate (box as
// envlp: lo = box[0][coord], hi = box[1][coord]); then (fix 3805) the edge's range is moved by one
// period when it misses the box and the moved range overlaps it.
int edge_pnts_mod_period_box(edge_record* edge, int side, const double box[2][2], double period,
                             int coord);

// ---- Laying points on an iso-line ---------------------------------------------------------------

// On the side of `srf` every point gets coordinate `coord` = `value`; the other coordinate runs
// uniformly from `start` where the edge starts to `end` where it ends, in the traversal of `srf`.
// 0; K_INVALID_INPUT for a null edge or surface, a surface that is neither side, an edge without
// points or a coordinate other than 0 and 1.
int edge_pnts_on_isoline(edge_record* edge, const geom_record* srf, double start, double end,
                         double value, int coord);

// ---- Edge evaluation and queries ----------------------------------------------------------------

// uv of the edge at t on the side of `srf`: 1, or 0 (nothing written) when `srf` is neither side
// or an argument is null.
int eval_uv_edge_on_geom(const edge_record* edge, double t, const geom_record* srf, double uv[2]);
// The unit tangent T of the edge at t and the unit normal N of its side-`side` surface there:
// `out` = T x N when the edge runs +1 on that side, else N x T (in the surface, across the
// edge). Either out may be null. 0, the surface evaluation's status, or K_INVALID_INPUT for a
// null edge, a side out of range or a side without a surface.
int edge_srf_binormal(const edge_record* edge, int side, double t, double out[3], double normal[3]);
// edge_on_srf_sampled(edge, side, srf, range, get_new_part_eps(), samples, verify): 1 when the
// edge (side `side`, over the range or the whole edge when null) lies on `srf` within the kernel's
// length tolerance, 0 when not, -1 as edge_on_srf_sampled answers it.
int edge_on_srf_sampled_eps(const edge_record* edge, int side, const geom_record* srf,
                            const double* range, double (**samples)[4], int32_t verify);
// The ring edges of `srf` whose other side is `other`, in walk order, at most n into `out`; their
// number (0 for n <= 0 or a null argument).
int edges_between_srfs(const geom_record* srf, const geom_record* other, edge_record** out, int n);
// out[0] = srf; then, breadth first over the collected surfaces, the surface across each ring
// edge that is_smooth_edge reports smooth (non-zero, and not -1 unless `accept_minus_one`) joins
// when not yet present, up to n surfaces; those after the first are sorted by ascending geom_id.
// Their number; 0 for a null surface, null out or n < 1.
int collect_smooth_srfs(geom_record* srf, int n, geom_record** out, int accept_minus_one);
// History type of the stored copy of a replaced surface ("STORE OF REPLACED SURFACE").
#define STORE_REPLACED_SRF_HIST 2018
// The stored copy of the surface made when it was replaced: the first surface listed in the id
// table of the feature that owns `srf` whose id is greater than the surface's, whose
// boundary_type is -1, whose type is one of the `n_types` of `types` (any with a null list) and
// whose history key is STORE_REPLACED_SRF_HIST naming `srf`. Null when there is none, when the id
// table cannot be read or a history key fails (also for a null surface).
geom_record* find_stored_replaced_srf(const geom_record* srf, const int32_t* types, int n_types);
// The contour of `srf` whose next_cntr_ptr is `cntr`, or null (also for the first contour).
contour_record* cntr_prev(const contour_record* cntr, const geom_record* srf);
// Counts the contours with trv 1 (outer) and the others; for a K_REVERSED surface the two counts
// are exchanged. Either out may be null. The number of contours (0 for null).
int count_cntrs_by_trv(const geom_record* srf, int* non_outer, int* outer);

QUARNEL_END_C
