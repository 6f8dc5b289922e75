// Small geometric tests that feature code asks of surfaces, parameter boxes and intervals kept in
// the store's records.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;

// Answers of srf_edges_adjacency.
enum srf_edge_adjacency : int {
    SRF_EDGES_APART = 0,
    SRF_EDGES_NEIGHBOURS = 2,
    SRF_EDGES_SAME = 3,
};

QUARNEL_BEGIN_C

// 1 when both surfaces are CYLINDERs whose axes are parallel (either sense), whose axis lines
// lie within distance 0.1 x of each other (squared distance within 0.01 x^2) and whose radii
// differ by at most x; else 0 (also for null or other surfaces, or a cylinder without primitive).
int cyl_srfs_coaxial(const geom_record* a, const geom_record* b, double x);

// 1 when two uv boxes (umin, vmin, then umax, vmax) overlap once each is widened on every side by
// 0.0001 of its own extent in that direction plus 1e-9; else 0.
int uv_boxes_overlap(const double a[2][2], const double b[2][2]);

// 1 when the 2D segments p1-p2 and q1-q2 cross: each one's end points lie strictly on opposite
// sides of the other's line. Touching and collinear segments do not cross.
int segs_2d_cross(const double* p1, const double* p2, const double* q1, const double* q2);

// Cells of a grid of `cells` equal cells over [lo, hi]: 1 when the cells the interval [a0, a1]
// covers and those [b0, b1] covers are the same or neighbours (overlap once widened by one cell);
// values outside the range fall in the end cells. 0 for fewer than 1 cell or an empty range.
int intervals_in_near_cells(double a0, double a1, double b0, double b1, double lo, double hi,
                            int32_t cells);

// How two edges of the surface `srf` lie: the same edge (3); neighbours (2), one following the
// other in the contour ring of a side that lies on `srf`; otherwise, or for null input, 0.
int srf_edges_adjacency(const geom_record* srf, const edge_record* a, const edge_record* b);

QUARNEL_END_C
