// Derivatives of a surface's unit normal from its derivatives.
//
// With N = Su x Sv, L = |N| and sigma the surface's `orient` (+1 or -1), the unit normal is
// n = sigma N / L. Arrays are laid out as the evaluation outputs: der1 = (Su, Sv), der2 = (Suu,
// Suv, Svv), nder = (Nu, Nv), each vector three doubles.
#pragma once

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Closed form of (Nu, Nv), the derivatives of n; zero when L < 1e-9 (no normal to turn).
void unit_norm_ders(const double der1[6], const double der2[9], int orient, double nder[6]);

QUARNEL_END_C
