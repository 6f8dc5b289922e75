// Approximation of any section entity by an interpolating spline entity (code 12) within a
// tolerance.
#pragma once
#include <stdint.h>

#include <sectools/sec_entity.h>

// Mode bits of entity_to_spline_tol.
enum ent_to_spl_mode : int32_t {
    E2S_EXACT_CUBIC = 0x1, // a non-rational cubic B-spline is taken over through its knots
    E2S_CLOSED = 0x2,      // a periodic entity gives a closed spline
};

// Fills `spline` (code 12; its arrays emptied first, flip 1) so that it interpolates `entity`
// within `tol`. With E2S_EXACT_CUBIC a non-rational cubic B-spline is converted exactly through
// its knots (the spline then takes the entity's flip). Otherwise the spline approximation of a
// function (approx_fcn_with_spline_std) fits the entity, end tangents matched, or closed for a
// periodic entity (periodic B-spline or spline, circle, full ellipse) with E2S_CLOSED; its status
// 154 counts as success. 0; 26 (K_FAILED) for a null entity or an output that is not a spline;
// otherwise the approximation's status.
int entity_to_spline_tol(const sec_entity* entity, sec_entity* spline, double tol, int mode);
