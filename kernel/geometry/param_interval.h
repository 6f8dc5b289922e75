// The interval of an increasing parameter array that holds a parameter, shared by the surfaces
// that interpolate over a parameter array (Hermite grids, fillet splines).
#pragma once

#include <stdint.h>

#include <algorithm>

// Bisection over the n parameters: a parameter on an interior knot takes the interval starting
// there, one outside the range the first or last interval (0 .. n - 2).
inline int32_t param_interval(const double* knots, int32_t n, double x) {
    int32_t lo = 0, hi = n - 2, mid = (n - 2) / 2;
    while (lo < hi) {
        if (x < knots[mid])
            hi = mid - 1;
        else if (x >= knots[mid + 1])
            lo = mid + 1;
        else
            lo = hi = mid;
        mid = (lo + hi) / 2;
    }
    return std::clamp(mid, int32_t{0}, n - 2);
}
