// The conic re-parameterisation of a rational quadratic direction of a B-spline surface, built on
// the section entities' map of a conic B-spline.
#include <spline/bsrf_conic_map.h>

#include <cmath>
#include <cstring>

#include <geometry/srf_prim.h>
#include <qb/xar.h>
#include <sectools/bspline_arc.h>
#include <sectools/bspline_record.h>
#include <sectools/sec_entity.h>

namespace {

// One clamped rational quadratic segment: three control points over six knots.
constexpr int CONIC_KNOTS = 6;
constexpr int CONIC_POINTS = 3;
// A control polygon shorter than this has no length to follow.
constexpr double MIN_POLYGON = 1e-9;

// The conic curve handed to the map, kept per thread and refilled on every call, so that an
// evaluation allocates nothing after the first.
struct conic_scratch {
    sec_b_spline* b = nullptr;
    ~conic_scratch() { release_b_spline(reinterpret_cast<sec_entity*>(b)); }
    sec_b_spline* get() {
        if (!b) {
            b = reinterpret_cast<sec_b_spline*>(alloc_b_spline());
            if (!b)
                return nullptr;
            b->degree = 2;
            if (!xar_alloc_or_resize(&b->params, CONIC_KNOTS, sizeof(double), CONIC_KNOTS) ||
                !xar_alloc_or_resize(&b->c_pnts, CONIC_POINTS, sizeof(sec_vec3), CONIC_POINTS) ||
                !xar_alloc_or_resize(&b->weights, CONIC_POINTS, sizeof(double), CONIC_POINTS)) {
                release_b_spline(reinterpret_cast<sec_entity*>(b));
                b = nullptr;
            }
        }
        return b;
    }
};

thread_local conic_scratch scratch;

double polygon_length(const double P[CONIC_POINTS][3]) {
    double len = 0.0;
    for (int i = 0; i + 1 < CONIC_POINTS; ++i) {
        const double d[3] = {P[i + 1][0] - P[i][0], P[i + 1][1] - P[i][1], P[i + 1][2] - P[i][2]};
        len += std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    return len;
}

} // namespace

int bsrf_conic_param_map(const prim_b_splsrf* prim, int dir, double p, double* mapped, double* d1,
                         double* d2, double* d3, int use_weights) {
    *mapped = p;
    if (!prim || (dir != 0 && dir != 1) || prim->degree[dir] != 2)
        return 0;
    const double* knots = dir == 0 ? prim->u_params : prim->v_params;
    const int nknots = xar_count(dir == 0 ? &prim->u_params : &prim->v_params);
    const int ncp = xar_count(&prim->c_pnts);
    if (!knots || nknots != CONIC_KNOTS || ncp < CONIC_POINTS || ncp % CONIC_POINTS != 0)
        return 0;
    const bool weighted = use_weights && prim->weights && xar_count(&prim->weights) == ncp;
    const double first = knots[0], range = knots[CONIC_KNOTS - 1] - knots[0];
    if (!(range > 0.0))
        return 0;

    // The three points of row r run along `dir`: u-major storage puts them n_other apart when
    // the row runs in u, next to each other when it runs in v.
    const int n_other = ncp / CONIC_POINTS;
    const int stride = dir == 0 ? n_other : 1;
    const int step = dir == 0 ? 1 : CONIC_POINTS;
    double P[CONIC_POINTS][3];
    double w[CONIC_POINTS] = {1.0, 1.0, 1.0};
    bool found = false;
    for (int r = 0; r < n_other && !found; ++r) {
        bool ok = true;
        for (int i = 0; i < CONIC_POINTS && ok; ++i) {
            const int c = r * step + i * stride;
            w[i] = weighted ? prim->weights[c] : 1.0;
            ok = std::fabs(w[i]) > 0.0;
            for (int k = 0; k < 3 && ok; ++k)
                P[i][k] = prim->c_pnts[c][k] / (weighted ? w[i] : 1.0);
        }
        found = ok && polygon_length(P) >= MIN_POLYGON;
    }
    if (!found)
        return 0;

    sec_b_spline* b = scratch.get();
    if (!b)
        return 0;
    std::memcpy(b->params, knots, sizeof(double) * CONIC_KNOTS);
    for (int i = 0; i < CONIC_POINTS; ++i) {
        b->weights[i] = w[i];
        for (int k = 0; k < 3; ++k)
            b->c_pnts[i][k] = w[i] * P[i][k];
    }
    double s, r1, r2, r3;
    conic_param_map(reinterpret_cast<const sec_entity*>(b), (p - first) / range, &s, &r1, &r2, &r3);
    // x = (p - first) / R and s = (q - first) / R, so dp/dq = dx/ds, and each further order
    // divides by R once more.
    *mapped = first + s * range;
    *d1 = r1;
    *d2 = r2 / range;
    if (d3)
        *d3 = r3 / (range * range);
    return 1;
}
