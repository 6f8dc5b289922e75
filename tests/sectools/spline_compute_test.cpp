// Spline tangents from points and parameters, against curves whose derivatives are known in
// closed form, and the write and read steps of the spline records that rely on them: a spline
// whose tangents follow from its points stores its end tangents only and gets the others back.
#include <qb/ugc_dd.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_schema.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The cubic c(t) = (1 + 2t - t^2 + 0.5 t^3, 3 - t^3, 2t) and its derivative.
void cubic(double t, double* p) {
    p[0] = 1 + 2 * t - t * t + 0.5 * t * t * t;
    p[1] = 3 - t * t * t;
    p[2] = 2 * t;
}
void cubic_der(double t, double* d) {
    d[0] = 2 - 2 * t + 1.5 * t * t;
    d[1] = -3 * t * t;
    d[2] = 2;
}

const std::vector<double> k_params = {0.0, 0.3, 1.1, 1.5, 2.6, 3.0};

std::vector<double> cubic_points() {
    std::vector<double> p(k_params.size() * 3);
    for (size_t k = 0; k < k_params.size(); ++k)
        cubic(k_params[k], &p[k * 3]);
    return p;
}

TEST(ComputeSpline, ClampedSplineReproducesACubic) {
    const std::vector<double> p = cubic_points();
    const int32_t n = static_cast<int32_t>(k_params.size());
    std::vector<double> m(p.size(), 0.0);
    cubic_der(k_params.front(), &m[0]);
    cubic_der(k_params.back(), &m[(n - 1) * 3]);
    ASSERT_EQ(compute_spline(n, 1, 3, p.data(), 1, k_params.data(),
                             SPL_COND_TAN_START | SPL_COND_TAN_END, m.data()),
              SPL_OK);
    for (int32_t k = 0; k < n; ++k) {
        double want[3];
        cubic_der(k_params[k], want);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[k * 3 + c], want[c], 1e-12) << k << " " << c;
    }
}

TEST(ComputeSpline, NotAKnotEndsReproduceACubicWithoutTangents) {
    const std::vector<double> p = cubic_points();
    const int32_t n = static_cast<int32_t>(k_params.size());
    std::vector<double> m(p.size(), 99.0);
    ASSERT_EQ(compute_spline(n, 1, 3, p.data(), 1, k_params.data(), 0, m.data()), SPL_OK);
    for (int32_t k = 0; k < n; ++k) {
        double want[3];
        cubic_der(k_params[k], want);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[k * 3 + c], want[c], 1e-11) << k << " " << c;
    }
}

TEST(ComputeSpline, NaturalEndsOfAStraightLineAndTheTwoPointChord) {
    // Points of the line (2t, -t, 1) at uneven parameters: every tangent is (2, -1, 0).
    const double t[4] = {0.0, 0.5, 2.0, 2.25};
    double p[12], m[12] = {};
    for (int k = 0; k < 4; ++k) {
        p[k * 3] = 2 * t[k];
        p[k * 3 + 1] = -t[k];
        p[k * 3 + 2] = 1;
    }
    ASSERT_EQ(compute_spline(4, 1, 3, p, 1, t, SPL_COND_NAT_START | SPL_COND_NAT_END, m), SPL_OK);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(m[k * 3], 2.0, 1e-13);
        EXPECT_NEAR(m[k * 3 + 1], -1.0, 1e-13);
        EXPECT_NEAR(m[k * 3 + 2], 0.0, 1e-13);
    }
    // Two points: the chord over the span, (3 - 1) / (4 - 0) = 0.5 in x.
    const double t2[2] = {0.0, 4.0};
    const double p2[6] = {1, 0, 0, 3, 8, 0};
    double m2[6] = {};
    ASSERT_EQ(compute_spline(2, 1, 3, p2, 1, t2, 0, m2), SPL_OK);
    EXPECT_DOUBLE_EQ(m2[0], 0.5);
    EXPECT_DOUBLE_EQ(m2[1], 2.0);
    EXPECT_DOUBLE_EQ(m2[3], 0.5);
    EXPECT_DOUBLE_EQ(m2[4], 2.0);
}

TEST(ComputeSpline, ThreePointsWithoutConditionsGiveTheParabola) {
    // y = t^2 at 0, 1, 3: derivatives 0, 2, 6.
    const double t[3] = {0.0, 1.0, 3.0};
    const double p[9] = {0, 0, 0, 0, 1, 0, 0, 9, 0};
    double m[9] = {};
    ASSERT_EQ(compute_spline(3, 1, 3, p, 1, t, 0, m), SPL_OK);
    EXPECT_NEAR(m[1], 0.0, 1e-14);
    EXPECT_NEAR(m[4], 2.0, 1e-14);
    EXPECT_NEAR(m[7], 6.0, 1e-14);
}

TEST(ComputeSpline, PeriodicSplineOnACircle) {
    // Eight equal steps round the unit circle (the last point closes on the first), unit
    // parameter steps. By symmetry every tangent is k times the unit tangent, where
    // k (4 + 2 cos a) = 6 sin a for the step angle a.
    const int n = 9;
    const double a = 2 * kPi / 8;
    std::vector<double> t(n), p(n * 3), m(n * 3, 0.0);
    for (int k = 0; k < n; ++k) {
        t[k] = k;
        p[k * 3] = std::cos(k * a);
        p[k * 3 + 1] = std::sin(k * a);
        p[k * 3 + 2] = 0;
    }
    p[(n - 1) * 3] = 1.0; // exactly closed
    p[(n - 1) * 3 + 1] = 0.0;
    ASSERT_EQ(compute_spline(n, 1, 3, p.data(), 1, t.data(), SPL_COND_CLOSED, m.data()), SPL_OK);
    const double size = 6 * std::sin(a) / (4 + 2 * std::cos(a));
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(m[k * 3], -size * std::sin(k * a), 1e-12) << k;
        EXPECT_NEAR(m[k * 3 + 1], size * std::cos(k * a), 1e-12) << k;
    }
}

TEST(ComputeSpline, ColumnsOfAGridAreSplinesOfTheirOwn) {
    // A 2 x 3 grid taken by columns (direction 0): column 1 holds points of the line (t, 2t),
    // column 0 points of the parabola (t, t^2). Each column is a spline of its own at the shared
    // parameters; three points without conditions give each its own parabola, which is exact.
    const double t[3] = {0.0, 1.0, 3.0};
    const double p[18] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 0, 3, 9, 0, 3, 6, 0};
    double m[18] = {};
    ASSERT_EQ(compute_spline(2, 3, 3, p, 0, t, 0, m), SPL_OK);
    for (int k : {1, 3, 5}) {
        EXPECT_NEAR(m[k * 3], 1.0, 1e-14) << k;
        EXPECT_NEAR(m[k * 3 + 1], 2.0, 1e-14) << k;
    }
    // The parabola (t, t^2) has tangent (1, 2t).
    for (int k : {0, 1, 2}) {
        EXPECT_NEAR(m[k * 6], 1.0, 1e-14) << k;
        EXPECT_NEAR(m[k * 6 + 1], 2.0 * t[k], 1e-13) << k;
    }
}

TEST(ComputeSpline, BadInputIsRefusedAndLeavesTheTangents) {
    const double t[3] = {0.0, 1.0, 1.0};
    const double p[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    double m[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(compute_spline(3, 1, 3, p, 1, t, 0, m), SPL_NONE); // parameters do not increase
    EXPECT_EQ(m[3], 5.0);
    const double good[3] = {0.0, 1.0, 2.0};
    EXPECT_EQ(compute_spline(3, 1, 3, nullptr, 1, good, 0, m), SPL_NONE);
    EXPECT_EQ(compute_spline(3, 1, 0, p, 1, good, 0, m), SPL_NONE);
    EXPECT_EQ(compute_spline(1, 1, 3, p, 1, good, 0, m), SPL_OK); // nothing to do
    EXPECT_EQ(m[0], 5.0);
}

// ---- The spline records
// --------------------------------------------------------------------------

sec_spline* cubic_spline_entity(bool exact_tangents) {
    auto* s = reinterpret_cast<sec_spline*>(alloc_spline());
    const int32_t n = static_cast<int32_t>(k_params.size());
    resize_spline(reinterpret_cast<sec_entity*>(s), n);
    for (int32_t k = 0; k < n; ++k) {
        s->params[k] = k_params[k];
        cubic(k_params[k], s->i_pnts[k]);
        cubic_der(k_params[k], s->tangts[k]);
    }
    if (!exact_tangents)
        s->tangts[2][1] += 0.25; // a tangent no spline of these points has
    return s;
}

ugc_dd_entry* spline_record() {
    ugc_dd_entry* r = sec_dd_find_record("(spline)");
    EXPECT_NE(r, nullptr);
    r->adjust(r, nullptr);
    return r;
}

bool skipped(ugc_dd_entry* r, const char* name) {
    return (ugc_find_dd_entry(r, name)->kind & UGC_K_NOT_WRITTEN) != 0;
}

TEST(SplineRecord, RecomputableSplineWritesItsEndTangentsOnlyAndReadsTheRestBack) {
    ugc_dd_entry* r = spline_record();
    EXPECT_EQ(r->before_write, &spline_prewrite);
    sec_spline* s = cubic_spline_entity(true);
    const int32_t n = xar_count(&s->i_pnts);
    std::vector<double> own(&s->tangts[0][0], &s->tangts[0][0] + n * 3);
    EXPECT_EQ(spline_tangents_recomputable(reinterpret_cast<sec_entity*>(s)), 1);
    ASSERT_EQ(spline_prewrite(s, r, nullptr), 0);
    EXPECT_TRUE(skipped(r, "tangts"));
    EXPECT_FALSE(skipped(r, "end_tangts"));
    auto* ends = static_cast<double(*)[3]>(ugc_find_dd_entry(r, "end_tangts")->ext_addr);
    double want[3];
    cubic_der(k_params.front(), want);
    EXPECT_EQ(ends[0][0], want[0]);
    cubic_der(k_params.back(), want);
    EXPECT_EQ(ends[1][1], want[1]);
    spline_postwrite(s, r, nullptr);

    // Read back: the tangents are absent, the pair is in its outside place.
    xar_free(&s->tangts);
    const int32_t cond_before = s->tan_cond;
    ASSERT_EQ(spline_postread(s, r, nullptr), 0);
    ASSERT_EQ(xar_count(&s->tangts), n);
    EXPECT_EQ(s->tan_cond, cond_before);
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(s->tangts[k][c], own[k * 3 + c], 1e-12) << k << " " << c;
    release_sec_entity(reinterpret_cast<sec_entity*>(s));
}

TEST(SplineRecord, OtherTangentsAreWrittenInFullAndDefaultsComeBack) {
    ugc_dd_entry* r = spline_record();
    sec_spline* s = cubic_spline_entity(false);
    EXPECT_EQ(spline_tangents_recomputable(reinterpret_cast<sec_entity*>(s)), 0);
    spline_prewrite(s, r, nullptr);
    EXPECT_FALSE(skipped(r, "tangts"));
    EXPECT_TRUE(skipped(r, "end_tangts"));
    spline_postwrite(s, r, nullptr);
    EXPECT_TRUE(skipped(r, "tangts"));
    EXPECT_FALSE(skipped(r, "end_tangts"));
    // Tangents read are kept as they are.
    const double kept = s->tangts[2][1];
    spline_postread(s, r, nullptr);
    EXPECT_EQ(s->tangts[2][1], kept);
    release_sec_entity(reinterpret_cast<sec_entity*>(s));
}

TEST(SplineRecord, PeriodicSplineStoresNoTangents) {
    ugc_dd_entry* r = spline_record();
    auto* s = reinterpret_cast<sec_spline*>(alloc_spline());
    const int n = 7;
    resize_spline(reinterpret_cast<sec_entity*>(s), n);
    for (int k = 0; k < n; ++k) {
        s->params[k] = k;
        s->i_pnts[k][0] = std::cos(k * 2 * kPi / 6);
        s->i_pnts[k][1] = std::sin(k * 2 * kPi / 6);
        s->i_pnts[k][2] = 0;
    }
    std::memcpy(s->i_pnts[n - 1], s->i_pnts[0], sizeof(sec_vec3));
    s->tan_cond = SPL_COND_CLOSED;
    ASSERT_EQ(
        compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params, SPL_COND_CLOSED, &s->tangts[0][0]),
        SPL_OK);
    spline_prewrite(s, r, nullptr);
    EXPECT_TRUE(skipped(r, "tangts"));
    EXPECT_TRUE(skipped(r, "end_tangts"));
    spline_postwrite(s, r, nullptr);
    const double a = 2 * kPi / 6, size = 6 * std::sin(a) / (4 + 2 * std::cos(a));
    xar_free(&s->tangts);
    spline_postread(s, r, nullptr);
    ASSERT_EQ(xar_count(&s->tangts), n);
    EXPECT_EQ(s->tan_cond, SPL_COND_CLOSED);
    EXPECT_NEAR(s->tangts[1][0], -size * std::sin(a), 1e-12);
    EXPECT_NEAR(s->tangts[1][1], size * std::cos(a), 1e-12);
    release_sec_entity(reinterpret_cast<sec_entity*>(s));
}

TEST(SplineRecord, SecondDerivativeSplineStoresWhichEndsItHas) {
    ugc_dd_entry* r = sec_dd_find_record("(spline2ndDer)");
    ASSERT_NE(r, nullptr);
    r->adjust(r, nullptr);
    EXPECT_EQ(r->after_read, &spline2nd_postread);
    sec_entity* e = alloc_spline_w_2der();
    auto* s = reinterpret_cast<sec_spline2nd*>(e);
    resize_spline(e, 3);
    for (int k = 0; k < 3; ++k) {
        s->params[k] = k;
        s->i_pnts[k][0] = k;
        s->tangts[k][0] = 1;
    }
    const double end[3] = {0.5, -2, 0};
    set_spline_2der(e, end, 0);
    spline2nd_prewrite(s, r, nullptr);
    // Held by a second derivative: every tangent goes out.
    EXPECT_FALSE(skipped(r, "tangts"));
    auto* der2 = static_cast<double(*)[3]>(ugc_find_dd_entry(r, "end_2ndder")->ext_addr);
    auto* marks = static_cast<int32_t*>(ugc_find_dd_entry(r, "curvt_cond")->ext_addr);
    EXPECT_EQ(marks[0], 2);
    EXPECT_EQ(der2[1][0], 0.5);
    EXPECT_EQ(der2[1][1], -2.0);
    spline_postwrite(s, r, nullptr);

    // Read into a fresh spline: the end second derivative comes back from the outside place.
    sec_entity* read = alloc_spline_w_2der();
    auto* t = reinterpret_cast<sec_spline2nd*>(read);
    resize_spline(read, 3);
    for (int k = 0; k < 3; ++k) {
        t->params[k] = k;
        t->i_pnts[k][0] = k;
        t->tangts[k][0] = 1;
    }
    spline2nd_postread(t, r, nullptr);
    EXPECT_EQ(t->der2st, nullptr);
    ASSERT_NE(t->der2end, nullptr);
    EXPECT_EQ(t->der2end[0], 0.5);
    EXPECT_EQ(t->der2end[1], -2.0);
    release_sec_entity(e);
    release_sec_entity(read);
}

TEST(SplineRecord, SecondDerivativeSplineReadWithoutTangentsIsHeldByThem) {
    // A "(spline2ndDer)" record read with its end tangents and both end second derivatives but
    // no tangents: x = u^4 at u = 0, 1, 3, so P = 0, 1, 81, end tangents 0 and 108, end second
    // derivatives 0 and 108. Held by them, the middle tangent is
    //   (2 D1 (P1 - P0) / D0 + 2 D0 (P2 - P1) / D1 - D1 T0 - D0 T2 - D0 D1 / 6 (A0 - A2))
    //     / (D0 + D1) = (4 + 80 - 108 + 36) / 3 = 4,
    // where the plain spline of the points and end tangents would give 3.
    ugc_dd_entry* r = sec_dd_find_record("(spline2ndDer)");
    ASSERT_NE(r, nullptr);
    r->adjust(r, nullptr);
    auto* ends = static_cast<double(*)[3]>(ugc_find_dd_entry(r, "end_tangts")->ext_addr);
    auto* der2 = static_cast<double(*)[3]>(ugc_find_dd_entry(r, "end_2ndder")->ext_addr);
    auto* marks = static_cast<int32_t*>(ugc_find_dd_entry(r, "curvt_cond")->ext_addr);
    ASSERT_NE(ends, nullptr);
    ASSERT_NE(der2, nullptr);
    ASSERT_NE(marks, nullptr);
    std::memset(ends, 0, 2 * sizeof ends[0]);
    std::memset(der2, 0, 2 * sizeof der2[0]);
    ends[1][0] = 108;
    der2[1][0] = 108;
    marks[0] = 3;
    sec_entity* e = alloc_spline_w_2der();
    auto* s = reinterpret_cast<sec_spline2nd*>(e);
    s->tan_cond = SPL_COND_TAN_START | SPL_COND_TAN_END;
    const double u[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        xar_append(&s->params, 1, &u[k]);
        const double p[3] = {u[k] * u[k] * u[k] * u[k], 0, 0};
        xar_append(&s->i_pnts, 1, p);
    }
    ASSERT_EQ(xar_count(&s->tangts), 0);
    spline2nd_postread(s, r, nullptr);
    ASSERT_EQ(xar_count(&s->tangts), 3);
    EXPECT_EQ(s->tangts[0][0], 0.0);
    EXPECT_NEAR(s->tangts[1][0], 4.0, 1e-12);
    EXPECT_EQ(s->tangts[2][0], 108.0);
    ASSERT_NE(s->der2end, nullptr);
    EXPECT_EQ(s->der2end[0], 108.0);
    marks[0] = 0;
    release_sec_entity(e);
}

} // namespace
