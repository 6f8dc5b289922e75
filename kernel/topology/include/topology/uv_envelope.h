// uv envelopes of surfaces: the `envlp` box (umin, vmin, then umax, vmax) that bounds a surface's
// parameters, the boxes of its contours, and each contour's traversal sign `trv` (+1 an outer
// loop, -1 a hole, 0 not yet computed). A box given as double[4] is umin, vmin, umax, vmax.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct contour_record;
struct edge_record;

// The compatibility fixes the envelopes and signs depend on.
inline constexpr int32_t FIX_ENVLP_HERMITE_TURNS = 1908; // turns refined on the Hermite curve
inline constexpr int32_t FIX_TRV_OLD_DEGENERATE = 4088;  // tiny loops keep their computed sign
inline constexpr int32_t FIX_TRV_LENGTH_SCALED = 4614;   // "tiny" measured against the loop length

QUARNEL_BEGIN_C

// Widens the surface's envlp to contain uv (each direction independently). Null is ignored.
void add_uv_to_envlp(geom_record* srf, const double uv[2]);
// Widens the box by the uv of side `side` of the `count` points (four doubles each).
void add_pnts_to_envlp(const double (*pnts)[4], int32_t count, int side, double box[4]);
// Widens the box by one edge given by its n points on side `side`: the end points, every
// interior point where a coordinate is monotone, and where a coordinate turns inside the edge
// the refined turn (on the Hermite curve with `analytic` set, else by the edge's extremum
// solver), overshooting by 30 %; for n >= 3 also a turn of either end span.
void edge_uv_envlp(const edge_record* edge, const double (*pnts)[4], int32_t n, int side,
                   int analytic, double box[4]);

// The traversal sign of the contour on the surface (+1 or -1) from the signed area of its uv
// polyline and the surface's orient; *area (when given) receives the signed area.
int calc_cntr_trv(const contour_record* cntr, const geom_record* srf, double* area);
// The uv box of the contour.
void calc_cntr_envlp(const contour_record* cntr, const geom_record* srf, double box[4]);
// Stores the contour's trv and envlp.
void set_cntr_uv_env(contour_record* cntr, const geom_record* srf);
// trv and envlp of every contour, and the surface's envlp as their union. Null and surfaces with
// boundary_type K_OPEN_BOUNDARY are left alone.
QUARNEL_API void set_uv_env(geom_record* srf);
// envlp of every contour, the surface's widened by each; the contour that finds *first set
// starts the surface's box afresh and clears it. trv is not touched; K_OPEN_BOUNDARY is left.
void set_srf_envlp_low(geom_record* srf, int* first);
void set_srf_envlp(geom_record* srf);
// The surface's envlp as the union of its contours' boxes, computed afresh; the contours are not
// written, and the boundary type is not asked.
void recalc_srf_envlp(geom_record* srf);
// set_uv_env for every surface of the next_geom_ptr chain.
void set_uv_env_list(geom_record* first);
// Over the chain from `first`: a surface in `sorted` (a growable array of surface pointers in
// address order; null holds every surface) whose feature is missing or lies on a layer not above
// `layer_limit` (every one when the limit is negative) gets set_uv_env and its 3D outline over
// its envlp. Every other surface is checked: one with a contour whose trv is 0 is reported and
// refreshed the same way.
void set_list_envlp_and_outl_w_arr(geom_record* first, geom_record* const* sorted,
                                   int32_t layer_limit);

QUARNEL_END_C
