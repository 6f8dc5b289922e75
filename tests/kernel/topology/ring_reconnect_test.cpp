// Reconnecting two edges across a singular line of a periodic surface: two sphere halves whose
// edges' uv on the second half lie a period apart, rings written by hand, the point arrays traced
// by a tracer of the test (the straight uv segment between the new ends); a consistency walk after
// each operation, and a trace failing half way that changes nothing.
#include <topology/ring_surgery.h>

#include <geometry/srf_same.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;
constexpr double kPi = tt::kPi;
constexpr double kQ = kPi / 2;

std::vector<edge_record*> rr_ring(const geom_record* g) {
    std::vector<edge_record*> out;
    const contour_record* c = g->frst_cntr_ptr;
    edge_record* e = c ? c->frst_cntr_crv_hdr_ptr : nullptr;
    while (e != nullptr && out.size() < 16) {
        out.push_back(e);
        e = ring_next_edge(e, g);
        if (e == c->frst_cntr_crv_hdr_ptr)
            break;
    }
    return out;
}

// Every ring closes over edges of its surface and nothing live links to a removed edge.
void rr_expect_consistent(const tt::solid& s, const std::set<edge_record*>& removed) {
    for (geom_record* g : s.faces)
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            ASSERT_NE(c->frst_cntr_crv_hdr_ptr, nullptr);
            EXPECT_EQ(cntr_is_closed_ring(c->frst_cntr_crv_hdr_ptr, g), 1) << g->geom_id;
            for (edge_record* e : rr_ring(g)) {
                EXPECT_GE(edge_side_index(e, g), 0);
                EXPECT_EQ(removed.count(e), 0u);
            }
        }
    for (edge_record* e : s.edges)
        if (removed.count(e) == 0)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(removed.count(e->next_crv_hdr_ptr[k]), 0u) << e->crv_id;
}

// The tracer of the test: five points on the straight uv segment; fails from call `fail_at` on.
int rr_calls = 0, rr_fail_at = 1000;
int rr_trace(int32_t, const double* start, const double* end, geom_record*, geom_record*,
             edge_pnt4** out, int32_t, int32_t) {
    ++rr_calls;
    *out = static_cast<edge_pnt4*>(xar_alloc(5, sizeof(edge_pnt4), 4));
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 4; ++c)
            (*out)[i][c] = start[c] + 0.25 * i * (end[c] - start[c]);
    return rr_calls >= rr_fail_at ? 33 : 0;
}

class Reconnect : public ::testing::Test {
protected:
    tal_func saved_trace = nullptr, saved_same = nullptr;
    void SetUp() override {
        saved_trace = tal_call(RING_SRV_TRACE_PCURVES);
        saved_same = tal_call("is_same_srf");
        tal_bind(RING_SRV_TRACE_PCURVES, reinterpret_cast<tal_func>(&rr_trace));
        tal_bind("is_same_srf", reinterpret_cast<tal_func>(&is_same_srf));
        rr_calls = 0;
        rr_fail_at = 1000;
    }
    void TearDown() override {
        tal_bind(RING_SRV_TRACE_PCURVES, saved_trace);
        tal_bind("is_same_srf", saved_same);
    }
};

// Two halves of a sphere of radius 1.5 (u in [0, pi] and [pi, 2 pi]); edge2 runs on the second
// half a period higher in v than its first-half points say.
struct shifted_sphere : tt::solid {
    geom_record *h0, *h1;
    edge_record *e, *e2, *north, *south;
    shifted_sphere() {
        h0 = add_face(TORUS);
        h1 = add_face(TORUS);
        for (geom_record* h : {h0, h1}) {
            h->srf_prim_ptr->torus.radius1 = 0.0;
            h->srf_prim_ptr->torus.radius2 = 1.5;
        }
        const double p = 2 * kPi;
        e = line_edge(h0, {0, -kQ}, {0, kQ}, h1, {p, -kQ}, {p, kQ}, 5);
        north = line_edge(h0, {0, kQ}, {kPi, kQ}, h1, {p, kQ}, {kPi, kQ}, 5);
        e2 = line_edge(h0, {kPi, kQ}, {kPi, -kQ}, h1, {kPi, kQ + p}, {kPi, -kQ + p}, 5);
        south = line_edge(h0, {kPi, -kQ}, {0, -kQ}, h1, {kPi, -kQ}, {p, -kQ}, 5);
        ring(h0, {e, north, e2, south}, 1);
        ring(h1, {e2, north, e, south}, 1);
    }
};

void rr_expect_pnt(const edge_record* e, int i, std::initializer_list<double> want) {
    int c = 0;
    for (double w : want) {
        EXPECT_NEAR(e->crv_pnt_arr[i][c], w, 1e-12) << "point " << i << " component " << c;
        ++c;
    }
}

TEST_F(Reconnect, EndsMovedOntoTheSouthLineAndThePoleEdgeLeavesBothRings) {
    shifted_sphere s;
    ASSERT_EQ(reconnect_edges_across_sing_line(s.h0, s.h1, s.e, s.e2, nullptr, nullptr), 0);
    EXPECT_EQ(rr_calls, 2);
    // edge2 traced from its first point to its end on the line v = -pi/2, on the second half in
    // the period nearest that half's box (v in [-pi/2, 5 pi/2]).
    ASSERT_EQ(xar_count(&s.e2->crv_pnt_arr), 5);
    rr_expect_pnt(s.e2, 0, {kPi, kQ, kPi, kQ + 2 * kPi});
    rr_expect_pnt(s.e2, 4, {kPi, -kQ, kPi, -kQ + 2 * kPi});
    // The edge traced from its start on the line (u = 2 pi on the second half) to its end.
    ASSERT_EQ(xar_count(&s.e->crv_pnt_arr), 5);
    rr_expect_pnt(s.e, 0, {0, -kQ, 2 * kPi, -kQ + 2 * kPi});
    rr_expect_pnt(s.e, 4, {0, kQ, 2 * kPi, kQ});
    // The rings join the two edges; the north pole edge is out of both, its links cleared.
    EXPECT_EQ(rr_ring(s.h0), (std::vector<edge_record*>{s.e, s.e2, s.south}));
    EXPECT_EQ(rr_ring(s.h1), (std::vector<edge_record*>{s.e2, s.e, s.south}));
    EXPECT_EQ(s.north->next_crv_hdr_ptr[0], nullptr);
    EXPECT_EQ(s.north->next_crv_hdr_ptr[1], nullptr);
    rr_expect_consistent(s, {s.north});
}

TEST_F(Reconnect, ASecondTraceFailingLeavesEdgesAndRingsAsTheyWere) {
    shifted_sphere s;
    rr_fail_at = 2;
    std::vector<std::vector<double>> before;
    for (edge_record* e : s.edges) {
        const int n = xar_count(&e->crv_pnt_arr);
        before.emplace_back(&e->crv_pnt_arr[0][0], &e->crv_pnt_arr[0][0] + 4 * n);
    }
    const std::vector<edge_record*> r0 = rr_ring(s.h0), r1 = rr_ring(s.h1);
    EXPECT_EQ(reconnect_edges_across_sing_line(s.h0, s.h1, s.e, s.e2, nullptr, nullptr), 33);
    for (size_t k = 0; k < s.edges.size(); ++k) {
        edge_record* e = s.edges[k];
        const int n = xar_count(&e->crv_pnt_arr);
        EXPECT_EQ(std::vector<double>(&e->crv_pnt_arr[0][0], &e->crv_pnt_arr[0][0] + 4 * n),
                  before[k])
            << k;
    }
    EXPECT_EQ(rr_ring(s.h0), r0);
    EXPECT_EQ(rr_ring(s.h1), r1);
    EXPECT_NE(s.north->next_crv_hdr_ptr[0], nullptr);
    rr_expect_consistent(s, {});
}

TEST_F(Reconnect, ConfigurationsWhereItDoesNotApply) {
    // The plain sphere: the ends lie alike on both halves, so no line qualifies unless forced.
    tt::sphere_solid sph(1.5, 5);
    const std::vector<edge_record*> r0 = rr_ring(sph.half[0]);
    EXPECT_EQ(reconnect_edges_across_sing_line(sph.half[0], sph.half[1], sph.meridian0,
                                               sph.meridian_pi, nullptr, nullptr),
              1);
    EXPECT_EQ(rr_calls, 0);
    EXPECT_EQ(rr_ring(sph.half[0]), r0);
    // Forced by naming the records, the move goes ahead at the first line.
    EXPECT_EQ(reconnect_edges_across_sing_line(sph.half[0], sph.half[1], sph.meridian0,
                                               sph.meridian_pi, sph.half[0], nullptr),
              0);
    EXPECT_EQ(rr_calls, 2);
    EXPECT_EQ(ring_next_edge(sph.meridian0, sph.half[0]), sph.meridian_pi);
    EXPECT_EQ(ring_next_edge(sph.meridian_pi, sph.half[1]), sph.meridian0);
    rr_expect_consistent(sph, {sph.north});

    // A cylinder is periodic but has no singular line; a box is not periodic.
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    rr_calls = 0;
    EXPECT_EQ(reconnect_edges_across_sing_line(cyl.side[0], cyl.side[1], cyl.seam0, cyl.seam_pi,
                                               nullptr, nullptr),
              1);
    EXPECT_EQ(rr_calls, 0);
    rr_expect_consistent(cyl, {});
    // Edges not in that order in the rings, or not between the two surfaces: refused.
    EXPECT_EQ(reconnect_edges_across_sing_line(cyl.side[0], cyl.top, cyl.seam0, cyl.seam_pi,
                                               nullptr, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(reconnect_edges_across_sing_line(nullptr, cyl.top, cyl.seam0, cyl.seam_pi, nullptr,
                                               nullptr),
              K_INVALID_INPUT);
}

TEST_F(Reconnect, MoveEdgeEndKeepsTheRunningCoordinate) {
    shifted_sphere s;
    const int32_t flags[2] = {1, 1};
    const double periods[2] = {2 * kPi, 2 * kPi};
    // The end of the north edge on the first half (u = pi) moved onto the line v = pi / 2 - 0.1:
    // u kept, v set, and on the second half the same uv in the period nearest its box middle.
    ASSERT_EQ(move_edge_end_across_period(0, s.h0, s.north, 1, s.h1, kQ - 0.1, flags, periods), 0);
    ASSERT_EQ(xar_count(&s.north->crv_pnt_arr), 5);
    rr_expect_pnt(s.north, 0, {0, kQ, 2 * kPi, kQ});
    rr_expect_pnt(s.north, 4, {kPi, kQ - 0.1, kPi, kQ - 0.1});
    // A failing trace leaves the array.
    rr_fail_at = rr_calls + 1;
    EXPECT_EQ(move_edge_end_across_period(0, s.h0, s.north, 0, s.h1, 0.3, flags, periods), 33);
    rr_expect_pnt(s.north, 0, {0, kQ, 2 * kPi, kQ});
    EXPECT_EQ(move_edge_end_across_period(2, s.h0, s.north, 0, s.h1, 0.3, flags, periods),
              K_INVALID_INPUT);
    EXPECT_EQ(move_edge_end_across_period(0, s.h0, s.north, 0, s.h0, 0.3, flags, periods),
              K_INVALID_INPUT);
}

} // namespace
