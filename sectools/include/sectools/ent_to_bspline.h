// Conversion of section entities to B-spline entities (code 19) that follow the entity's
// direction: lines and interpolating splines as interpolating cubics, circles and arcs exactly as
// rational cubics, ellipses, parabolas and hyperbolas exactly as rational quadratics, B-splines
// by copying, uv-curves and equation curves through an approximating spline. Also the arc
// construction other builders call directly, an arc's B-spline as bare arrays, the clamped cubic
// interpolation with end derivatives, and the normalisation of low-degree B-splines to 0 .. 1.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Flags of entity_to_bspline_low.
enum ent_to_bspl_flags : int32_t {
    E2B_SPLIT_ELLIPSE = 0x1,   // split an ellipse into halves whatever its range
    E2B_BAKE_DIRECTION = 0x2,  // a spline: normalised parameters, traversal order, flip 1
    E2B_APPROXIMATE = 0x4,     // every type through an approximating spline
    E2B_PERIODIC_SPLINE = 0x8, // a periodic spline into a periodic cubic B-spline
};

QUARNEL_BEGIN_C
// entity_to_bspline_low with no flags.
QUARNEL_API int entity_to_bspline(const sec_entity* entity, sec_entity* out);
QUARNEL_END_C

// Converts `entity` into `out` (an existing code-19 entity, normally fresh; its arrays are
// resized and filled, its flip set to 1 first). 0; 13 (K_NOT_IMPLEMENTED) for a type that does
// not convert or an ellipse of a full turn; 26 (K_FAILED) for a failed conic conversion, an
// interpolation with fewer than 2 parameters, or no spline entity for the approximation.
int entity_to_bspline_low(const sec_entity* entity, sec_entity* out, int flags);
// An arc (3, 10 circle, 15, 22; other types leave `out` as it is) as one rational cubic Bezier
// segment, or two joined when its angle exceeds `split`. With `normalise` the first weight is 1.
void arc_to_b_spline(const sec_entity* arc, sec_entity* out, int normalise, double split);
// arc_to_b_spline with the first weight 1 and a split beyond a half turn.
void arc_entity_to_b_spline(const sec_entity* arc, sec_entity* out);
// The rational cubic of the arc of `radius` about `centre` in the plane of xvec, yvec from
// start_angle to end_angle (measured from xvec), weights not normalised: its knots, control
// points (homogeneous) and weights into the growable arrays held in knots, c_pnts, weights
// (created when absent, else replaced).
void arc_data_to_b_spline_arrays(const double* centre, const double* xvec, const double* yvec,
                                 double radius, double start_angle, double end_angle,
                                 double** knots, sec_vec3** c_pnts, double** weights);
// Control points of clamped cubic B-splines on `knots` (ncp + 4 of them) through a grid of
// points (nlines lines of ncp - 2 points of dim doubles, the layout of interp_end_ctrl_points)
// with end derivatives (end_type 3: both given), into `out` (ncp points per line). Nothing when
// the line length (ncp with along_first, else nlines) is below 4.
void cubic_interp_end_derivs(int ncp, int nlines, int dim, const double* knots, int along_first,
                             const double* pnts, int end_type, const double* end_derivs,
                             double* out);
// Brings a non-rational B-spline of degree at most 3 onto the knot range 0 .. 1: 1 when it now
// has that range (possibly re-made as the cubic interpolant through its former knot points), 0
// when it was left unchanged.
int b_spline_to_unit_range(sec_entity* entity);
