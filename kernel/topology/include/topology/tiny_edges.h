// Edges of almost no length left by faces built from swept or offset geometry: taking them out
// of the contour rings (the rings stay closed), recording what was taken out as regeneration
// errors, and closing open loops of section entities by one added line or arc.
//
// An edge is tiny when its first derivative in 3D at the middle of its parameter range (about
// its length) is shorter than the new part eps.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct sechdr;

// Result of the spike removals when an edge between two meeting neighbours is too long to be
// taken out.
inline constexpr int TINY_EDGE_TOO_LONG = 69;
// The regeneration error kind that records a removed (or kept too long) one-sided spike edge:
// ints (edge id, 0, 0), reals (its length, 0, 0), pointers (the edge, its surface, null).
inline constexpr int32_t RGERROR_TINY_ONESIDED_EDGE = 34;

QUARNEL_BEGIN_C

// 1 when the edge is tiny, else 0 (also for a null edge or one without two points).
QUARNEL_API int edge_is_tiny(const edge_record* edge);

// Takes the edge out of the ring of each of its surfaces: the edge before it in that ring
// (prev_curve) links to the edge's successor on that side, and a contour that starts with the
// edge starts with that previous edge. The edge's own links are kept. 0; K_FAILED when a side's
// ring has no edge before it or holds it alone (nothing changed); K_INVALID_INPUT for null.
QUARNEL_API int unlink_edge_from_rings(edge_record* edge);
// Every tiny edge of the array (null entries skipped) is taken out of its rings and becomes
// INVISIBLE_EDGE. Answers the number of edges taken out.
QUARNEL_API int mark_tiny_edges(edge_record* const* edges, int32_t count);
// Takes the edge out of its rings when it is tiny (its type unchanged). 1 when taken out, else 0
// (also for null).
QUARNEL_API int unlink_tiny_edge(edge_record* edge);
// unlink_tiny_edge for every edge of the array that is linked in both rings. Answers the number
// taken out.
QUARNEL_API int unlink_tiny_two_sided_edges(edge_record* const* edges, int32_t count);

// The one-sided edges of the surface chain from `first` that are spikes: the edges before and
// after one in its surface's ring meet at one vertex without it. A spike longer than the part
// accuracy is recorded and makes the result TINY_EDGE_TOO_LONG; a shorter one is recorded when
// longer than twice the new part eps (or always with `collect_only`) and, unless
// `collect_only`, taken out of its ring (the contour then starts with the edge after it; under
// compatibility fix 4125 not when the ring holds only it and one other edge). Recorded edges
// become regeneration errors RGERROR_TINY_ONESIDED_EDGE of the current feature. *found (may be
// null) is 1 when any edge was recorded. 0 or TINY_EDGE_TOO_LONG; K_INVALID_INPUT for null.
QUARNEL_API int chk_rmv_tiny_onesided_edges(geom_record* first, int collect_only, int* found);
// chk_rmv_tiny_onesided_edges(first, 0, null).
QUARNEL_API int chk_rmv_tiny_onesided_edges_dflt(geom_record* first);
// Takes out of the rings of `srf` its dangling spikes: edges whose other surface is missing or
// does not hold them in a contour, between two neighbours that meet at one vertex. A spike longer
// than twice the new part eps ends the walk of its contour and makes the result
// TINY_EDGE_TOO_LONG (the other contours are still walked). A removed edge's link on `srf` is
// cleared. 0 or TINY_EDGE_TOO_LONG; K_INVALID_INPUT for null.
QUARNEL_API int rmv_tiny_dangling_edges(geom_record* srf);

// ---- Closing open loops of section entities ----------------------------------------------------

// One more than the largest entity label (`id`) in all loops of the section (0 when there is no
// entity or no section).
QUARNEL_API int32_t max_loop_label(const sechdr* loops);
// Closes every open loop of the section (open marker 1): a loop of one line by an arc of opening
// angle `angle` from the line's end back to its start (a line whose ends coincide by a line), any
// other loop by a line from the end of its last entity to the start of its first. The new entity
// takes the next label (counting from max_loop_label), joins the loop at its end (direction 1)
// or its start, the loop's count grows by one and its open marker becomes the new label. Answers
// the next free label; for a null section 0.
QUARNEL_API int32_t add_loops_for_labels(sechdr* loops, double angle);

QUARNEL_END_C
