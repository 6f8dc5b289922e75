// Fixed tolerances of the B-spline code of the section entities, each with its reason. Knot
// comparisons scale with the knot range (tiny_of); these are the absolute ones.
#pragma once

// Smallest knot difference a basis triangle may divide by; below it the knots are degenerate.
constexpr double BSPL_KNOT_DIFF_MIN = 1e-12;
// Smallest weight combination a rational curve may be divided by.
constexpr double BSPL_WEIGHT_MIN = 1e-12;
// Relative knot tolerance: knots closer than this times the knot range are one knot.
constexpr double BSPL_REL_KNOT_TOL = 1e-9;
// Absolute zero of the recursion's knot differences, of conic-map quantities and of angles.
constexpr double BSPL_ABS_ZERO = 1e-9;
// Relative parameter tolerance of param_tolerance_of, and its floor.
constexpr double BSPL_PARAM_TOL_REL = 1e-5;
constexpr double BSPL_PARAM_TOL_MIN = 1e-9;
// The value that stands for "none found" among sizes: the largest double below 1e9.
constexpr double BSPL_NONE_FOUND = 999999999.9999999;
