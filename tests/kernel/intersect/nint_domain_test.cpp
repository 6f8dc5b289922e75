// Grid sizing, the pair tolerance and scale, and the moves within parameter domains, against
// values worked out by hand: line counts and their caps, the thickness of a cylinder over a
// plane, sides of a plane, bands, widened boxes, period shifts, ray exits, projections onto a
// cylinder and the collapsed line of a cone's apex.
#include <intersect/nint_domain.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <intersect/nint_grid.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <topology/brep_model.h>
#include <topology/srf_outline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/procedural.h"
#include "store_test/feature_part.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

// A feature's id context whose fixes a test sets.
struct NintDomain : store_test::feature_part_test {
    void SetUp() override {
        gt::ensure_sec_ent_types();
        feature_part_test::SetUp();
    }
};

gt::srf_handle typed(int32_t type, double umin, double vmin, double umax, double vmax) {
    return gt::new_surface(type, umin, vmin, umax, vmax);
}

// ---- grid_param_count --------------------------------------------------------------------------

TEST_F(NintDomain, GridParamCountWidensCountsAndCaps) {
    struct row {
        int32_t type1, type2;
        int index;
        double lo, hi, env_lo, env_hi, spacing;
        int32_t other, fix458;
        double want_lo, want_hi;
        int32_t want_count, want_kind, want_flag;
    };
    const double w0 = 1.00001 * 0 - 0.00001 * 10, w1 = 1.00001 * 10 - 0.00001 * 0;
    const row rows[] = {
        // A cylinder gridded across (index 0): one interval over the widened range; a plane
        // partner: kind 0; a cylinder partner: kind 2 with flag 0.
        {PLANE, CYLINDER, 0, 0, 10, 0, 10, 1, 10, 0, w0, w1, 1, 0, 1},
        {CYLINDER, CYLINDER, 0, 0, 10, 0, 10, 1, 10, 0, w0, w1, 1, 2, 0},
        {CONE, PLANE, 0, 0, 10, 0, 10, 100, 10, 0, w0, w1, 1, 2, 0},
        {CONE, FILLET_SRF, 0, 0, 10, 0, 10, 100, 10, 0, w0, w1, 1, 2, 1},
        // A plane along its u (index 1): round(10.0002 + 1) = 11 lines; a fillet under a plane
        // partner: kind 1, flag 0.
        {PLANE, FILLET_SRF, 1, 0, 10, 0, 10, 1, 10, 0, w0, w1, 11, 1, 0},
        {PLANE, PLANE, 1, 0, 10, 0, 10, 1, 10, 0, w0, w1, 11, 0, 1},
        // Far beyond the envelope [0, 10] the ends are pulled in to 0.49 spacing outside it:
        // round(10.98 + 1) = 12.
        {PLANE, PLANE, 1, -100, 100, 0, 10, 1, 10, 0, -0.49, 10.49, 12, 0, 1},
        // 1001 lines wanted: capped by 40, or with a CYL_SPLSRF across and fix 458 by
        // 524288 / (101 x 24) = 216 -> 120, or for 301 other lines by 72 -> 71.
        {PLANE, PLANE, 0, 0, 10, 0, 10, 0.01, 100, 0, w0, w1, 40, 0, 1},
        {PLANE, CYL_SPLSRF, 0, 0, 10, 0, 10, 0.01, 100, 1, w0, w1, 120, 0, 1},
        {PLANE, CYL_SPLSRF, 0, 0, 10, 0, 10, 0.01, 300, 1, w0, w1, 71, 0, 1},
        {PLANE, CYL_SPLSRF, 0, 0, 10, 0, 10, 0.01, 300, 0, w0, w1, 40, 0, 1},
        {PLANE, CYL_SPLSRF, 1, 0, 10, 0, 10, 0.01, 100, 1, w0, w1, 40, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type1 << " " << r.type2 << " " << r.index << " "
                                        << r.spacing << " " << r.other);
        fix(458, r.fix458 != 0);
        const int k = 1 - r.index;
        gt::srf_handle s1 = typed(r.type1, 0, 0, 1, 1);
        double env[2][2] = {{0, 0}, {1, 1}};
        env[0][k] = r.env_lo;
        env[1][k] = r.env_hi;
        gt::srf_handle s2 = typed(r.type2, env[0][0], env[0][1], env[1][0], env[1][1]);
        double ranges[2][2][2] = {};
        ranges[1][k][0] = r.lo; // entry a = 1
        ranges[1][k][1] = r.hi;
        const double spacings[2] = {r.spacing, r.spacing};
        double range[2], spacing_out[2] = {0, 0};
        int32_t counts[2] = {0, 0}, kind = -7, flag = -7;
        counts[r.index] = r.other;
        ASSERT_EQ(grid_param_count(s1.get(), s2.get(), ranges, 1, r.index, spacings, range, counts,
                                   spacing_out, &kind, &flag),
                  0);
        EXPECT_NEAR(range[0], r.want_lo, 1e-12);
        EXPECT_NEAR(range[1], r.want_hi, 1e-12);
        EXPECT_EQ(counts[k], r.want_count);
        EXPECT_EQ(counts[r.index], r.other);
        EXPECT_NEAR(spacing_out[k], (r.want_hi - r.want_lo) / r.want_count, 1e-12);
        EXPECT_EQ(kind, r.want_kind);
        EXPECT_EQ(flag, r.want_flag);
    }
    gt::srf_handle s = typed(PLANE, 0, 0, 1, 1);
    double ranges[1][2][2] = {};
    const double bad[2] = {0.0, NAN};
    double range[2], sp[2];
    int32_t counts[2] = {0, 0}, kind, flag;
    EXPECT_EQ(
        grid_param_count(s.get(), s.get(), ranges, 0, 0, bad, range, counts, sp, &kind, &flag),
        K_INVALID_INPUT);
    EXPECT_EQ(
        grid_param_count(s.get(), s.get(), ranges, 0, 2, bad, range, counts, sp, &kind, &flag),
        K_INVALID_INPUT);
    EXPECT_EQ(
        grid_param_count(nullptr, s.get(), ranges, 0, 0, bad, range, counts, sp, &kind, &flag),
        K_INVALID_INPUT);
    // A range that is not finite, or a negative count of the other parameter.
    const double good[2] = {1.0, 1.0};
    ranges[0][1][1] = NAN;
    EXPECT_EQ(
        grid_param_count(s.get(), s.get(), ranges, 0, 0, good, range, counts, sp, &kind, &flag),
        K_INVALID_INPUT);
    ranges[0][1][1] = 1e300;
    ranges[0][1][0] = -1e300;
    counts[0] = 3;
    // A count past any integer is held by the caps.
    const double tiny[2] = {1e-300, 1e-300};
    ASSERT_EQ(
        grid_param_count(s.get(), s.get(), ranges, 0, 0, tiny, range, counts, sp, &kind, &flag), 0);
    EXPECT_EQ(counts[1], 40);
    counts[0] = -1;
    EXPECT_EQ(
        grid_param_count(s.get(), s.get(), ranges, 0, 0, good, range, counts, sp, &kind, &flag),
        K_INVALID_INPUT);
}

// ---- pair scale and tolerance ------------------------------------------------------------------

// A cylinder of radius 1 lying at height 5 over a plane (both in a tilted frame): its outline is
// 2 thick along the plane's normal, so the scale is 1. A parallel plane has thickness 0.
TEST_F(NintDomain, PairScaleIsHalfTheThicknessAlongTheNormal) {
    const gt::frame f = gt::tilted_frame();
    gt::srf_handle pl = gt::make_plane(f, -10, -10, 10, 10);
    // The cylinder's axis along the frame's x, 5 above the plane.
    gt::frame cf;
    for (int i = 0; i < 3; ++i) {
        cf.x[i] = f.y[i];
        cf.y[i] = f.z[i];
        cf.z[i] = f.x[i];
    }
    f.point(0, 0, 5, cf.o);
    gt::srf_handle cyl = gt::make_cylinder(cf, 1.0, -2, 2);
    surface_outline(cyl.get(), nullptr, nullptr, cyl->outline);
    for (bool coarse : {false, true}) {
        fix(1926, coarse);
        EXPECT_NEAR(srf_pair_scale(pl.get(), cyl.get()), 1.0, 1e-9);
    }
    gt::frame up = f;
    f.point(0, 0, 3, up.o);
    gt::srf_handle pl2 = gt::make_plane(up, -1, -1, 1, 1);
    surface_outline(pl2.get(), nullptr, nullptr, pl2->outline);
    EXPECT_NEAR(srf_pair_scale(pl.get(), pl2.get()), 0.0, 1e-9);
    EXPECT_EQ(srf_pair_scale(nullptr, pl2.get()), get_part_size());

    // The tolerance: switch off, 4 x the relative accuracy; on, the thin pair's scale over the
    // part size (its scale is raised to 1e-9), the cylinder's by the part accuracy's test.
    const double rel = get_rel_part_eps_abs_acc();
    const int old = nint_set_pair_tol_switch(0);
    EXPECT_EQ(nint_pair_tol(pl.get(), cyl.get()), 4.0 * rel);
    nint_set_pair_tol_switch(1);
    EXPECT_NEAR(nint_pair_tol(pl.get(), pl2.get()), 1e-9 / get_part_size(), 1e-24);
    const double want = 0.4 * get_part_eps() > 1.0 ? 1.0 / get_part_size() : 0.4 * rel;
    EXPECT_NEAR(nint_pair_tol(pl.get(), cyl.get()), want, 1e-9 * want);
    nint_set_pair_tol_switch(old);
}

// P = (exp(k u), v, 0) over [0, 1]^2: |Su|^2 grows by exp(2 k 0.51) from the centre to 1 percent
// past u = 1: more than 1e5 for k = 12, 164 for k = 5.
int exp_srf(intptr_t id, const double uv[2], double p[3], double d1[2][3], double d2[3][3],
            double n[3]) {
    const double k = static_cast<double>(id), e = std::exp(k * uv[0]);
    const double pp[3] = {e, uv[1], 0}, su[3] = {k * e, 0, 0}, sv[3] = {0, 1, 0};
    if (p)
        std::memcpy(p, pp, sizeof pp);
    if (d1) {
        std::memcpy(d1[0], su, sizeof su);
        std::memcpy(d1[1], sv, sizeof sv);
    }
    if (d2)
        std::memset(d2, 0, sizeof(double[3][3]));
    if (n) {
        n[0] = n[1] = 0;
        n[2] = 1;
    }
    return 0;
}

TEST_F(NintDomain, BadlyParametrisedSurfacesAreFoundWithTheirFix) {
    gt::srf_handle steep = gt::make_frgnsrf(gt::identity_frame(), &exp_srf, 12);
    gt::srf_handle mild = gt::make_frgnsrf(gt::identity_frame(), &exp_srf, 5);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    fix(4306, true);
    EXPECT_EQ(srf_badly_parametrised(steep.get()), 1);
    EXPECT_EQ(srf_badly_parametrised(mild.get()), 0);
    EXPECT_EQ(srf_badly_parametrised(pl.get()), 0);
    EXPECT_EQ(srf_badly_parametrised(nullptr), 0);
    fix(4306, false);
    EXPECT_EQ(srf_badly_parametrised(steep.get()), 0);
}

// ---- points, boxes and envelopes ---------------------------------------------------------------

TEST_F(NintDomain, PushApartMovesEachEndAwayFromTheOther) {
    double p[3] = {0, 0, 0}, q[3] = {1, 2, 0};
    pnts_push_apart(p, q, 0.5, 0.25);
    // p = 1.5 p - 0.5 q; q = 1.25 q - 0.25 p_old.
    EXPECT_DOUBLE_EQ(p[0], -0.5);
    EXPECT_DOUBLE_EQ(p[1], -1.0);
    EXPECT_DOUBLE_EQ(q[0], 1.25);
    EXPECT_DOUBLE_EQ(q[1], 2.5);
    double a[3] = {1, 1, 1}, b[3] = {3, 1, 1};
    pnts_push_apart(a, b, 0.0, 0.5);
    EXPECT_DOUBLE_EQ(a[0], 1.0);
    EXPECT_DOUBLE_EQ(b[0], 4.0);
}

TEST_F(NintDomain, SideOfAPlaneAgainstTheReference) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    const double uv[2] = {0.25, -0.5};
    struct row {
        double height; // reference point below the plane point by this much (along -z)
        int32_t want;
    };
    const row rows[] = {{0.001, 0}, {-0.001, 0}, {0.002, 1}, {-0.002, -1}, {5.0, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.height);
        const double ref[3] = {0.25, -0.5, -r.height};
        nint_set_side_ref(ref, nullptr);
        int32_t side = 42;
        double d[6];
        ASSERT_EQ(pnt_side_of_srf(d, &side, pl.get(), uv), 0);
        EXPECT_EQ(side, r.want);
        EXPECT_EQ(d[0], 1.0);
        EXPECT_EQ(d[4], 1.0);
    }
    // Without a point the reference vector is measured.
    const double down[3] = {3, 0, -0.5};
    nint_set_side_ref(nullptr, down);
    int32_t side = 42;
    ASSERT_EQ(pnt_side_of_srf(nullptr, &side, pl.get(), uv), 0);
    EXPECT_EQ(side, -1);
    pl->orient = -1;
    ASSERT_EQ(pnt_side_of_srf(nullptr, &side, pl.get(), uv), 0);
    EXPECT_EQ(side, 1);
    const double zero[3] = {0, 0, 0};
    nint_set_side_ref(nullptr, zero);
    EXPECT_EQ(pnt_side_of_srf(nullptr, nullptr, pl.get(), uv), K_INVALID_INPUT);
}

TEST_F(NintDomain, BandsCutTheIntervalOnTheSideAwayFromTheValue) {
    const double bands[3][2] = {{1, 0.4}, {3, 0.4}, {5, 1.0}};
    double lo = 0, hi = 6;
    keep_clear_of_bands(1, bands, 3, 2.0, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 1.2);
    EXPECT_DOUBLE_EQ(hi, 4.5);
    // The caller's own band (1) stays; another owner sees it.
    lo = 2.5;
    hi = 3.5;
    keep_clear_of_bands(0, bands, 3, 3.1, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 3.2);
    EXPECT_DOUBLE_EQ(hi, 3.5);
    lo = 6.0;
    hi = 7.0;
    keep_clear_of_bands(-1, bands, 3, 6.5, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 6.0);
    EXPECT_DOUBLE_EQ(hi, 7.0);
}

TEST_F(NintDomain, WidenedBoxesStayInTheEnvelope) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), 0, 0, 10, 10);
    struct row {
        double u, v;
        double want[4];
    };
    const row rows[] = {
        {5, 5, {2, 2, 8, 8}},                 // inside: unchanged
        {1, 9, {0.999, 2, 8, 9.001}},         // a thousandth of the excess beyond
        {0, 10, {5e-6, 2, 8, 10 - 7e-6}},     // would leave the envelope
        {2 - 5e-10, 8 + 5e-10, {2, 2, 8, 8}}, // within 1e-9: unchanged
        {9, 1, {2, 0.999, 9.001, 8}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
        double box[4] = {2, 2, 8, 8};
        const double uv[2] = {r.u, r.v};
        widen_bounds(box, uv, pl.get());
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], r.want[i], 1e-12) << i;
        EXPECT_GE(box[0], -1e-9);
        EXPECT_LE(box[2], 10 + 1e-9);
    }
}

TEST_F(NintDomain, FilletCylinderSmoothEdges) {
    gt::srf_handle fil = typed(FILLET_SRF, 0, 0, 1, 1);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    edge_record e{};
    struct row {
        const geom_record *a, *b;
        int32_t type;
        int want;
    };
    const row rows[] = {{fil.get(), cyl.get(), NON_REFINABLE_EDGE, 1},
                        {cyl.get(), cyl.get(), ARTIFICIAL_EDGE, 1},
                        {fil.get(), fil.get(), NORMAL_EDGE, 0},
                        {fil.get(), pl.get(), NON_REFINABLE_EDGE, 0},
                        {nullptr, cyl.get(), ARTIFICIAL_EDGE, 0}};
    for (const row& r : rows) {
        e.type = r.type;
        EXPECT_EQ(fillet_cyl_smooth_edge(r.a, &e, r.b), r.want) << r.type;
    }
    EXPECT_EQ(fillet_cyl_smooth_edge(fil.get(), nullptr, cyl.get()), 0);
}

TEST_F(NintDomain, PeriodShiftsBothPairs) {
    const double box[4] = {0, 0, 2 * PI, 1};
    const double periods[2] = {2 * PI, 0};
    const int32_t flags[2] = {1, 0};
    int32_t k = -1;
    // The first pair on the high bound: both pairs move down by a period.
    double uv[4] = {2 * PI, 0.5, 5.0, 0.25};
    ASSERT_EQ(shift_pnt_by_period(0, uv, box, periods, flags, &k), 1);
    EXPECT_EQ(k, 0);
    EXPECT_NEAR(uv[0], 0.0, 1e-15);
    EXPECT_NEAR(uv[2], 5.0 - 2 * PI, 1e-15);
    EXPECT_EQ(uv[1], 0.5);
    // The second pair on the low bound: both move up.
    double uv2[4] = {1.0, 0.5, 0.0, 0.25};
    ASSERT_EQ(shift_pnt_by_period(0, uv2, box, periods, flags, &k), 1);
    EXPECT_NEAR(uv2[0], 1.0 + 2 * PI, 1e-15);
    EXPECT_NEAR(uv2[2], 2 * PI, 1e-15);
    // A non-periodic parameter on its bound, or nothing on a bound: no shift.
    double uv3[4] = {1.0, 1.0, 2.0, 0.0};
    EXPECT_EQ(shift_pnt_by_period(0, uv3, box, periods, flags, &k), 0);
    EXPECT_EQ(uv3[0], 1.0);
}

TEST_F(NintDomain, RayExitsTheBoxAtTheFirstSide) {
    struct row {
        double box[4], start[2], dir[2], scale;
        int want;
        double exit[2];
    };
    const row rows[] = {
        {{0, 0, 4, 2}, {1, 1}, {1, 1}, 1.0, 1, {2, 2}},
        {{0, 0, 4, 2}, {1, 1}, {1, 1}, 0.5, 1, {1.5, 1.5}},
        {{0, 0, 4, 2}, {1, 1}, {-2, 0.1}, 1.0, 0, {0, 1.05}},
        {{0, 0, 2, 2}, {1, 1}, {1, 1}, 1.0, 0, {2, 2}}, // tie: the first parameter
        {{0, 0, 4, 2}, {1, 1}, {0, 1e-10}, 1.0, -1, {7, 7}},
        {{0, 0, 4, 2}, {1, 1}, {0, -3}, 1.0, 1, {1, 0}},
    };
    for (const row& r : rows) {
        double exit[2] = {7, 7};
        EXPECT_EQ(ray_exit_uv_box(r.box, r.start, r.dir, r.scale, exit), r.want);
        EXPECT_NEAR(exit[0], r.exit[0], 1e-15);
        EXPECT_NEAR(exit[1], r.exit[1], 1e-15);
    }
}

TEST_F(NintDomain, StepOrDifference) {
    const double a[4] = {1, 2, 3, 4}, b[4] = {2, 4, 6, 8}, s[4] = {9, 8, 7, 6};
    double out[4];
    ASSERT_EQ(uv_diff_or_copy(out, a, b, nullptr), 0);
    EXPECT_EQ(out[3], 4.0);
    ASSERT_EQ(uv_diff_or_copy(out, a, b, s), 0);
    EXPECT_EQ(out[0], 9.0);
    EXPECT_EQ(uv_diff_or_copy(out, a, nullptr, nullptr), 25);
}

// The point (1, 0, 0.5) of a plane lies on the unit cylinder at u = 0 mod 2 pi, v = 0.5; the
// projection keeps u within half a period of its start. (3, 0, 0.5) projects 2 away: 279.
TEST_F(NintDomain, PointOfOneSurfaceOnTheOther) {
    const gt::frame side = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}}; // the xz plane
    gt::srf_handle pl = gt::make_plane(side, -5, -5, 5, 5);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -2, 2);
    const int32_t flags[2] = {1, 0};
    const double periods[2] = {2 * PI, 0};
    const double on[2] = {1.0, 0.5};
    double uv[2] = {4 * PI + 0.2, 0.3};
    ASSERT_EQ(uv_on_other_srf(uv, pl.get(), on, cyl.get(), flags, periods), 0);
    EXPECT_NEAR(uv[0], 4 * PI, 1e-9);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
    const double far[2] = {3.0, 0.5};
    double uv2[2] = {0.1, 0.3};
    EXPECT_EQ(uv_on_other_srf(uv2, pl.get(), far, cyl.get(), flags, periods),
              NINT_NOT_ON_OTHER_SRF);
    EXPECT_EQ(uv_on_other_srf(uv2, nullptr, far, cyl.get(), flags, periods), K_INVALID_INPUT);
}

// A cone's apex line v = 0 collapses onto the apex: a point there is flagged, a point up the
// cone is not; a line of a plane never collapses.
TEST_F(NintDomain, IsoLineCollapsedOntoThePoint) {
    // Distances well above the part accuracy, whatever it is.
    const double far = 100.0 * get_part_eps() + 1.0;
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), 0.5, 0, 4 * far);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), -4 * far, -4 * far, 4 * far, 4 * far);
    const int32_t idx[2] = {0, 1};
    const double val[2] = {0.3, 0.0};
    const nint_iso_item items[2] = {{cone.get(), 2, idx, val}, {pl.get(), 2, idx, val}};
    int32_t flags[2] = {7, 7};
    const double at_apex[4] = {2.0, 0.0, far, far};
    pnt_on_bound_iso(items, at_apex, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    const double up[4] = {2.0, far, far, far};
    pnt_on_bound_iso(items, up, flags);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    // The plane's point on its line v = 0 at the middle of u: flagged.
    const double on_line[4] = {2.0, far, 0.0, 0.0};
    pnt_on_bound_iso(items, on_line, flags);
    EXPECT_EQ(flags[1], 1);
}

TEST_F(NintDomain, PairEnvelopesValid) {
    gt::srf_handle a = gt::make_plane(gt::identity_frame());
    gt::srf_handle b = gt::make_cylinder(gt::identity_frame(), 1.0);
    gt::srf_handle thin = gt::make_plane(gt::identity_frame(), 0, 0, 1, 5e-10);
    EXPECT_EQ(srf_pair_envlps_valid(a.get(), b.get()), 0);
    EXPECT_EQ(srf_pair_envlps_valid(a.get(), a.get()), 25);
    EXPECT_EQ(srf_pair_envlps_valid(nullptr, b.get()), 25);
    EXPECT_EQ(srf_pair_envlps_valid(thin.get(), b.get()), 25);
    EXPECT_EQ(srf_pair_envlps_valid(b.get(), thin.get()), 25);
}

TEST_F(NintDomain, WorkZoneIsEmptiedAndReused) {
    nint_zone_ctx* z = nint_zone_reset();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->in_use, 1);
    ASSERT_NE(z->zone, nullptr);
    EXPECT_EQ(xar_count(&z->items), 0);
    void* rec = zone_getmem(z->zone, 64);
    ASSERT_NE(rec, nullptr);
    xar_append(&z->items, 1, &rec);
    qb_zone* zone = z->zone;
    z = nint_zone_reset();
    EXPECT_EQ(z->zone, zone);
    EXPECT_EQ(xar_count(&z->items), 0);
    nint_zone_release();
    EXPECT_EQ(nint_zone_ctx_get()->in_use, 0);
    EXPECT_EQ(nint_zone_ctx_get()->items, nullptr);
}

// ---- curvature_par_scale
// -------------------------------------------------------------------------

void set_outline(geom_record* g, double x0, double y0, double z0, double x1, double y1, double z1) {
    g->outline[0][0] = x0;
    g->outline[0][1] = y0;
    g->outline[0][2] = z0;
    g->outline[1][0] = x1;
    g->outline[1][1] = y1;
    g->outline[1][2] = z1;
}

TEST_F(NintDomain, CurvatureParScaleCoversTwiceTheReachInEnvelopeWidths) {
    // A cylinder of radius 2 over v in [0, 3], outline [-2, 2]^2 x [0, 3]; from the point
    // (10, 0, 0) the farthest corner is (-2, +-2, 3): r^2 = 144 + 4 + 9 = 157. Speeds 2 (u) and
    // 1 (v), widths 2 pi and 3.
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, 0.0, 3.0);
    set_outline(cyl.get(), -2, -2, 0, 2, 2, 3);
    const double r = std::sqrt(157.0);
    // A sphere of radius 3 (a torus without hole) over v in [-1, 0.5]: speeds 3 cos(-0.25) and 3
    // at the envelope middle; outline [-3, 3]^3, given box [4, 5]^3: the farthest pair is
    // (5, 5, 5) against (-3, -3, -3), 8 sqrt 3.
    gt::srf_handle sph = gt::make_torus(gt::identity_frame(), 0.0, 3.0, -1.0, 0.5);
    set_outline(sph.get(), -3, -3, -3, 3, 3, 3);
    const double rs = 8.0 * std::sqrt(3.0);
    struct row {
        const geom_record* srf;
        double box[2][3];
        double ranges[2];
        int32_t flags[2];
        double start[2];
        double want[2];
    };
    const row rows[] = {
        {cyl.get(),
         {{10, 0, 0}, {10, 0, 0}},
         {2 * PI, 3},
         {1, 1},
         {1, 1},
         {2 * r / 2.0 / (2 * PI), 2 * r / 1.0 / 3.0}},
        // The values are multiplied, not set.
        {cyl.get(),
         {{10, 0, 0}, {10, 0, 0}},
         {2 * PI, 3},
         {1, 1},
         {0.5, 3},
         {0.5 * 2 * r / 2.0 / (2 * PI), 3 * 2 * r / 1.0 / 3.0}},
        // An unflagged first value becomes 0, an unflagged second value stays.
        {cyl.get(), {{10, 0, 0}, {10, 0, 0}}, {2 * PI, 3}, {0, 1}, {1, 1}, {0, 2 * r / 3.0}},
        {cyl.get(),
         {{10, 0, 0}, {10, 0, 0}},
         {2 * PI, 3},
         {1, 0},
         {1, 7},
         {2 * r / 2.0 / (2 * PI), 7}},
        // No width to measure in: the huge factor.
        {cyl.get(),
         {{10, 0, 0}, {10, 0, 0}},
         {2 * PI, 5e-10},
         {1, 1},
         {1, 1},
         {2 * r / 2.0 / (2 * PI), 999999999.9999999}},
        {sph.get(),
         {{4, 4, 4}, {5, 5, 5}},
         {2 * PI, 1.5},
         {1, 1},
         {1, 1},
         {2 * rs / (3 * std::cos(0.25)) / (2 * PI), 2 * rs / 3.0 / 1.5}},
    };
    for (const row& t : rows) {
        double v[2] = {t.start[0], t.start[1]};
        ASSERT_EQ(curvature_par_scale(t.box, t.srf, t.ranges, t.flags, v), K_OK);
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(v[k], t.want[k], 1e-12 * std::fmax(1.0, std::fabs(t.want[k]))) << k;
    }
}

TEST_F(NintDomain, CurvatureParScaleAtAnApexAndOnBadInput) {
    // A cone over v in [-1, 1]: at the middle (v = 0, the apex) u has no speed.
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), PI / 4, -1.0, 1.0);
    set_outline(cone.get(), -1, -1, -1, 1, 1, 1);
    const double box[2][3] = {{0, 0, 3}, {0, 0, 3}};
    const double ranges[2] = {2 * PI, 2};
    const int32_t flags[2] = {1, 1};
    double v[2] = {1, 1};
    ASSERT_EQ(curvature_par_scale(box, cone.get(), ranges, flags, v), K_OK);
    EXPECT_EQ(v[0], 999999999.9999999);
    // v speed 1 / cos(pi/4), r = |(0,0,3) - (+-1,+-1,-1)| = sqrt(18).
    EXPECT_NEAR(v[1], 2 * std::sqrt(18.0) / std::sqrt(2.0) / 2.0, 1e-12);
    const double bad[2][3] = {{NAN, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(curvature_par_scale(bad, cone.get(), ranges, flags, v), K_INVALID_INPUT);
    EXPECT_EQ(curvature_par_scale(box, nullptr, ranges, flags, v), K_INVALID_INPUT);
    EXPECT_EQ(curvature_par_scale(box, cone.get(), ranges, flags, nullptr), K_INVALID_INPUT);
}

// ---- Envelope extensions
// -------------------------------------------------------------------------

TEST_F(NintDomain, EnvelopeExtendedByFactorsStopsAtStops) {
    struct row {
        double envlp[4];
        double factors[2];
        int32_t locked[2];
        std::vector<double> stops_u, stops_v;
        double want[4];
    };
    const row rows[] = {
        // Widths 2 and 2: u by 0.5 -> [-1, 3]; v by 0.25 -> [0.5, 3.5].
        {{0, 1, 2, 3}, {0.5, 0.25}, {0, 0}, {}, {}, {-1, 0.5, 3, 3.5}},
        // Stops between a new and an old bound pull it back; the nearest to the old bound wins;
        // a stop beyond the new bound does nothing.
        {{0, 1, 2, 3}, {0.5, 0.25}, {0, 0}, {-0.75, -0.5, 5, 2.5}, {3.2}, {-0.5, 0.5, 2.5, 3.2}},
        // A stop on the old bound keeps it; one just beyond the new bound (within 1e-9) takes it.
        {{0, 1, 2, 3}, {0.5, 0.25}, {0, 0}, {0.0}, {0.5 - 5e-10}, {0, 0.5 - 5e-10, 3, 3.5}},
        // Locked, flat and factor-less parameters stay.
        {{0, 1, 2, 3}, {0.5, 0.25}, {1, 0}, {}, {}, {0, 0.5, 2, 3.5}},
        {{0, 1, 5e-10, 3}, {0.5, 5e-10}, {0, 0}, {}, {}, {0, 1, 5e-10, 3}},
    };
    for (const row& t : rows) {
        nint_envlp_item item{};
        item.locked[0] = t.locked[0];
        item.locked[1] = t.locked[1];
        item.n_stops[0] = static_cast<int32_t>(t.stops_u.size());
        item.n_stops[1] = static_cast<int32_t>(t.stops_v.size());
        item.stops[0] = t.stops_u.data();
        item.stops[1] = t.stops_v.data();
        double e[4] = {t.envlp[0], t.envlp[1], t.envlp[2], t.envlp[3]};
        ASSERT_EQ(envlp_extend_by_factor(&item, e, t.factors), K_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(e[i], t.want[i]) << i;
    }
    nint_envlp_item item{};
    double e[4] = {0, 0, 1, 1};
    const double f[2] = {1, 1};
    EXPECT_EQ(envlp_extend_by_factor(nullptr, e, f), K_INVALID_INPUT);
    EXPECT_EQ(envlp_extend_by_factor(&item, e, nullptr), K_INVALID_INPUT);
    item.n_stops[0] = 3; // stops announced but missing
    EXPECT_EQ(envlp_extend_by_factor(&item, e, f), K_INVALID_INPUT);
}

TEST_F(NintDomain, PeriodicEnvelopeSpansOnePeriodAroundItsMiddle) {
    struct row {
        double envlp[4];
        int32_t periodic[2], locked[2];
        double period[2];
        std::vector<double> stops_u;
        double want[4];
    };
    const double T = 2 * PI;
    const row rows[] = {
        // u of width 1 with middle 1.5 in a period 2 pi: [1.5 - pi, 1.5 + pi]; v not periodic.
        {{1, 0, 2, 1}, {1, 0}, {0, 0}, {T, 0}, {}, {1.5 - PI, 0, 1.5 + PI, 1}},
        // Wider than a period: narrowed to one period around the middle.
        {{0, 0, 8, 1}, {1, 0}, {0, 0}, {T, 0}, {}, {4 - PI, 0, 4 + PI, 1}},
        // Stops given anywhere are brought into the period around the middle first:
        // 4.5 + 2 T -> 4.5 pulls the high end, -1.5 - T -> -1.5 pulls the low end.
        {{1, 0, 2, 1}, {1, 0}, {0, 0}, {T, 0}, {4.5 + 2 * T, -1.5 - T}, {-1.5, 0, 4.5, 1}},
        // Locked: unchanged. Periods in both parameters.
        {{1, 0, 2, 1}, {1, 1}, {1, 0}, {T, 4}, {}, {1, -1.5, 2, 2.5}},
    };
    for (const row& t : rows) {
        nint_envlp_item item{};
        for (int k = 0; k < 2; ++k) {
            item.periodic[k] = t.periodic[k];
            item.locked[k] = t.locked[k];
            item.period[k] = t.period[k];
        }
        item.n_stops[0] = static_cast<int32_t>(t.stops_u.size());
        item.stops[0] = t.stops_u.data();
        double e[4] = {t.envlp[0], t.envlp[1], t.envlp[2], t.envlp[3]};
        ASSERT_EQ(envlp_extend_periodic(&item, e), K_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(e[i], t.want[i], 1e-12) << i;
    }
    EXPECT_EQ(envlp_extend_periodic(nullptr, nullptr), K_INVALID_INPUT);
}

// ---- in_tweak_context
// ----------------------------------------------------------------------------

TEST_F(NintDomain, TweakContextFollowsTheCurrentFeature) {
    ASSERT_NE(feat->feat_type_ptr, nullptr);
    ASSERT_EQ(feat->t_feature, FEAT_KIND_FEATURE);
    struct row {
        int32_t type, form;
        bool fix3049;
        int want;
    };
    const row rows[] = {
        {913, 0, false, 0},      {913, 0, true, 0},          {914, 0, true, 0},
        {914, 0, false, 1},      {1241, 0, false, 0},        {942, 0x8000, false, 0},
        {942, 0x1000, false, 1}, {942, 0x8000 | 1, true, 0}, {1242, 0x8000, false, 1},
        {100, 0, true, 1},
    };
    td_feature_record* before = swap_cur_feat(feat);
    for (const row& r : rows) {
        feat->feat_type_ptr->type = r.type;
        feat->feat_type_ptr->form = r.form;
        fix(3049, r.fix3049);
        EXPECT_EQ(in_tweak_context(), r.want) << r.type << " form " << r.form;
    }
    swap_cur_feat(nullptr);
    EXPECT_EQ(in_tweak_context(), 1); // no current feature
    swap_cur_feat(before);
}

// ---- spline_u_limits
// -----------------------------------------------------------------------------

TEST_F(NintDomain, RuledUSpansOnePeriodOfItsRulings) {
    namespace pt = proc_test;
    using pt::vec3;
    const vec3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    // Half a circle has the unit-parameter period 2, a quarter 4; a line none.
    auto half = [&] { return pt::arc_ent(o, 1.0, x, y, 0.0, PI); };
    auto quarter = [&] { return pt::arc_ent(o, 2.0, x, y, 0.0, PI / 2); };
    auto line = [&] { return pt::line_ent(vec3{0, 0, 0}, vec3{1, 0, 0}); };
    const double huge = 999999999.9999999;
    struct row {
        int c1, c2; // 0 half circle, 1 quarter circle, 2 line
        double m;
    };
    const row rows[] = {{0, 1, 2.0}, {1, 0, 2.0}, {1, 2, 4.0}, {2, 2, huge}};
    for (const row& r : rows) {
        pt::srf_holder s(RULED_SRF);
        sec_entity* c[2];
        for (int i = 0; i < 2; ++i) {
            const int kind = i == 0 ? r.c1 : r.c2;
            c[i] = kind == 0 ? half() : kind == 1 ? quarter() : line();
        }
        pt::make_ruled(s, pt::frame::identity(), 1.0, c[0], c[1]);
        s.set_envlp(0.25, 0.0, 0.75, 1.0);
        double range[2] = {0, 0};
        ASSERT_EQ(spline_u_limits(s.g, range), K_OK);
        const double h = 0.5 * (r.m - 0.5);
        EXPECT_DOUBLE_EQ(range[0], 0.25 - h);
        EXPECT_DOUBLE_EQ(range[1], 0.75 + h);
        if (r.m < 10)
            EXPECT_NEAR(range[1] - range[0], r.m, 1e-12);
    }
    gt::srf_handle plane = gt::make_plane(gt::identity_frame());
    double range[2];
    EXPECT_EQ(spline_u_limits(plane.get(), range), K_INVALID_INPUT);
    EXPECT_EQ(spline_u_limits(nullptr, range), K_INVALID_INPUT);
}

// ---- grid_uniform_lists
// --------------------------------------------------------------------------

int ndom_test_exclude_all(const geom_record*, const geom_record*) {
    return 1;
}

struct UniformLists : NintDomain {
    nint_grid* grid = nullptr;
    void SetUp() override {
        NintDomain::SetUp();
        grid = grid_alloc();
    }
    void TearDown() override {
        grid_free(grid);
        NintDomain::TearDown();
    }
    std::vector<double> values(int k) const {
        return std::vector<double>(grid->vals[k], grid->vals[k] + grid->n[k] + 1);
    }
    // The list is count + 1 even values from lo to hi.
    void expect_even(int k, int32_t count, double lo, double hi) const {
        ASSERT_EQ(grid->n[k], count) << "list " << k;
        const std::vector<double> v = values(k);
        for (int32_t i = 0; i <= count; ++i)
            EXPECT_NEAR(v[i], lo + (hi - lo) * i / count, 1e-12) << "list " << k << " value " << i;
        EXPECT_EQ(v[0], lo);
        EXPECT_EQ(v[count], hi);
    }
};

TEST_F(UniformLists, CountsFromSpacingWithCapsAndFloors) {
    struct row {
        int32_t type; // 0: no surface
        int32_t fix, fix_on;
        double bounds[4];
        double spacings[2];
        double scale;
        int32_t keep_flag;
        double keep_spacing;
        int32_t want_u, want_v;
    };
    const row rows[] = {
        // floor(10 / 1 + 1.5) = 11, floor(4 / 1 + 1.5) = 5.
        {0, 0, 0, {0, 0, 10, 4}, {1, 1}, 1, 0, 0, 11, 5},
        // floor(100 + 1.5) = 101, at most 20 x scale.
        {0, 0, 0, {0, 0, 10, 4}, {0.1, 1}, 1, 0, 0, 20, 5},
        {0, 0, 0, {0, 0, 10, 4}, {0.1, 1}, 2, 0, 0, 40, 5},
        // The kept spacing 0.5 wants at least 5 x 10 / 0.5 = 100, above the cap.
        {0, 0, 0, {0, 0, 10, 4}, {0.1, 1}, 1, 1, 0.5, 100, 5},
        // A CYL_SPLSRF with fix 4084 is not capped.
        {CYL_SPLSRF, 4084, 1, {0, 0, 10, 4}, {0.1, 1}, 1, 0, 0, 101, 5},
        {CYL_SPLSRF, 4084, 0, {0, 0, 10, 4}, {0.1, 1}, 1, 0, 0, 20, 5},
        // Narrow ranges: floor(0.1 + 1.5) = 1, two for ruled and spline surfaces with their fixes.
        {RULED_SRF, 3788, 1, {0, 0, 0.1, 0.1}, {1, 1}, 1, 0, 0, 2, 2},
        {RULED_SRF, 3788, 0, {0, 0, 0.1, 0.1}, {1, 1}, 1, 0, 0, 1, 1},
        {SPLSRF, 3855, 1, {0, 0, 0.1, 0.1}, {1, 1}, 1, 0, 0, 2, 2},
        {SPLSRF, 3855, 0, {0, 0, 0.1, 0.1}, {1, 1}, 1, 0, 0, 1, 1},
        {PLANE, 3788, 1, {0, 0, 0.1, 0.1}, {1, 1}, 1, 0, 0, 1, 1},
    };
    for (const row& r : rows) {
        gt::srf_handle srf;
        if (r.type != 0) {
            // An envelope far from the box: every end stays open, nothing snaps.
            srf = typed(r.type, -100, -100, 100, 100);
            fix(r.fix, r.fix_on != 0);
        }
        grid->keep_flag[0] = r.keep_flag;
        grid->keep_spacing[0] = r.keep_spacing;
        ASSERT_EQ(grid_uniform_lists(grid, 0, r.spacings, r.scale, srf.get(), r.bounds, nullptr),
                  K_OK);
        expect_even(0, r.want_u, r.bounds[0], r.bounds[2]);
        expect_even(1, r.want_v, r.bounds[1], r.bounds[3]);
    }
}

TEST_F(UniformLists, ExcludedSurfacesGetNoSecondInterval) {
    gt::srf_handle ruled = typed(RULED_SRF, -100, -100, 100, 100);
    fix(3788, true);
    const double bounds[4] = {0, 0, 0.1, 0.1}, spacings[2] = {1, 1};
    ASSERT_NE(
        tal_bind(NINT_SRV_UNIFORM_EXCLUDED, reinterpret_cast<tal_func>(&ndom_test_exclude_all)), 0);
    const int st = grid_uniform_lists(grid, 1, spacings, 1, ruled.get(), bounds, nullptr);
    tal_bind(NINT_SRV_UNIFORM_EXCLUDED, reinterpret_cast<tal_func>(&tal_call_default_func));
    ASSERT_EQ(st, K_OK);
    EXPECT_EQ(grid->n[2], 1);
    EXPECT_EQ(grid->n[3], 1);
}

TEST_F(UniformLists, EndsNearTheEnvelopeSnapOthersAreOpen) {
    // u: 11 intervals of 10 / 11 = 0.909: both ends lie nearer their bounds (-0.5, 10.3) and
    // move there. v: 5 intervals of 0.8: the low end is on its bound, the high one (4 vs 8) is
    // open. The lists of surface 2 (index 1) are lists 2 and 3.
    gt::srf_handle plane = gt::make_plane(gt::identity_frame(), -0.5, 0, 10.3, 8);
    const double bounds[4] = {0, 0, 10, 4}, spacings[2] = {1, 1};
    ASSERT_EQ(grid_uniform_lists(grid, 1, spacings, 1, plane.get(), bounds, nullptr), K_OK);
    expect_even(2, 11, -0.5, 10.3);
    expect_even(3, 5, 0, 4);
    EXPECT_EQ(grid->open_end[2][0], 0);
    EXPECT_EQ(grid->open_end[2][1], 0);
    EXPECT_EQ(grid->open_end[3][0], 0);
    EXPECT_EQ(grid->open_end[3][1], 1);
    EXPECT_EQ(xar_count(&grid->vals[0]), 0); // the other surface's lists are left alone
}

TEST_F(UniformLists, LargeGridsAreScaledToTheByteBudget) {
    // 2000 by 2000 intervals: (2001^2) x 24 = 96096024 bytes; both counts times
    // sqrt(524288 / 96096024) = 0.0738639 give trunc(147.73) = 147.
    const double big[4] = {0, 0, 2000, 2000}, unit[2] = {1, 1};
    ASSERT_EQ(grid_uniform_lists(grid, 0, unit, 100, nullptr, big, nullptr), K_OK);
    expect_even(0, 147, 0, 2000);
    expect_even(1, 147, 0, 2000);
    // 2 by 100001: (3 x 100002) x 24 = 7200144 bytes, factor 0.26984: u drops to 0, so u gets one
    // interval and v 10921.
    const double tall[4] = {0, 0, 1, 100000};
    ASSERT_EQ(grid_uniform_lists(grid, 0, unit, 1e4, nullptr, tall, nullptr), K_OK);
    expect_even(0, 1, 0, 1);
    expect_even(1, 10921, 0, 100000);
    EXPECT_LE(2 * 10922 * 24, 524288);
}

TEST_F(UniformLists, BadInputIsRefused) {
    const double bounds[4] = {0, 0, 1, 1}, spacings[2] = {1, 1};
    const double zero[2] = {0, 1}, nan_box[4] = {0, NAN, 1, 1}, back[4] = {1, 0, 0, 1};
    EXPECT_EQ(grid_uniform_lists(nullptr, 0, spacings, 1, nullptr, bounds, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(grid_uniform_lists(grid, 2, spacings, 1, nullptr, bounds, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(grid_uniform_lists(grid, 0, zero, 1, nullptr, bounds, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(grid_uniform_lists(grid, 0, spacings, 1, nullptr, nan_box, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(grid_uniform_lists(grid, 0, spacings, 1, nullptr, back, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(xar_count(&grid->vals[0]), 0);
}

} // namespace
