// Grid lines of a Hermite spline surface (SPLSRF) as spline entities, so that one-dimensional
// spline code can work on the surface's rows and columns.
//
// The grid is u-major: knot (iu, iv) is element iu nv + iv of every point-sized array. A "u line"
// is the column iv, running in u over `u_params` (nu elements); a "v line" is the row iu, running
// in v over `v_params` (nv elements).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct prim_splsrf;
struct sec_entity;

// Line directions of splsrf_get_array_by_name.
inline constexpr int32_t SPLSRF_LINE_IN_U = 1; // the u line of column `index`
inline constexpr int32_t SPLSRF_LINE_IN_V = 0; // the v line of row `index`

QUARNEL_BEGIN_C

// Fills the spline entity (type 12) with one grid line of the array called `name`: "i_points"
// (tangents from "u_tangts" for a u line, "v_tangts" for a v line), "u_tangts" along a v line or
// "v_tangts" along a u line (tangents from the twists "uv_deriv"). The spline gets end condition
// 3 and the line's parameters, vectors and tangents. 0; 26 for "u_tangts" along u or "v_tangts"
// along v, which have no derivative along that line; 4 for any other name (spline unchanged on
// both). Null arguments, an entity that is no type-12 spline, an index outside the grid and
// arrays shorter than the grid are reported and answer 92, the spline unchanged.
int splsrf_get_array_by_name(const prim_splsrf* srf, int32_t dir, int32_t index, const char* name,
                             sec_entity* spline);

QUARNEL_END_C
