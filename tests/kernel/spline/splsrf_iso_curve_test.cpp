// Iso-curves of a Hermite spline surface against the surface's closed form: the grid of
// S(u, v) = (u, v, u^2 v^3), a bicubic polynomial that the surface reproduces exactly, read off
// as interpolating splines in both directions.
#include <spline/splsrf_iso_curve.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"

namespace {

geom_test::srf_ptr cubic_grid() {
    return geom_test::make_splsrf({0, 1, 2}, {0, 0.5, 1}, [](double u, double v) {
        return geom_test::hermite_sample{{u, v, u * u * v * v * v},
                                         {1, 0, 2 * u * v * v * v},
                                         {0, 1, 3 * u * u * v * v},
                                         {0, 0, 6 * u * v * v}};
    });
}

TEST(SplsrfIsoCurveEnt, BothDirectionsFollowTheSurface) {
    geometry_test::ensure_sec_ent_types();
    auto s = cubic_grid();
    const prim_splsrf* p = &s->prim()->splsrf;
    struct row {
        int index;
        double x;
    };
    for (const row& r : {row{0, 1.3}, row{1, 0.4}, row{0, 0.0}, row{1, 1.0}}) {
        SCOPED_TRACE(r.index);
        SCOPED_TRACE(r.x);
        sec_entity* e = nullptr;
        ASSERT_EQ(splsrf_iso_curve_ent(p, r.index, r.x, &e), K_OK);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(get_entity_type(e), SEC_ENT_SPLINE);
        for (double t : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0}) {
            // index 0: u = x, v = t over [0, 1]; index 1: v = x, u = 2 t over [0, 2].
            const double u = r.index == 0 ? r.x : 2 * t, v = r.index == 0 ? t : r.x;
            double q[3];
            ASSERT_EQ(eval_section_entity(e, t, q, nullptr, nullptr), 0);
            EXPECT_NEAR(q[0], u, 1e-12) << t;
            EXPECT_NEAR(q[1], v, 1e-12) << t;
            EXPECT_NEAR(q[2], u * u * v * v * v, 1e-12) << t;
        }
        release_sec_entity(e);
    }
}

TEST(SplsrfIsoCurveEnt, BadInput) {
    geometry_test::ensure_sec_ent_types();
    auto s = cubic_grid();
    sec_entity* e = reinterpret_cast<sec_entity*>(1);
    EXPECT_EQ(splsrf_iso_curve_ent(nullptr, 0, 0.5, &e), K_INVALID_INPUT);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(splsrf_iso_curve_ent(&s->prim()->splsrf, 2, 0.5, &e), K_INVALID_INPUT);
    EXPECT_EQ(splsrf_iso_curve_ent(&s->prim()->splsrf, 0, NAN, &e), K_INVALID_INPUT);
    EXPECT_EQ(splsrf_iso_curve_ent(&s->prim()->splsrf, 0, 0.5, nullptr), K_INVALID_INPUT);
    // A grid of one knot in the running direction.
    auto thin = geom_test::make_splsrf({0, 1}, {0.5}, [](double u, double v) {
        return geom_test::hermite_sample{{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    });
    EXPECT_EQ(splsrf_iso_curve_ent(&thin->prim()->splsrf, 0, 0.5, &e), K_COUNT_MISMATCH);
    EXPECT_EQ(e, nullptr);
}

} // namespace
