// Ring surgery: cutting edges out of the rings of their surfaces, replacing a run of a ring by a
// chain of new edges, moving ring and side data between edge records, and the list of edges
// whose end points are aligned after a feature. The operations edit next_crv_hdr_ptr, the side
// pointers and the contours' first edges in place; contours that become empty are dropped and a
// surface that loses its last contour leaves its geometry list. Edge records themselves are not
// freed here: the caller releases them.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <topology/brep_model.h>

// The quilts of a part belong to the quilt family above this one, which binds under this name
// (part, surface, quilt out) -> 0 and the quilt whose surface list holds the surface.
#define RING_SRV_QUILT_USING_GEOM "qlt_list_using_geom"
// The tracing of a point array between two surfaces belongs to the draft and tweak family, which
// binds under this name: (0, start, end, surface 0, surface 1, point array out, 0, 0) -> 0 on
// success; start and end are four doubles (uv on side 0, uv on side 1).
#define RING_SRV_TRACE_PCURVES "calc_edge_pcurves_between_srfs"
typedef int (*ring_trace_pcurves_fn)(int32_t, const double*, const double*, geom_record*,
                                     geom_record*, edge_pnt4**, int32_t, int32_t);

// History types of the twin made when an edge is doubled (the second before fix 76).
inline constexpr int32_t DOUBLE_EDGE_HIST = 270;
inline constexpr int32_t DOUBLE_EDGE_HIST_OLD = 250;
// The number of surfaces a vertex fan may hold while an edge is cut out.
inline constexpr int UNLINK_FAN_CAPACITY = 100;

QUARNEL_BEGIN_C

// Removes the edge from the rings of both its surfaces: at each end the edge before it in the
// ring (found around the vertex) links past it, contours that started with it start with that
// edge, a one-edge contour is freed and a surface left without contours gets boundary_type -1 and
// leaves the current part's geometry list (or its quilt's list). With `note_neighbours`, the
// neighbours of a tiny edge (mid-speed between 0.001 and 1 times the new part eps) that belong to
// another feature are noted for alignment (note_align_edge). 0; 1 when a vertex walk fails
// (nothing changed); K_INVALID_INPUT for a null edge.
int unlink_edge(edge_record* edge, int note_neighbours);
// unlink_edge(edge, 0).
int unlink_edge_plain(edge_record* edge);

// Replaces the run of the ring of `srf` from `first` to `last` by the chain `new_first` ..
// `new_last` (already linked among themselves on the side of `srf`), or closes the gap when either
// new edge is null. The last edge's link on `srf` becomes null; with `drop_empty` a contour left
// without a first edge is freed. 0; 25 (K_COUNT_MISMATCH, nothing changed) when the two edges do
// not lie in one contour of `srf`; K_INVALID_INPUT for a null surface or run edge.
int replace_ring_run(geom_record* srf, edge_record* first, edge_record* last,
                     edge_record* new_first, edge_record* new_last, int drop_empty);
// replace_ring_run with drop_empty 1.
int replace_ring_run_drop(geom_record* srf, edge_record* first, edge_record* last,
                          edge_record* new_first, edge_record* new_last);

// The kernel-wide list of edges whose end points are aligned after a feature. note_align_edge
// empties the list when the feature id differs from the stored one, stores the id and appends the
// edge when it is non-null; 0. get_align_edges hands out the list (owned by the kernel; null when
// never made) and answers the stored feature id (-1 when none). reset_align_edges stores -1 and
// empties the list; 0.
int note_align_edge(edge_record* edge, int32_t feat_id);
int32_t get_align_edges(edge_record*** out);
int reset_align_edges(void);

// Sets the ring link of every side without a surface to null, on every ring edge of every
// surface of the geometry list from `first` on. 0.
int clear_free_side_links(geom_record* first);
// Gives `target` a new copy of the source's point array (its old one is freed) and the source's
// directions, side surfaces, ring links and reference surfaces of both sides; ids and type are
// kept. 0; K_INVALID_INPUT for a null edge.
int transplant_edge_data(const edge_record* source, edge_record* target);
// For each side without a surface but with a reference surface, moves the reference surface into
// the side (clearing ref_geom) and sets that side's flag; the other flags are 0. 0;
// K_INVALID_INPUT for a null edge or flags.
int borrow_ref_geoms(edge_record* edge, int32_t flags[2]);

// Inserts `new_srf` between the edge and its side-1 surface S1: every point of the edge (from the
// last when `from_end` is set) is projected onto `new_srf` (xyz_to_uv_newton, from `uv_guess`
// and then from the previous result); a twin edge (make_edge under DOUBLE_EDGE_HIST, keys the new
// surface's id and the edge's crv_id) takes the edge's place in the ring of S1, and the edge
// (side 1) and the twin (side 0) form a new contour of `new_srf`, appended to its list, whose uv
// are the projections. out_pair = (edge, twin); *out_last_cntr = the former last contour of
// `new_srf` (null when there was none). 0; a failing projection's status with nothing changed;
// K_FAILED when no twin can be made (nothing changed); K_INVALID_INPUT for null arguments, an
// edge without a side-1 surface or with fewer than two points.
int double_edge_for_tweak(edge_record* edge, geom_record* new_srf, int from_end,
                          const double uv_guess[2], edge_record* out_pair[2],
                          contour_record** out_last_cntr);
// Merges a pair (A, B) left by double_edge_for_tweak back into A: the two-edge contour is freed
// (from the owner's contour list when its first edge is A or B, else from A's side-1 surface), B's
// predecessor in its side-1 ring links to A, A takes B's side-1 surface, link and uv (and a
// contour of that surface that started with B starts with A). Nothing changes (0) when a side
// surface of A is not among `old_srfs` but still holds A in a contour, when a side surface of A
// or B's side-1 surface is among `old_srfs` with an unchanged new surface, or when A and B do not
// form a two-edge ring whose B is linked from its side-1 ring. 0; -1 when the owner has no
// contour; K_INVALID_INPUT for null arguments or a negative n.
int undouble_edge(edge_record* const pair[2], geom_record* owner, int n,
                  geom_record* const* old_srfs, geom_record* const* new_srfs);

// A new point array traced between `start` and `end` (each uv on side 0, then uv on side 1) on the
// surfaces srfs[0] and srfs[1] (an edge's crv_hdr_geom_ptr), by the bound tracer; *status gets
// the tracer's status. Null when the trace fails (its array is freed), and with *status
// K_NOT_APPLICABLE (137) when no tracer is bound or K_INVALID_INPUT for a null argument.
edge_pnt4* uv_pair_search(geom_record* const srfs[2], const double start[4], const double end[4],
                          int* status);

// Moves one end of the edge onto a singular line of a periodic surface: the edge's start
// (which_end 0) or end (1) on `a`, counted in a's traversal direction, keeps its coordinate k on
// `a` and takes `value` as its other coordinate (the line of direction k, as
// find_srf_sing_lines numbers them); that uv mapped onto `b` (same_srf_uv_trf) has each periodic
// coordinate (flags, periods) moved by whole periods next to the middle of b's envlp; the point
// array is then traced anew (uv_pair_search) from the edge's first point to its last with the
// moved end, and replaces the old one. 0; the map's or the trace's status with the edge
// unchanged; K_INVALID_INPUT for null arguments, a bad k or end, an edge not between `a` and `b`
// or with fewer than two points.
int move_edge_end_across_period(int k, geom_record* a, edge_record* edge, int which_end,
                                geom_record* b, double value, const int32_t flags[2],
                                const double periods[2]);
// Moves the end of edge2 and the start of `edge` (both between `a` and `b`, two records of one
// periodic surface) onto a singular line of `a`, and joins them there: in a's ring the edge's
// link becomes edge2 and in b's ring edge2's link becomes the edge (the edges between leave the
// rings, their link on that side cleared, a contour that started with one of them starting with
// the new neighbour); the outlines of both surfaces are refreshed. a2 and b2 (the records whose
// same-surface test and uv map decide; a and b when null) force the move when either is given;
// otherwise a line qualifies when its value, moved next to the middle of a's envlp in a periodic
// direction, lies on the side the edges' period offset points to (see the implementation). The
// two traces are made before anything changes, so that a failure leaves edges and rings as they
// were. 0 when done; 1 when the configuration does not apply (not the same surface, not
// periodic, no singular line, no qualifying line); the status of the uv map or a trace;
// K_INVALID_INPUT for null arguments, edges not both between `a` and `b`, or edge2 not after the
// edge in a's ring or the edge not after edge2 in b's ring (nothing changed).
int reconnect_edges_across_sing_line(geom_record* a, geom_record* b, edge_record* edge,
                                     edge_record* edge2, geom_record* a2, geom_record* b2);

QUARNEL_END_C
