// The check every edge evaluation makes of its parameter before it turns it into a segment index.
#pragma once
#include <qb/report.h>

#include <cmath>

// A parameter that is no number has no place on the edge: reported under `caller`.
inline bool edge_param_ok(double t, const char* caller) {
    if (std::isfinite(t))
        return true;
    dbg_err_crash(caller, "parameter %g is not finite", t);
    return false;
}
