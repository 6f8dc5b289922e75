// One-sided edges of a set of surfaces, and the other walks over every contour edge of a surface
// chain: clearing the edge marks and asking for a missing or hidden neighbour.
//
// A set of surfaces (a chain linked through next_geom_ptr) is closed when every edge of its
// contours is used by two of its surfaces; the edges used once are its one-sided edges: the open
// boundary of a quilt, the gaps of an imported body.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

QUARNEL_BEGIN_C

// 1 when the chain from `first` has an edge used by only one of its surfaces, else 0. With `out`
// (the holder of a growable array of edge pointers, made when null) every such edge is listed
// once, sorted by compare_edges_by_id; without it the search stops at the first one. The edges'
// mark bytes serve as counters and are restored afterwards. An edge in a contour of a surface it
// does not name is reported ("The edge id %i is in a contour of geom id %i but does not refer
// it") and ends that ring's walk; an edge met three times is reported ("Edge %d is referenced
// thrice?") and counts as one-sided. Not reentrant: its work arrays are shared.
QUARNEL_API int onesided_edges(geom_record* first, edge_record*** out);
// 1 when an edge of one of the surface's contours has no surface on its other side, or one whose
// boundary_type is -1 (hidden); else 0 (also for null).
int srf_has_hidden_nbr(const geom_record* srf);
// Sets the mark byte and crv_link of every contour edge of every surface of the chain to 0.
void clear_geom_list_edge_marks(geom_record* first);

// Sort order of edges: crv_id ascending; of two edges with one id the one registered under it in
// the current part first; otherwise by address. Arguments are the edge pointers themselves.
QUARNEL_API int compare_edges_by_id(const void* a, const void* b);

// The low byte of crv_mark as a signed byte, and its setter (the other bytes are kept).
int edge_mark_byte(const edge_record* edge);
void set_edge_mark_byte(edge_record* edge, int value);

QUARNEL_END_C
