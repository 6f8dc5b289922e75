// Small geometric primitives of two kinds.
//
// The first serves the mesh pre-intersection of two surfaces, which looks for start points by
// crossing the segments of one surface's mesh with the triangles of the other, each triangle
// thickened by a tolerance: frames, barycentric tests, segment/triangle and segment/parallelogram
// crossings, boxes and the points of grid cells. Triangles are given by their corners A, B, C in
// the caller's order; e1 = B - A, e2 = C - A and n = e1 x e2 unless said otherwise. Segments run
// from P to Q.
//
// The second serves the classification of a tangent contact of two surfaces: which surface is
// better parametrised at a touching point, and how the second-order separation behaves along one
// direction.
//
// Everything works on 3-vectors of doubles, answers small integer codes and allocates nothing but
// the growable array that mesh_cell_point appends to.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// A triangle whose normal is shorter than this (squared) is degenerate.
inline constexpr double TRI_DEGENERATE_NORMAL_SQ = 1e-18;
// tri_frame's answer for a degenerate triangle.
inline constexpr int TRI_FRAME_DEGENERATE = 100;

// Compatibility fixes read here (cur_fix_is_on): the crossing point of a thick triangle's side
// is measured from P; the second surface must be better parametrised by a margin; the linear and
// constant terms of a contact's separation are dropped.
inline constexpr int32_t FIX_THICK_TRI_CROSSING_FROM_P = 4533;
inline constexpr int32_t FIX_BETTER_PARAM_MARGIN = 1488;
inline constexpr int32_t FIX_CONTACT_QUAD_NO_LINEAR = 1493;

// How one parameter of a mesh is cut into cells: by the sorted values in `list` (cell i is
// [list[i], list[i + 1]]), or, when `list` is null, uniformly (cell i is [start + i spacing,
// start + (i + 1) spacing]).
struct mesh_cell_axis {
    const double* list;
    double start;
    double spacing;
};

QUARNEL_BEGIN_C

// ---- Triangles, segments and boxes

// e1 = b - a, e2 = c - a, n = e1 x e2 and *n_sq = |n|^2 (each output may be null but e1, e2, n
// are always computed). TRI_FRAME_DEGENERATE when |n|^2 < TRI_DEGENERATE_NORMAL_SQ, else 0.
int tri_frame(const double a[3], const double b[3], const double c[3], double e1[3], double e2[3],
              double n[3], double* n_sq);

// Whether the barycentric pair (a, b) lies in the triangle. With slack: a > -1e-9,
// a < 1.000000001, b > -1e-9, b < 1.000000001 and a + b < 1.000000001. Without: a >= 0, a < 1,
// b > 0, b <= 1 and a + b <= 1 (the edge b = 0 and the corner a = 1 belong to neighbours).
// 1 inside, 0 not.
int bary_inside(double a, double b, int slack);

// Whether X = (1 - s) p + s q lies in the triangle of corner `corner` and frame (e1, e2, n,
// n_sq): a = ((X - corner) x e2) . n / n_sq and b = (e1 x (X - corner)) . n / n_sq; inside when
// a >= 0, a < 1, b > 0, b <= 1 and a + b <= 1 + k 1e-13. The pair goes to `ab` when given.
// 1 inside, 0 not (also for n_sq <= 0).
int seg_pnt_in_tri(const double p[3], const double q[3], double s, int k, const double corner[3],
                   const double e1[3], const double e2[3], const double n[3], double n_sq,
                   double ab[2]);

// The segment p-q against the parallelogram spanned at `corner` by the edges to `end1` and
// `end2`. The signed distances of p and q from its plane must lie on opposite sides (p at most
// 0 and q above 0, or p above 0 and q at most 0): a segment lying in the plane never crosses.
// Then t = sP / (sP - sQ), and (a, b) are the crossing's coordinates along the two edges.
// 1 when a >= 0, a < 1, b > 0 and b <= 1, with a, b and t written (any may be null); else 0
// (also when the edges are parallel, |n|^2 < TRI_DEGENERATE_NORMAL_SQ).
int seg_x_parallelogram(const double corner[3], const double end1[3], const double end2[3],
                        const double p[3], const double q[3], double* a, double* b, double* t);

// Where the segment p-q (both relative to the triangle's corner) crosses the prism over the
// triangle (e1, e2, n, n_sq): the side planes contain n and one edge each (normals n x e1 and
// n x e2 through the corner, n x (e1 - e2) through the end of e1). Each plane that p and q lie
// on opposite sides of (p above 0 and q at most 0, or the reverse) gives the crossing parameter
// sP / (sP - sQ). Exactly two crossings: their mean. Otherwise 0 when p lies in the prism
// (a >= 0, a < 1, b > 0, b <= 1, a + b <= 1), else 1.
double seg_slab_crossing(const double n[3], const double e1[3], const double e2[3],
                         const double p[3], const double q[3], double n_sq);

// The segment p-q against the side faces of the triangle a, b, c thickened by x: the side face
// of the edge from corner i to corner j is the parallelogram at corner i - x v_i spanned to
// corner j - x v_j and to corner i + x v_i, where v_i is offsets[i] when `offsets` is given and
// the triangle's unit normal otherwise (a normal that cannot be normalised gives no crossing).
// The faces of the edges a-b and b-c are tried, the face c-a only when fewer than two crossings
// were found; at most two parameters are kept.
// No crossing: 0, *code = 0. Without `want_bary`: two crossings give *code 4 and *value their
// mean; one gives *code 3 and *value 0 when p lies in the triangle (bary_inside without slack of
// p's barycentric pair), else 1. With `want_bary`: *code 3, *value the first crossing's
// parameter t and `ab` the barycentric pair of the crossing point (1 - t) p + t q (fix 4533 on)
// or t p + (1 - t) q (off) taken along the normal into the triangle's plane. 1 when a crossing
// was found. `ab` may be null when `want_bary` is 0. 0 with *code 0 for null arguments.
int seg_x_thick_tri_sides(const double a[3], const double b[3], const double c[3],
                          const double p[3], const double q[3], const double (*offsets)[3],
                          double x, int want_bary, int* code, double* value, double ab[2]);

// 1 when, on every axis, the segment's interval [min, max] meets [low - x, high + x]; else 0.
int seg_box_overlap(const double p[3], const double q[3], const double low[3], const double high[3],
                    double x);

// 1 when the boxes overlap on all three axes once one of them is widened by tol (a gap of at
// most tol between them still counts); else 0.
int boxes_overlap_tol(const double low1[3], const double high1[3], const double low2[3],
                      const double high2[3], double tol);

// s = (n1 . q - n1 . p) / (n3 . n1) and t = (n2 . p - n2 . q) / (v1 . n2). 2 when either
// denominator lies within 1e-9 of 0 (s and t are then 0); else 1 when s or t lies outside
// [0, 1], 0 when both lie inside.
int two_plane_params(const double v1[3], const double n1[3], const double n2[3], const double q[3],
                     const double p[3], const double n3[3], double* s, double* t);

// The box of two points: componentwise minimum into `low` and maximum into `high` (on a tie
// the first point's value is the minimum).
void box_of_two_pnts(const double p1[3], const double p2[3], double low[3], double high[3]);

// The point of barycentric (a, b, c) in the grid cell of indices idx on three parameters. With
// [t_i, t_i + o_i] the cell of parameter i: x = t1 + o1 (mirror ? 1 - a - b : a + b),
// y = t2 + o2 (mirror ? 1 - a : b), z = t3 + o3 c, appended to *out2 when selector > 0, to *out1
// when selector == 0, to nothing when selector < 0; as (x, y, z), or as (z, x, y) when `permute`
// is set. The arrays are growable arrays of doubles (three per point; an absent array is made).
// 0 on success (also for a negative selector), 26 for a null axis or target or a failed append.
int mesh_cell_point(const mesh_cell_axis axes[3], const int32_t idx[3], double a, double b,
                    double c, int mirror, int permute, double** out1, double** out2, int selector);

// ---- Tangent contacts

// Which surface is better parametrised at a touching point: p1, p2 the surface points,
// d1 = (Su, Sv) of the first surface and d2 of the second, n1, n2 their unit normals.
// -1 when the points are farther apart than 10 get_new_part_eps, when |n1 . n2| < 0.99966, or
// when a surface's |Su x Sv|^2 < 1e-9. Else s_i = |Su x Sv|^2 / (|Su|^2 |Sv|^2) and the answer
// is 1 (the second surface) when s_1 + m < s_2, else 0 (the first), with m = 1e-9 under fix
// 1488 and 0 without.
int better_param_srf(const double p1[3], const double p2[3], const double d1[2][3],
                     const double d2[2][3], const double n1[3], const double n2[3]);

// The second-order separation of a contact along the direction (a, b): m the second-order
// terms, lin the linear terms, c the constant. With S = get_part_size and e = get_new_part_eps:
// q = (m[0][0] a^2 + 2 m[0][1] a b + m[1][1] b^2) / 2; l = lin . (a, b) and c' = c, both taken
// as 0 under fix 1493. When l < 10 e / S: 2 when |q| S^2 < 10 e, else 1. Otherwise, when
// 2 e |q| <= l or e |q| <= |c' q - l^2 / 4|: 0 when |c| < 0.1 e, else -1; otherwise 1.
int contact_quad_class(const double m[2][2], const double lin[2], double a, double b, double c);

QUARNEL_END_C
