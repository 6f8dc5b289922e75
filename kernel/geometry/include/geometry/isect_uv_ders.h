// Derivatives of the curve where two surfaces meet, in 3D and in both surfaces' parameters, and
// an edge evaluated in the running sense of one of its surfaces.
#pragma once

struct edge_record;
struct geom_record;

// Status of isect_uv_ders: the surfaces meet at an angle whose sine is below 0.018 (everything
// is still computed).
inline constexpr int ISECT_NEAR_TANGENT = 116;
// Status of isect_uv_ders: a surface without a regular parametrisation at the point, or two
// tangent surfaces.
inline constexpr int ISECT_DEGENERATE = 3;

// From the first derivatives der1_k[6] (Su, Sv) and second derivatives der2_k[9] (Suu, Suv,
// Svv) of the two surfaces at a common point: the unit direction dir[3] of their intersection
// (N1 x N2 with Nk = Su x Sv / |Su x Sv|), the first uv derivatives duv[4] = (p1, q1, p2, q2) by
// arc length (Su p + Sv q = dir on each surface), the curvature vector kvec[3] (normal to dir,
// its component along each normal the normal curvature of that surface along dir) and the second
// uv derivatives d2uv[4] by arc length. Any out may be null. 0, ISECT_NEAR_TANGENT or
// ISECT_DEGENERATE (outputs then untouched); K_INVALID_INPUT for a missing input.
int isect_uv_ders(const double der1_1[6], const double der1_2[6], const double der2_1[9],
                  const double der2_2[9], double dir[3], double duv[4], double kvec[3],
                  double d2uv[4]);

// The uv derivatives by the edge parameter t of the sides wanted (side0, side1 non-zero) from the
// intersection of the edge's two surfaces: uv[4] receives the edge's uv at t and first[4],
// second[4] its stored t-derivatives (each may be null), then the wanted sides' pairs are
// replaced by those of the intersection, scaled to the edge's own speed along it. The edge's 3D
// derivatives come from side `src` (0 or 1) or, for another value, from the simpler surface.
// 1 done; 0 when not possible: a one-sided edge (the stored values stand), degenerate or
// near-tangent surfaces, an edge without speed, or an edge that runs more than about 25.8
// degrees off the intersection (|cos| below 0.9).
int edge_uv_ders_by_isect(const edge_record* edge, double t, double uv[4], double first[4],
                          double second[4], int side0, int side1, int src);

// eval_xyz_edge in the sense of the contour of `srf`: at 1 - t, with d1 and the unit tangent
// negated, where the edge runs against it there (crv_pnt_dir -1 on its side); d2 is kept. 0;
// K_INVALID_INPUT (reported) for a null edge or surface, or a surface on neither side.
int eval_xyz_edge_on_srf_dir(const edge_record* edge, const geom_record* srf, double t,
                             double pnt[3], double d1[3], double d2[3], double unit_tan[3]);
