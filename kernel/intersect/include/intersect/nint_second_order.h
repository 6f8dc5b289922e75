// The direction of the intersection curve at a point where two surfaces are tangent. The three
// coincidence rows, rotated into the tangent frame, have rank two in the tangent plane: those
// two rows fix two (scaled) parameters as linear functions of the other two, and the normal row
// with its second-order terms becomes a quadratic in the two free ones. The curve follows the
// level curve of that quadratic.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// resid (3) and rows (3 rows of 4 entries) as nint_coincidence_rows left them in the tangent
// frame (tangency[1] == 2), second the symmetric 4 x 4 second-order matrix of the normal row.
// dir receives the direction in scaled parameters. 0, or -1 (rows not rotated, no pivot, or no
// level curve).
QUARNEL_API int nint_second_order_step(const double resid[3], const double rows[3][4],
                                       const int32_t tangency[2], const double second[16],
                                       double dir[4], double tol);
// Pivots tangent-plane row k (0 or 1) of rows (with right-hand sides rhs) on its largest entry
// and eliminates that column from the other tangent-plane row; pivots[k] (-1: none yet) receives
// the column. 0, or -1 when the pivot is below 1e-9.
QUARNEL_API int tangent_rows_pivot(int32_t pivots[2], double rhs[3], double rows[3][4], int k);
// The root of q(s, t) = A s^2 + B s t + C t^2 + l1 s + l2 t + c (quad = (A, B, C), lin =
// (l1, l2)) along the ray (a, b) nearest the origin, as the point (s, t). 1 with a point, 0 when
// the ray misses the conic.
QUARNEL_API int conic_ray_root(const double quad[3], const double lin[2], double a, double b,
                               double c, double* s, double* t);
// The gradient (k1, k2) of q at the origin, once some ray from the origin meets the conic. 0, or
// -1 when no ray meets it or the gradient is shorter than tol.
QUARNEL_API int conic_level_dir(const double quad[3], const double lin[2], double c, double* k1,
                                double* k2, double tol);

QUARNEL_END_C
