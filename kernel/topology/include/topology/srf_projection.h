// Projection of points onto surfaces: the uv of a 3D point on or near a surface. Closed forms
// for the analytic types (with "near" forms that stay next to a caller's guess), a Newton solve
// of the foot point for every other type, and the entries built on them.
//
// Uv outputs are two doubles. The closed forms bring an angle into the surface's envlp (u of
// cylinders, cones and tori, v of tori) only when it lies outside it: then it is moved by whole
// turns to within pi of the biased middle 0.500000001 low + 0.499999999 high.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Statuses of this family beside K_OK: the closed form does not apply (13), the Newton step
// failed (XYZ_TO_UV_STEP_FAILED: an evaluation failed or left the surface's sensible range,
// or the iteration allowance ran out), the result is farther than the tolerance (26), the result
// lies more than half a period from the reference (209).
inline constexpr int XYZ_TO_UV_STEP_FAILED = -1;
inline constexpr int XYZ_TO_UV_OFF_PERIOD = 209;
inline constexpr int XYZ_TO_UV_NOT_CLOSED_FORM = 13;

QUARNEL_BEGIN_C

// ---- Closed forms (no status; the surface must be of the type) ------------------------------

QUARNEL_API void plane_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]);
QUARNEL_API void cyl_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]);
QUARNEL_API void cone_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]);
QUARNEL_API void offset_cone_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]);
QUARNEL_API void torus_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]);
// The near forms: u on the side of the guess (the opposite generator or tube side when the
// point's angle is more than a quarter turn from the guess), angles next to the guess.
QUARNEL_API void cyl_xyz_to_uv_near(const double pnt[3], const geom_record* srf,
                                    const double guess[2], double uv[2]);
QUARNEL_API void cone_xyz_to_uv_near(const double pnt[3], const geom_record* srf,
                                     const double guess[2], double uv[2]);
QUARNEL_API void offset_cone_xyz_to_uv_near(const double pnt[3], const geom_record* srf,
                                            const double guess[2], double uv[2]);
QUARNEL_API void proj_pnt_on_torus(const double pnt[3], const geom_record* srf,
                                   const double guess[2], double uv[2]);

// TAB_CYL: the profile parameter by a Newton solve in the profile's plane from the guess's u
// (or the polyline-nearest parameter over the envlp's u range), v the height above the profile
// point. 0; XYZ_TO_UV_NOT_CLOSED_FORM when the solve did not settle (the caller goes on with the
// general method); 26 for another type or a free-form profile's parameter far outside [0, 1];
// 33 after 15 iterations.
QUARNEL_API int tab_cyl_xyz_to_uv(const geom_record* srf, const double pnt[3], double uv[2],
                                  const double* guess);

// SRF_REV: u the angle of the point about the axis less the profile's own angle, v the foot of
// the point turned into the profile's plane on the profile (from the guess's v when given; a
// straight profile without guess from the coordinate along which it runs most). 0;
// XYZ_TO_UV_NOT_CLOSED_FORM when the profile is not straight and not in a plane through the axis,
// or the foot does not settle (the caller goes on with the general method); 26 for another type;
// else the foot's status.
QUARNEL_API int srev_parm(const geom_record* srf, const double pnt[3], double uv[2],
                          const double* guess);

// FILLET_SRF start value: the sampled v whose cross-section circle lies nearest to the point,
// one Newton correction along the axis, u the angle of the point about the centre from the
// boundary point. 0; 26 for another type; 153 (a cross-section of no radius) or 174 (the point
// at the centre) for a degenerate cross-section. Where fix 840 is off, the start comes from every
// third of the splines' own samples (and the last): v the best sample's, u the angle about its
// centre, or the middle of the u range when the point or the radius gives no angle.
QUARNEL_API int guess_fil_srf_parm(const geom_record* srf, const double pnt[3], double uv[2]);

// Per direction 1 when the surface is linear enough in it that a Newton step needs no check of
// the surface's turning.
QUARNEL_API void srf_linear_dirs(const geom_record* srf, int32_t flags[2]);

// ---- Newton ---------------------------------------------------------------------------------

// The foot point of pnt from the uv given (in/out). selector -1 solves u and v, 1 u only, 0 v
// only. 0 on convergence, else the solver's status (XYZ_TO_UV_STEP_FAILED among them).
QUARNEL_API int xyz_to_uv_newton_low(const geom_record* srf, const double pnt[3], double uv[2],
                                     int selector);
QUARNEL_API int xyz_to_uv_newton(const geom_record* srf, const double pnt[3], double uv[2]);

// ---- Entries --------------------------------------------------------------------------------

// The uv of pnt on the surface: closed forms for the analytic types, else a start value from a
// sampled grid (cache: address of the caller's grid pointer, or null) refined by Newton.
// K_INVALID_INPUT for a null argument or a point that is not finite.
QUARNEL_API int xyz_to_uv_low(const geom_record* srf, const double pnt[3], double uv[2],
                              void** cache);
QUARNEL_API int xyz_to_uv(const geom_record* srf, const double pnt[3], double uv[2]);
// Newton from the given uv; with `check`, xyz_to_uv again when Newton failed or its foot lies
// farther than 0.2 get_new_part_eps from the point.
QUARNEL_API int xyz_to_uv_checked(const geom_record* srf, const double pnt[3], double uv[2],
                                  int check);
// The uv of pnt next to the guess (null: xyz_to_uv_low); steps (u, v) or null bound the search
// around the guess.
QUARNEL_API int project_pnt_on_srf_low(const double pnt[3], const geom_record* srf,
                                       const double* steps, const double* guess, double uv[2]);
QUARNEL_API int project_pnt_on_srf(const double pnt[3], const geom_record* srf, const double* guess,
                                   double uv[2]);
// A start value by xyz_to_uv_guess, then project_pnt_on_srf_low from it.
QUARNEL_API int xyz_to_uv_proj(const double pnt[3], const geom_record* srf, double uv[2]);
// The uv given (in/out) as a guess: project_pnt_on_srf_low under fix 680; otherwise the closed
// form for the analytic types and Newton from the given uv for the others.
QUARNEL_API int xyz_to_uv_w_guess(const geom_record* srf, const double pnt[3], double uv[2]);
// A start value: the closed form for the analytic types, else the sampled grid. 0.
QUARNEL_API int xyz_to_uv_guess(const geom_record* srf, const double pnt[3], double uv[2]);
// The uv of pnt next to the reference uv (or null), within the distance tolerance tol (none
// when tol <= 0): 0; 26 when the foot is farther than tol; XYZ_TO_UV_OFF_PERIOD when a periodic
// component ends more than half a period from the reference; or a status of the steps.
QUARNEL_API int xyz_to_uv_periodic(const geom_record* srf, const double pnt[3],
                                   const double* ref_uv, double tol, double uv[2]);
// Along the iso-line where coordinate b (0 u, 1 v) is `fixed`: the other coordinate (*param,
// in/out) where the surface's derivative in direction b is perpendicular to dir. The status of
// the one-dimensional Newton.
QUARNEL_API int solve_srf_param_newton(const geom_record* srf, const double dir[3], int b,
                                       double fixed, double size, double* param);

QUARNEL_END_C
