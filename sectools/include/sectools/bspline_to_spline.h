// B-splines as interpolating splines: the conversion of a B-spline entity into a spline entity
// through its points and first derivatives at its distinct knots, the approximation of a portion of
// a B-spline by a spline, and two small helpers of the evaluation by arc length and of composite
// curves.
//
// A plain B-spline (19) converts only into a plain spline (12), a segmented one (66) only into a
// segmented spline (67). The spline keeps the knot values as its parameters and the derivatives
// by the knot value as its tangents, so that a non-rational cubic B-spline is reproduced exactly
// by the spline's cubic Hermite segments; other curves agree in point and tangent at the knots.
#pragma once
#include <stdint.h>

#include <sectools/sec_entity.h>
#include <sectools/spline.h>

// A record of b_spline_sample_params: a parameter and one more value (not set there).
struct bspl_sample_rec {
    double param;
    double value;
};

// What spl_length_residual reads: the cumulative length over the parameter and the length
// searched.
struct spl_length_target {
    const spl_data* length_spline;
    double target;
};

// Samples the knots with index first .. last - 1 (each distinct value once, 1e-9 apart) into the
// spline's parameters, points and tangents; the spline takes the B-spline's flip and tan_cond.
// 0; 13 (K_NOT_IMPLEMENTED, reported, spline untouched) when the storage kinds differ; the
// status of a failed evaluation (the spline's arrays are then emptied).
int bspline_to_existing_spline_low(int first, const sec_entity* bspline, int last,
                                   sec_entity* spline);
// A periodic curve over every knot, the period's end included, when that works; otherwise the
// knots from index degree on (for a clamped curve its start to its end). Statuses as above.
int bspline_to_existing_spline(const sec_entity* bspline, sec_entity* spline);
// Every knot of a periodic curve (tan_cond 4 with one knot more than control points): the
// statuses above, or 26 (K_FAILED) for a curve that is not periodic.
int bspline_to_spline_periodic(const sec_entity* bspline, sec_entity* spline);
// A new type-12 (or, huge form, type-67) spline filled by bspline_to_existing_spline; null when
// none could be allocated.
sec_entity* bspline_to_new_spline(const sec_entity* bspline);
sec_entity* bspline_to_new_huge_spline(const sec_entity* bspline);
// A new type-12 spline from the knots with index degree .. last - 1.
sec_entity* bspline_to_new_spline_range(const sec_entity* bspline, int last);
// Sample parameters of a B-spline into the growable array held in *records (created when
// absent, else emptied): the first knot, then every knot more than 2e-9 above the last record;
// when the curve's points at two such knots coincide, their midpoint goes in before the later
// one. Answers the index of the last record (-1 when nothing was written).
int b_spline_sample_params(const sec_entity* bspline, bspl_sample_rec** records);
// Approximates the B-spline between its normalised parameters a and b by the spline (flip 1)
// within half the model epsilon. 0, 3 when b - a < 1e-9, or the approximation's status
// (printed).
int approx_b_spline_by_spline(const sec_entity* bspline, double a, double b, sec_entity* spline);
// Root function (qb_root_fn) of the parameter at which the cumulative length reaches the target:
// `data` a spl_length_target. Phase 1: *value = length(t) - target, 0. Phase 0: 0 when
// |*value| < 1e-9, else 1. Any other phase: 30.
int spl_length_residual(double t, void* data, int phase, double* value);
// A new growable array of 32-bit integers (growth 2), one zero entry per component reference of
// the composite curve, stored into *out when out is not null. Answers 0.
int alloc_comprefs_work_array(const sec_entity* compcrv, int32_t** out);
