// Edges and surfaces: whether an edge touches or runs along a surface in uv, whether its uv
// polyline is straight, whether it bounds some of the given surfaces, its neighbours across a
// surface, its 3D box, points of another edge on its end line, and the orientation of a chain of
// edges by proximity.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

// The tangency test of the normals of an edge's two surfaces belongs to the edge-classification
// family, reached by name: (edge, cosine, plane flag) -> 1 normals agree at every sample, -1
// opposite at every sample, else 0. Unbound, no edge is tangent.
#define EDGE_SRV_SRFS_TANGENCY "edge_srfs_tangency"
typedef int (*edge_srfs_tangency_fn)(const edge_record* edge, double cosine, int plane_flag);
// The cosine of edge_srfs_tangent_w_refs.
inline constexpr double EDGE_SRFS_TANGENT_COS = 0.99999902;

// Growth step of the edge arrays made here.
inline constexpr int EDGE_NBR_ARRAY_GROWTH = 8;

QUARNEL_BEGIN_C

// 1 as soon as the edge point at t = 0.25, 0.5 or 0.75 projects onto the surface (xyz_to_uv)
// within `tol` and into its domain with that tolerance; 0 otherwise, for an invisible surface and
// for null input.
int edge_touches_srf(const edge_record* edge, const geom_record* srf, double tol);

// 1 when coordinate `coord` (0 u, 1 v) of every point on the side of `srf` is within `tol` of
// `value`; 0 without at least two points, for a surface that is neither side, for null input.
int edge_uv_coord_const(const edge_record* edge, const geom_record* srf, int coord, double value,
                        double tol);

// 1 when the uv polyline of the edge on the side of `srf` is straight (two points always are);
// 0 for fewer than two points, a chord below 1e-9 in both coordinates, an interior point not
// ahead of the first along the chord's dominant coordinate, or one off the chord's slope.
int edge_uv_is_straight(const edge_record* edge, const geom_record* srf);

// 1 when every side with a visible surface among `srfs` (any surface when n is 0 or srfs null)
// has a contour of that surface holding the edge, with `trv` when it is non-zero, and at least one
// side qualified; else 0.
int edge_on_selected_srfs(const edge_record* edge, int n, geom_record* const* srfs, int32_t trv);

// Appends to the growable array *edges (made when absent) every ring edge of `srf` whose other
// surface has geom_id `id`; answers how many were appended (0 for null input).
int edges_to_neighbour_id(const geom_record* srf, int32_t id, edge_record*** edges);

// The 3D box (box[0] minimum, box[1] maximum) of the edge's points evaluated on its side-0
// surface (side 1 when missing), each mapped by the 4 x 3 placement `m` (null: as they are),
// widened on each axis by 2 % of its extent at both ends. 0; K_INVALID_INPUT for null input, an
// edge without surface or points.
int edge_outline(const edge_record* edge, const double (*m)[3], double box[2][3]);

// 1 when every sample of `other` farther than get_new_part_eps from the edge's end point p lies on
// the line through p and the edge's sample next to it (q): along p - q, within that distance of
// the line q p, with p within that distance of the line through q and the sample; also 1 when
// `other` has no points; else 0 (also for null input or an end other than 0 and 1).
int edge_pnts_on_line(const edge_record* edge, int end, const edge_record* other);

// Orients a chain of n edges by proximity into dirs (+1 start to end, -1 reversed): the end of
// the first edge nearest to the second edge's ends decides the first two; each following edge
// gets +1 when its start is its end nearer to the chain's free end. 0; K_INVALID_INPUT for null
// input or n < 1.
int chain_edge_dirs(edge_record* const* edges, int* dirs, int n);

// 1 when, for each consecutive pair of the chain, the end of edge i (t = 1 when signs[i] > 0, else
// 0) and the start of edge i + 1 (t = 1 when signs[i + 1] < 0, else 0), evaluated on `srf`, lie
// within `tol` of each other and not on a singular line of `srf`; 1 also for n <= 1; else 0 (also
// for null input).
int chain_ends_meet(edge_record* const* edges, int n, const geom_record* srf, const int* signs,
                    double tol);

// 1 when, for some surface of the edge and some surface of the other edge, the normals at t and
// other_t are parallel (either sense) and the two edges' tangents there nearly so; else 0.
int edges_end_normals_parallel(const edge_record* edge, double t, const edge_record* other,
                               double other_t);

// edge_srfs_tangency with EDGE_SRFS_TANGENT_COS and the plane flag, an empty side's reference
// surface standing in for it during the test (the record is left as it was); 0 when side 1 has
// neither, for a null edge, and while the tangency test is not bound.
int edge_srfs_tangent_w_refs(edge_record* edge);

QUARNEL_END_C
