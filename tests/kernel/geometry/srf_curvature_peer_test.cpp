// Principal curvatures and directions of B-spline surfaces against an independent peer, Open
// CASCADE's GeomLProp_SLProps, on the same control nets: a biquadratic graph, a rational quarter
// cylinder and quarter cone, and polynomial and rational bicubics with interior knots. Skipped
// where Open CASCADE is not installed.
#include <geometry/srf_curvature.h>

#include <geometry/srf_eval.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry_test/bspline.h"

#ifdef QUARNEL_TEST_OCCT_PEER
#include "occt_curvature_peer.h"
#endif

namespace {

using namespace geometry_test;

#ifdef QUARNEL_TEST_OCCT_PEER
struct peer_case {
    std::string name;
    bspline_data data;
    std::vector<std::array<double, 2>> uvs;
};

// A bicubic net over [0, 1]^2 with one interior knot per direction and a wavy height; rational
// when `rational`.
bspline_data wavy_bicubic(bool rational) {
    bspline_data d;
    d.degree[0] = d.degree[1] = 3;
    d.u_knots = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    d.v_knots = {0, 0, 0, 0, 0.55, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            d.points.push_back({i / 4.0 + 0.05 * j, j / 4.0,
                                0.3 * std::sin(1.3 * i) * std::cos(0.9 * j) + 0.1 * i * j / 4.0});
            if (rational)
                d.weights.push_back(1.0 + 0.3 * std::sin(i + 2.0 * j));
        }
    return d;
}

std::vector<peer_case> peer_cases() {
    std::vector<peer_case> out;
    out.push_back({"z = u^2 v^2", u2v2_surface(), {{0.5, 0.5}, {1.5, 0.25}, {1.9, 0.9}}});
    out.push_back({"quarter cylinder", quarter_cylinder(2.0), {{0.2, 0.5}, {0.7, 1.5}}});
    out.push_back({"quarter cone", quarter_cone(1.0), {{0.3, 0.4}, {0.8, 0.9}}});
    out.push_back(
        {"bicubic", wavy_bicubic(false), {{0.1, 0.2}, {0.4, 0.55}, {0.7, 0.3}, {0.9, 0.8}}});
    out.push_back(
        {"rational bicubic", wavy_bicubic(true), {{0.15, 0.25}, {0.45, 0.6}, {0.8, 0.85}}});
    return out;
}
#endif

TEST(PrincipalCurvaturesPeer, AgreeWithOpenCascade) {
#ifndef QUARNEL_TEST_OCCT_PEER
    GTEST_SKIP() << "Open CASCADE is not installed";
#else
    for (const peer_case& c : peer_cases()) {
        geom_record* g = make_bspline_srf(c.data);
        occt_peer::bspline_in in;
        in.udeg = c.data.degree[0];
        in.vdeg = c.data.degree[1];
        in.uknots = c.data.u_knots;
        in.vknots = c.data.v_knots;
        in.nu = static_cast<int>(c.data.u_knots.size()) - in.udeg - 1;
        in.nv = static_cast<int>(c.data.v_knots.size()) - in.vdeg - 1;
        for (const pnt3& p : c.data.points)
            in.poles.insert(in.poles.end(), p.begin(), p.end());
        in.weights = c.data.weights;
        for (const auto& uv : c.uvs) {
            const std::string what =
                c.name + " at (" + std::to_string(uv[0]) + ", " + std::to_string(uv[1]) + ")";
            double pn[3], pk[2], pmax[3], pmin[3];
            ASSERT_TRUE(occt_peer::principal_curvatures(in, uv[0], uv[1], pn, pk, pmax, pmin))
                << what;
            double k[2], dirs[6], n[3];
            int32_t flag = -1;
            ASSERT_EQ(calc_srf_princ_curv(g, uv.data(), 0.0, k, &flag, 0, dirs, nullptr), 0)
                << what;
            ASSERT_EQ(eval_srf(g, uv.data(), nullptr, nullptr, nullptr, n), 0);
            // Both measure against the unit Su x Sv (orient +1 here).
            EXPECT_NEAR(n[0] * pn[0] + n[1] * pn[1] + n[2] * pn[2], 1.0, 1e-12) << what;
            const double scale = std::fmax(1.0, std::fmax(std::fabs(pk[0]), std::fabs(pk[1])));
            EXPECT_NEAR(k[0], pk[0], 1e-10 * scale) << what;
            EXPECT_NEAR(k[1], pk[1], 1e-10 * scale) << what;
            // Directions are lines; only distinct curvatures have them.
            if (pk[0] - pk[1] > 1e-6 * scale) {
                EXPECT_EQ(flag, 1) << what;
                const double c1 = dirs[0] * pmax[0] + dirs[1] * pmax[1] + dirs[2] * pmax[2];
                const double c2 = dirs[3] * pmin[0] + dirs[4] * pmin[1] + dirs[5] * pmin[2];
                EXPECT_NEAR(std::fabs(c1), 1.0, 1e-9) << what << " direction of k1";
                EXPECT_NEAR(std::fabs(c2), 1.0, 1e-9) << what << " direction of k2";
            }
        }
        free_geom_record(g);
    }
#endif
}

} // namespace
