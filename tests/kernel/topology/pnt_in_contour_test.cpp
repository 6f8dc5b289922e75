// Point in contour and in a surface's domain on the builder's solids: a box face, a cylinder
// half with its seams, the planar face with a hole and the B-spline face with a hole, checked
// against the region known from the shape and against a crossing count over the face's uv
// polygon done here; points on the boundary; the crossing rule's borders; bad input.
#include <topology/pnt_in_contour.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/uv_envelope.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

using poly = std::vector<uv2>;

struct stderr_text {
    stderr_text() { testing::internal::CaptureStderr(); }
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

// The contour's uv polygon on the surface, read from the edges' points in traversal order.
poly contour_polygon(const contour_record* c, const geom_record* srf) {
    poly out;
    const edge_record* e = c->frst_cntr_crv_hdr_ptr;
    do {
        const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
        const int n = xar_count(&e->crv_pnt_arr);
        for (int i = 0; i < n; ++i) {
            const int k = e->crv_pnt_dir[side] == 1 ? i : n - 1 - i;
            out.push_back({e->crv_pnt_arr[k][2 * side], e->crv_pnt_arr[k][2 * side + 1]});
        }
        e = e->next_crv_hdr_ptr[side];
    } while (e != c->frst_cntr_crv_hdr_ptr);
    return out;
}

// Even-odd crossing count of a horizontal ray towards +u.
bool inside_polygon(const poly& p, const uv2& q) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const uv2 &a = p[j], &b = p[i];
        if ((a[1] > q[1]) != (b[1] > q[1])) {
            const double x = a[0] + (q[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (x > q[0])
                in = !in;
        }
    }
    return in;
}

// Distance of q from the polygon's segments.
double polygon_distance(const poly& p, const uv2& q) {
    double best = 1e300;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const uv2 &a = p[j], &b = p[i];
        const double wx = b[0] - a[0], wy = b[1] - a[1];
        const double l2 = wx * wx + wy * wy;
        double f = l2 > 0 ? ((q[0] - a[0]) * wx + (q[1] - a[1]) * wy) / l2 : 0.0;
        f = std::fmax(0.0, std::fmin(1.0, f));
        best = std::fmin(best, std::hypot(q[0] - a[0] - f * wx, q[1] - a[1] - f * wy));
    }
    return best;
}

// The face's own count: inside its outer polygons and outside its holes' (uv polygons).
bool inside_face_polygons(const geom_record* srf, const uv2& q, double* margin) {
    int outer = 0, holes = 0;
    *margin = 1e300;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const poly p = contour_polygon(c, srf);
        *margin = std::fmin(*margin, polygon_distance(p, q));
        if (inside_polygon(p, q))
            (c->trv == 1 ? outer : holes) += 1;
    }
    return outer > holes;
}

// A stand-in for the edges' point search, exact for edges straight in 3D: the foot on the
// chord of the edge's 3D points nearest to the point.
int straight_edge_foot(const edge_record* edge, const double pnt[3], double* t) {
    const int n = xar_count(&edge->crv_pnt_arr);
    double best = 1e300;
    for (int i = 0; i + 1 < n; ++i) {
        double a[3], b[3];
        eval_xyz_edge(edge, static_cast<double>(i) / (n - 1), a, nullptr, nullptr, nullptr);
        eval_xyz_edge(edge, static_cast<double>(i + 1) / (n - 1), b, nullptr, nullptr, nullptr);
        double w[3], l2 = 0, dot = 0;
        for (int k = 0; k < 3; ++k) {
            w[k] = b[k] - a[k];
            l2 += w[k] * w[k];
            dot += (pnt[k] - a[k]) * w[k];
        }
        const double f = l2 > 0 ? std::fmax(0.0, std::fmin(1.0, dot / l2)) : 0.0;
        double d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += std::pow(pnt[k] - a[k] - f * w[k], 2);
        if (d2 < best) {
            best = d2;
            *t = (i + f) / (n - 1);
        }
    }
    return 0;
}

// Binds the stand-in for the test's lifetime.
struct bound_foot_search {
    bound_foot_search() {
        tal_bind("edge_pnt_param_clamped", reinterpret_cast<tal_func>(&straight_edge_foot));
    }
    ~bound_foot_search() { tal_bind("edge_pnt_param_clamped", tal_call_get_default()); }
};

constexpr double kTol = 1e-4;

// ---- Faces against their known regions ---------------------------------------------------------

struct face_case {
    const char* name;
    geom_record* face;
    // The region known from the shape, and the distance from its boundary.
    std::function<bool(const uv2&, double*)> known;
    double lo[2], hi[2]; // sampled uv window
    // How far from the true boundary the face's polygon may lie (its chord error).
    double chord;
};

void check_face(const face_case& fc, int samples) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> du(fc.lo[0], fc.hi[0]), dv(fc.lo[1], fc.hi[1]);
    int checked_known = 0;
    for (int s = 0; s < samples; ++s) {
        const uv2 q = {du(rng), dv(rng)};
        double margin = 0, known_margin = 0;
        const bool poly_in = inside_face_polygons(fc.face, q, &margin);
        const bool known_in = fc.known(q, &known_margin);
        // The plain test counts over the polygons exactly.
        EXPECT_EQ(pnt_in_srf_cntrs(q.data(), fc.face), poly_in ? 1 : 0)
            << fc.name << " at " << q[0] << ", " << q[1];
        if (known_margin > fc.chord + 1e-3) {
            ++checked_known;
            EXPECT_EQ(poly_in, known_in) << fc.name << " at " << q[0] << ", " << q[1];
            EXPECT_EQ(pnt_in_srf_domain(q.data(), fc.face, kTol), known_in ? 1 : 0)
                << fc.name << " at " << q[0] << ", " << q[1];
        }
    }
    EXPECT_GT(checked_known, samples / 2) << fc.name;
}

TEST(PntInSrfDomain, BoxFaceIsItsRectangle) {
    box_solid b(-1, 0, 2, 3, 1.5, 4.5);
    // The +z face: the plane through a corner with X = +x, so its uv is (x - x0, y - y0) up to
    // the corner it starts at; take the rectangle from its own contour box.
    geom_record* f = b.face[5];
    const double u0 = f->envlp[0][0], v0 = f->envlp[0][1];
    const double u1 = f->envlp[1][0], v1 = f->envlp[1][1];
    ASSERT_NEAR(u1 - u0, 4.0, 1e-12);
    ASSERT_NEAR(v1 - v0, 1.5, 1e-12);
    face_case fc{"box +z",
                 f,
                 [=](const uv2& q, double* m) {
                     *m = std::fmin(std::fmin(std::fabs(q[0] - u0), std::fabs(q[0] - u1)),
                                    std::fmin(std::fabs(q[1] - v0), std::fabs(q[1] - v1)));
                     return q[0] > u0 && q[0] < u1 && q[1] > v0 && q[1] < v1;
                 },
                 {u0 - 1, v0 - 1},
                 {u1 + 1, v1 + 1},
                 0.0};
    check_face(fc, 400);
}

TEST(PntInSrfDomain, CylinderHalfIsItsAngleAndHeightRange) {
    cylinder_solid c(2.0, 3.0);
    for (int k = 0; k < 2; ++k) {
        const double a0 = k * kPi, a1 = a0 + kPi;
        face_case fc{k == 0 ? "cylinder half 0" : "cylinder half 1",
                     c.side[k],
                     [=](const uv2& q, double* m) {
                         *m = std::fmin(std::fmin(std::fabs(q[0] - a0), std::fabs(q[0] - a1)),
                                        std::fmin(std::fabs(q[1]), std::fabs(q[1] - 3.0)));
                         return q[0] > a0 && q[0] < a1 && q[1] > 0 && q[1] < 3.0;
                     },
                     {a0 - 0.5, -0.5},
                     {a1 + 0.5, 3.5},
                     0.0};
        check_face(fc, 400);
    }
}

// The top of the holed block: the rectangle [0, 2] x [0, 1] less the disk of radius 0.25 about
// (1, 0.5), planar or B-spline (uv = (x, y) on both).
void check_holed_top(bool bspline) {
    holed_block_solid hb(bspline);
    const double chord = hb.r * (1 - std::cos(kPi / 16));
    face_case fc{bspline ? "B-spline top" : "planar top",
                 hb.top,
                 [&](const uv2& q, double* m) {
                     const double rho = std::hypot(q[0] - hb.cx, q[1] - hb.cy);
                     *m = std::fmin(std::fmin(std::fabs(q[0]), std::fabs(q[0] - hb.W)),
                                    std::fmin(std::fabs(q[1]), std::fabs(q[1] - hb.D)));
                     *m = std::fmin(*m, std::fabs(rho - hb.r));
                     return q[0] > 0 && q[0] < hb.W && q[1] > 0 && q[1] < hb.D && rho > hb.r;
                 },
                 {-0.3, -0.3},
                 {2.3, 1.3},
                 chord};
    check_face(fc, 600);
    // Points deep in the hole, in the material and outside.
    const double in_hole[2] = {1.05, 0.45}, material[2] = {0.3, 0.8}, outside[2] = {2.5, 0.5};
    EXPECT_EQ(pnt_in_srf_domain(in_hole, hb.top, kTol), 0);
    EXPECT_EQ(pnt_in_srf_domain(material, hb.top, kTol), 1);
    EXPECT_EQ(pnt_in_srf_domain(outside, hb.top, kTol), 0);
}

TEST(PntInSrfDomain, PlanarFaceWithHole) {
    check_holed_top(false);
}

TEST(PntInSrfDomain, BsplineFaceWithHole) {
    check_holed_top(true);
}

// ---- On the boundary ---------------------------------------------------------------------------

TEST(PntInSrfDomain, MiddlesOfBoundarySegmentsAreOnTheirEdge) {
    // Without the edges' point search the close point is the segment's middle: a point there
    // lies on the edge at distance 0.
    cylinder_solid c(2.0, 3.0);
    const geom_record* f = c.side[0];
    // Seam u = 0 (16 segments over v in [0, 3]): the middle of segment 5.
    const double on_seam[2] = {0.0, 3.0 * 5.5 / 16};
    edge_record* e = nullptr;
    double t = -1;
    EXPECT_EQ(pnt_in_srf_domain_low(on_seam, f, kTol, &e, &t), -1);
    EXPECT_EQ(e, c.seam0);
    EXPECT_NEAR(t, 5.5 / 16, 1e-12);
    // The top arc v = 3 runs u from 0 to pi: the middle of its segment 2.
    const double on_top[2] = {kPi * 2.5 / 16, 3.0};
    EXPECT_EQ(pnt_in_srf_domain_low(on_top, f, kTol, &e, nullptr), -1);
    EXPECT_EQ(e, c.top_arc[0]);
}

TEST(PntInSrfDomain, BoundaryPointsWithThePointSearchBound) {
    bound_foot_search bound;
    cylinder_solid c(2.0, 3.0);
    const geom_record* f = c.side[0];
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dv(0.01, 2.99);
    for (int i = 0; i < 50; ++i) {
        const double v = dv(rng);
        // On the seam u = pi (side 0 runs it downwards), and just off it by less than tol in 3D.
        const double on[2] = {kPi, v};
        edge_record* e = nullptr;
        double t = -1;
        EXPECT_EQ(pnt_in_srf_domain_low(on, f, kTol, &e, &t), -1) << v;
        EXPECT_EQ(e, c.seam_pi);
        // seam_pi's points run from v = 3 down to 0: t = 1 - v / 3.
        EXPECT_NEAR(t, 1.0 - v / 3.0, 1e-12);
        // Half the tolerance away in 3D (the radius is 2: du = 0.5 tol / 2) is still on it.
        const double near_in[2] = {kPi - 0.25 * kTol, v};
        EXPECT_EQ(pnt_in_srf_domain(near_in, f, kTol), -1) << v;
        // Twice the tolerance away: inside, or outside on the other side.
        const double off_in[2] = {kPi - kTol, v};
        const double off_out[2] = {kPi + kTol, v};
        EXPECT_EQ(pnt_in_srf_domain(off_in, f, kTol), 1) << v;
        EXPECT_EQ(pnt_in_srf_domain(off_out, f, kTol), 0) << v;
    }
    // On the planar hole's rim of the holed block, at the arc's own points.
    holed_block_solid hb(false);
    for (int i = 0; i < 17; ++i) {
        const double a = kPi * i / 16;
        const double on[2] = {hb.cx + hb.r * std::cos(a), hb.cy + hb.r * std::sin(a)};
        edge_record* e = nullptr;
        EXPECT_EQ(pnt_in_srf_domain_low(on, hb.top, kTol, &e, nullptr), -1) << i;
        EXPECT_TRUE(e == hb.top_hole_arc[0] || e == hb.top_hole_arc[1]) << i;
    }
}

TEST(PntInOnCntr, HalfAndTwiceTheToleranceFromAnEdge) {
    bound_foot_search bound;
    box_solid b(0, 0, 0, 2, 3, 4);
    const geom_record* f = b.face[5];
    const contour_record* c = f->frst_cntr_ptr;
    // A point on the face's u = umin side at mid height, moved inwards.
    const double u0 = f->envlp[0][0], vm = 0.5 * (f->envlp[0][1] + f->envlp[1][1]);
    const double tol = 1e-3;
    edge_record* e = nullptr;
    const double half[2] = {u0 + 0.5 * tol, vm};
    EXPECT_EQ(pnt_in_on_cntr(half, c, f, tol, nullptr, &e, nullptr, -1), -1);
    ASSERT_NE(e, nullptr);
    // The edge found runs along u = u0 on this face.
    double a[2], z[2];
    edge_dir_start_uv(e, f, a);
    edge_dir_end_uv(e, f, z);
    EXPECT_NEAR(a[0], u0, 1e-12);
    EXPECT_NEAR(z[0], u0, 1e-12);
    const double twice_in[2] = {u0 + 2 * tol, vm}, twice_out[2] = {u0 - 2 * tol, vm};
    EXPECT_EQ(pnt_in_on_cntr(twice_in, c, f, tol, nullptr, &e, nullptr, -1), 1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(pnt_in_on_cntr(twice_out, c, f, tol, nullptr, &e, nullptr, 0), 0);
}

TEST(PntInOnCntr, NearAChordTheTrueEdgeDecides) {
    // The top cap of the cylinder is the disk of radius 2 (uv = (x, y)), bounded by arcs of 16
    // chords each. A point just beyond a chord (outside the polygon) but well inside the circle:
    // the polyline says outside, the refined crossing against the edge's own curve inside.
    cylinder_solid c(2.0, 3.0);
    const geom_record* top = c.top;
    const double half = kPi / 32;              // the bisector of the chord from angle 0 to pi / 16
    const double chord = 2.0 * std::cos(half); // the chord's distance from the centre
    // The chord lies 0.0096 inside the circle. A point 0.0015 beyond it lies within the uv box
    // of the tolerance 0.002 around it, and 0.0081 (more than tol) inside the circle.
    const double tol = 0.002;
    const double rho = chord + 0.0015;
    const double p[2] = {rho * std::cos(half), rho * std::sin(half)};
    EXPECT_EQ(pnt_in_srf_cntrs(p, top), 0);
    EXPECT_EQ(pnt_in_srf_domain(p, top, tol), 1);
    // Beyond the circle by 2 tol: outside either way.
    const double q[2] = {(2.0 + 2 * tol) * std::cos(half), (2.0 + 2 * tol) * std::sin(half)};
    EXPECT_EQ(pnt_in_srf_domain(q, top, tol), 0);
}

// ---- Hole counting and boundary types -----------------------------------------------------------

TEST(PntInSrfDomain, ReversedSurfaceHoldsItsHolesAndLosesItsMaterial) {
    holed_block_solid hb(false);
    const double in_hole[2] = {1.0, 0.5}, material[2] = {0.3, 0.8};
    hb.top->boundary_type = K_REVERSED;
    EXPECT_EQ(pnt_in_srf_domain(in_hole, hb.top, kTol), 1);
    EXPECT_EQ(pnt_in_srf_domain(material, hb.top, kTol), 0);
    // The plain count starts a reversed surface with one outer contour: the hole's point counts
    // two outer contours against one hole, the material's two against none.
    EXPECT_EQ(pnt_in_srf_cntrs(in_hole, hb.top), 1);
    EXPECT_EQ(pnt_in_srf_cntrs(material, hb.top), 1);
    // Far outside the surface's box: under fix 3212 (on without an id context) a reversed
    // surface holds the point.
    const double far[2] = {50.0, 50.0};
    EXPECT_EQ(pnt_in_srf_domain(far, hb.top, kTol), 1);
    // The plain count does not look beyond the surface's box widened by 1e-4 of its size.
    EXPECT_EQ(pnt_in_srf_cntrs(far, hb.top), 0);
    const double just_in[2] = {2.0 + 1e-4, 0.5}, just_out[2] = {2.0 + 3e-4, 0.5};
    EXPECT_EQ(pnt_in_srf_cntrs(just_in, hb.top), 1);
    EXPECT_EQ(pnt_in_srf_cntrs(just_out, hb.top), 0);
    hb.top->boundary_type = 0;
    EXPECT_EQ(pnt_in_srf_domain(far, hb.top, kTol), 0);
}

TEST(PntInSrfDomain, UnboundedDomainIsInsideWithoutContours) {
    holed_block_solid hb(false);
    hb.top->boundary_type = K_UNBOUNDED_DOMAIN;
    const double in_hole[2] = {1.0, 0.5};
    EXPECT_EQ(pnt_in_srf_domain(in_hole, hb.top, kTol), 1);
}

TEST(PntInSrfDomain, ExtendedAndOpenBoundaryTypes) {
    holed_block_solid hb(false);
    const double in_hole[2] = {1.0, 0.5}, material[2] = {0.3, 0.8};
    hb.top->boundary_type = K_EXTENDED;
    EXPECT_EQ(pnt_in_srf_domain_bnd(in_hole, hb.top, kTol, 0), 1);
    EXPECT_EQ(pnt_in_srf_domain_bnd(material, hb.top, kTol, 0), 0);
    // Open boundary: the first contour is the hole (trv -1; contours are added in front), so
    // the answer is negated unless a second contour is counted.
    hb.top->boundary_type = K_OPEN_BOUNDARY;
    ASSERT_EQ(hb.top->frst_cntr_ptr->trv, -1);
    EXPECT_EQ(pnt_in_srf_domain_bnd(material, hb.top, kTol, 0), 0);
    EXPECT_EQ(pnt_in_srf_domain_bnd(material, hb.top, kTol, 1), 1);
}

// ---- The crossing rule's borders ---------------------------------------------------------------

TEST(PntInCntr, HorizontalSegmentsAndVerticesAtThePointsHeight) {
    box_solid b(0, 0, 0, 2, 3, 4);
    const geom_record* f = b.face[5];
    const contour_record* c = f->frst_cntr_ptr;
    const double u0 = f->envlp[0][0], v0 = f->envlp[0][1];
    const double u1 = f->envlp[1][0], v1 = f->envlp[1][1];
    // A point on the bottom side v = v0, inside in u: every vertex lies on or above its v, so no
    // segment crosses (a crossing needs one end strictly below): outside.
    const double on_bottom[2] = {0.5 * (u0 + u1), v0};
    EXPECT_EQ(pnt_in_cntr(on_bottom, c, f, nullptr), 0);
    // On the top side v = v1: the vertical sides have their other end below, and the one on
    // the +u side crosses once: inside.
    const double on_top[2] = {0.5 * (u0 + u1), v1};
    EXPECT_EQ(pnt_in_cntr(on_top, c, f, nullptr), 1);
    // Level with a vertex but left of the face: two crossings (the two sides), outside.
    const double left_of[2] = {u0 - 1, v0 + 0.5};
    EXPECT_EQ(pnt_in_cntr(left_of, c, f, nullptr), 0);
}

TEST(PntInCntr, UnknownTraversalSkipsTheBoxButStillCounts) {
    box_solid b(0, 0, 0, 2, 3, 4);
    const geom_record* f = b.face[5];
    contour_record* c = f->frst_cntr_ptr;
    const double mid[2] = {0.5 * (f->envlp[0][0] + f->envlp[1][0]),
                           0.5 * (f->envlp[0][1] + f->envlp[1][1])};
    // A box that misses the point: with a known trv the quick test says outside ...
    c->envlp[0][0] = c->envlp[1][0] = mid[0] + 100;
    EXPECT_EQ(pnt_in_cntr(mid, c, f, nullptr), 0);
    // ... with trv 0 the crossings decide, and the outer flag comes from the loop's area.
    c->trv = 0;
    int outer = -1;
    EXPECT_EQ(pnt_in_cntr(mid, c, f, &outer), 1);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(c->trv, 0);
}

TEST(PntInCntr, UninitialisedTraversalIsReportedAndTheTestGoesOn) {
    box_solid b(0, 0, 0, 2, 3, 4);
    const geom_record* f = b.face[5];
    contour_record* c = f->frst_cntr_ptr;
    const double mid[2] = {0.5 * (f->envlp[0][0] + f->envlp[1][0]),
                           0.5 * (f->envlp[0][1] + f->envlp[1][1])};
    c->trv = 5;
    stderr_text err;
    EXPECT_EQ(pnt_in_cntr(mid, c, f, nullptr), 1);
    EXPECT_NE(err.take().find("uninitialized contour traversal."), std::string::npos);
    // A null point: 0 after the outer flag is filled.
    c->trv = -1;
    int outer = 7;
    EXPECT_EQ(pnt_in_cntr(nullptr, c, f, &outer), 0);
    EXPECT_EQ(outer, 0);
}

// ---- Nesting, sides, bad input ------------------------------------------------------------------

TEST(PntInCntrRobust, HoleInsideOuterAndAContourOnItself) {
    holed_block_solid hb(false);
    const contour_record* hole = hb.top->frst_cntr_ptr;
    const contour_record* outer = hole->next_cntr_ptr;
    ASSERT_EQ(hole->trv, -1);
    ASSERT_EQ(outer->trv, 1);
    // A point of the hole's rim is inside the outer contour.
    const double rim[2] = {hb.cx + hb.r, hb.cy};
    EXPECT_EQ(pnt_in_cntr_robust(hole, outer, hb.top, rim, nullptr, nullptr, -1, kTol), 1);
    // The outer contour tested against the hole from a corner: outside.
    const double corner[2] = {0.0, 0.0};
    EXPECT_EQ(pnt_in_cntr_robust(outer, hole, hb.top, corner, nullptr, nullptr, -1, kTol), 0);
    // Every point of the hole lies on the hole: -1.
    {
        bound_foot_search bound;
        EXPECT_EQ(pnt_in_cntr_robust(hole, hole, hb.top, rim, nullptr, nullptr, -1, kTol), -1);
    }
}

TEST(EdgeEvalSide, SimplerSurfaceWins) {
    solid s;
    geom_record* cone = s.add_face(CONE);
    geom_record* plane = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* plane2 = s.add_plane({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    geom_record* torus = s.add_face(TORUS);
    EXPECT_EQ(srf_pair_eval_side(cone, plane), 1);
    EXPECT_EQ(srf_pair_eval_side(plane, cone), 0);
    EXPECT_EQ(srf_pair_eval_side(plane, plane2), 0);
    EXPECT_EQ(srf_pair_eval_side(torus, cone), 1);
    EXPECT_EQ(srf_pair_eval_side(nullptr, torus), 1);
    EXPECT_EQ(srf_pair_eval_side(torus, nullptr), 0);
    edge_record* e = s.line_edge(cone, {0, 0}, {1, 0}, plane, {0, 0}, {1, 0}, 2);
    EXPECT_EQ(edge_eval_side(e), 1);
}

TEST(VertexEvalSrf, SimplestVisibleSurfaceAroundACorner) {
    cylinder_solid c(2.0, 3.0);
    // The seam u = 0 ends (t = 1) at the top: the top plane (rank 5) beats the cylinder halves.
    geom_record* srf = nullptr;
    edge_record* e = nullptr;
    double t = -1;
    EXPECT_EQ(vertex_eval_srf(c.seam0, 1, &srf, &e, &t), 0);
    EXPECT_EQ(srf, c.top);
    ASSERT_NE(e, nullptr);
    // The paired edge's end there is the top point (x, y, z) = (2, 0, 3).
    double p[3];
    eval_xyz_edge(e, t, p, nullptr, nullptr, nullptr);
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 0.0, 1e-12);
    EXPECT_NEAR(p[2], 3.0, 1e-12);
    // With the caps hidden, the cylinder half of the lower id wins.
    c.top->boundary_type = K_INVISIBLE;
    c.bottom->boundary_type = K_INVISIBLE;
    EXPECT_EQ(vertex_eval_srf(c.seam0, 1, &srf, &e, &t), 0);
    EXPECT_EQ(srf, c.side[0]);
}

TEST(PntInSrfDomain, BadPointsAndNullsAnswerWithoutCrashing) {
    holed_block_solid hb(false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[][2] = {{nan, 0.5}, {0.5, nan}, {inf, 0.5}, {-inf, inf}};
    for (const auto& p : bad) {
        EXPECT_EQ(pnt_in_srf_domain(p, hb.top, kTol), 0);
        EXPECT_EQ(pnt_in_cntr(p, hb.top->frst_cntr_ptr, hb.top, nullptr), 0);
    }
    stderr_text err;
    const double p[2] = {0.3, 0.3};
    EXPECT_EQ(pnt_in_srf_domain(p, nullptr, kTol), 0);
    EXPECT_EQ(pnt_in_srf_domain(nullptr, hb.top, kTol), 0);
    EXPECT_EQ(pnt_in_cntr(p, nullptr, hb.top, nullptr), 0);
    EXPECT_NE(err.take().find("NULL pointer"), std::string::npos);
}

TEST(PntInOnCntr, BrokenRingIsOutside) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5];
    contour_record* c = f->frst_cntr_ptr;
    const double mid[2] = {0.5 * (f->envlp[0][0] + f->envlp[1][0]),
                           0.5 * (f->envlp[0][1] + f->envlp[1][1])};
    ASSERT_EQ(pnt_in_on_cntr(mid, c, f, kTol, nullptr, nullptr, nullptr, -1), 1);
    // Cut the ring after its second edge.
    edge_record* second = ring_next_edge(c->frst_cntr_crv_hdr_ptr, f);
    const int side = second->crv_hdr_geom_ptr[0] == f ? 0 : 1;
    edge_record* keep = second->next_crv_hdr_ptr[side];
    second->next_crv_hdr_ptr[side] = nullptr;
    EXPECT_EQ(pnt_in_on_cntr(mid, c, f, kTol, nullptr, nullptr, nullptr, -1), 0);
    // The plain test closes the open polyline: three of the corners, still holding the middle
    // of the rectangle on the diagonal's one side.
    pnt_in_cntr(mid, c, f, nullptr);
    // A ring cycling onto its second edge: both tests end.
    second->next_crv_hdr_ptr[side] = keep;
    edge_record* last = prev_curve(c->frst_cntr_crv_hdr_ptr, f);
    ASSERT_NE(last, nullptr);
    const int lside = last->crv_hdr_geom_ptr[0] == f ? 0 : 1;
    last->next_crv_hdr_ptr[lside] = second;
    EXPECT_EQ(pnt_in_on_cntr(mid, c, f, kTol, nullptr, nullptr, nullptr, -1), 0);
    pnt_in_cntr(mid, c, f, nullptr);
    EXPECT_EQ(pnt_in_srf_domain(mid, f, kTol), 0);
    last->next_crv_hdr_ptr[lside] = c->frst_cntr_crv_hdr_ptr;
}

} // namespace
