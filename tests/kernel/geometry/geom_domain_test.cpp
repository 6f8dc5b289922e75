// Natural domains per surface type, rational limits of a quadratic B-spline direction, and the
// extension limits of spline data, against values worked out by hand from the closed forms of
// the test curves (a straight spline, the parabola (t, t^2)) and the weights of a conic span.
#include <geometry/geom_domain.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <spline/bsplsrf_iso.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The part accuracy of a part of size 1000 at relative accuracy 1e-7 (absolute about 1e-4), so
// that the accuracy floor of the limits stays below the values the tests work out.
struct domains : ::testing::Test {
    double saved_rel = 0.0;
    void SetUp() override {
        proc_test::ensure_ent_types();
        geometry_test::ensure_sec_ent_types();
        saved_rel = get_cur_rel_accuracy();
        set_cur_rel_accuracy(1e-7);
        ASSERT_LT(get_part_eps(), 1e-3);
    }
    void TearDown() override { set_cur_rel_accuracy(saved_rel); }
};
using GetGeomDomain = domains;
using SplineExtLimits = domains;
using SplsrfExtLimits = domains;
using BSplsrfExtLimits = domains;
using FilletExtLimits = domains;

TEST_F(GetGeomDomain, FlagsAndBoxesPerType) {
    const double unset = -7.0;
    auto check = [&](const geom_record* g, int fu, int fv, const double want[4]) {
        double box[4] = {unset, unset, unset, unset};
        int32_t flags[2] = {5, 5};
        ASSERT_EQ(get_geom_domain(g, box, flags), K_OK);
        EXPECT_EQ(flags[0], fu) << g->geom_type;
        EXPECT_EQ(flags[1], fv) << g->geom_type;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(box[k], want[k]) << g->geom_type << " " << k;
    };
    proc_test::srf_holder coons(COONS), tab(TAB_CYL), ruled(RULED_SRF), rev(SRF_REV),
        fillet(FILLET_SRF), cyl(CYLINDER), frgn(FRGNSRF);
    const double unit[4] = {0, 0, 1, 1}, u01[4] = {0, unset, 1, unset},
                 v01[4] = {unset, 0, unset, 1}, none[4] = {unset, unset, unset, unset};
    check(coons.g, 1, 1, unit);
    check(tab.g, 1, 0, u01);
    check(ruled.g, 1, 0, u01);
    check(rev.g, 0, 1, v01);
    check(fillet.g, 0, 1, v01);
    check(cyl.g, 0, 0, none);
    check(frgn.g, 0, 0, none);
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    };
    geom_test::srf_ptr spl = geom_test::make_splsrf({1, 2, 5}, {-1, 2}, f);
    const double sw[4] = {1, -1, 5, 2};
    check(spl->g, 1, 1, sw);
    geometry_test::bspline_data d;
    d.degree[0] = d.degree[1] = 1;
    d.u_knots = {-2, -2, 3, 3};
    d.v_knots = {0.5, 0.5, 4, 4};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    geometry_test::bspline_srf bs(d);
    const double bw[4] = {-2, 0.5, 3, 4};
    check(bs.g, 1, 1, bw);
    // 35 and codes outside 34..50: reported, no flags.
    for (int32_t code : {35, 33, 51}) {
        proc_test::srf_holder bad(PLANE);
        bad.g->geom_type = code;
        double box[4] = {unset, unset, unset, unset};
        int32_t flags[2] = {5, 5};
        const std::string msg =
            qb_test::stderr_of([&] { EXPECT_EQ(get_geom_domain(bad.g, box, flags), K_OK); });
        EXPECT_NE(msg.find("Unknown geom type " + std::to_string(code)), std::string::npos) << msg;
        EXPECT_EQ(flags[0], 0);
        EXPECT_EQ(flags[1], 0);
        EXPECT_EQ(box[0], unset);
        bad.g->geom_type = PLANE;
    }
}

TEST_F(SplineExtLimits, StraightSplineAndOtherCurves) {
    // A straight spline of length 10 (C'' = 0, |C'| = 10 over the curve's unit parameter): with
    // x = 0.2, A = 10 x = 2 and both limits are min(0.2, 2 / 10).
    sec_entity* s = proc_test::spline_ent({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}},
                                          {{20, 0, 0}, {20, 0, 0}, {20, 0, 0}}, {0, 0.25, 0.5});
    reinterpret_cast<sec_spline*>(s)->tan_cond = SEC_TAN_START | SEC_TAN_END;
    double lo = -1, hi = -1;
    ASSERT_EQ(spline_ext_limits(s, &lo, &hi, 0.2), K_OK);
    EXPECT_NEAR(lo, 0.2, 1e-9);
    EXPECT_NEAR(hi, 0.2, 1e-9);
    // A line is no spline: both limits are the wanted amount.
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(spline_ext_limits(line, &lo, &hi, 0.3), K_OK);
    EXPECT_EQ(lo, 0.3);
    EXPECT_EQ(hi, 0.3);
    EXPECT_EQ(spline_ext_limits(nullptr, &lo, &hi, 0.3), K_INVALID_INPUT);
    release_sec_entity(s);
    release_sec_entity(line);
}

// The limits of the parabola (t, t^2) at its start and end for x = 0.1, worked out by hand (see
// ParabolaEndsByHand).
double parabola_limit(int end) {
    const double x = 0.1, L = std::sqrt(5.0) / 2 + std::asinh(2.0) / 4, A = L * x;
    const double pi2 = 9.869604401089358;
    if (end == 0) {
        const double w0 = pi2 * x * x * std::sqrt(2.0) / 16.0;
        return std::min({x, A / 1.0, std::sqrt(2 * w0 / 2.0)});
    }
    const double c = 1.25, F = (A / std::sqrt(5.0)) / c, r = std::sqrt(1 - F);
    return std::min(x, std::min(std::fabs((1 + r) * c), std::fabs((1 - r) * c)));
}

TEST_F(SplineExtLimits, ParabolaEndsByHand) {
    // C(t) = (t, t^2, 0) on [0, 1], reproduced exactly by the Hermite spline through t = 0, 0.5,
    // 1 with the tangents (1, 2t). Length L = sqrt(5)/2 + asinh(2)/4; x = 0.1, A = L x.
    sec_entity* s = proc_test::spline_ent({{0, 0, 0}, {0.5, 0.25, 0}, {1, 1, 0}},
                                          {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}, {0, 0.5, 1});
    reinterpret_cast<sec_spline*>(s)->tan_cond = SEC_TAN_START | SEC_TAN_END;
    const double x = 0.1, L = std::sqrt(5.0) / 2 + std::asinh(2.0) / 4, A = L * x;
    const double pi2 = 9.869604401089358;
    // Start: C' = (1, 0), C'' = (0, 2) are perpendicular; k = 2, w = pi^2 x^2 sqrt2 / (4 k^2).
    const double w0 = pi2 * x * x * std::sqrt(2.0) / 16.0;
    const double want_lo = std::min({x, A / 1.0, std::sqrt(2 * w0 / 2.0)});
    // End: C' = (1, 2), C'' = (0, 2): b = 4, c = 5/4 (negated at the end), F = (A / sqrt5) / c;
    // candidates (1 +- sqrt(1 - F)) (-c), the smaller in size; the curvature cap does not bite.
    const double c = 1.25, F = (A / std::sqrt(5.0)) / c, r = std::sqrt(1 - F);
    const double want_hi = std::min(x, std::min(std::fabs((1 + r) * c), std::fabs((1 - r) * c)));
    double lo = -1, hi = -1;
    ASSERT_EQ(spline_ext_limits(s, &lo, &hi, x), K_OK);
    EXPECT_NEAR(lo, want_lo, 1e-6);
    EXPECT_NEAR(hi, want_hi, 1e-6);
    EXPECT_LT(want_lo, x); // the cases bite: neither is the wanted amount
    EXPECT_LT(want_hi, 0.05);
    release_sec_entity(s);
}

TEST_F(SplsrfExtLimits, ParabolicIsoLinesCutTheUMargins) {
    // The surface (u, v, u^2) over u in {0, 0.5, 1}, v in {0, 1}: the lines along v are straight
    // (their limit is the wanted amount), those along u are the parabola (t, v, t^2), which cuts
    // the low u margin to its start limit and the high one to its end limit.
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{u, v, u * u}, {1, 0, 2 * u}, {0, 1, 0}, {0, 0, 0}};
    };
    geom_test::srf_ptr s = geom_test::make_splsrf({0, 0.5, 1}, {0, 1}, f);
    const double want[2] = {0.1, 0.2};
    double m[4];
    ASSERT_EQ(splsrf_ext_limits(m, &s->prim()->splsrf, want), K_OK);
    const double expect[4] = {parabola_limit(0), 0.2, parabola_limit(1), 0.2};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m[k], expect[k], 1e-6) << k;
    EXPECT_EQ(splsrf_ext_limits(nullptr, &s->prim()->splsrf, want), K_INVALID_INPUT);
}

TEST_F(BSplsrfExtLimits, ParabolicColumnsCutTheUMargins) {
    // The same surface as a B-spline: quadratic in u with the Bezier net of (t, t^2), linear in v.
    geometry_test::bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 1, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    for (int32_t type : {B_SPLSRF, HUGE_B_SPLSRF}) {
        geometry_test::bspline_srf bs(d, type);
        const double want[2] = {0.1, 0.2};
        double m[4];
        ASSERT_EQ(b_splsrf_ext_limits(m, bs.prim(), type, want), K_OK);
        const double expect[4] = {parabola_limit(0), 0.2, parabola_limit(1), 0.2};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(m[k], expect[k], 1e-6) << type << " " << k;
    }
}

TEST_F(FilletExtLimits, StraightSplinesWithPerpendicularSpokes) {
    // Points (w, 1, 0), centres (w, 0, 0), tangent (1, 0, 0) over w in [0, 1]: the spokes stay
    // perpendicular to the tangent, so the v margins are the splines' own (the wanted amount).
    proc_test::srf_holder s(FILLET_SRF);
    std::vector<proc_test::fillet_sample> samples;
    for (double w : {0.0, 0.5, 1.0})
        samples.push_back({w, {w, 1, 0}, {1, 0, 0}, {w, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    proc_test::make_fillet(s, samples, 0.0, 1.0, 0.0, 1.0, SEC_TAN_START | SEC_TAN_END);
    const double want[2] = {0.4, 0.25};
    double m[4];
    ASSERT_EQ(fillet_ext_limits(want, &s.prim()->fillet_srf, m), K_OK);
    const double expect[4] = {0.4, 0.25, 0.4, 0.25};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m[k], expect[k], 1e-9) << k;
    EXPECT_EQ(fillet_ext_limits(want, nullptr, m), K_INVALID_INPUT);
}

TEST(BSplsrfRationalLimits, ConicSpanStopsWhereItsWeightVanishes) {
    // u: degree 2, knots (0, 0, 0, 2, 2, 2); row weights (1, 2, 4) give w(t) = (1 + t)^2, zero at
    // t = -1, i.e. u = -2; the other row (1, 1, 1) never vanishes. v: degree 1 keeps HUGE.
    geometry_test::bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 2, 2, 2};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    d.weights = {1, 1, 2, 1, 4, 1};
    for (int32_t type : {B_SPLSRF, HUGE_B_SPLSRF}) {
        geometry_test::bspline_srf bs(d, type);
        double box[4];
        ASSERT_EQ(b_splsrf_rational_limits(bs.g, box), K_OK);
        EXPECT_NEAR(box[0], -2.0, 1e-12) << type;
        EXPECT_EQ(box[1], -GEOM_HUGE_LIMIT);
        EXPECT_EQ(box[2], GEOM_HUGE_LIMIT);
        EXPECT_EQ(box[3], GEOM_HUGE_LIMIT);
    }
    // Without weights: HUGE everywhere.
    d.weights.clear();
    geometry_test::bspline_srf plain(d);
    double box[4];
    ASSERT_EQ(b_splsrf_rational_limits(plain.g, box), K_OK);
    EXPECT_EQ(box[0], -GEOM_HUGE_LIMIT);
    EXPECT_EQ(b_splsrf_rational_limits(nullptr, box), K_INVALID_INPUT);
}

} // namespace

namespace {

using CylSplsrfExtLimits = domains;

TEST_F(CylSplsrfExtLimits, ULinesTakeTheWantedAmountPerParameter) {
    // (radius, angle, height) = (1 + u^2, v, u) over u in {0, 1, 2}, v in {0, 1}. The lines along
    // u are (1 + 4t^2, v, 2t) over the unit parameter t = u / 2; the wanted u amount 0.1 is first
    // divided by the larger end parameter 2, so x = 0.05. The lines along v are straight: the
    // wanted v amount 0.2 stays.
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{1 + u * u, v, u}, {2 * u, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    };
    srf_local_sys sys;
    geometry_test::identity_frame().to(sys);
    geom_test::srf_ptr s = geom_test::make_cyl_splsrf(sys, {0, 1, 2}, {0, 1}, f);
    const double x = 0.05, pi2 = 9.869604401089358;
    const double L = std::sqrt(17.0) + std::asinh(4.0) / 4, A = L * x;
    // Start: C' = (0, 0, 2) normal to C'' = (8, 0, 0), k = 2.
    const double w0 = pi2 * x * x * std::sqrt(2.0) / 16.0;
    const double lo = std::min({x, A / 2.0, std::sqrt(2 * w0 / 8.0)});
    // End: C' = (8, 0, 2), C'' = (8, 0, 0): b = 64, c = 68 / 64, F = (A / sqrt 68) / c.
    const double c = 68.0 / 64.0, F = (A / std::sqrt(68.0)) / c, r = std::sqrt(1 - F);
    const double hi = std::min(x, std::min((1 + r) * c, (1 - r) * c));
    const double want[2] = {0.1, 0.2};
    double m[4];
    ASSERT_EQ(cyl_splsrf_ext_limits(&s->prim()->cyl_splsrf, m, want), K_OK);
    EXPECT_NEAR(m[0], lo, 1e-6);
    EXPECT_NEAR(m[1], 0.2, 1e-9);
    EXPECT_NEAR(m[2], hi, 1e-6);
    EXPECT_NEAR(m[3], 0.2, 1e-9);
    EXPECT_LT(hi, lo); // both cut, differently
    EXPECT_EQ(cyl_splsrf_ext_limits(nullptr, m, want), K_INVALID_INPUT);
}

TEST_F(FilletExtLimits, TiltedTangentBeyondTheEndsDropsTheVMargins) {
    // The tangent spline (1, w (w - 1), 0) leaves the spokes (0, 1, 0) at once beyond w = 0 and
    // w = 1: each v margin is halved below 0.0001 and dropped; the u margins stay.
    proc_test::srf_holder s(FILLET_SRF);
    std::vector<proc_test::fillet_sample> samples;
    for (double w : {0.0, 0.5, 1.0})
        samples.push_back({w,
                           {w, 1, 0},
                           {1, 0, 0},
                           {w, 0, 0},
                           {1, 0, 0},
                           {1, w * (w - 1), 0},
                           {0, 2 * w - 1, 0}});
    proc_test::make_fillet(s, samples, 0.0, 1.0, 0.0, 1.0, SEC_TAN_START | SEC_TAN_END);
    const double want[2] = {0.4, 0.25};
    double m[4];
    ASSERT_EQ(fillet_ext_limits(want, &s.prim()->fillet_srf, m), K_OK);
    EXPECT_EQ(m[0], 0.4);
    EXPECT_EQ(m[1], 0.0);
    EXPECT_EQ(m[2], 0.4);
    EXPECT_EQ(m[3], 0.0);
}

} // namespace
