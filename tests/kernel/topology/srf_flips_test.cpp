// Orientation flips: rings reversed in place (closed, single-edge and open), surfaces and their
// loops flipped, edge directions made opposite, reversed surfaces toggled and widened. Rings are
// checked link by link against the order written by hand.
#include <topology/srf_flips.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/uv_envelope.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;

// Bare records for ring tests: a surface and n edges, each with the surface on `side` and a
// neighbour on the other side; the edges are linked in order on the surface's side.
struct ring_fixture {
    geom_record* srf = alloc_geom();
    geom_record* other = alloc_geom();
    std::vector<edge_record*> e;
    contour_record* c = nullptr;

    ring_fixture(int n, bool closed, int side = 0) {
        for (int i = 0; i < n; ++i) {
            edge_record* x = alloc_edge();
            x->crv_hdr_geom_ptr[side] = srf;
            x->crv_hdr_geom_ptr[1 - side] = other;
            x->crv_pnt_dir[side] = 1;
            x->crv_pnt_dir[1 - side] = -1;
            e.push_back(x);
        }
        for (int i = 0; i < n; ++i)
            e[i]->next_crv_hdr_ptr[side] = i + 1 < n ? e[i + 1] : (closed ? e[0] : nullptr);
        c = add_srf_contour(srf, e[0]);
        c->trv = 1;
    }
    ~ring_fixture() {
        for (edge_record* x : e)
            release_edge(x);
        free_geom_record(srf);
        free_geom_record(other);
    }
    ring_fixture(const ring_fixture&) = delete;
    ring_fixture& operator=(const ring_fixture&) = delete;
};

TEST(ReverseContour, ClosedRingRunsBackwardsFromTheSameFirstEdge) {
    for (int side = 0; side < 2; ++side) {
        ring_fixture f(4, true, side);
        ASSERT_EQ(reverse_contour(f.c, f.srf), K_OK);
        EXPECT_EQ(f.c->frst_cntr_crv_hdr_ptr, f.e[0]);
        // e0 -> e3 -> e2 -> e1 -> e0.
        const int want_next[4] = {3, 0, 1, 2};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.e[i]->next_crv_hdr_ptr[side], f.e[want_next[i]]) << side << " " << i;
            EXPECT_EQ(f.e[i]->crv_pnt_dir[side], -1);
            EXPECT_EQ(f.e[i]->crv_pnt_dir[1 - side], -1); // the other side untouched
            EXPECT_EQ(f.e[i]->next_crv_hdr_ptr[1 - side], nullptr);
        }
        EXPECT_EQ(f.c->trv, 1);
    }
}

TEST(ReverseContour, TwiceRestoresEveryLinkAndDirection) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    std::vector<std::array<intptr_t, 4>> before;
    for (const edge_record* e : s.edges)
        before.push_back({reinterpret_cast<intptr_t>(e->next_crv_hdr_ptr[0]),
                          reinterpret_cast<intptr_t>(e->next_crv_hdr_ptr[1]), e->crv_pnt_dir[0],
                          e->crv_pnt_dir[1]});
    for (geom_record* g : s.faces)
        for (contour_record* c = g->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
            edge_record* first = c->frst_cntr_crv_hdr_ptr;
            ASSERT_EQ(reverse_contour(c, g), K_OK);
            ASSERT_EQ(reverse_contour(c, g), K_OK);
            EXPECT_EQ(c->frst_cntr_crv_hdr_ptr, first);
        }
    for (size_t k = 0; k < s.edges.size(); ++k) {
        const edge_record* e = s.edges[k];
        const std::array<intptr_t, 4> now = {reinterpret_cast<intptr_t>(e->next_crv_hdr_ptr[0]),
                                             reinterpret_cast<intptr_t>(e->next_crv_hdr_ptr[1]),
                                             e->crv_pnt_dir[0], e->crv_pnt_dir[1]};
        EXPECT_EQ(now, before[k]);
    }
}

TEST(ReverseContour, OneEdgeRingKeepsItsSelfLink) {
    ring_fixture f(1, true);
    ASSERT_EQ(reverse_contour(f.c, f.srf), K_OK);
    EXPECT_EQ(f.e[0]->next_crv_hdr_ptr[0], f.e[0]);
    EXPECT_EQ(f.e[0]->crv_pnt_dir[0], -1);
    EXPECT_EQ(f.c->frst_cntr_crv_hdr_ptr, f.e[0]);
}

TEST(ReverseContour, OpenChainStartsAtItsLastEdge) {
    ring_fixture f(3, false);
    ASSERT_EQ(reverse_contour(f.c, f.srf), K_OK);
    EXPECT_EQ(f.c->frst_cntr_crv_hdr_ptr, f.e[2]);
    EXPECT_EQ(f.e[2]->next_crv_hdr_ptr[0], f.e[1]);
    EXPECT_EQ(f.e[1]->next_crv_hdr_ptr[0], f.e[0]);
    EXPECT_EQ(f.e[0]->next_crv_hdr_ptr[0], nullptr);
    for (edge_record* x : f.e)
        EXPECT_EQ(x->crv_pnt_dir[0], -1);
}

TEST(ReverseContour, NullArgumentsAreRefused) {
    ring_fixture f(2, true);
    EXPECT_EQ(reverse_contour(nullptr, f.srf), K_INVALID_INPUT);
    EXPECT_EQ(reverse_contour(f.c, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(f.e[0]->next_crv_hdr_ptr[0], f.e[1]);
}

// ---- Surfaces -----------------------------------------------------------------------------------

TEST(SrfFlips, FlipsOfOrientTrvAndRings) {
    struct row {
        int (*fn)(geom_record*);
        int32_t orient, trv;
        bool reversed;
    };
    const row rows[] = {
        {&flip_srf_contours, -1, 1, true},
        {&reverse_srf_cntrs, 1, -1, true},
        {&flip_srf_and_cntrs, -1, -1, false},
    };
    for (const row& r : rows) {
        ring_fixture f(3, true);
        f.srf->orient = 1;
        ASSERT_EQ(r.fn(f.srf), K_OK);
        EXPECT_EQ(f.srf->orient, r.orient);
        EXPECT_EQ(f.c->trv, r.trv);
        EXPECT_EQ(f.e[0]->next_crv_hdr_ptr[0], r.reversed ? f.e[2] : f.e[1]);
        EXPECT_EQ(f.e[1]->crv_pnt_dir[0], r.reversed ? -1 : 1);
        EXPECT_EQ(r.fn(nullptr), K_OK);
    }
}

TEST(SrfFlips, ListsAndArraysFlipEachSurface) {
    ring_fixture a(2, true), b(2, true);
    a.srf->orient = b.srf->orient = 1;
    a.srf->next_geom_ptr = b.srf;
    EXPECT_EQ(flip_geom_list_orient(a.srf), K_OK);
    EXPECT_EQ(a.srf->orient, -1);
    EXPECT_EQ(b.srf->orient, -1);
    EXPECT_EQ(b.e[0]->crv_pnt_dir[0], -1);
    a.srf->next_geom_ptr = nullptr;

    geom_record** arr = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 4));
    geom_record* entries[3] = {a.srf, nullptr, b.srf};
    xar_append(&arr, 3, entries);
    EXPECT_EQ(flip_geom_array_orient(&arr), K_OK);
    EXPECT_EQ(a.srf->orient, 1);
    EXPECT_EQ(b.srf->orient, 1);
    EXPECT_EQ(a.c->trv, -1);
    EXPECT_EQ(a.e[0]->crv_pnt_dir[0], -1); // edges untouched
    xar_free(&arr);
    EXPECT_EQ(flip_geom_array_orient(nullptr), K_OK);
    geom_record** none = nullptr;
    EXPECT_EQ(flip_geom_array_orient(&none), K_OK);
}

TEST(SrfFlips, EdgeDirectionsOfTheOtherSideBecomeOpposite) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    for (edge_record* e : s.edges)
        e->crv_pnt_dir[1] = e->crv_pnt_dir[0];
    s.side[0]->next_geom_ptr = nullptr; // the list is the first half only
    EXPECT_EQ(flip_geom_list_edge_dirs(s.side[0]), K_OK);
    for (edge_record* e : {s.seam0, s.seam_pi, s.top_arc[0], s.bottom_arc[0]})
        EXPECT_EQ(e->crv_pnt_dir[1], -e->crv_pnt_dir[0]);
    EXPECT_EQ(s.top_arc[1]->crv_pnt_dir[1], s.top_arc[1]->crv_pnt_dir[0]);
    s.side[0]->next_geom_ptr = s.side[1];
}

// ---- Reversed surfaces --------------------------------------------------------------------------

TEST(SrfFlips, ToggleReversed) {
    const int32_t rows[][2] = {{2, 5}, {0, 5}, {5, 0}, {-1, 5}};
    for (const auto& r : rows) {
        geom_record* g = alloc_geom();
        g->boundary_type = r[0];
        EXPECT_EQ(toggle_reversed(g), K_OK);
        EXPECT_EQ(g->boundary_type, r[1]) << r[0];
        free_geom_record(g);
    }
    EXPECT_EQ(toggle_reversed(nullptr), K_OK);
}

// The margins of a reversed surface: L = 10 x the part size, in uv L over the speed of each
// direction (the cylinder's u speed is its radius, its v speed 1), at most half a period.
TEST(SrfFlips, ReversedSurfaceWidensByTheSpeeds) {
    const double L = 10.0 * get_part_size();
    ASSERT_GT(L, 0.0);
    for (double radius : {2.0, 1e-3 * L}) {
        tt::cylinder_solid s(radius, 3.0, 5);
        geom_record* g = s.side[0];
        const double out0[2][3] = {{-1, -2, 0}, {1, 2, 3}};
        std::memcpy(g->outline, out0, sizeof out0);
        ASSERT_EQ(widen_reversed_srf_envlp(g), K_OK);
        const double mu = std::fmin(L / radius, tt::kPi);
        EXPECT_NEAR(g->envlp[0][0], 0.0 - mu, 1e-12 * (1 + mu));
        EXPECT_NEAR(g->envlp[1][0], tt::kPi + mu, 1e-12 * (1 + mu));
        EXPECT_NEAR(g->envlp[0][1], 0.0 - L, 1e-12 * L);
        EXPECT_NEAR(g->envlp[1][1], 3.0 + L, 1e-12 * L);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(g->outline[0][k], out0[0][k] - L);
            EXPECT_DOUBLE_EQ(g->outline[1][k], out0[1][k] + L);
        }
    }
    EXPECT_EQ(widen_reversed_srf_envlp(nullptr), K_INVALID_INPUT);
}

// Toggling a cylinder face reversed: boundary type 5, the ring reversed, its sign recomputed as a
// hole of the reversed face, the uv box widened; toggling again restores the ring and the sign.
TEST(SrfFlips, ToggleSurfaceReversedAndBack) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    geom_record* g = s.side[0];
    contour_record* c = g->frst_cntr_ptr;
    edge_record* second = ring_next_edge(c->frst_cntr_crv_hdr_ptr, g);
    ASSERT_EQ(toggle_srf_reversed(g), K_OK);
    EXPECT_EQ(g->boundary_type, 5);
    EXPECT_EQ(c->trv, -1);
    EXPECT_EQ(calc_cntr_trv(c, g, nullptr), -1);
    EXPECT_LT(g->envlp[0][1], 0.0);
    EXPECT_GT(g->envlp[1][1], 3.0);
    EXPECT_NE(ring_next_edge(c->frst_cntr_crv_hdr_ptr, g), second);
    ASSERT_EQ(toggle_srf_reversed(g), K_OK);
    EXPECT_EQ(g->boundary_type, 0);
    EXPECT_EQ(c->trv, 1);
    EXPECT_EQ(ring_next_edge(c->frst_cntr_crv_hdr_ptr, g), second);
    EXPECT_NEAR(g->envlp[0][1], 0.0, 1e-12);
    EXPECT_NEAR(g->envlp[1][1], 3.0, 1e-12);
    EXPECT_EQ(toggle_srf_reversed(nullptr), K_INVALID_INPUT);
}

} // namespace
