// The building blocks of the Newton callback that moves a parameter quadruple (u1, v1, u2, v2)
// onto the intersection of the current surface pair: the unit frame of both surfaces with one
// scale factor per parameter, the marking of parameters on a singular iso-line, the three
// coincidence rows (rotated into the tangent frame at tangential points), the step control with
// its averaging and damping, the correction of a parameter on a singular line, the range test of
// flagged parameters and the projection of a quadruple back onto the pair.
//
// The solver works in scaled unknowns: each parameter times its scale factor (`par_speed`, the
// length of its first derivative), so that the Jacobian's columns are unit tangents; the step
// control divides the step back by the factors. Vectors are 3 doubles; derivative sets are
// (Su, Sv) and (Suu, Suv, Svv) per surface.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct nint_fcn;

// Flags of `par_singular`, one per parameter.
enum nint_par_flag : int32_t {
    NINT_PAR_REGULAR = 0,
    NINT_PAR_SING_BAND = 1,   // the parameter lies in a singular band (its derivative vanishes)
    NINT_PAR_SECOND_ORDER = 2 // flagged by the second-order test
};

// The smallest scale factor or normal length; shorter ones are replaced by it.
inline constexpr double NINT_MIN_SPEED = 1e-9;
// A derivative longer than this stops the update of the unit derivatives.
inline constexpr double NINT_MAX_SPEED = 999999999.9999999;
// Answer of nint_unit_derivs when a derivative was too long.
inline constexpr int NINT_SPEED_TOO_LONG = 1;

// Words of the tangency state handed to nint_coincidence_rows.
inline constexpr int32_t NINT_TANGENTIAL = 1;   // first word: the point is tangential
inline constexpr int32_t NINT_ROWS_ROTATED = 2; // second word: the rows are in the tangent frame

QUARNEL_BEGIN_C

// The process-wide marching mode word read by nint_step_check: 0 ordinary marching, 1 the
// start-point search and the edge filters, 2 tangential marching.
QUARNEL_API void nint_set_march_mode(int32_t word);
QUARNEL_API int32_t nint_march_mode(void);

// Scale factors and unit derivatives of (u1, v1, u2, v2). raw = (S1u, S1v, S2u, S2v); a vanishing
// derivative is zeroed in raw under zero_flag (compatibility fix 1551). Factors of planes and
// cylinders are set at iteration 0; the others are recomputed while the iteration is below 5,
// the residual measure exceeds half the accuracy, or the parameter is flagged. A factor below
// 1e-9 flags the parameter NINT_PAR_SING_BAND and becomes 1e-9. 0; NINT_SPEED_TOO_LONG when a
// derivative exceeds NINT_MAX_SPEED (that and the following unit derivatives left as they were).
QUARNEL_API int nint_unit_derivs(double raw[4][3], double unit[4][3], double par_speed[4],
                                 const geom_record* srf1, const geom_record* srf2, int iteration,
                                 int zero_flag, double resid, double half_acc,
                                 int32_t par_singular[4]);
// Unit normals (each times its surface's orientation) from the unit derivatives; lengths (in
// and out) are the lengths of Tu x Tv, kept between recomputations. 0.
QUARNEL_API int nint_unit_normals(const geom_record* srf1, const geom_record* srf2, int iteration,
                                  int zero_flag, const double unit[4][3], double resid,
                                  double half_acc, const int32_t par_singular[4], double lengths[2],
                                  double normals[2][3]);
// Flags the parameters that lie in a singular band of the record's surfaces, and at iteration 5
// those that the second-order test finds degenerate. der2 = (Suu, Suv, Svv) of each surface. 0.
QUARNEL_API int nint_mark_singular(const double raw[4][3], const nint_fcn* rec, int iteration,
                                   const double x[4], const double der2[2][3][3],
                                   const double par_speed[4], double part_eps,
                                   int32_t par_singular[4]);
// 1 when a flagged parameter lies more than twice its envelope range outside the envelope, else 0.
QUARNEL_API int nint_flagged_in_range(const geom_record* srf1, const double x[4],
                                      const int32_t par_singular[4], const geom_record* srf2);
// The rows of P1 - P2: resid (3) and the Jacobian rows (jac, rows `row_stride` apart, surface 1
// in columns col1 and col1 + 1, surface 2 in col2 and col2 + 1, each row cleared first). At a
// tangential point (tangency[0] == 1) the rows are rotated into (e1, e2, normal), tangency[1]
// becomes 2 and, when `second` (4 x 4, row-major, in the scaled unknowns (u1, v1, u2, v2)) is
// given, it receives H = -1/2 x the second derivatives of the normal row: with r3 and n the
// normal row's residual and entries, the row at x - d is r3 - n . d - d . H d to second order.
// resid_sum receives the sum of |resid| before the rotation. 1 when tol exceeds that sum.
QUARNEL_API int nint_coincidence_rows(const double p1[3], const double p2[3], const double t1[2][3],
                                      const double t2[2][3], const double der2_1[3][3],
                                      const double der2_2[3][3], const double speed1[2],
                                      const double speed2[2], double resid[3], double* jac,
                                      int32_t tangency[2], const double normal[3], double* second,
                                      double* resid_sum, double tol, int row_stride, int col1,
                                      int col2);
// Step control: step (n values, scaled, in and out) against the previous step (or null): averages
// repeated or opposite steps, damps oscillation, and divides the parameters in columns col1,
// col1 + 1, col2, col2 + 1 by their scale factors. 1 when every component was below tol.
QUARNEL_API int nint_step_check(double* step, const double* prev, const double t1[2][3],
                                const double t2[2][3], const double speed1[2],
                                const double speed2[2], double resid, int n, int col1, int col2,
                                double tol, double part_eps, int status);
// The value of a flagged parameter (the one other than `index`) at which the derivative along
// the regular parameter `index` turns across the step direction `dir`. t is the unit derivative
// of the regular parameter, mixed the surface's Suv. 0 with the value in out; -1 when |Suv| is
// below 0.0001; or the one-dimensional Newton's status.
QUARNEL_API int nint_singular_correction(const geom_record* srf, const double uv[2],
                                         const double t[3], double speed, const double mixed[3],
                                         int index, const double dir[3], double* out);
// Projects the quadruple x (in and out) back onto the record's pair by its proj_mode. 0, -1 when
// a projected point lies farther than the part accuracy, or the status of a projection.
QUARNEL_API int nint_project_pnt(const nint_fcn* rec, double x[4]);

QUARNEL_END_C
