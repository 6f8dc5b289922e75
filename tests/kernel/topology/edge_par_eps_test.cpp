// Parameter tolerances on edges: edges of the test solids whose speed in t is known in closed
// form (straight box edges, meridians of a sphere, the standing pole edges).
#include <topology/edge_par_eps.h>

#include <geometry/edge_eval.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

// A straight edge of length L with evenly spaced points moves by L per unit of t.
TEST(edge_par_eps, straight_box_edges_give_eps_over_their_length) {
    box_solid box(0, 0, 0, 3, 2, 0.5, 5);
    for (const edge_record* e : box.edges) {
        const double* a = e->crv_pnt_arr[0];
        const double* b = e->crv_pnt_arr[4];
        // The edge's length from its end points' 3D difference: exactly one box side.
        const geom_record* s0 = e->crv_hdr_geom_ptr[0];
        double pa[3], pb[3];
        const double(*sys)[3] = s0->srf_prim_ptr->plane.local_sys;
        for (int i = 0; i < 3; ++i) {
            pa[i] = sys[3][i] + a[0] * sys[i][0] + a[1] * sys[i][1];
            pb[i] = sys[3][i] + b[0] * sys[i][0] + b[1] * sys[i][1];
        }
        const double L =
            std::sqrt((pa[0] - pb[0]) * (pa[0] - pb[0]) + (pa[1] - pb[1]) * (pa[1] - pb[1]) +
                      (pa[2] - pb[2]) * (pa[2] - pb[2]));
        ASSERT_TRUE(L == 3.0 || L == 2.0 || L == 0.5) << L;
        for (double t : {0.0, 0.3, 0.5, 1.0})
            EXPECT_NEAR(edge_par_eps_low(e, t, 1e-3), 1e-3 / L, 1e-15);
    }
}

// A meridian of a sphere of radius R runs over pi R: eps / (pi R).
TEST(edge_par_eps, sphere_meridian_runs_at_pi_r) {
    sphere_solid s(1.5, 9);
    for (double t : {0.1, 0.5, 0.9})
        EXPECT_NEAR(edge_par_eps_low(s.meridian0, t, 1e-4), 1e-4 / (kPi * 1.5), 1e-12);
}

// The pole edges stand still: no first and no second derivative, the step sqrt(2 eps / 1e-9).
TEST(edge_par_eps, standing_edge_gives_the_second_order_bound) {
    sphere_solid s(1.5, 9);
    EXPECT_NEAR(edge_par_eps_low(s.north, 0.5, 1e-4), std::sqrt(2e-4 / 1e-9), 1e-6);
    EXPECT_EQ(edge_par_eps_low(s.north, 0.5, 0.0), EDGE_PAR_EPS_MAX);
}

// Slow but not slow enough: |C'| below 2.5 eps while the second-order step times |C'| is at least
// eps: the first-order value.
TEST(edge_par_eps, slow_edge_keeps_the_first_order_value_when_it_is_shorter) {
    box_solid box(0, 0, 0, 1e-4, 1, 1, 2);
    for (const edge_record* e : box.edges) {
        const double* a = e->crv_pnt_arr[0];
        const double* b = e->crv_pnt_arr[1];
        if (std::hypot(a[0] - b[0], a[1] - b[1]) > 2e-4)
            continue;
        EXPECT_NEAR(edge_par_eps_low(e, 0.5, 1e-4), 1.0, 1e-9);
    }
}

TEST(edge_par_eps, part_tolerance_entry_is_the_low_entry_with_the_part_eps) {
    cylinder_solid c(2.0, 3.0, 9);
    for (const edge_record* e : c.edges)
        for (double t : {0.0, 0.25, 0.7})
            EXPECT_EQ(edge_par_eps(e, t), edge_par_eps_low(e, t, get_new_part_eps()));
}

TEST(trim_par_eps_new, small_values_pass_and_large_ones_stop_at_045) {
    const double eps = get_new_part_eps();
    ASSERT_GT(eps, 0.0);
    // Long edge: the tolerance is small and returned unchanged.
    box_solid big(0, 0, 0, 10, 10, 10, 2);
    for (double t : {0.0, 0.5, 0.9})
        EXPECT_EQ(trim_par_eps_new(big.edges[0], t), edge_par_eps(big.edges[0], t));
    // Very short edge: the tolerance everywhere passes 0.45.
    const double l = eps / 10;
    box_solid tiny(0, 0, 0, l, l, l, 2);
    for (double t : {0.0, 0.5, 0.9, 1.0})
        EXPECT_EQ(trim_par_eps_new(tiny.edges[0], t), 0.45);
}

TEST(edge_par_eps, bad_input_answers_the_unbounded_value) {
    EXPECT_EQ(edge_par_eps_low(nullptr, 0.5, 1e-3), EDGE_PAR_EPS_MAX);
    box_solid box(0, 0, 0, 1, 1, 1, 2);
    EXPECT_EQ(edge_par_eps_low(box.edges[0], NAN, 1e-3), EDGE_PAR_EPS_MAX);
}

} // namespace

namespace {

// The halving search, against its own rule worked with the tolerances edge_par_eps_low gives at
// the probes: on an edge that crawls over its first half and races over its second (points 0.001
// apart over the first half, 25 apart over the second, on a plane), a tolerance at the slow start
// does not hold half a step further on and is halved; near the end the probe lies before t.
TEST(trim_par_eps_new, halves_until_the_probe_holds_its_half_step) {
    solid s;
    geom_record* a = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* b = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const double xs[9] = {0.0, 0.001, 0.002, 0.003, 0.004, 25.0, 50.0, 75.0, 100.0};
    edge_record* e = s.add_edge(
        a, b, 9,
        [&](double t) {
            const int i = static_cast<int>(std::lround(8 * t));
            return uv2{xs[i], 0.0};
        },
        [&](double t) {
            const int i = static_cast<int>(std::lround(8 * t));
            return uv2{xs[i], 0.0};
        });
    const double eps = get_new_part_eps();
    auto expected = [&](double t) {
        double r = edge_par_eps_low(e, t, eps);
        if (r <= 0.05)
            return r;
        r = std::fmin(r, 0.45);
        double h = r / 2, dir = t + h > 1 ? -1.0 : 1.0, c = t + dir * h, q = 0;
        for (;;) {
            if (r <= 0.05 || q >= 0.05)
                return r;
            q = edge_par_eps_low(e, c, eps);
            if (q >= h)
                return std::fmin(r, q);
            r = h;
            h /= 2;
            c = t + dir * h;
        }
    };
    ASSERT_GT(edge_par_eps_low(e, 0.0, eps), 0.05);  // the slow start
    ASSERT_LT(edge_par_eps_low(e, 0.75, eps), 0.05); // the fast second half
    // Probes at 0.225 and 0.325 still crawl: the whole 0.45 holds.
    for (double t : {0.0, 0.1}) {
        EXPECT_EQ(trim_par_eps_new(e, t), 0.45) << t;
        EXPECT_EQ(expected(t), 0.45) << t;
    }
    // Probes at 0.525 and 0.625 race: the step is cut.
    for (double t : {0.3, 0.4}) {
        const double got = trim_par_eps_new(e, t);
        EXPECT_EQ(got, expected(t)) << t;
        EXPECT_LT(got, 0.45) << t;
    }
}

} // namespace
