// Local systems (the 12 doubles that place a surface): building them from axes or from a plane's
// normal, repairing axes that drifted from unit length or orthogonality, comparing two of them
// and scaling a point along the axes of a scaled system. None keeps state.
#pragma once
#include <quarnel/export.h>

struct geom_record;

// renormalise_local_sys: the axes were repaired.
inline constexpr int LOCAL_SYS_REPAIRED = 100;

// Writes the placement whose row i holds component i of x, y and z and whose row 3 is o.
QUARNEL_API void make_local_sys(const double x[3], const double y[3], const double z[3],
                                const double o[3], double out[4][3]);

// The placement of the plane with normal (nx, ny, nz) at offset w: Z the unit normal, X a unit
// vector normal to Z, Y = Z x X, origin -w Z. K_OK; K_INVALID_INPUT (reported, out untouched)
// for a null output, a zero normal or a non-finite value.
QUARNEL_API int make_sys_from_normal(double nx, double ny, double nz, double w, double out[4][3]);

// K_OK when the surface's placement already has unit axes, pairwise orthogonal within 1e-13;
// otherwise Z is normalised, X made the unit part of X normal to Z, Y = Z x X (origin kept) and
// the answer is LOCAL_SYS_REPAIRED. K_INVALID_INPUT (reported, nothing changed) for a null
// surface, a surface without placement, a zero Z axis or an X parallel to Z.
QUARNEL_API int renormalise_local_sys(geom_record* srf);

// 1 when the twelve doubles agree within 1e-9 each (null: 0).
QUARNEL_API int local_sys_equal(const double a[4][3], const double b[4][3]);

// 1 when the origins lie within the part's length tolerance of each other and the Z axes are
// parallel in the same sense (null: 0).
QUARNEL_API int local_sys_compatible(const double a[4][3], const double b[4][3]);

// Expresses the point in the system's normalised axes, multiplies each coordinate by the length
// of that axis and maps it back. K_OK; K_INVALID_INPUT (point untouched) for null arguments, a
// zero axis or axes that span no space.
QUARNEL_API int scale_pnt_by_sys_axes(double pnt[3], const double sys[4][3]);
