// Walks around vertices and over neighbouring surfaces. The model has no vertex records: a vertex
// is named by an edge and an end (1 the edge's last point, any other value its first point), and
// everything around it is found by walking the edge rings.
//
// A vertex fan is three parallel arrays, index k for the k-th edge met: edges[k]; srfs[k], the
// surface whose ring led from edges[k] to edges[k + 1] (null at a free side); dirs[k], 1 when
// edges[k] runs +1 on the side of srfs[k], else 0 (the end of edges[k] at the vertex). Unless
// asked to include them, surfaces with boundary_type K_INVISIBLE count as absent.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;
struct sld_part;

// Compatibility fix: one short edge may stand between two consecutive edges.
inline constexpr int32_t FIX_CONSECUTIVE_OVER_SHORT = 2544;
// The speed below which an edge between two consecutive ones counts as short.
inline constexpr double CONSECUTIVE_SHORT_SPEED = 1e-5;
// check_srf_rings finds a broken ring; check_part_rings a surface that fails.
inline constexpr int RING_CHECK_FAILED = 26;
inline constexpr int PART_RING_CHECK_FAILED = 99;

QUARNEL_BEGIN_C

// The fan around the vertex: the number of entries, 0 on failure (capacity reached, or a surface
// that is not a side of the edge the walk is on). *open is 1 when the fan has a free side. Every
// array and open may be null.
QUARNEL_API int around_vertex(const edge_record* edge, int end, int capacity, edge_record** edges,
                              int32_t* dirs, geom_record** srfs, int* open);
int around_vertex_low(const edge_record* edge, int end, int include_invisible, int capacity,
                      edge_record** edges, int32_t* dirs, geom_record** srfs, int* open);
// 1 when `other` lies in the fan around the vertex at the edge's end; *agree (when given) tells
// how the other edge runs there. Surfaces with boundary_type 6 count as absent.
int edges_meet_at_vertex(const edge_record* edge, int end, const edge_record* other);
int edges_meet_at_vertex_low(const edge_record* edge, int end, const edge_record* other,
                             int* agree);
// 1 when the two edges follow each other at the vertex in the ring of the surface on side `side`
// of the edge (under fix 2544 also over one short edge between them).
int edges_consecutive(const edge_record* edge, int end, const edge_record* other, int side);
// 1 when edge_mid_deriv_length is below tol; a negative tol or one above 0.1 x the new part eps
// stands for 0.1 x the new part eps.
int edge_mid_speed_below(const edge_record* edge, double tol);
// The surfaces connected to the surface through two-sided edges, itself included, inserted into
// the growable array *result (made when null) in address order; the number of them. With
// skip_invisible, invisible surfaces are not entered; with check_rings, an edge that the other
// surface's contours do not hold is reported ("inconsistent") and made one-sided.
int collect_connected_geoms(geom_record* srf, geom_record*** result);
int collect_connected_geoms_low(geom_record* srf, int skip_invisible, int check_rings,
                                geom_record*** result);
// The ordered set of surfaces *tree (a growable array of surface pointers in address order, made
// when null) receives the surface and every surface reachable from it through two-sided edges;
// those already in it are not walked again. The number of surfaces in the set.
int collect_connected_geoms_tree(geom_record*** tree, geom_record* srf);
// Appends the connected surfaces, gathered in a new set, to the growable array *array (made when
// null) in address order; their number.
int connected_geoms_to_array(geom_record* srf, geom_record*** array);
// 1 when the surfaces connected to the surface have a one-sided edge or a surface without
// contours. Every surface visited gets geom_mark 1 (left for the caller to clear) and is appended
// to *visited when given (made when null).
int has_one_sided_edges(geom_record* srf, geom_record*** visited);
int srf_has_neighbour(const geom_record* srf);
int srf_is_neighbour(const geom_record* srf, const geom_record* other);
// 1 when the surface has a one-sided edge. With *edges allocated, every one-sided edge is
// appended; at the array's maximum count *overflow (when given) becomes 1 and it answers at once.
int srf_one_sided_edges(const geom_record* srf, edge_record*** edges, int* overflow);
// Appends each surface of the list with one-sided edges to *srfs (their edges to *edges when
// edges is given), making the arrays when null; the number of such surfaces. Stops at the first
// overflow, which goes to *overflow.
int geom_list_one_sided_srfs(geom_record* list, geom_record*** srfs, edge_record*** edges,
                             int* overflow);
// Links the free side of every one-sided edge of the surfaces connected to the surface into a
// ring along the open boundary; the number of connected surfaces.
int link_free_edge_sides(geom_record* srf);
// 0 when every contour ring of the surface closes onto its first edge, else RING_CHECK_FAILED.
int check_srf_rings(const geom_record* srf);
// PART_RING_CHECK_FAILED at the first surface of the part's geometry list that fails, else 0.
int check_part_rings(const sld_part* part);

QUARNEL_END_C
