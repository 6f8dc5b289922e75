// The Newton residual of the closest points of two edges: iterated by hand from its residual and
// Jacobian to the closest points of two skew lines and of a line crossing a circular edge, known
// by construction; and the step check's limits.
#include <kernel/status.h>
#include <topology/edges_closest.h>

#include <topo_test/solids.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Newton on the callback by hand: evaluate, take the minimum-norm solution d of J d = F (both
// rows may be the same equation w . w = 0), check d, x -= d. True when an evaluation reports
// both residuals zero or the check accepts a step.
bool ecl_iterate(edge_record* edges[2], double x[2]) {
    for (int it = 0; it < 30; ++it) {
        double f[2], j[4];
        const int ev = edges_closest_newton_cb(x, edges, 1, it, nullptr, f, j);
        if (ev == 1)
            return true;
        if (ev != 0)
            return false;
        const double det = j[0] * j[3] - j[1] * j[2];
        double d[2];
        if (std::fabs(det) > 1e-12 * (j[0] * j[0] + j[1] * j[1] + j[2] * j[2] + j[3] * j[3])) {
            d[0] = (f[0] * j[3] - f[1] * j[1]) / det;
            d[1] = (j[0] * f[1] - j[2] * f[0]) / det;
        } else {
            // One equation: the step along its gradient row.
            const double g = j[0] * j[0] + j[1] * j[1];
            if (g == 0.0)
                return false;
            d[0] = f[0] * j[0] / g;
            d[1] = f[0] * j[1] / g;
        }
        const int ck = edges_closest_newton_cb(x, edges, 0, it, d, f, j);
        if (ck != 0 && ck != 1)
            return false;
        x[0] -= d[0];
        x[1] -= d[1];
        if (ck == 1)
            return true;
    }
    return false;
}

TEST(EdgesClosestNewtonCb, SkewLinesAndALineAcrossAnArc) {
    topo_test::solid s;
    geom_record* floor = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* wall_y = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    geom_record* roof = s.add_plane({0, 0, 2}, {1, 0, 0}, {0, 1, 0});
    geom_record* wall_x = s.add_plane({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // (0, 0, 0) to (4, 0, 0), and (1, -1, 2) to (1, 3, 2): closest at (1, 0, 0) and (1, 0, 2).
    edge_record* a = s.line_edge(floor, {0, 0}, {4, 0}, wall_y, {0, 0}, {4, 0}, 5);
    edge_record* b = s.line_edge(roof, {1, -1}, {1, 3}, wall_x, {-1, 2}, {3, 2}, 5);
    edge_record* ab[2] = {a, b};
    double x[2] = {0.9, 0.6};
    ASSERT_TRUE(ecl_iterate(ab, x));
    EXPECT_NEAR(x[0], 0.25, 1e-9);
    EXPECT_NEAR(x[1], 0.25, 1e-9);

    // The top half circle of a cylinder of radius 2 at z = 3, and the line x = 0, z = 3 from
    // y = 1 to y = 5, which crosses it at (0, 2, 3): the arc's middle and the line's quarter.
    topo_test::cylinder_solid cyl(2.0, 3.0, 17);
    geom_record* top = cyl.top;
    geom_record* side = s.add_plane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}); // x = 0, uv (y, z)
    edge_record* line = s.line_edge(top, {0, 1}, {0, 5}, side, {1, 3}, {5, 3}, 5);
    edge_record* al[2] = {cyl.top_arc[0], line};
    x[0] = 0.35;
    x[1] = 0.6;
    ASSERT_TRUE(ecl_iterate(al, x));
    EXPECT_NEAR(x[0], 0.5, 1e-9);
    EXPECT_NEAR(x[1], 0.25, 1e-9);
}

TEST(EdgesClosestNewtonCb, StepCheckLimits) {
    struct row {
        double x[2], step[2];
        int iteration, want;
    };
    const row rows[] = {
        {{0.5, 0.5}, {0.1, -0.2}, 0, 0},     // go on
        {{0.5, 0.5}, {1e-10, -1e-10}, 3, 1}, // converged
        {{0.5, 0.5}, {1.2, 0.0}, 0, -1},     // a step beyond 1
        {{1.4, 0.5}, {-0.2, 0.0}, 0, -1},    // the parameter leaves [-0.5, 1.5]
        {{0.5, -0.4}, {0.0, 0.2}, 0, -1},
        {{0.5, 0.5}, {0.1, 0.1}, 15, -1}, // the iteration limit
        {{0.5, 0.5}, {NAN, 0.1}, 0, -1},
    };
    for (const row& r : rows) {
        double step[2] = {r.step[0], r.step[1]};
        EXPECT_EQ(edges_closest_newton_cb(r.x, nullptr, 0, r.iteration, step, nullptr, nullptr),
                  r.want)
            << r.x[0] << " " << r.x[1] << " " << r.step[0] << " " << r.step[1];
    }
    double f[2], j[4];
    const double x[2] = {0, 0};
    EXPECT_EQ(edges_closest_newton_cb(x, nullptr, 1, 0, nullptr, f, j), K_INVALID_INPUT);
    EXPECT_EQ(edges_closest_newton_cb(nullptr, nullptr, 0, 0, f, f, j), K_INVALID_INPUT);
}

} // namespace
