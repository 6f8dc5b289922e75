// The closed solids of the tests' builder checked as solids: every edge joins two faces and lies
// once in each of their rings, rings close at shared vertices, the two uv sides of every edge
// point give one 3D point, the stored traversal signs agree with the loops' uv areas, and the
// volume found by the divergence theorem over the faces is the solid's closed-form volume.
#include <geometry/srf_eval.h>
#include <qb/xar.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

struct solid_case {
    std::string name;
    std::function<std::unique_ptr<solid>(int n)> make;
    std::function<double(const solid&)> volume;
    // Relative tolerance of the volume: the planar faces bounded by circles are polygons in uv
    // (their chords), so those solids close only up to the chord error of n points.
    double volume_tol;
};

template <typename S>
std::function<double(const solid&)> volume_of() {
    return [](const solid& s) { return static_cast<const S&>(s).volume(); };
}

std::vector<solid_case> solid_cases() {
    return {
        {"box", [](int n) { return std::make_unique<box_solid>(-1, 0, 2, 3, 1.5, 4.5, n); },
         volume_of<box_solid>(), 1e-12},
        {"cylinder", [](int n) { return std::make_unique<cylinder_solid>(2.0, 3.0, n); },
         volume_of<cylinder_solid>(), 1e-4},
        {"sphere", [](int n) { return std::make_unique<sphere_solid>(1.5, n); },
         volume_of<sphere_solid>(), 1e-10},
        {"torus", [](int n) { return std::make_unique<torus_solid>(3.0, 1.0, n); },
         volume_of<torus_solid>(), 1e-10},
        {"holed_block", [](int n) { return std::make_unique<holed_block_solid>(false, n); },
         volume_of<holed_block_solid>(), 1e-4},
        {"bspline_holed_block", [](int n) { return std::make_unique<holed_block_solid>(true, n); },
         volume_of<holed_block_solid>(), 1e-4},
    };
}

using pt = std::array<double, 3>;

pt eval_point(const geom_record* g, const double uv[2]) {
    pt p{};
    EXPECT_EQ(eval_srf(g, uv, p.data(), nullptr, nullptr, nullptr), 0);
    return p;
}

double dist(const pt& a, const pt& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

int side_on(const edge_record* e, const geom_record* g) {
    return e->crv_hdr_geom_ptr[0] == g ? 0 : 1;
}

// The uv points of an edge on a face, in the order the face's contour runs them.
std::vector<std::array<double, 2>> run_on(const edge_record* e, const geom_record* g) {
    const int s = side_on(e, g);
    const int n = xar_count(&e->crv_pnt_arr);
    std::vector<std::array<double, 2>> out;
    for (int k = 0; k < n; ++k) {
        const int i = e->crv_pnt_dir[s] > 0 ? k : n - 1 - k;
        out.push_back({e->crv_pnt_arr[i][2 * s], e->crv_pnt_arr[i][2 * s + 1]});
    }
    return out;
}

// The edges of a contour's ring, walked by the next-edge rule; empty when it does not close
// within `limit` steps.
std::vector<edge_record*> ring_of(const contour_record* c, const geom_record* g, size_t limit) {
    std::vector<edge_record*> out;
    edge_record* e = c->frst_cntr_crv_hdr_ptr;
    while (e && out.size() <= limit) {
        out.push_back(e);
        e = e->next_crv_hdr_ptr[side_on(e, g)];
        if (e == c->frst_cntr_crv_hdr_ptr)
            return out;
    }
    return {};
}

void PrintTo(const solid_case& c, std::ostream* os) {
    *os << c.name;
}

class solid_builder : public testing::TestWithParam<solid_case> {};

TEST_P(solid_builder, every_edge_joins_two_faces_of_the_solid) {
    auto s = GetParam().make(9);
    for (const edge_record* e : s->edges) {
        SCOPED_TRACE(e->crv_id);
        ASSERT_NE(e->crv_hdr_geom_ptr[0], nullptr);
        ASSERT_NE(e->crv_hdr_geom_ptr[1], nullptr);
        EXPECT_NE(e->crv_hdr_geom_ptr[0], e->crv_hdr_geom_ptr[1]);
        for (int k = 0; k < 2; ++k)
            EXPECT_NE(std::find(s->faces.begin(), s->faces.end(), e->crv_hdr_geom_ptr[k]),
                      s->faces.end());
        EXPECT_EQ(e->crv_pnt_dir[0] + e->crv_pnt_dir[1], 0);
        EXPECT_GE(xar_count(&e->crv_pnt_arr), 2);
    }
    // The faces form one geometry list, in order.
    const geom_record* g = s->first();
    for (const geom_record* f : s->faces) {
        EXPECT_EQ(g, f);
        g = g ? g->next_geom_ptr : nullptr;
    }
    EXPECT_EQ(g, nullptr);
}

TEST_P(solid_builder, each_edge_lies_once_in_the_ring_of_each_of_its_faces) {
    auto s = GetParam().make(9);
    std::map<std::pair<const edge_record*, const geom_record*>, int> seen;
    for (const geom_record* g : s->faces) {
        ASSERT_NE(g->frst_cntr_ptr, nullptr);
        for (const contour_record* c = g->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
            const auto r = ring_of(c, g, s->edges.size());
            ASSERT_FALSE(r.empty()) << "face " << g->geom_id << ": a ring that does not close";
            for (const edge_record* e : r) {
                ASSERT_TRUE(e->crv_hdr_geom_ptr[0] == g || e->crv_hdr_geom_ptr[1] == g);
                ++seen[{e, g}];
            }
        }
    }
    for (const edge_record* e : s->edges)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ((seen[{e, e->crv_hdr_geom_ptr[k]}]), 1) << "edge " << e->crv_id;
}

TEST_P(solid_builder, consecutive_edges_meet_at_their_vertex_in_uv) {
    auto s = GetParam().make(9);
    for (const geom_record* g : s->faces)
        for (const contour_record* c = g->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
            const auto r = ring_of(c, g, s->edges.size());
            for (size_t i = 0; i < r.size(); ++i) {
                const auto a = run_on(r[i], g), b = run_on(r[(i + 1) % r.size()], g);
                EXPECT_NEAR(a.back()[0], b.front()[0], 1e-12) << "face " << g->geom_id;
                EXPECT_NEAR(a.back()[1], b.front()[1], 1e-12) << "face " << g->geom_id;
            }
        }
}

TEST_P(solid_builder, both_sides_of_every_edge_point_are_one_3d_point) {
    auto s = GetParam().make(9);
    for (const edge_record* e : s->edges) {
        const int n = xar_count(&e->crv_pnt_arr);
        for (int i = 0; i < n; ++i) {
            const pt p0 = eval_point(e->crv_hdr_geom_ptr[0], e->crv_pnt_arr[i]);
            const pt p1 = eval_point(e->crv_hdr_geom_ptr[1], e->crv_pnt_arr[i] + 2);
            EXPECT_LT(dist(p0, p1), 1e-12) << "edge " << e->crv_id << " point " << i;
        }
    }
}

// The traversal sign from the uv area: the shoelace sum over the loop, then orient x (-1 for a
// positive sum, else +1); one outer loop per face.
TEST_P(solid_builder, traversal_signs_follow_the_loops_uv_areas) {
    auto s = GetParam().make(9);
    for (const geom_record* g : s->faces) {
        int outer = 0;
        for (const contour_record* c = g->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
            std::vector<std::array<double, 2>> loop;
            for (const edge_record* e : ring_of(c, g, s->edges.size())) {
                const auto run = run_on(e, g);
                loop.insert(loop.end(), run.begin(), run.end());
            }
            double a2 = 0;
            for (size_t i = 0; i < loop.size(); ++i) {
                const auto& p = loop[i];
                const auto& q = loop[(i + 1) % loop.size()];
                a2 += p[0] * q[1] - p[1] * q[0];
            }
            ASSERT_GT(std::fabs(a2), 1e-6) << "face " << g->geom_id;
            EXPECT_EQ(c->trv, g->orient * (a2 > 0 ? -1 : 1)) << "face " << g->geom_id;
            outer += c->trv == 1;
            // The contour's box holds its points.
            for (const auto& p : loop)
                for (int k = 0; k < 2; ++k) {
                    EXPECT_GE(p[k], c->envlp[0][k]);
                    EXPECT_LE(p[k], c->envlp[1][k]);
                    EXPECT_GE(p[k], g->envlp[0][k]);
                    EXPECT_LE(p[k], g->envlp[1][k]);
                }
        }
        EXPECT_EQ(outer, 1) << "face " << g->geom_id;
    }
}

// ---- Integrals over faces by Green's theorem ---------------------------------------------------

constexpr double kGaussX[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                               0.9061798459386640};
constexpr double kGaussW[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                               0.4786286704993665, 0.2369268850561891};

// f(u, v) over the face's region: the integral of F = integral of f du from a fixed u along the
// contours, which run clockwise about the outer boundary for orient +1 (the other way for -1);
// the sign `ccw_sign` turns a traversal integral into a counter-clockwise one.
double face_integral(const geom_record* g, const std::function<double(double, double)>& f) {
    const double u_ref = g->envlp[0][0];
    auto F = [&](double u, double v) {
        const int pieces = 16;
        const double h = (u - u_ref) / pieces;
        double sum = 0;
        for (int k = 0; k < pieces; ++k)
            for (int q = 0; q < 5; ++q)
                sum += kGaussW[q] * f(u_ref + h * (k + 0.5 + 0.5 * kGaussX[q]), v);
        return sum * h / 2;
    };
    double loop_sum = 0;
    for (const contour_record* c = g->frst_cntr_ptr; c; c = c->next_cntr_ptr)
        for (const edge_record* e : ring_of(c, g, 1000)) {
            const auto run = run_on(e, g);
            for (size_t i = 0; i + 1 < run.size(); ++i) {
                const double du = run[i + 1][0] - run[i][0], dv = run[i + 1][1] - run[i][1];
                if (dv == 0)
                    continue;
                for (int q = 0; q < 5; ++q) {
                    const double t = 0.5 + 0.5 * kGaussX[q];
                    loop_sum += kGaussW[q] / 2 * F(run[i][0] + t * du, run[i][1] + t * dv) * dv;
                }
            }
        }
    const double ccw_sign = -g->orient;
    return ccw_sign * loop_sum;
}

// The volume: one third of the flux of the position through the outward normals. The position
// is taken from a point off every face, so that no face (a face through the origin would) drops
// out of the sum.
double divergence_volume(const solid& s) {
    const double c[3] = {-0.7, -1.3, -2.1};
    double v = 0;
    for (const geom_record* g : s.faces)
        v += g->orient * face_integral(g, [g, &c](double u, double w) {
                 const double uv[2] = {u, w};
                 double p[3], d[6];
                 eval_srf(g, uv, p, d, nullptr, nullptr);
                 const double n[3] = {d[1] * d[5] - d[2] * d[4], d[2] * d[3] - d[0] * d[5],
                                      d[0] * d[4] - d[1] * d[3]};
                 return ((p[0] - c[0]) * n[0] + (p[1] - c[1]) * n[1] + (p[2] - c[2]) * n[2]) / 3.0;
             });
    return v;
}

double face_area(const geom_record* g) {
    return face_integral(g, [g](double u, double w) {
        const double uv[2] = {u, w};
        double d[6];
        eval_srf(g, uv, nullptr, d, nullptr, nullptr);
        const double n[3] = {d[1] * d[5] - d[2] * d[4], d[2] * d[3] - d[0] * d[5],
                             d[0] * d[4] - d[1] * d[3]};
        return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    });
}

TEST_P(solid_builder, divergence_volume_is_the_closed_form_volume) {
    const solid_case& sc = GetParam();
    auto s = sc.make(129);
    const double expected = sc.volume(*s);
    EXPECT_NEAR(divergence_volume(*s), expected, sc.volume_tol * expected);
}

INSTANTIATE_TEST_SUITE_P(shapes, solid_builder, testing::ValuesIn(solid_cases()),
                         [](const testing::TestParamInfo<solid_case>& info) {
                             return info.param.name;
                         });

// ---- Areas of curved faces ---------------------------------------------------------------------

TEST(solid_builder_areas, sphere_halves_are_half_the_sphere_each) {
    sphere_solid s(1.5, 9);
    for (const geom_record* h : s.half)
        EXPECT_NEAR(face_area(h), s.area() / 2, 1e-10 * s.area());
}

TEST(solid_builder_areas, torus_quarters_split_its_area_evenly) {
    // Each half of v carries the same area (the integral of R1 + R2 cos v over [0, pi] and
    // [pi, 2 pi] is pi R1 either way).
    torus_solid s(3.0, 1.0, 9);
    for (auto& row : s.quarter)
        for (const geom_record* q : row)
            EXPECT_NEAR(face_area(q), s.area() / 4, 1e-10 * s.area());
}

TEST(solid_builder_areas, cylinder_and_hole_sides_are_rectangles_of_arc_length_times_height) {
    cylinder_solid c(2.0, 3.0, 9);
    for (const geom_record* g : c.side)
        EXPECT_NEAR(face_area(g), kPi * 2.0 * 3.0, 1e-10);
    holed_block_solid b(false, 9);
    for (const geom_record* g : b.hole)
        EXPECT_NEAR(face_area(g), kPi * 0.25 * 1.0, 1e-10);
    EXPECT_NEAR(face_area(b.front), 2.0, 1e-12);
    EXPECT_NEAR(face_area(b.left), 1.0, 1e-12);
}

// The B-spline top is the graph z = H + c x^2 y^2: its points over the hole's rim and the block's
// corners are those heights.
TEST(solid_builder_areas, bspline_top_is_the_height_function) {
    holed_block_solid b(true, 9);
    ASSERT_EQ(b.top->geom_type, B_SPLSRF);
    const double xy[4][2] = {{0, 0}, {2, 1}, {0.5, 0.25}, {1.25, 0.75}};
    for (const auto& q : xy) {
        const pt p = eval_point(b.top, q);
        EXPECT_NEAR(p[0], q[0], 1e-14);
        EXPECT_NEAR(p[1], q[1], 1e-14);
        EXPECT_NEAR(p[2], 1.0 + 0.25 * q[0] * q[0] * q[1] * q[1], 1e-14);
    }
}

} // namespace
