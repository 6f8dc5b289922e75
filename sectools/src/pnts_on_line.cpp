// Points on a line within a tolerance: the distance of each point from the line is the length of
// its offset from the origin with the component along the direction removed.
#include <sectools/pnts_on_line.h>

#include <cmath>

namespace {

bool pol_finite3(const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

extern "C" {

int pnts_on_line_tol(int32_t n, const double (*pnts)[3], double tol, const double origin[3],
                     const double dir[3]) {
    if (n < 0 || (n > 0 && !pnts) || !origin || !dir || !std::isfinite(tol))
        return 0;
    if (!pol_finite3(origin) || !pol_finite3(dir))
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!pol_finite3(pnts[i]))
            return 0;
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = pnts[i][k] - origin[k];
        const double along = d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2];
        double off2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double c = d[k] - along * dir[k];
            off2 += c * c;
        }
        if (!(std::sqrt(off2) <= tol))
            return 0;
    }
    return 1;
}

} // extern "C"
