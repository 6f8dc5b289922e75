// Whether a uv point lies inside a contour, inside the trimmed domain of a surface, or on its
// boundary within a 3D tolerance; the parameter of a surface point on an edge; the side on which
// an edge is evaluated.
//
// The polyline of a contour runs over its edges' points on the surface's side, in traversal
// order, from the first point of its first edge and back to it. A segment toggles the answer when
// one end lies on or above the point's v and the other strictly below, and it crosses v = p.v
// strictly on the +u side of the point (even-odd rule).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct contour_record;
struct edge_record;

// Boundary type of a surface that is inside everywhere.
inline constexpr int32_t K_UNBOUNDED_DOMAIN = 7;
// The compatibility fixes the domain tests ask.
inline constexpr int32_t FIX_SEG_RECT_NEW = 2590;        // the newer segment-box test
inline constexpr int32_t FIX_REVERSED_OUT_OF_BOX = 3212; // reversed surfaces hold far points
// The number of surfaces vertex_eval_srf looks at around a vertex.
inline constexpr int VERTEX_EVAL_CAPACITY = 50;

QUARNEL_BEGIN_C

// 1 when p is inside the contour, else 0 (also for a null p). *outer (when given) receives 1 for
// an outer contour, 0 for a hole; a trv of 0 is computed for it. A trv outside -1..1 is reported
// ("uninitialized contour traversal.") and the test goes on.
QUARNEL_API int pnt_in_cntr(const double* p, const contour_record* cntr, const geom_record* srf,
                            int* outer);
// 1 when the outer contours holding p outnumber the holes holding it (a K_REVERSED surface counts
// one outer contour more); 0 for a point outside the widened envlp.
int pnt_in_srf_cntrs(const double p[2], const geom_record* srf);
// 1 inside, 0 outside, -1 on the contour within tol (3D) of one of its edges, which goes to
// *edge. box: the uv box around p (umin, vmin, umax, vmax), built for the part accuracy + tol
// when null. *param receives the edge parameter of the last close-point search. fix: non-zero
// the newer segment-box test, 0 the older, -1 as compatibility fix 2590 says.
QUARNEL_API int pnt_in_on_cntr(const double p[2], const contour_record* cntr,
                               const geom_record* srf, double tol, const double* box,
                               edge_record** edge, double* param, int fix);
// pnt_in_on_cntr with the box built here from the speeds (computed at p when null), fix -1.
int pnt_in_on_cntr_tol(const double p[2], const contour_record* cntr, const geom_record* srf,
                       double tol, const double* speeds);
// 1 inside the trimmed domain of the surface, 0 outside, -1 on its boundary within tol (the edge
// to *edge, its parameter to *param).
QUARNEL_API int pnt_in_srf_domain_low(const double p[2], const geom_record* srf, double tol,
                                      edge_record** edge, double* param);
QUARNEL_API int pnt_in_srf_domain(const double p[2], const geom_record* srf, double tol);
// The domain answer for the boundary types K_EXTENDED (the complement) and K_OPEN_BOUNDARY.
int pnt_in_srf_domain_bnd(const double p[2], const geom_record* srf, double tol, int count_flag);
// Whether contour a lies inside contour b: the answer for p, or where p lies on b for points of
// a's later edges; -1 when no point of a off b was found.
int pnt_in_cntr_robust(const contour_record* a, const contour_record* b, const geom_record* srf,
                       const double p[2], const double* speeds, const double* box, int fix,
                       double tol);
// The edge parameter of the surface point at p, searched from `guess` and clamped to [0, 1], and
// its 3D distance from the edge. 0 found; else the search's status, the guess kept.
int srf_pnt_to_edge_param(const geom_record* srf, const edge_record* edge, const double p[2],
                          double guess, double* param, double* dist);
// The side (0 or 1) on which to evaluate the edge: the simpler surface (plane, cylinder, cone,
// torus, then any other), side 0 on a tie; the side that has a surface on a one-sided edge.
int edge_eval_side(const edge_record* edge);
int srf_pair_eval_side(const geom_record* srf0, const geom_record* srf1);
// The simplest visible surface around the vertex at the edge's end (end 1 the last point, else
// the first), a tie going to the lower geom_id: that surface, the fan's edge paired with it and
// that edge's end flag there as a parameter (0.0 or 1.0); 0, or 100 when nothing qualifies.
int vertex_eval_srf(const edge_record* edge, int end, geom_record** srf, edge_record** edge_out,
                    double* param);

QUARNEL_END_C
