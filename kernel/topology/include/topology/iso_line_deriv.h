// The derivative of a surface across an iso-parameter line, as a curve of the line's free
// parameter, and the Newton residual of the singular-line search that uses it.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;

// The data of sing_line_newton_fcn: the search along the line x_b = fixed of the free parameter
// t where the triple product of the unit normal n, the direction w and p = dS/dx_b vanishes.
struct sing_line_newton_data {
    const geom_record* srf;
    double w[3];       // unit direction
    int32_t b;         // index of the fixed coordinate (0 u, 1 v)
    double fixed;      // its value
    sec_entity* deriv; // iso_line_deriv_entity of the line, or null
    int32_t no_entity; // non-zero switches the entity term off
    double step_tol;   // steps below this converge (scale x 1e-9)
    double low, high;  // the free parameter's range, which the entity runs over
};

QUARNEL_BEGIN_C

// The curve of dS/dx_k along the line x_k = a as a function of the free coordinate, into *out
// (a new entity owned by the caller): an arc for CONE, OFFSET_CONE, TORUS and SRF_REV; for SPLSRF
// the stored tangents across its first knot line of direction k (its last from the middle of the
// envlp on) as a spline; else a spline approximation whose failure status is returned.
// RULED_SRF: a line (the derivative across u = a is linear in v; across v = a it is the difference
// of the curves, linear where both are lines), else the spline approximation.
// K_INVALID_INPUT for a null argument, k other than 0 and 1 or a ruled surface without its curves.
int iso_line_deriv_entity(const geom_record* srf, int k, double a, sec_entity** out);

// The Newton callback (qb_newton_fn form, one unknown t). mode 1: f = vol(n, w, p), df its
// derivative in t; 1 when |f| < 1e-9 (converged at t); 25 when no normal can be formed. mode 0:
// f holds the step: 1 when it is below the step tolerance, otherwise the first step is divided
// by 3 and the second by 2; 0.
int sing_line_newton_fcn(const double* x, void* data, int mode, int iteration, double* f,
                         double* df);

QUARNEL_END_C
