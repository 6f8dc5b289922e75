// uv boxes around a surface's envlp: margins as fractions of the span, cut to stay within one
// period, stopped at singular lines (flagged); the clipping of a box where the surface turns
// back on itself (a cone beyond its apex); the angle ranges and curve limits per type.
#include <topology/uv_box_margins.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/sec_entity.h>
#include <store/geom_records.h>
#include <topology/srf_sing_lines.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"

namespace {

using namespace geometry_test;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Singular lines as the search would report them for the test surfaces: a cone's apex is the
// line v = 0 (radius v tan a); a sphere-shaped torus (radius1 0) has its poles at v = +-pi/2,
// reported here with the upper pole one period off (3 pi / 2) to be brought back.
int test_sing_lines(const geom_record* srf, const double*, srf_sing_lines* out) {
    if (srf->geom_type == CONE) {
        out->param[0] = 0.0;
        out->tol[0] = 1e-9;
        out->dir[0] = 0;
        return 1;
    }
    if (srf->geom_type == TORUS && srf->srf_prim_ptr->torus.radius1 == 0.0) {
        out->param[0] = 1.5 * kPi;
        out->param[1] = 0.5 * kPi;
        out->tol[0] = out->tol[1] = 1e-9;
        out->dir[0] = out->dir[1] = 0;
        return 2;
    }
    return 0;
}

struct sing_binding {
    sing_binding() { tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&test_sing_lines)); }
    ~sing_binding() { tal_bind(CALC_SING_NAME, tal_call_get_default()); }
};

struct around_case {
    const char* name;
    double umin, umax, vmin, vmax; // the cylinder's envlp
    double low, high;              // fractions in both directions
    double box[4];                 // expected (umin, vmin, umax, vmax)
};

TEST(UvBoxAroundEnvlp, CylinderMarginsWithinOnePeriod) {
    // The u margins of a periodic direction are cut to (P - S) / 2 only when both together
    // would pass one period; v is not periodic and grows by the whole fractions.
    const double cap = (kTwoPi - 5.0) / 2.0;
    const around_case cases[] = {
        {"full turn: no room", 0, kTwoPi, 0, 1, 0.1, 0.1, {0, -0.1, kTwoPi, 1.1}},
        {"room for both", 0, 5, 0, 2, 0.1, 0.1, {-0.5, -0.2, 5.5, 2.2}},
        {"cut to half the rest", 0, 5, 0, 2, 0.2, 0.2, {-cap, -0.4, 5 + cap, 2.4}},
        {"one side only", 1, 2, 0, 1, 0.0, 0.5, {1, 0, 2.5, 1.5}},
        {"flat span counts as 1", 1, 2, 3, 3, 0.25, 0.25, {0.75, 2.75, 2.25, 3.25}},
    };
    for (const around_case& c : cases) {
        SCOPED_TRACE(c.name);
        srf_handle cyl = make_cylinder(tilted_frame(), 1.5, c.vmin, c.vmax);
        cyl->envlp[0][0] = c.umin;
        cyl->envlp[1][0] = c.umax;
        const int32_t flags[2] = {1, 0};
        const double periods[2] = {kTwoPi, 0};
        const double low[2] = {c.low, c.low}, high[2] = {c.high, c.high};
        double box[4];
        int32_t hits[4] = {7, 7, 7, 7};
        ASSERT_EQ(uv_box_around_envlp(cyl.get(), flags, periods, low, high, box, hits, 0), K_OK);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(box[i], c.box[i], 1e-12) << i;
            EXPECT_EQ(hits[i], 0) << i;
        }
        // The same through the surface's own periodicity, written into its envlp.
        ASSERT_EQ(adjust_uv_box_periods_hits(cyl.get(), low, high, hits), K_OK);
        EXPECT_NEAR(cyl->envlp[0][0], c.box[0], 1e-12);
        EXPECT_NEAR(cyl->envlp[0][1], c.box[1], 1e-12);
        EXPECT_NEAR(cyl->envlp[1][0], c.box[2], 1e-12);
        EXPECT_NEAR(cyl->envlp[1][1], c.box[3], 1e-12);
    }
}

TEST(UvBoxAroundEnvlp, StopsAtSingularLinesAndFlagsTheSide) {
    sing_binding bound;
    // Cone apex (v = 0) 0.05 below vmin, margin 0.1 of a span of 1: the low side stops there.
    srf_handle cone = make_cone(identity_frame(), 0.3, 0.05, 1.05);
    const double low[2] = {0.1, 0.1}, high[2] = {0.1, 0.1};
    double box[4];
    int32_t hits[4];
    ASSERT_EQ(adjust_uv_box_periods_hits(cone.get(), low, high, hits), K_OK);
    EXPECT_DOUBLE_EQ(cone->envlp[0][1], 0.0);
    EXPECT_DOUBLE_EQ(cone->envlp[1][1], 1.15);
    EXPECT_EQ(hits[0], 0);
    EXPECT_EQ(hits[1], 1);
    EXPECT_EQ(hits[2], 0);
    EXPECT_EQ(hits[3], 0);
    // The apex is one point: every u gives the same point there.
    double p0[3], p1[3];
    const double a[2] = {0.0, 0.0}, b[2] = {2.0, 0.0};
    ASSERT_EQ(eval_srf(cone.get(), a, p0, nullptr, nullptr, nullptr), K_OK);
    ASSERT_EQ(eval_srf(cone.get(), b, p1, nullptr, nullptr, nullptr), K_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p0[i], p1[i], 1e-12);

    // A sphere's poles (v periodic on the torus), the upper one reported a period away: both
    // v sides stop at +-pi/2; u (full turn) keeps its span.
    srf_handle sphere = make_torus(identity_frame(), 0.0, 2.0, -1.4, 1.4);
    const int32_t flags[2] = {1, 1};
    const double periods[2] = {kTwoPi, kTwoPi};
    const double wide[2] = {0.2, 0.2};
    ASSERT_EQ(uv_box_around_envlp(sphere.get(), flags, periods, wide, wide, box, hits, 0), K_OK);
    EXPECT_NEAR(box[1], -0.5 * kPi, 1e-12);
    EXPECT_NEAR(box[3], 0.5 * kPi, 1e-12);
    EXPECT_NEAR(box[0], 0.0, 1e-12);
    EXPECT_NEAR(box[2], kTwoPi, 1e-12);
    EXPECT_EQ(hits[1], 1);
    EXPECT_EQ(hits[3], 1);
    EXPECT_EQ(hits[0], 0);
    // Margins that do not reach a pole leave the sides unflagged.
    const double narrow[2] = {0.02, 0.02};
    ASSERT_EQ(uv_box_around_envlp(sphere.get(), flags, periods, narrow, narrow, box, hits, 0),
              K_OK);
    EXPECT_NEAR(box[1], -1.4 - 0.056, 1e-12);
    EXPECT_NEAR(box[3], 1.4 + 0.056, 1e-12);
    EXPECT_EQ(hits[1] + hits[3], 0);
}

TEST(UvBoxAroundEnvlp, BadInputIsRefused) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0);
    const double f[2] = {0.1, 0.1}, nan[2] = {std::nan(""), 0.1};
    double box[4] = {1, 2, 3, 4};
    EXPECT_EQ(uv_box_around_envlp(nullptr, nullptr, nullptr, f, f, box, nullptr, 0),
              K_INVALID_INPUT);
    EXPECT_EQ(uv_box_around_envlp(cyl.get(), nullptr, nullptr, nan, f, box, nullptr, 0),
              K_INVALID_INPUT);
    EXPECT_EQ(box[0], 1.0);
    EXPECT_EQ(adjust_uv_box_periods(nullptr, f, f), K_INVALID_INPUT);
    EXPECT_EQ(adjust_uv_box_w_srf(nullptr, box, 0.1, 0.1), K_INVALID_INPUT);
    EXPECT_EQ(srf_param_margins(cyl.get(), nullptr, f), K_INVALID_INPUT);
    EXPECT_EQ(srf_curve_limit_box(nullptr, box), K_INVALID_INPUT);
    int32_t flags[2];
    EXPECT_EQ(srf_angle_ranges(nullptr, box, flags), K_INVALID_INPUT);
    EXPECT_EQ(fillet_srf_radius(cyl.get(), nullptr), -1);
    EXPECT_EQ(fillet_srf_flag_get(nullptr), -1);
}

TEST(AdjustUvBoxWSrf, WidensInCallerOrderAndClipsBeyondAnApex) {
    // A plane: (umin, umax, vmin, vmax) grown by 10% and 5% of its spans on both sides.
    srf_handle plane = make_plane(tilted_frame(), 0, 0, 1, 2);
    double box[4] = {0, 1, 0, 2};
    ASSERT_EQ(adjust_uv_box_w_srf(plane.get(), box, 0.1, 0.05), K_OK);
    EXPECT_NEAR(box[0], -0.1, 1e-12);
    EXPECT_NEAR(box[1], 1.1, 1e-12);
    EXPECT_NEAR(box[2], -0.1, 1e-12);
    EXPECT_NEAR(box[3], 2.1, 1e-12);
    // One-sided: twice the fraction toward its sign, envlp order.
    double plain[4] = {0, 0, 1, 2};
    ASSERT_EQ(adjust_uv_box_w_srf_plain(plane.get(), plain, -0.1, 0.25), K_OK);
    EXPECT_NEAR(plain[0], -0.2, 1e-12);
    EXPECT_NEAR(plain[1], 0.0, 1e-12);
    EXPECT_NEAR(plain[2], 1.0, 1e-12);
    EXPECT_NEAR(plain[3], 3.0, 1e-12);

    // A cone (apex at v = 0) with envlp v in [0.5, 2], asked down to v = -1: halving the
    // distance gives -0.25 (Su reversed), 0.125 (|Su|^2 sixteen times smaller than at 0.5),
    // then 0.3125 (ratio 2.56): kept. The high side lies inside and is not touched.
    srf_handle cone = make_cone(tilted_frame(), 0.4, 0.5, 2.0);
    double cbox[4] = {0, -1, kTwoPi, 2};
    ASSERT_EQ(srf_domain_clip_box(cone.get(), cbox), K_OK);
    EXPECT_DOUBLE_EQ(cbox[1], 0.3125);
    EXPECT_DOUBLE_EQ(cbox[3], 2.0);
    EXPECT_DOUBLE_EQ(cbox[0], 0.0);
    EXPECT_DOUBLE_EQ(cbox[2], kTwoPi);
}

TEST(SrfAngleRanges, AngleDirectionsPerType) {
    struct angle_case {
        const char* name;
        srf_handle srf;
        int32_t flags[2];
        double box[4];
    };
    angle_case cases[] = {
        {"cylinder", make_cylinder(identity_frame(), 1.0), {1, 0}, {-kPi, 0, kPi, 0}},
        {"cone", make_cone(identity_frame(), 0.3), {1, 0}, {-kPi, 0, kPi, 0}},
        {"torus", make_torus(identity_frame(), 3.0, 1.0), {1, 1}, {-kPi, -kPi, kPi, kPi}},
        {"plane", make_plane(identity_frame()), {0, 0}, {0, 0, 0, 0}},
    };
    for (angle_case& c : cases) {
        SCOPED_TRACE(c.name);
        double box[4];
        int32_t flags[2] = {9, 9};
        ASSERT_EQ(srf_angle_ranges(c.srf.get(), box, flags), K_OK);
        EXPECT_EQ(flags[0], c.flags[0]);
        EXPECT_EQ(flags[1], c.flags[1]);
        for (int k = 0; k < 2; ++k)
            if (c.flags[k]) {
                EXPECT_DOUBLE_EQ(box[k], c.box[k]);
                EXPECT_DOUBLE_EQ(box[2 + k], c.box[2 + k]);
            }
    }
    // A ruled surface: v (between its two curves) is flagged and [0, 1].
    srf_handle ruled = new_surface(RULED_SRF, 0, 0, 1, 1);
    double box[4];
    int32_t flags[2];
    ASSERT_EQ(srf_angle_ranges(ruled.get(), box, flags), K_OK);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(box[1], 0.0);
    EXPECT_EQ(box[3], 1.0);
}

int limits_0_3(const sec_entity*, double* lim) {
    lim[0] = -0.5;
    lim[1] = 3.0;
    return K_OK;
}

TEST(SrfCurveLimitBox, CurveDirectionNarrowedByItsLimits) {
    srf_handle plane = make_plane(identity_frame());
    double box[4];
    ASSERT_EQ(srf_curve_limit_box(plane.get(), box), K_OK);
    EXPECT_EQ(box[0], -UV_BOX_HUGE);
    EXPECT_EQ(box[1], -UV_BOX_HUGE);
    EXPECT_EQ(box[2], UV_BOX_HUGE);
    EXPECT_EQ(box[3], UV_BOX_HUGE);

    // Only the curve's kind is read here; its limits come from the bound function.
    sec_entity curve{};
    curve.type = SEC_ENT_B_SPLINE;
    sec_entity* bspl = &curve;
    tal_bind(BSPLINE_PARAM_LIMITS_NAME, reinterpret_cast<tal_func>(&limits_0_3));
    srf_handle tab = new_surface(TAB_CYL, 0, 0, 1, 1);
    srf_handle rev = new_surface(SRF_REV, 0, 0, 1, 1);
    tab->srf_prim_ptr->tab_cyl.curve = bspl;
    rev->srf_prim_ptr->srf_rev.curve = bspl;
    ASSERT_EQ(srf_curve_limit_box(tab.get(), box), K_OK);
    EXPECT_EQ(box[0], -0.5);
    EXPECT_EQ(box[2], 3.0);
    EXPECT_EQ(box[1], -UV_BOX_HUGE);
    EXPECT_EQ(box[3], UV_BOX_HUGE);
    ASSERT_EQ(srf_curve_limit_box(rev.get(), box), K_OK);
    EXPECT_EQ(box[1], -0.5);
    EXPECT_EQ(box[3], 3.0);
    EXPECT_EQ(box[0], -UV_BOX_HUGE);
    tal_bind(BSPLINE_PARAM_LIMITS_NAME, tal_call_get_default());
    // Unbound: no narrowing.
    ASSERT_EQ(srf_curve_limit_box(tab.get(), box), K_OK);
    EXPECT_EQ(box[0], -UV_BOX_HUGE);
    tab->srf_prim_ptr->tab_cyl.curve = nullptr;
    rev->srf_prim_ptr->srf_rev.curve = nullptr;
}

TEST(SrfParamMargins, AnalyticTypesTakeTheWantedExtension) {
    const double ext[2] = {0.25, 0.75};
    srf_handle surfaces[] = {make_plane(identity_frame()), make_cylinder(identity_frame(), 1.0),
                             make_torus(identity_frame(), 3.0, 1.0)};
    for (const srf_handle& s : surfaces) {
        double m[4];
        ASSERT_EQ(srf_param_margins(s.get(), m, ext), K_OK);
        EXPECT_EQ(m[0], 0.25);
        EXPECT_EQ(m[2], 0.25);
        EXPECT_EQ(m[1], 0.75);
        EXPECT_EQ(m[3], 0.75);
        ASSERT_EQ(srf_param_margins_equal(s.get(), m, 0.4), K_OK);
        for (double x : m)
            EXPECT_EQ(x, 0.4);
    }
}

} // namespace
