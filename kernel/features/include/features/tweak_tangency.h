// What the draft and tweak operations offer the numeric intersection: the list of tangency
// points a tweak registers (each entry two 3D points, one on either side of the contact), the
// test of an intersection point against it, and one marching step of a surface pair.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Normals at least this parallel make a touching contact.
inline constexpr double TWEAK_TANGENCY_COS = 0.996;

QUARNEL_BEGIN_C

// Appends a registered tangency point (its two 3D points). 0; K_INVALID_INPUT for a null or
// non-finite point; K_FAILED when the list cannot grow.
QUARNEL_API int tweak_tangency_pnt_add(const double p0[3], const double p1[3]);
// Empties the list (a tweak ends).
QUARNEL_API void tweak_tangency_pnts_clear(void);
// The number of registered points.
QUARNEL_API int tweak_tangency_pnts_count(void);

// 1 when the quadruple x = (u1, v1, u2, v2) of srf1 and srf2 sits on a registered tangency
// point: |n1 . n2| >= 0.996 for the surface normals there, the two surface points lie within
// the kernel tolerance e (5 e when `which` is 1) of each other, and the first surface's point
// lies within 100 e (10 e when `which` is 1) of point `which` (0 or 1) of a registered entry.
// The nearest such entry decides; `ratio` (may be null) receives its squared distance over the
// squared radius. 0 otherwise (also for null or non-finite input, or a `which` other than 0, 1).
QUARNEL_API int pnt_near_known_tangency(const double x[4], const geom_record* srf1,
                                        const geom_record* srf2, int which, double* ratio);

// One marching step of the pair srfs[0], srfs[1]: uv += step, then the point is refined in
// place as a marching step along that direction (status 6 of nint_pnt_status_step, in `mode`),
// the pair being set up first (set_nint_fcn_std with the kernel tolerance) unless it is the
// current one. 0; K_INVALID_INPUT for null input (uv unchanged); else the refinement's status
// with uv left at the unrefined sum. `reserved` is not read.
QUARNEL_API int srf_pair_pnt_step(geom_record* const srfs[2], int mode, double uv[4],
                                  const double step[4], int reserved);

QUARNEL_END_C
