// The derivative arrays of a Hermite spline surface (SPLSRF) from its points: the u tangents,
// v tangents and mixed derivatives that cubic spline interpolation along the grid lines gives,
// with the end data the surface prescribes kept; and the test whether a surface's arrays are
// exactly what its end data rebuild, which lets a model file keep the end data alone.
//
// End codes (one per direction, as in the surface's `tan_cond`): 0 no end derivative given
// (the interpolation's default ends), 1 the start derivative given, 2 the end one, 3 both,
// 4 closed (the direction is periodic). Corner flags: four words for the corners (first row,
// first column), (first row, last column), (last row, first column), (last row, last column);
// non-zero keeps the mixed derivative stored at that corner.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct prim_splsrf;

// Bits of `keep`: leave the u tangents or the v tangents as they are.
inline constexpr int32_t SPLSRF_KEEP_U_TANGTS = 1;
inline constexpr int32_t SPLSRF_KEEP_V_TANGTS = 2;

QUARNEL_BEGIN_C

// Fills `u_tangts`, `v_tangts` (unless kept) and `uv_deriv` of `srf` (resized to nu x nv) from
// its points and parameters. `boundary_dir` 1 computes the mixed derivatives along the first and
// last row first, 0 along the first and last column; a closed direction decides by itself. A
// grid with fewer than two rows or columns, a point count other than nu x nv, or null arguments
// leave the surface untouched.
QUARNEL_API void splsrf_calc_derivs(prim_splsrf* srf, const int32_t end_codes[2],
                                    const int32_t corners[4], int32_t boundary_dir, int32_t keep);
// With the surface's own end codes, no corner kept, rows first when nu >= nv.
QUARNEL_API void splsrf_calc_derivs_dflt(prim_splsrf* srf);
// With the surface's own end codes, every corner kept, rows first when nu >= nv.
QUARNEL_API void splsrf_calc_derivs_fixed_corners(prim_splsrf* srf);
// splsrf_calc_derivs with nothing kept.
QUARNEL_API void splsrf_calc_all_derivs(prim_splsrf* srf, const int32_t end_codes[2],
                                        const int32_t corners[4], int32_t boundary_dir);

// 1 when every derivative vector of `srf` equals (relative 1e-9 of the vector's largest
// component, absolute 1e-14) what splsrf_calc_derivs rebuilds from its end tangents and corner
// twists alone (every open direction's ends given, every corner kept); else 0, and 0 for a null
// surface or arrays that do not fit the grid. The surface is not changed.
QUARNEL_API int splsrf_derivs_match_end_data(const prim_splsrf* srf);

// The mixed derivatives of src's four corners into dst's corners (each grid its own size).
// Nothing for null surfaces or an empty grid.
QUARNEL_API void splsrf_copy_corner_twists(const prim_splsrf* src, prim_splsrf* dst);

QUARNEL_END_C
