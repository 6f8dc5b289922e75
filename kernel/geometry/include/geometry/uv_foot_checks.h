// Distance checks of a surface point against a 3D point, and a damped restart of the foot-point
// Newton: small services of the projection and its callers.
#pragma once

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// 26 (K_FAILED) when tol is positive and the surface point at uv lies farther than tol from
// pnt; else 0. K_INVALID_INPUT for a null argument.
QUARNEL_API int uv_within_dist(const geom_record* srf, const double uv[2], const double pnt[3],
                               double tol);
// xyz_to_uv into uv (a scratch pair when uv is null), then the same distance check; the
// projection's status when it fails.
QUARNEL_API int xyz_to_uv_within_tol(const geom_record* srf, const double pnt[3], double* uv,
                                     double tol);
// From uv: half of the least-squares step of (target - S(uv)) on the first derivatives, kept
// only when it brings the surface point closer to the target (else 26), then the foot-point
// Newton from there; with `periodic` each periodic coordinate of the result is brought into the
// period around the biased middle of the envlp. The Newton's status; the result in out.
QUARNEL_API int uv_half_step_refine(const geom_record* srf, const double uv[2],
                                    const double target[3], int periodic, double out[2]);

QUARNEL_END_C
