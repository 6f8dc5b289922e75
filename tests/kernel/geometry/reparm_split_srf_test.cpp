// Reparametrised split surfaces: patch boxes by type, the arc-length data of an iso spline, speed
// bounds (and the regularisation of a table with a zero speed), the arc-length inverse against
// x(t) = (t^2 + t) / 2 (p = (sqrt(1 + 8 s) - 1) / 2), the identity map of a zero-width patch, and
// the answers while the spline fits are not there.
#include <geometry/reparm_split_srf.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/spline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"

namespace {

namespace gt = geometry_test;
namespace pt = proc_test;

// x(t) = (t^2 + t) / 2 along x, or with end tangents (0, 2): x(t) = t^2.
sec_entity* two_point_spline(double t0, double t1) {
    return pt::spline_ent({{0, 0, 0}, {1, 0, 0}}, {{t0, 0, 0}, {t1, 0, 0}}, {0, 1});
}

TEST(GetReparmSplitSrfPatch, FromTheUnderlyingType) {
    pt::srf_holder ruled(RULED_SRF);
    pt::make_ruled(ruled, pt::frame::identity(), 0, pt::line_ent({0, 0, 0}, {1, 0, 0}),
                   pt::line_ent({0, 1, 0}, {1, 1, 0}));
    double box[4];
    ASSERT_EQ(get_reparm_split_srf_patch(box, ruled.g), K_OK);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 1);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 1);

    auto spl = geom_test::make_splsrf({0.5, 1, 2.5}, {-1, 3}, [](double u, double v) {
        return geom_test::hermite_sample{{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    });
    ASSERT_EQ(get_reparm_split_srf_patch(box, spl->g), K_OK);
    EXPECT_EQ(box[0], 0.5);
    EXPECT_EQ(box[1], 2.5);
    EXPECT_EQ(box[2], -1);
    EXPECT_EQ(box[3], 3);

    gt::bspline_data d;
    d.degree[0] = d.degree[1] = 1;
    d.u_knots = {2, 2, 4, 4};
    d.v_knots = {-3, -3, 7, 7};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    gt::bspline_srf b(d);
    ASSERT_EQ(get_reparm_split_srf_patch(box, b.g), K_OK);
    EXPECT_EQ(box[0], 2);
    EXPECT_EQ(box[1], 4);
    EXPECT_EQ(box[2], -3);
    EXPECT_EQ(box[3], 7);

    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    EXPECT_EQ(get_reparm_split_srf_patch(box, pl.get()), REPARM_NO_DATA);
    EXPECT_EQ(get_reparm_split_srf_patch(box, nullptr), REPARM_NO_DATA);
}

TEST(IsoArclenData, TableOfASplineAndItsSpeedBounds) {
    sec_entity* spl = two_point_spline(0.5, 1.5);
    spl_data* d = iso_arclen_data(spl);
    ASSERT_NE(d, nullptr);
    const int n = xar_count(&d->params);
    EXPECT_NEAR(d->pnts[n - 1], 1.0, 1e-14);
    double bounds[2];
    iso_table_speed_bounds(d, bounds);
    // Speed t + 1/2 over the length 1, at the table's points from t = 0 to 1.
    EXPECT_NEAR(bounds[0], 0.5, 1e-14);
    EXPECT_NEAR(bounds[1], 1.5, 1e-14);
    release_spl_data(d);
    release_sec_entity(spl);

    // x = t^2: the speed 2t vanishes at the start; the table is regularised so that it keeps
    // its length and gains a speed of about f = 3e-9 there.
    spl = two_point_spline(0.0, 2.0);
    d = iso_arclen_data(spl);
    ASSERT_NE(d, nullptr);
    iso_table_speed_bounds(d, bounds);
    EXPECT_NEAR(bounds[0], 0.0, 1e-15);
    EXPECT_NEAR(bounds[1], 2.0, 1e-14);
    const int m = xar_count(&d->params);
    const double f = 3e-9, k = 1.0 / (1.0 + f);
    EXPECT_NEAR(d->pnts[m - 1], 1.0, 1e-15);
    EXPECT_NEAR(d->tangts[0], k * f, 1e-18);
    for (int i = 0; i < m; ++i) {
        const double t = d->params[i];
        EXPECT_NEAR(d->pnts[i], k * (f * t + t * t), 1e-14);
    }
    release_spl_data(d);
    release_sec_entity(spl);

    // Every point on one spot: no data.
    sec_entity* dot = pt::spline_ent({{1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}}, {0, 1});
    EXPECT_EQ(iso_arclen_data(dot), nullptr);
    release_sec_entity(dot);
    EXPECT_EQ(iso_arclen_data(nullptr), nullptr);
}

TEST(ReparmParam, ArcLengthInverseOfAQuadraticSpeed) {
    sec_entity* spl = two_point_spline(0.5, 1.5);
    reparm_iso_rec rec{2.0, 6.0, 1.0, iso_arclen_data(spl)};
    ASSERT_NE(rec.table, nullptr);
    for (double t : {2.0, 3.0, 4.5, 6.0}) {
        SCOPED_TRACE(t);
        const double s = (t - 2.0) / 4.0;                // the share of the length
        const double p = (std::sqrt(1 + 8 * s) - 1) / 2; // x(p) = s
        double out = 0, ratio = 0;
        ASSERT_EQ(reparm_param(&ratio, &rec, &out, t), K_OK);
        EXPECT_NEAR(out, 2.0 + 4.0 * p, 1e-12);
        EXPECT_NEAR(ratio, p + 0.5, 1e-12);
        double q = 0, dq = 0;
        ASSERT_EQ(arclen_to_param(s, &rec, &q, &dq), K_OK);
        EXPECT_NEAR(q, p, 1e-13);
    }
    // A patch of zero width, or no table: the identity.
    reparm_iso_rec flat{2.0, 2.0, 1.0, rec.table};
    double out = 0, ratio = 0;
    ASSERT_EQ(reparm_param(&ratio, &flat, &out, 2.7), K_OK);
    EXPECT_EQ(out, 2.7);
    EXPECT_EQ(ratio, 1.0);
    ASSERT_EQ(reparm_param(&ratio, nullptr, &out, 0.4), K_OK);
    EXPECT_EQ(out, 0.4);
    EXPECT_EQ(arclen_to_param(0.5, nullptr, &out, nullptr), K_FAILED);
    release_spl_data(rec.table);
    release_sec_entity(spl);
}

TEST(ReparmSplitSrfToStd, WithoutTheSplineFitsNothingIsMade) {
    pt::srf_holder ruled(RULED_SRF);
    pt::make_ruled(ruled, pt::frame::identity(), 0, pt::line_ent({0, 0, 0}, {1, 0, 0}),
                   pt::line_ent({0, 1, 0}, {1, 1, 0}));
    srf_prim* out = reinterpret_cast<srf_prim*>(&ruled); // anything but null
    int32_t type = -1;
    const std::string said =
        qb_test::stderr_of([&] { EXPECT_EQ(reparm_split_srf_to_std(ruled.g, &out, &type), 0); });
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(said.find("spline approximation not built"), std::string::npos);
    EXPECT_EQ(reparm_iso_curve(ruled.g, 1, 0.0), nullptr);
    reparm_iso_rec rec{};
    EXPECT_EQ(reparm_iso_data(ruled.g, nullptr, 1, 0.5, nullptr, 0.88, 1.12), REPARM_NO_DATA);
    EXPECT_EQ(reparm_iso_data(ruled.g, &rec, 1, 0.5, nullptr, 0.88, 1.12), REPARM_NO_DATA);
    EXPECT_EQ(rec.table, nullptr);
    // A type without reparametrisation: nothing, 0.
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    EXPECT_EQ(reparm_split_srf_to_std(pl.get(), &out, &type), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(reparm_split_srf_to_std(nullptr, &out, &type), 0);
}

} // namespace
