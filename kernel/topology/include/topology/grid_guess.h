// Start values of the projection of a point onto a surface, from sampled grids: the surface is
// sampled over its envlp, the closest sample row or column gives a first uv, a zooming refinement
// near the envlp border (which may look past the border into the surface's natural extension)
// and a damped Newton step improve it. A caller that projects many points onto one surface keeps
// the sample grid in a cache between calls.
//
// The refinement narrows the surface's envlp to a window for the time of the call and always
// restores it before returning.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// The sample grid of one surface, kept by a caller between calls (free_guess_cache).
struct guess_grid_cache {
    int32_t built;
    int32_t nu, nv;
    double step[2];       // sample steps in u and v (not kept for FRGNSRF)
    double (*samples)[3]; // growable array of nu x nv points, u-major (i nv + j)
};

QUARNEL_BEGIN_C

// The refined closest grid uv of pnt. cache: the address of the caller's cache pointer (a cache
// is made on first use and reused, and must then serve the same surface), or null. 0;
// K_INVALID_INPUT for a null argument or a point that is not finite, or an evaluation's status.
QUARNEL_API int xyz_to_uv_grid_guess(const geom_record* srf, const double pnt[3], double uv[2],
                                     void** cache);
// Closest grid point of the nu x nv samples spread over the envlp, refined. steps: the cached
// sample steps or null.
int grid_guess_in_envlp(const geom_record* srf, int32_t nu, int32_t nv, const double (*samples)[3],
                        const double pnt[3], double uv[2], const double* steps);
// The grid uv closest to pnt: the closest sample row or column polyline, or their crossing.
int find_closest_point_on_grid(const geom_record* srf, const double pnt[3],
                               const double (*samples)[3], int32_t nu, int32_t nv, double umin,
                               double vmin, double ustep, double vstep, double uv[2]);
// Zooms near the envlp border (states c_u, c_v in {-1, 0, 1}, depth up to 4), then one damped
// Newton step. 0.
int improve_srf_parm_guess(const geom_record* srf, double uv[2], const double pnt[3], double a,
                           double b, int c_u, int c_v, int depth, const double* steps);
// The window [*lo, *hi] of one direction around the guess q for the step s: -1 zoomed at the low
// end, 1 at the high end, 0 a window of width s around q inside [*lo, *hi].
int zoom_guess_window(int c, int dir, double* lo, double* hi, double q, double s, int fine);
// Improves the guess uv (in/out) for pnt inside a window of the steps (or of the surface's mesh
// steps) around it; a result farther than the guess gives the guess back. 0.
QUARNEL_API int improve_project_guess(double uv[2], const geom_record* srf, const double pnt[3],
                                      const double* steps);
// Up to five damped steps towards pnt, ended where the projection of pnt falls inside a step's
// chord or turns back. 0.
int walk_project_guess(double uv[2], const double pnt[3], const geom_record* srf);
// Frees the cache's samples and the cache: 0 for null, else 1.
QUARNEL_API int free_guess_cache(void* cache);

QUARNEL_END_C
