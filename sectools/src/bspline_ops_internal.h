// Knot insertion on a curve whose arrays were already checked (bsp_well_formed), for the
// operations that insert many knots into one curve.
#pragma once

#include "bspline_access.h"

int insert_knot_checked(const bsp_ref& r, double u);
int insert_knot_periodic_checked(const bsp_ref& r, double u);
