// Comparisons of two values that depend on the feature being regenerated.
#pragma once
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Compares a and b with relative tolerance eps and zero tolerance zero_eps: 1 equal, 0 not.
// With compatibility fix 4602 on for the current feature (or no feature context) two values
// below zero_eps count as equal whatever their signs (float_equal_eps_zero_eps); features made
// before the fix keep the absolute-floor form (float_equal_eps_zero_eps_2).
int float_equal_eps_zero_eps_g_impl(double a, double b, double eps, double zero_eps);

QUARNEL_END_C
