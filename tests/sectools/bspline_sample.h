// Random B-spline entities for the shape-keeping operations, and the comparison of two curves by
// their points and first two derivatives at many knot values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_record.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

namespace bspl_test {

enum class curve_kind { plain, rational, periodic, rational_periodic, huge };

inline const char* kind_name(curve_kind k) {
    switch (k) {
    case curve_kind::plain:
        return "plain";
    case curve_kind::rational:
        return "rational";
    case curve_kind::periodic:
        return "periodic";
    case curve_kind::rational_periodic:
        return "rational periodic";
    default:
        return "huge";
    }
}

// Knots, Cartesian control points and weights (empty: not rational) of a random curve.
struct curve_data {
    int degree = 3;
    int tan_cond = 0;
    std::vector<double> knots;
    std::vector<double> pnts; // Cartesian xyz triples
    std::vector<double> weights;
};

// A random non-uniform curve of degree p with n control points on knots from 0 to 1: clamped,
// or periodic (n + 1 knots) for the periodic kinds; one interior knot doubled when there is
// room (not on periodic curves). Interior spans are at least 0.3 / n long.
inline curve_data random_curve(std::mt19937& rng, curve_kind kind, int p, int n) {
    std::uniform_real_distribution<double> coord(-1.0, 1.0), gap(0.3, 1.0), weight(0.5, 2.0);
    curve_data d;
    d.degree = p;
    const bool periodic = kind == curve_kind::periodic || kind == curve_kind::rational_periodic;
    const bool rational = kind == curve_kind::rational || kind == curve_kind::rational_periodic;
    const int spans = periodic ? n : n - p;
    std::vector<double> breaks(1, 0.0);
    for (int i = 0; i < spans; ++i)
        breaks.push_back(breaks.back() + gap(rng));
    for (double& b : breaks)
        b /= breaks.back();
    if (periodic) {
        d.tan_cond = SEC_TAN_PERIODIC;
        d.knots = breaks;
    } else {
        d.knots.assign(p, 0.0);
        // Doubling one interior break keeps n points by dropping the last break's neighbour.
        for (double b : breaks)
            d.knots.push_back(b);
        d.knots.insert(d.knots.end(), p, 1.0);
        if (spans >= 3) {
            // Replace the second interior break by a copy of the first: a double knot.
            d.knots[p + 2] = d.knots[p + 1];
        }
    }
    for (int i = 0; i < 3 * n; ++i)
        d.pnts.push_back(coord(rng));
    if (rational)
        for (int i = 0; i < n; ++i)
            d.weights.push_back(weight(rng));
    return d;
}

// An entity of the data: code 19, or code 66 for the huge kind. Homogeneous points when rational.
inline sec_entity* make_entity(const curve_data& d, bool huge = false) {
    sec_entity* ent = huge ? alloc_huge_b_spline() : alloc_b_spline();
    const int n = static_cast<int>(d.pnts.size() / 3);
    std::vector<double> cp = d.pnts;
    for (int i = 0; i < n && !d.weights.empty(); ++i)
        for (int c = 0; c < 3; ++c)
            cp[3 * i + c] *= d.weights[i];
    if (huge) {
        auto* b = reinterpret_cast<sec_huge_b_spline*>(ent);
        b->degree = d.degree;
        b->tan_cond = d.tan_cond;
        har_append(b->params, static_cast<int>(d.knots.size()), d.knots.data());
        har_append(b->c_pnts, n, cp.data());
        if (!d.weights.empty()) {
            b->weights = har_alloc(sizeof(double), 16);
            har_append(b->weights, n, d.weights.data());
        }
    } else {
        auto* b = reinterpret_cast<sec_b_spline*>(ent);
        b->degree = d.degree;
        b->tan_cond = d.tan_cond;
        xar_append(&b->params, static_cast<int>(d.knots.size()), d.knots.data());
        xar_append(&b->c_pnts, n, cp.data());
        if (!d.weights.empty()) {
            b->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
            xar_append(&b->weights, n, d.weights.data());
        }
    }
    return ent;
}

// The knots of a B-spline entity of either code.
inline std::vector<double> knots_of(const sec_entity* e) {
    std::vector<double> k;
    if ((e->type & SEC_TYPE_CODE_MASK) == SEC_ENT_HUGE_B_SPLINE) {
        const auto* b = reinterpret_cast<const sec_huge_b_spline*>(e);
        for (int i = 0; i < har_total(b->params); ++i)
            k.push_back(*static_cast<const double*>(har_access(b->params, i)));
    } else {
        const auto* b = reinterpret_cast<const sec_b_spline*>(e);
        k.assign(b->params, b->params + xar_count(&b->params));
    }
    return k;
}

// Point and first two derivatives of `got` and `want` at knot value K agree to 1e-12 relative to
// the size of the reference value (at least 1).
inline void expect_same_at(const sec_entity* want, const sec_entity* got, double K,
                           const std::string& what) {
    double w[3][3], g[3][3];
    ASSERT_EQ(eval_b_spline_sided(want, K, 0, 1, w[0], w[1], w[2], nullptr), K_OK) << what;
    ASSERT_EQ(eval_b_spline_sided(got, K, 0, 1, g[0], g[1], g[2], nullptr), K_OK) << what;
    for (int k = 0; k < 3; ++k) {
        const double size =
            std::max({1.0, std::fabs(w[k][0]), std::fabs(w[k][1]), std::fabs(w[k][2])});
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(g[k][c], w[k][c], 1e-12 * size)
                << what << ": derivative " << k << ", component " << c << " at " << K;
    }
}

// expect_same_at at `count` random knot values in [lo, hi] and at both ends.
inline void expect_same_curve(const sec_entity* want, const sec_entity* got, double lo, double hi,
                              std::mt19937& rng, const std::string& what, int count = 60) {
    std::uniform_real_distribution<double> at(lo, hi);
    expect_same_at(want, got, lo, what);
    for (int i = 0; i < count; ++i)
        expect_same_at(want, got, at(rng), what);
}

} // namespace bspl_test
