// The tolerances of the base library's vector tests and small geometry: each constant is the
// one place where its value lives, with the reason for it. Tests that need a caller's own
// tolerance take it as an argument (is_vec_eps_par, is_vec_eps_nor, proj_pnt_to_segment ...).
#pragma once

// A vector shorter than this has no usable direction: at unit scale it is the size of the
// rounding noise left by a difference of nearly equal coordinates.
#define QB_ZERO_VECTOR_LENGTH 1e-15

// Sine of the angle below which isvecpar counts two directions as parallel (and cosine below
// which isvecnor counts them as normal). Well above the rounding of unit vectors built from
// evaluated derivatives, far below any modelling angle, so "exactly parallel" stays exact.
#define QB_PARALLEL_SINE 1e-8

// Sine of the angle below which is_vec_almost_par counts two directions as parallel: loose
// enough for directions taken from sampled or converged geometry, still three orders below the
// kernel's angular tolerance (0.0014), which callers pass themselves where they mean it.
#define QB_ALMOST_PARALLEL_SINE 1e-5

// Two derivative vectors whose normalised cross product is below this sine span no plane:
// pullback, calc_princ_curv and ray_x_ray report them as degenerate.
#define QB_DEGENERATE_SINE 1e-8

// A 3 x 3 part whose determinant, divided by the product of its column lengths, is below this
// is singular: its axes lie in a plane to within about 1e-12 rad and the inverse is noise.
#define QB_SINGULAR_FRAME 1e-12

// Relative gap |k1 - k2| / max(|k1|, |k2|) below which calc_princ_curv reports an umbilic
// point when the caller passes no tolerance of its own.
#define QB_UMBILIC_RELATIVE 1e-9

// Smallest box size that far_away_point measures against: a box flat in every direction still
// gets a scale, so that a point off it by rounding is not "far".
#define QB_FAR_BOX_MIN_SIZE 1e-9

// An empty outline or envelope: every minimum at +this, every maximum at -this, so that the
// first widening replaces it.
#define QB_EMPTY_BOX_BOUND 999999999.9999999

// A segment shorter than this has no direction: seg_x_seg answers "degenerate" for it.
#define QB_SEG_MIN_LENGTH 1e-9

// solve_for_theta: when |c| / sqrt(a^2 + b^2) is within this of 1 the two roots have merged
// into one (the line of sight grazes the circle); the gap covers the rounding of the quotient.
#define QB_DOUBLE_ROOT_GAP 1e-12

// test_poly: a point within this fraction of a polygon's box size from its boundary is on the
// boundary (neither inside nor outside), and a polygon whose area is below this fraction of its
// box size squared has no sense of turning. Tessellations of touching loops share vertices
// exactly or to rounding, which this covers at any model scale.
#define QB_POLY_RELATIVE_EPS 1e-12
