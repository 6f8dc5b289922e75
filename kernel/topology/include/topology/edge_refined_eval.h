// Refined evaluation of an edge on both of its surfaces: the interpolated uv of both sides pulled
// onto the intersection of the two surfaces by the numeric intersection step, accepted only when
// the point stays near the interpolated one.
//
// The surfaces of an edge for refinement: side s uses crv_hdr_geom_ptr[s], or ref_geom[s] when
// that is null. The numeric intersection step belongs to the intersection family, which the
// kernel library binds under the names below; unbound, the step fails and the unrefined values
// stand.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

// The refinement would move the point beyond its limit: the caller keeps the interpolated uv.
inline constexpr int EDGE_REFINE_TOO_FAR = 279;
// The point of the simpler surface did not project onto the other one.
inline constexpr int EDGE_REFINE_NO_PROJECTION = 33;

// Refinement modes handed to the intersection step.
enum edge_refine_mode : int {
    EDGE_REFINE_ORDINARY = 0,
    EDGE_REFINE_ARTIFICIAL = 1, // artificial or not refinable
    EDGE_REFINE_NEAR_TANGENT = 2,
    EDGE_REFINE_TANGENT = 3,
};

// Names and forms of the numeric intersection step.
#define NINT_SRV_SET_FCN_STD "set_nint_fcn_std"         // int (srf, srf, tolerance)
#define NINT_SRV_PNT_STATUS_STEP "nint_pnt_status_step" // int (mode, uv4, dir4|null, status*)
#define NINT_SRV_REFINE_PAIR "refine_uv_on_srf_pair"    // int (uv4, srf, srf, tol, mode, dir4|null)
typedef int (*nint_set_fcn_std_fn)(const geom_record* a, const geom_record* b, double tol);
typedef int (*nint_pnt_status_step_fn)(int mode, double uv[4], const double* dir, int* status);
typedef int (*nint_refine_pair_fn)(double uv[4], const geom_record* a, const geom_record* b,
                                   double tol, int mode, const double* dir);

QUARNEL_BEGIN_C

// Refines the four uv values (side 0, side 1) of the edge at t in place; `duv` is their
// derivative (the marching direction of the non-ordinary modes), `force` refines even an edge
// whose two points already agree. 0 on success or when there is nothing to do (uv unchanged);
// EDGE_REFINE_NO_PROJECTION; the intersection step's status; EDGE_REFINE_TOO_FAR (uv unchanged).
int refined_evuv_edge_low(edge_record* edge, double t, double uv[4], const double duv[4],
                          int force);
// eval_uv_edge, then refined_evuv_edge_low without force; EDGE_REFINE_TOO_FAR answers 0.
QUARNEL_API int eval_uv_edge_refined(edge_record* edge, double t, double uv[4]);
// The 3D point of the refined uv (and the uv when `uv_out` is given). Always writes a point: the
// unrefined one when the edge lacks a surface (status 26), when its surfaces are tangent there,
// or when the refinement fails (its status).
int eval_xyz_edge_refined_low(edge_record* edge, double t, double pnt[3], double* uv_out);
QUARNEL_API int eval_xyz_edge_refined(edge_record* edge, double t, double pnt[3]);

QUARNEL_END_C
