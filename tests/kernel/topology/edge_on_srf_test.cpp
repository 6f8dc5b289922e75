// Whether an edge lies on a surface: the top arc of a cylinder (radius 2 at height 3) lies on
// the planes z = 3 and the cylinders of radius 2 however placed along the axis, not on z = 3.5
// or radius 2.5; a path on a cylinder that runs at height 3 for its first half and then climbs
// lies on z = 3 only over the part a range narrows it to; the bisection finds where it leaves.
#include <topology/edge_on_srf.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"
#include "topo_test/solids.h"

namespace {

using namespace topo_test;
namespace gt = geometry_test;

struct on_srf_eps_guard {
    double saved = get_model_eps();
    on_srf_eps_guard() { set_new_model_eps(1e-6); }
    ~on_srf_eps_guard() { set_new_model_eps(saved); }
};

gt::frame lifted(double z) {
    return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, z}};
}

TEST(EdgeOnSrfSampled, TopArcOfACylinder) {
    on_srf_eps_guard eps;
    cylinder_solid cyl(2.0, 3.0, 17);
    edge_record* arc = cyl.top_arc[0];
    struct row {
        const char* name;
        gt::srf_handle srf;
        int expected;
    };
    row rows[] = {
        {"plane z = 3", gt::make_plane(lifted(3.0)), 1},
        {"plane z = 3.5", gt::make_plane(lifted(3.5)), 0},
        {"cylinder radius 2 moved along its axis", gt::make_cylinder(lifted(-7.0), 2.0, 0, 20), 1},
        {"cylinder radius 2.5", gt::make_cylinder(lifted(0.0), 2.5, 0, 4), 0},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.name);
        double(*samples)[4] = nullptr;
        EXPECT_EQ(edge_on_srf_sampled(arc, 0, r.srf.get(), nullptr, 1e-6, &samples, 0), r.expected);
        if (r.expected == 1) {
            // Each sample's slot of side 0 holds the uv on the tested surface, which gives the
            // sample's point on the arc: (2 cos a, 2 sin a, 3) with a the cylinder side's u,
            // kept in slot 2 and 3 (the cap's uv is (2 cos a, 2 sin a)).
            ASSERT_GE(xar_count(&samples), 4);
            for (int k = 0; k < xar_count(&samples); ++k) {
                const double x = samples[k][2], y = samples[k][3];
                EXPECT_NEAR(std::hypot(x, y), 2.0, 1e-9);
                if (r.srf->geom_type == PLANE) {
                    EXPECT_NEAR(samples[k][0], x, 1e-9);
                    EXPECT_NEAR(samples[k][1], y, 1e-9);
                } else {
                    EXPECT_NEAR(std::cos(samples[k][0]), x / 2.0, 1e-9);
                    EXPECT_NEAR(std::sin(samples[k][0]), y / 2.0, 1e-9);
                    EXPECT_NEAR(samples[k][1], 10.0, 1e-9);
                }
            }
        }
        xar_free(&samples);
    }
    EXPECT_EQ(edge_on_srf_sampled(nullptr, 0, rows[0].srf.get(), nullptr, 1e-6, nullptr, 0), 0);
    EXPECT_EQ(edge_on_srf_sampled(arc, 2, rows[0].srf.get(), nullptr, 1e-6, nullptr, 0), 0);
    EXPECT_EQ(edge_on_srf_dist(arc, nullptr, nullptr), 0);
}

// A one-sided edge on the cylinder of radius 2 about z: n points, u from 0 to pi, at height 3
// up to u = pi / 2 and then rising by (u - pi / 2).
struct climbing_edge {
    gt::srf_handle cyl = gt::make_cylinder(lifted(0.0), 2.0, 0, 10);
    edge_record* e = alloc_edge();
    explicit climbing_edge(int n) {
        e->crv_hdr_geom_ptr[0] = cyl.get();
        e->crv_pnt_dir[0] = 1;
        e->crv_pnt_dir[1] = -1;
        e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
        for (int i = 0; i < n; ++i) {
            const double u = kPi * i / (n - 1);
            e->crv_pnt_arr[i][0] = u;
            e->crv_pnt_arr[i][1] = 3.0 + std::max(0.0, u - kPi / 2);
            e->crv_pnt_arr[i][2] = e->crv_pnt_arr[i][3] = 0.0;
        }
    }
    ~climbing_edge() { release_edge(e); }
};

TEST(EdgeOnSrfSampled, PartlyOnAPlaneWithARange) {
    on_srf_eps_guard eps;
    climbing_edge c(21);
    gt::srf_handle plane = gt::make_plane(lifted(3.0));
    // Without a range the climbing half answers no at once.
    EXPECT_EQ(edge_on_srf_sampled(c.e, 0, plane.get(), nullptr, 1e-6, nullptr, 0), 0);
    // With the whole range: the on part is narrowed and found on the plane.
    const double whole[2] = {0.0, 1.0};
    EXPECT_EQ(edge_on_srf_sampled(c.e, 0, plane.get(), whole, 1e-6, nullptr, 0), 1);
    // Only the climbing part: fewer than two samples on.
    const double upper[2] = {0.6, 1.0};
    EXPECT_EQ(edge_on_srf_sampled(c.e, 0, plane.get(), upper, 1e-6, nullptr, 0), 0);
}

TEST(LastOnSrfParam, BisectsTowardWhereTheEdgeLeaves) {
    on_srf_eps_guard eps;
    climbing_edge c(21);
    gt::srf_handle plane = gt::make_plane(lifted(3.0));
    // On at t = 0.25, off at t = 0.75; the edge leaves z = 3 at t = 0.5. Four halvings:
    // 0.5 (on), 0.625 (off), 0.5625 (off), 0.53125 (off): t_on stays 0.5.
    double uv[2] = {0, 0};
    double t = -1;
    ASSERT_EQ(last_on_srf_param(uv, c.e, 0, plane.get(), 0.25, 0.75, &t), K_OK);
    EXPECT_DOUBLE_EQ(t, 0.5);
    // uv on the plane of the point at t = 0.5: (2 cos(pi/2), 2 sin(pi/2)) = (0, 2).
    EXPECT_NEAR(uv[0], 0.0, 1e-9);
    EXPECT_NEAR(uv[1], 2.0, 1e-9);
    // From below: 0.5 is on, then 0.75 off ... t_on = 0.5 again from (0, 1).
    ASSERT_EQ(last_on_srf_param(uv, c.e, 0, plane.get(), 0.0, 1.0, &t), K_OK);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(last_on_srf_param(nullptr, c.e, 0, plane.get(), 0.0, 1.0, &t), K_INVALID_INPUT);
    EXPECT_EQ(last_on_srf_param(uv, c.e, 1, plane.get(), 0.0, 1.0, &t), K_INVALID_INPUT);
}

} // namespace

namespace {

gt::frame turned_about_z(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 0}};
}

TEST(EdgeOnSrfSampled, SampleOnAConeApexTakesTheEdgeDirection) {
    on_srf_eps_guard eps;
    // A ruling u = 0.5 of a cone leaving its apex (v = 0), tested against the same cone turned
    // by 0.3 about its axis: every sample is (0.2, v) there, the apex sample included, whose u
    // any value would give.
    gt::srf_handle old_cone = gt::make_cone(turned_about_z(0.0), 0.4, 0, 2);
    gt::srf_handle new_cone = gt::make_cone(turned_about_z(0.3), 0.4, 0, 2);
    edge_record* e = alloc_edge();
    e->crv_hdr_geom_ptr[0] = old_cone.get();
    e->crv_pnt_dir[0] = 1;
    e->crv_pnt_dir[1] = -1;
    const int n = 6;
    e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
    for (int i = 0; i < n; ++i) {
        e->crv_pnt_arr[i][0] = 0.5;
        e->crv_pnt_arr[i][1] = 1.5 * i / (n - 1);
        e->crv_pnt_arr[i][2] = e->crv_pnt_arr[i][3] = 0.0;
    }
    double(*samples)[4] = nullptr;
    EXPECT_EQ(edge_on_srf_sampled(e, 0, new_cone.get(), nullptr, 1e-6, &samples, 0), 1);
    ASSERT_GE(xar_count(&samples), 4);
    EXPECT_NEAR(samples[0][0], 0.2, 1e-9);
    EXPECT_NEAR(samples[0][1], 0.0, 1e-12);
    for (int k = 1; k < xar_count(&samples); ++k)
        EXPECT_NEAR(samples[k][0], 0.2, 1e-9) << k;
    xar_free(&samples);
    release_edge(e);
}

} // namespace
