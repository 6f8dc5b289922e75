// The registered projection grids: slots of the work table, the grid of a plane and the foot
// found from it, the box search falling back to the whole grid, the hit flag, the refusal of
// grids that are too big and the fallback for a surface that is not registered.
#include <topology/proj_grid_table.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_records.h>

#include "geometry_test/analytic.h"

#include <gtest/gtest.h>

namespace {

using geometry_test::frame;
using geometry_test::tilted_frame;

// A table of three slots for each test, freed after it.
struct proj_table : testing::Test {
    geometry_test::srf_handle pl = geometry_test::make_plane(tilted_frame(), 0, 0, 4, 2);
    void SetUp() override {
        pl->geom_id = 41;
        srf_parm_tab_init(3);
    }
    void TearDown() override { srf_parm_tab_free(); }
    void point_above(double u, double v, double h, double p[3]) {
        tilted_frame().point(u, v, h, p);
    }
};

TEST_F(proj_table, SlotsFindAndRename) {
    EXPECT_EQ(srf_parm_tab_find(pl.get()), -1);
    EXPECT_EQ(srf_parm_tab_slot(pl.get()), 0);
    ASSERT_EQ(srf_parm_tab_add_grid(pl.get(), -1), 0);
    EXPECT_EQ(srf_parm_tab_find(pl.get()), 0);
    auto other = geometry_test::make_plane(tilted_frame(), 0, 0, 1, 1);
    other->geom_id = 42;
    EXPECT_EQ(srf_parm_tab_slot(other.get()), 1);
    EXPECT_EQ(srf_parm_tab_rename(other.get(), 5), SRF_PARM_NOT_IN_TAB);
    EXPECT_EQ(srf_parm_tab_rename(pl.get(), 42), 0);
    EXPECT_EQ(srf_parm_tab_find(other.get()), 0);
    EXPECT_EQ(srf_parm_tab_find(pl.get()), -1);
    srf_parm_tab_init(3); // same size: emptied
    EXPECT_EQ(srf_parm_tab_find(other.get()), -1);
}

TEST_F(proj_table, FootFromTheRegisteredGrid) {
    ASSERT_EQ(srf_parm_tab_add_grid(pl.get(), -1), 0);
    double p[3];
    point_above(1.3, 0.77, 0.5, p);
    srf_parm_query q{};
    double uv[2];
    ASSERT_EQ(srf_parm_new(pl.get(), p, uv, &q), 0);
    EXPECT_NEAR(uv[0], 1.3, 1e-12);
    EXPECT_NEAR(uv[1], 0.77, 1e-12);
    // The start value is the projection onto the nearest grid segment: exact on a plane along
    // the segment's line, within a grid step across it (12 samples: steps 4/11 and 2/11).
    EXPECT_NEAR(q.uv[0], 1.3, 4.0 / 11);
    EXPECT_NEAR(q.uv[1], 0.77, 2.0 / 11);
    EXPECT_EQ(q.hit, 0);
}

TEST_F(proj_table, EmptyBoxFallsBackToTheWholeGrid) {
    ASSERT_EQ(srf_parm_tab_add_grid(pl.get(), -1), 0);
    double p[3];
    point_above(3.1, 1.4, -0.2, p);
    srf_parm_query q{};
    q.box_on = 1;
    for (int k = 0; k < 3; ++k) {
        q.box_min[k] = 100;
        q.box_max[k] = 101;
    }
    double uv[2];
    ASSERT_EQ(srf_parm_new(pl.get(), p, uv, &q), 0);
    EXPECT_NEAR(uv[0], 3.1, 1e-12);
    EXPECT_NEAR(uv[1], 1.4, 1e-12);
}

TEST_F(proj_table, HitFlagAndStopAtTheFirstHit) {
    ASSERT_EQ(srf_parm_tab_add_grid(pl.get(), -1), 0);
    double p[3];
    point_above(0.0, 0.0, 0.1, p); // 0.1 above the corner sample
    srf_parm_query q{};
    q.radius = 0.2;
    q.stop_on_hit = 1;
    double uv[2];
    ASSERT_EQ(srf_parm_new(pl.get(), p, uv, &q), 0);
    EXPECT_EQ(q.hit, 1);
    EXPECT_NEAR(uv[0], 0.0, 1e-12);
    srf_parm_query s{};
    s.radius = 0.2;
    s.stop_on_hit = 1;
    s.stop_first = 1;
    EXPECT_EQ(srf_parm_new(pl.get(), p, uv, &s), SRF_PARM_NO_SAMPLE);
    EXPECT_EQ(s.hit, 1);
    srf_parm_query far{};
    far.radius = 0.05; // no sample that close
    far.stop_on_hit = 1;
    ASSERT_EQ(srf_parm_new(pl.get(), p, uv, &far), 0);
    EXPECT_EQ(far.hit, 0);
}

TEST_F(proj_table, TooManySamplesRefused) {
    auto spl = geometry_test::new_surface(SPLSRF, 0, 0, 1, 1);
    spl->geom_id = 77;
    prim_splsrf& s = spl->srf_prim_ptr->splsrf;
    for (double** holder : {&s.u_params, &s.v_params}) {
        xar_free(holder);
        *holder = static_cast<double*>(xar_alloc(0, sizeof(double), 64));
        for (int i = 0; i < 200; ++i) {
            const double v = i / 199.0;
            xar_append(holder, 1, &v);
        }
    }
    EXPECT_EQ(srf_parm_tab_add_grid(spl.get(), -1), SRF_PARM_TOO_MANY); // 200 x 200 samples
    EXPECT_EQ(srf_parm_tab_find(spl.get()), -1);
}

TEST_F(proj_table, UnregisteredSurfaceUsesAFreshGrid) {
    double p[3];
    point_above(2.5, 1.9, 0.3, p);
    srf_parm_query q{};
    double uv[2];
    ASSERT_EQ(srf_parm_new(pl.get(), p, uv, &q), 0);
    EXPECT_NEAR(uv[0], 2.5, 1e-12);
    EXPECT_NEAR(uv[1], 1.9, 1e-12);
}

TEST_F(proj_table, BadInput) {
    const double nan_p[3] = {0, 0, std::nan("")};
    srf_parm_query q{};
    double uv[2];
    EXPECT_EQ(srf_parm_new(pl.get(), nan_p, uv, &q), K_INVALID_INPUT);
    EXPECT_EQ(srf_parm_new(nullptr, nan_p, uv, &q), K_INVALID_INPUT);
    EXPECT_EQ(srf_parm_tab_add_grid(nullptr, -1), K_INVALID_INPUT);
}

} // namespace
