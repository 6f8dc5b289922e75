// Ring surgery on the solids: after every operation a consistency walk checks that each ring
// closes, each link is an edge of that surface, and nothing links to an edge taken out; the rings
// expected are written by hand from the solids' construction. A step that fails leaves every link
// as it was.
#include <topology/ring_surgery.h>

#include <geometry/edge_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/feat_create.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "store_test/feature_part.h"
#include "topo_test/rings.h"
#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;

// Every link and contour head of the solid, to compare before and after a refused step.
struct link_state {
    std::map<edge_record*, std::vector<void*>> edges;
    std::map<contour_record*, edge_record*> heads;
    std::map<geom_record*, std::vector<void*>> faces;
    explicit link_state(const tt::solid& s) {
        for (edge_record* e : s.edges)
            edges[e] = {e->next_crv_hdr_ptr[0], e->next_crv_hdr_ptr[1], e->crv_hdr_geom_ptr[0],
                        e->crv_hdr_geom_ptr[1]};
        for (geom_record* g : s.faces) {
            std::vector<void*> v = {
                g->next_geom_ptr, reinterpret_cast<void*>(static_cast<intptr_t>(g->boundary_type))};
            for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
                v.push_back(c);
                heads[c] = c->frst_cntr_crv_hdr_ptr;
            }
            faces[g] = v;
        }
    }
    bool operator==(const link_state& o) const {
        return edges == o.edges && heads == o.heads && faces == o.faces;
    }
};

TEST(UnlinkEdge, EachBoxEdgeLeavesBothRingsClosedOverTheOtherThree) {
    for (int k = 0; k < 12; ++k) {
        tt::box_solid box(0, 0, 0, 1, 2, 3);
        edge_record* e = box.edges[k];
        geom_record* a = e->crv_hdr_geom_ptr[0];
        geom_record* b = e->crv_hdr_geom_ptr[1];
        const std::vector<edge_record*> ring_a = tt::contour_ring(a, a->frst_cntr_ptr);
        const std::vector<edge_record*> ring_b = tt::contour_ring(b, b->frst_cntr_ptr);
        edge_record* pa = prev_curve(e, a);
        edge_record* na = ring_next_edge(e, a);
        edge_record* pb = prev_curve(e, b);
        edge_record* nb = ring_next_edge(e, b);
        ASSERT_EQ(unlink_edge_plain(e), K_OK) << k;
        tt::expect_rings_consistent(box.faces, box.edges, {e});
        EXPECT_EQ(ring_next_edge(pa, a), na) << k;
        EXPECT_EQ(ring_next_edge(pb, b), nb) << k;
        EXPECT_EQ(tt::contour_ring(a, a->frst_cntr_ptr).size(), 3u) << k;
        EXPECT_EQ(tt::contour_ring(b, b->frst_cntr_ptr).size(), 3u) << k;
        EXPECT_EQ(e->next_crv_hdr_ptr[0], nullptr);
        EXPECT_EQ(e->next_crv_hdr_ptr[1], nullptr);
        // A contour that started with the edge starts with its predecessor.
        if (ring_a.front() == e) {
            EXPECT_EQ(a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, pa) << k;
        }
        if (ring_b.front() == e) {
            EXPECT_EQ(b->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, pb) << k;
        }
        EXPECT_EQ(a->boundary_type, 0);
        EXPECT_EQ(b->boundary_type, 0);
    }
}

TEST(UnlinkEdge, TwoEdgesInTurnFromOneFace) {
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    // Ring of the top: top_arc[1], top_arc[0]. Taking both leaves the top without contours.
    sld_part part{};
    cur_part_guard guard(&part);
    set_first_geom(nullptr, cyl.first());
    ASSERT_EQ(unlink_edge_plain(cyl.top_arc[0]), K_OK);
    tt::expect_rings_consistent(cyl.faces, cyl.edges, {cyl.top_arc[0]});
    ASSERT_NE(cyl.top->frst_cntr_ptr, nullptr);
    EXPECT_EQ(tt::contour_ring(cyl.top, cyl.top->frst_cntr_ptr),
              std::vector<edge_record*>{cyl.top_arc[1]});
    // side[0]: seam0, seam_pi, bottom_arc[0] remain, seam0 -> seam_pi.
    EXPECT_EQ(ring_next_edge(cyl.seam0, cyl.side[0]), cyl.seam_pi);
    ASSERT_EQ(unlink_edge_plain(cyl.top_arc[1]), K_OK);
    tt::expect_rings_consistent(cyl.faces, cyl.edges, {cyl.top_arc[0], cyl.top_arc[1]});
    EXPECT_EQ(cyl.top->frst_cntr_ptr, nullptr);
    EXPECT_EQ(cyl.top->boundary_type, K_INVISIBLE);
    // The top left the part's list: side[0] -> side[1] -> bottom.
    std::vector<geom_record*> list;
    for (geom_record* g = get_first_geom(nullptr); g != nullptr; g = g->next_geom_ptr)
        list.push_back(g);
    EXPECT_EQ(list, (std::vector<geom_record*>{cyl.side[0], cyl.side[1], cyl.bottom}));
    set_first_geom(nullptr, nullptr);
}

TEST(UnlinkEdge, OneEdgeContoursGoAndTheirSurfacesLeaveTheList) {
    // Two discs glued along one closed edge, and a third face in the list that stays.
    tt::solid s;
    geom_record* a = s.add_face(PLANE);
    geom_record* b = s.add_face(PLANE);
    geom_record* c = s.add_face(PLANE);
    edge_record* circle = s.add_edge(
        a, b, 9,
        [](double t) {
            return tt::uv2{std::cos(2 * tt::kPi * t), std::sin(2 * tt::kPi * t)};
        },
        [](double t) {
            return tt::uv2{std::cos(2 * tt::kPi * t), -std::sin(2 * tt::kPi * t)};
        });
    s.ring(a, {circle}, 1);
    s.ring(b, {circle}, 1);
    sld_part part{};
    cur_part_guard guard(&part);
    set_first_geom(nullptr, a);
    ASSERT_EQ(unlink_edge_plain(circle), K_OK);
    EXPECT_EQ(a->frst_cntr_ptr, nullptr);
    EXPECT_EQ(b->frst_cntr_ptr, nullptr);
    EXPECT_EQ(a->boundary_type, K_INVISIBLE);
    EXPECT_EQ(b->boundary_type, K_INVISIBLE);
    EXPECT_EQ(c->boundary_type, 0);
    EXPECT_EQ(get_first_geom(nullptr), c);
    EXPECT_EQ(c->next_geom_ptr, nullptr);
    EXPECT_EQ(circle->next_crv_hdr_ptr[0], nullptr);
    EXPECT_EQ(circle->next_crv_hdr_ptr[1], nullptr);
    set_first_geom(nullptr, nullptr);
}

TEST(UnlinkEdge, AFailingVertexWalkAtTheSecondEndChangesNothing) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[0];
    geom_record* a = e->crv_hdr_geom_ptr[0]; // e runs +1 on a: its end 1 is where na starts
    edge_record* na = ring_next_edge(e, a);
    geom_record* c = opp_srf(na, a);
    const int side_c = edge_side_index(na, c);
    // Corrupt the fan at e's end 1 only: na's link on c names an edge of the opposite face.
    edge_record* stray = nullptr;
    for (edge_record* x : box.edges)
        if (edge_side_index(x, c) < 0 && x != e)
            stray = x;
    ASSERT_NE(stray, nullptr);
    edge_record* saved = na->next_crv_hdr_ptr[side_c];
    na->next_crv_hdr_ptr[side_c] = stray;
    const link_state before(box);
    EXPECT_EQ(unlink_edge(e, 1), 1);
    EXPECT_TRUE(link_state(box) == before);
    na->next_crv_hdr_ptr[side_c] = saved;
    tt::expect_rings_consistent(box.faces, box.edges, {});
    EXPECT_EQ(unlink_edge(nullptr, 0), K_INVALID_INPUT);
}

TEST(ReplaceRingRun, RunsOfABoxFaceByNewChainsOrClosed) {
    struct row {
        int first, last; // positions in the face's ring of four
        bool with_new;
        std::vector<int> want; // the ring from the contour's first edge: old positions, or
                               // -1, -2 for the new edges
    };
    const row rows[] = {
        {1, 2, true, {0, -1, -2, 3}}, // the first edge is outside the run
        {0, 1, true, {-1, -2, 2, 3}}, // the first edge is in the run: it becomes new first
        {0, 1, false, {2, 3}},        // closed over: the first edge becomes the successor
        {3, 0, false, {1, 2}},        // a run over the ring's start
        {2, 2, true, {0, 1, -1, -2, 3}},
    };
    for (const row& r : rows) {
        tt::box_solid box(0, 0, 0, 1, 2, 3);
        geom_record* f = box.face[4];
        const std::vector<edge_record*> old_ring = tt::contour_ring(f, f->frst_cntr_ptr);
        ASSERT_EQ(old_ring.size(), 4u);
        edge_record* n1 = alloc_temp_edge(1);
        edge_record* n2 = alloc_temp_edge(2);
        box.edges.push_back(n1); // the solid frees them
        box.edges.push_back(n2);
        n1->crv_hdr_geom_ptr[0] = n2->crv_hdr_geom_ptr[0] = f;
        n1->next_crv_hdr_ptr[0] = n2;
        edge_record* first = old_ring[r.first];
        edge_record* last = old_ring[r.last];
        ASSERT_EQ(replace_ring_run(f, first, last, r.with_new ? n1 : nullptr,
                                   r.with_new ? n2 : nullptr, 0),
                  K_OK);
        std::vector<edge_record*> want;
        for (int i : r.want)
            want.push_back(i == -1 ? n1 : i == -2 ? n2 : old_ring[i]);
        EXPECT_EQ(tt::contour_ring(f, f->frst_cntr_ptr), want) << r.first << ".." << r.last;
        EXPECT_EQ(cntr_is_closed_ring(f->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, f), 1);
        EXPECT_EQ(last->next_crv_hdr_ptr[edge_side_index(last, f)], nullptr);
    }
}

TEST(ReplaceRingRun, TheWholeRingEmptiesTheContourAndDropRemovesIt) {
    for (int drop = 0; drop < 2; ++drop) {
        tt::box_solid box(0, 0, 0, 1, 2, 3);
        geom_record* f = box.face[1];
        const std::vector<edge_record*> ring = tt::contour_ring(f, f->frst_cntr_ptr);
        ASSERT_EQ(replace_ring_run(f, ring[0], ring[3], nullptr, nullptr, drop), K_OK);
        for (edge_record* e : ring)
            EXPECT_NE(e->next_crv_hdr_ptr[edge_side_index(e, f)], ring[0]);
        if (drop) {
            EXPECT_EQ(f->frst_cntr_ptr, nullptr);
        } else {
            ASSERT_NE(f->frst_cntr_ptr, nullptr);
            EXPECT_EQ(f->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, nullptr);
        }
        // The whole ring replaced by a two-edge chain closes over the chain.
        tt::box_solid box2(0, 0, 0, 1, 2, 3);
        geom_record* g = box2.face[1];
        const std::vector<edge_record*> ring2 = tt::contour_ring(g, g->frst_cntr_ptr);
        edge_record* n1 = alloc_temp_edge(1);
        edge_record* n2 = alloc_temp_edge(2);
        box2.edges.push_back(n1);
        box2.edges.push_back(n2);
        n1->crv_hdr_geom_ptr[1] = n2->crv_hdr_geom_ptr[1] = g;
        n1->next_crv_hdr_ptr[1] = n2;
        ASSERT_EQ(replace_ring_run(g, ring2[0], ring2[3], n1, n2, drop), K_OK);
        EXPECT_EQ(tt::contour_ring(g, g->frst_cntr_ptr), (std::vector<edge_record*>{n1, n2}));
        EXPECT_EQ(cntr_is_closed_ring(n1, g), 1);
    }
}

TEST(ReplaceRingRun, EdgesOfTwoContoursAreRefusedAndNothingChanges) {
    tt::holed_block_solid block;
    geom_record* top = block.top;
    // The first edge of the contour that is not the hole.
    contour_record* outer = top->frst_cntr_ptr;
    if (outer->frst_cntr_crv_hdr_ptr == block.top_hole_arc[0] ||
        outer->frst_cntr_crv_hdr_ptr == block.top_hole_arc[1])
        outer = outer->next_cntr_ptr;
    ASSERT_NE(outer, nullptr);
    edge_record* outer_first = outer->frst_cntr_crv_hdr_ptr;
    ASSERT_NE(outer_first, block.top_hole_arc[0]);
    const link_state before(block);
    EXPECT_EQ(replace_ring_run(top, outer_first, block.top_hole_arc[0], nullptr, nullptr, 1),
              K_COUNT_MISMATCH);
    EXPECT_TRUE(link_state(block) == before);
    // An edge that is not on the surface at all.
    EXPECT_EQ(replace_ring_run(top, outer_first, block.bottom_hole_arc[0], nullptr, nullptr, 1),
              K_COUNT_MISMATCH);
    EXPECT_TRUE(link_state(block) == before);
    EXPECT_EQ(replace_ring_run(nullptr, outer_first, outer_first, nullptr, nullptr, 0),
              K_INVALID_INPUT);
    tt::expect_rings_consistent(block.faces, block.edges, {});
}

TEST(AlignEdges, ANewFeatureForgetsTheEdgesOfThePrevious) {
    edge_record* e[3] = {alloc_temp_edge(1), alloc_temp_edge(2), alloc_temp_edge(3)};
    reset_align_edges();
    edge_record** list = nullptr;
    EXPECT_EQ(get_align_edges(&list), -1);
    EXPECT_EQ(xar_count(&list), 0);
    EXPECT_EQ(note_align_edge(e[0], 5), 0);
    EXPECT_EQ(note_align_edge(e[1], 5), 0);
    EXPECT_EQ(get_align_edges(&list), 5);
    ASSERT_EQ(xar_count(&list), 2);
    EXPECT_EQ(list[0], e[0]);
    EXPECT_EQ(list[1], e[1]);
    EXPECT_EQ(note_align_edge(e[2], 7), 0);
    EXPECT_EQ(note_align_edge(nullptr, 7), 0); // a null edge is not listed
    EXPECT_EQ(get_align_edges(&list), 7);
    ASSERT_EQ(xar_count(&list), 1);
    EXPECT_EQ(list[0], e[2]);
    EXPECT_EQ(note_align_edge(nullptr, 8), 0); // a new feature without an edge: empty
    EXPECT_EQ(get_align_edges(&list), 8);
    EXPECT_EQ(xar_count(&list), 0);
    EXPECT_EQ(reset_align_edges(), 0);
    EXPECT_EQ(get_align_edges(&list), -1);
    EXPECT_EQ(xar_count(&list), 0);
    for (edge_record* x : e)
        release_edge(x);
}

TEST(SideData, FreeSideLinksAreClearedAndOnlyThose) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[3];
    geom_record* gone = e->crv_hdr_geom_ptr[1];
    edge_record* kept0 = e->next_crv_hdr_ptr[0];
    e->crv_hdr_geom_ptr[1] = nullptr; // a free side whose link still names an edge
    ASSERT_NE(e->next_crv_hdr_ptr[1], nullptr);
    std::map<edge_record*, std::pair<edge_record*, edge_record*>> others;
    for (edge_record* x : box.edges)
        if (x != e)
            others[x] = {x->next_crv_hdr_ptr[0], x->next_crv_hdr_ptr[1]};
    EXPECT_EQ(clear_free_side_links(box.first()), 0);
    EXPECT_EQ(e->next_crv_hdr_ptr[1], nullptr);
    EXPECT_EQ(e->next_crv_hdr_ptr[0], kept0);
    for (auto& [x, links] : others) {
        EXPECT_EQ(x->next_crv_hdr_ptr[0], links.first);
        EXPECT_EQ(x->next_crv_hdr_ptr[1], links.second);
    }
    e->crv_hdr_geom_ptr[1] = gone;
}

TEST(SideData, TransplantCopiesPointsSidesAndLinksButKeepsTheIds) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 4);
    edge_record* src = box.edges[5];
    src->ref_geom[0] = box.face[2];
    edge_record* dst = alloc_temp_edge(9);
    dst->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(2, sizeof(double[4]), 4));
    dst->type = SPLIT_EDGE;
    ASSERT_EQ(transplant_edge_data(src, dst), K_OK);
    EXPECT_EQ(dst->crv_id, -9);
    EXPECT_EQ(dst->type, SPLIT_EDGE);
    ASSERT_EQ(xar_count(&dst->crv_pnt_arr), 4);
    EXPECT_NE(dst->crv_pnt_arr, src->crv_pnt_arr);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(dst->crv_pnt_arr[i][c], src->crv_pnt_arr[i][c]);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(dst->crv_pnt_dir[s], src->crv_pnt_dir[s]);
        EXPECT_EQ(dst->crv_hdr_geom_ptr[s], src->crv_hdr_geom_ptr[s]);
        EXPECT_EQ(dst->next_crv_hdr_ptr[s], src->next_crv_hdr_ptr[s]);
        EXPECT_EQ(dst->ref_geom[s], src->ref_geom[s]);
    }
    src->ref_geom[0] = nullptr;
    release_edge(dst);
    EXPECT_EQ(transplant_edge_data(nullptr, src), K_INVALID_INPUT);
}

TEST(SideData, BorrowRefGeomsFillsOnlyEmptySidesWithAReference) {
    struct row {
        bool srf0, ref0, srf1, ref1;
        int flag0, flag1;
    };
    const row rows[] = {
        {false, true, true, true, 1, 0}, // side 1 has its surface: its ref stays
        {true, false, false, true, 0, 1},
        {false, false, false, true, 0, 1}, // side 0 empty without a reference
        {true, true, true, false, 0, 0},
    };
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* s[2] = {box.face[0], box.face[1]};
    geom_record* ref[2] = {box.face[2], box.face[3]};
    for (const row& r : rows) {
        edge_record* e = alloc_temp_edge(1);
        const bool has_srf[2] = {r.srf0, r.srf1}, has_ref[2] = {r.ref0, r.ref1};
        for (int i = 0; i < 2; ++i) {
            e->crv_hdr_geom_ptr[i] = has_srf[i] ? s[i] : nullptr;
            e->ref_geom[i] = has_ref[i] ? ref[i] : nullptr;
        }
        int32_t flags[2] = {-5, -5};
        ASSERT_EQ(borrow_ref_geoms(e, flags), K_OK);
        const int want[2] = {r.flag0, r.flag1};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(flags[i], want[i]);
            EXPECT_EQ(e->crv_hdr_geom_ptr[i], has_srf[i] ? s[i] : (has_ref[i] ? ref[i] : nullptr));
            EXPECT_EQ(e->ref_geom[i], want[i] ? nullptr : (has_ref[i] ? ref[i] : nullptr));
        }
        for (int i = 0; i < 2; ++i) {
            e->crv_hdr_geom_ptr[i] = nullptr;
            e->ref_geom[i] = nullptr;
        }
        release_edge(e);
    }
    int32_t flags[2];
    EXPECT_EQ(borrow_ref_geoms(nullptr, flags), K_INVALID_INPUT);
}

// ---- Doubling an edge --------------------------------------------------------------------------

// The twin edge is made in a part under a feature's id table.
struct DoubleEdge : store_test::feature_part_test {
    // A plane with the axes of `b` whose origin lies `shift` along b's X axis: uv on it are those
    // on b less (shift, 0).
    static geom_record* shifted_copy(tt::solid& s, const geom_record* b, double shift) {
        const double(*sys)[3] = b->srf_prim_ptr->plane.local_sys;
        const tt::xyz3 x = {sys[0][0], sys[1][0], sys[2][0]};
        const tt::xyz3 y = {sys[0][1], sys[1][1], sys[2][1]};
        const tt::xyz3 o = {sys[3][0] + shift * x[0], sys[3][1] + shift * x[1],
                            sys[3][2] + shift * x[2]};
        return s.add_plane(o, x, y);
    }
    // The ring of the surface's only contour read from the edge after `from`.
    static std::vector<edge_record*> ring_after(const geom_record* srf, edge_record* from) {
        std::vector<edge_record*> out;
        for (edge_record* e = ring_next_edge(from, srf); e != from && out.size() < 64;
             e = ring_next_edge(e, srf))
            out.push_back(e);
        return out;
    }
};

TEST_F(DoubleEdge, TheNewSurfaceGoesBetweenTheEdgeAndItsSideOneFaceAndComesOutAgain) {
    for (int from_end = 0; from_end < 2; ++from_end) {
        tt::box_solid box(0, 0, 0, 1, 2, 3, 4);
        edge_record* e = box.edges[0];
        geom_record* a = e->crv_hdr_geom_ptr[0];
        geom_record* b = e->crv_hdr_geom_ptr[1];
        const double shift = 0.25;
        geom_record* nsrf = shifted_copy(box, b, shift);
        std::vector<std::array<double, 4>> old_pts;
        for (int i = 0; i < 4; ++i)
            old_pts.push_back({e->crv_pnt_arr[i][0], e->crv_pnt_arr[i][1], e->crv_pnt_arr[i][2],
                               e->crv_pnt_arr[i][3]});
        edge_record* succ_b = ring_next_edge(e, b);
        const std::vector<edge_record*> ring_b = ring_after(b, e);
        const std::vector<edge_record*> ring_a = ring_after(a, e);

        edge_record* pair[2] = {};
        contour_record* last = reinterpret_cast<contour_record*>(&box);
        const double guess[2] = {0, 0};
        ASSERT_EQ(double_edge_for_tweak(e, nsrf, from_end, guess, pair, &last), K_OK);
        edge_record* twin = pair[1];
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(pair[0], e);
        EXPECT_EQ(last, nullptr);
        EXPECT_EQ(twin->crv_hdr_geom_ptr[0], nsrf);
        EXPECT_EQ(twin->crv_hdr_geom_ptr[1], b);
        EXPECT_EQ(e->crv_hdr_geom_ptr[1], nsrf);
        // The new contour: edge -> twin -> edge, not yet traversed.
        ASSERT_NE(nsrf->frst_cntr_ptr, nullptr);
        EXPECT_EQ(nsrf->frst_cntr_ptr->trv, 0);
        EXPECT_EQ(tt::contour_ring(nsrf, nsrf->frst_cntr_ptr),
                  (std::vector<edge_record*>{e, twin}));
        // The twin runs where the edge ran on b; a is untouched.
        std::vector<edge_record*> want_b = ring_b;
        want_b.push_back(twin);
        EXPECT_EQ(ring_after(b, twin), ring_b);
        EXPECT_EQ(ring_next_edge(twin, b), succ_b);
        EXPECT_EQ(ring_after(a, e), ring_a);
        // uv: on the new plane b's less the shift; the twin keeps b's.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(e->crv_pnt_arr[i][2], old_pts[i][2] - shift, 1e-9);
            EXPECT_NEAR(e->crv_pnt_arr[i][3], old_pts[i][3], 1e-9);
            EXPECT_NEAR(twin->crv_pnt_arr[i][0], old_pts[i][2] - shift, 1e-9);
            EXPECT_NEAR(twin->crv_pnt_arr[i][1], old_pts[i][3], 1e-9);
            EXPECT_EQ(twin->crv_pnt_arr[i][2], old_pts[i][2]);
            EXPECT_EQ(twin->crv_pnt_arr[i][3], old_pts[i][3]);
            EXPECT_EQ(e->crv_pnt_arr[i][0], old_pts[i][0]);
        }
        EXPECT_NE(twin->crv_pnt_arr, e->crv_pnt_arr);
        std::vector<edge_record*> all = box.edges;
        all.push_back(twin);
        tt::expect_rings_consistent(box.faces, all, {});

        // Back again: the pair merges into the edge.
        geom_record* old_srfs[3] = {a, nsrf, b};
        tt::solid others; // stand-ins for the surfaces replacing the old ones
        geom_record* new_srfs[3] = {others.add_face(PLANE), others.add_face(PLANE),
                                    others.add_face(PLANE)};
        ASSERT_EQ(undouble_edge(pair, nsrf, 3, old_srfs, new_srfs), K_OK);
        EXPECT_EQ(nsrf->frst_cntr_ptr, nullptr);
        EXPECT_EQ(e->crv_hdr_geom_ptr[1], b);
        EXPECT_EQ(ring_after(b, e), ring_b);
        EXPECT_EQ(ring_after(a, e), ring_a);
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(e->crv_pnt_arr[i][c], old_pts[i][c], 1e-12);
        std::vector<geom_record*> faces(box.faces.begin(), box.faces.end() - 1);
        tt::expect_rings_consistent(faces, all, {twin});
        release_edge(twin);
    }
}

TEST_F(DoubleEdge, ASecondContourIsAppendedAfterTheFirst) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 3);
    edge_record* e = box.edges[0];
    geom_record* b = e->crv_hdr_geom_ptr[1];
    geom_record* nsrf = shifted_copy(box, b, 0.0);
    // Another edge of b, on the same plane.
    edge_record* f = nullptr;
    for (edge_record* x : box.edges)
        if (x != e && x->crv_hdr_geom_ptr[1] == b)
            f = x;
    ASSERT_NE(f, nullptr);
    edge_record* p1[2] = {};
    edge_record* p2[2] = {};
    contour_record* last = nullptr;
    const double guess[2] = {0, 0};
    ASSERT_EQ(double_edge_for_tweak(e, nsrf, 0, guess, p1, &last), K_OK);
    contour_record* first_cntr = nsrf->frst_cntr_ptr;
    ASSERT_EQ(double_edge_for_tweak(f, nsrf, 0, guess, p2, &last), K_OK);
    EXPECT_EQ(last, first_cntr);
    EXPECT_EQ(nsrf->frst_cntr_ptr, first_cntr);
    ASSERT_NE(first_cntr->next_cntr_ptr, nullptr);
    EXPECT_EQ(first_cntr->next_cntr_ptr->frst_cntr_crv_hdr_ptr, f);
    std::vector<edge_record*> all = box.edges;
    all.push_back(p1[1]);
    all.push_back(p2[1]);
    tt::expect_rings_consistent(box.faces, all, {});
    release_edge(p1[1]);
    release_edge(p2[1]);
}

TEST_F(DoubleEdge, AProjectionFailingHalfWayChangesNothing) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 5);
    edge_record* e = box.edges[0];
    geom_record* nsrf = shifted_copy(box, e->crv_hdr_geom_ptr[1], 0.5);
    // The third point cannot be placed: it lies out at the end of the doubles on both sides.
    for (int c = 0; c < 4; ++c)
        e->crv_pnt_arr[2][c] = 1.7e308;
    const link_state before(box);
    edge_record* pair[2] = {};
    contour_record* last = nullptr;
    const double guess[2] = {0, 0};
    EXPECT_NE(double_edge_for_tweak(e, nsrf, 0, guess, pair, &last), K_OK);
    EXPECT_TRUE(link_state(box) == before);
    EXPECT_EQ(pair[1], nullptr);
    EXPECT_EQ(nsrf->frst_cntr_ptr, nullptr);
    EXPECT_EQ(e->crv_pnt_arr[0][0], e->crv_pnt_arr[0][0]); // the other points still numbers
    EXPECT_EQ(double_edge_for_tweak(nullptr, nsrf, 0, guess, pair, &last), K_INVALID_INPUT);
}

TEST_F(DoubleEdge, UndoublingLeavesThingsAloneWhenTheListsSaySo) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 3);
    edge_record* e = box.edges[0];
    geom_record* a = e->crv_hdr_geom_ptr[0];
    geom_record* b = e->crv_hdr_geom_ptr[1];
    geom_record* nsrf = shifted_copy(box, b, 0.0);
    edge_record* pair[2] = {};
    contour_record* last = nullptr;
    const double guess[2] = {0, 0};
    ASSERT_EQ(double_edge_for_tweak(e, nsrf, 0, guess, pair, &last), K_OK);
    box.edges.push_back(pair[1]); // compared below; the part frees it
    const link_state before(box);
    box.edges.pop_back();
    tt::solid others; // stand-ins for the surfaces replacing the old ones
    struct row {
        std::vector<geom_record*> olds, news;
    };
    const row rows[] = {
        {{nsrf, b}, {box.face[2], box.face[3]}},       // a is not listed but holds the edge
        {{a, nsrf, b}, {a, box.face[3], box.face[4]}}, // a listed with itself as new
        {{a, nsrf, b}, {box.face[2], box.face[3], b}}, // b likewise
    };
    for (const row& r : rows) {
        EXPECT_EQ(undouble_edge(pair, nsrf, static_cast<int>(r.olds.size()), r.olds.data(),
                                r.news.data()),
                  K_OK);
        box.edges.push_back(pair[1]);
        EXPECT_TRUE(link_state(box) == before);
        box.edges.pop_back();
    }
    // The pair in the wrong order is no two-edge ring of this kind.
    edge_record* swapped[2] = {pair[1], pair[0]};
    geom_record* olds[3] = {a, nsrf, b};
    geom_record* news[3] = {others.add_face(PLANE), others.add_face(PLANE), others.add_face(PLANE)};
    EXPECT_EQ(undouble_edge(swapped, nsrf, 3, olds, news), K_OK);
    box.edges.push_back(pair[1]);
    EXPECT_TRUE(link_state(box) == before);
    box.edges.pop_back();
    // An owner without contours.
    geom_record* bare = box.add_face(PLANE);
    EXPECT_EQ(undouble_edge(pair, bare, 3, olds, news), -1);
    EXPECT_EQ(undouble_edge(pair, nullptr, 3, olds, news), K_INVALID_INPUT);
    release_edge(pair[1]);
}

// ---- Neighbours of a tiny edge noted for alignment -------------------------------------------

TEST_F(DoubleEdge, NeighboursOfATinyEdgeFromAnotherFeatureAreNoted) {
    const double eps = get_new_part_eps();
    ASSERT_GT(eps, 0.0);
    ASSERT_LT(eps, 0.1);
    int32_t fid = -1;
    get_fid_mode(nullptr, nullptr, &fid);
    struct row {
        int note;
        double length; // of the box's edges along x
        int32_t owner; // feature of the other edges
        int want;      // edges noted
    };
    const row rows[] = {
        {1, 0.5 * eps, fid + 100, 4},    // tiny, neighbours of another feature: both ends' P and N
        {0, 0.5 * eps, fid + 100, 0},    // not asked
        {1, 0.5, fid + 100, 0},          // not tiny
        {1, 0.5 * eps, fid, 0},          // neighbours of the running feature
        {1, 0.0005 * eps, fid + 100, 0}, // below a thousandth of eps: a point, not tiny
    };
    for (const row& r : rows) {
        tt::box_solid box(0, 0, 0, r.length, 1, 1);
        for (edge_record* x : box.edges)
            x->feat_id = r.owner;
        // An edge along x: its two points differ in x only.
        edge_record* e = nullptr;
        for (edge_record* x : box.edges) {
            double p0[3], p1[3], t0[3], t1[3];
            eval_xyz_edge_both_sides(x, 0.0, p0, t0);
            eval_xyz_edge_both_sides(x, 1.0, p1, t1);
            if (std::fabs(p1[1] - p0[1]) < 1e-12 && std::fabs(p1[2] - p0[2]) < 1e-12)
                e = x;
        }
        ASSERT_NE(e, nullptr);
        geom_record* a = e->crv_hdr_geom_ptr[0];
        geom_record* b = e->crv_hdr_geom_ptr[1];
        const std::set<edge_record*> neighbours = {prev_curve(e, a), ring_next_edge(e, a),
                                                   prev_curve(e, b), ring_next_edge(e, b)};
        reset_align_edges();
        ASSERT_EQ(unlink_edge(e, r.note), K_OK);
        tt::expect_rings_consistent(box.faces, box.edges, {e});
        edge_record** list = nullptr;
        const int32_t noted_fid = get_align_edges(&list);
        ASSERT_EQ(xar_count(&list), r.want) << r.length << " " << r.note;
        if (r.want > 0) {
            EXPECT_EQ(noted_fid, fid);
            EXPECT_EQ(std::set<edge_record*>(list, list + r.want), neighbours);
        }
        reset_align_edges();
    }
}

// ---- Tracing a point array between two surfaces ------------------------------------------------

// A tracer of the test: the straight uv segment of five points between the ends on both sides,
// or an array it made and a failure.
int g_rs_trace_status = 0;
geom_record* g_rs_trace_srfs[2] = {};
int rs_fake_trace(int32_t zero, const double* start, const double* end, geom_record* s0,
                  geom_record* s1, edge_pnt4** out, int32_t, int32_t) {
    g_rs_trace_srfs[0] = s0;
    g_rs_trace_srfs[1] = s1;
    *out = static_cast<edge_pnt4*>(xar_alloc(5, sizeof(edge_pnt4), 4));
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 4; ++c)
            (*out)[i][c] = start[c] + 0.25 * i * (end[c] - start[c]);
    return zero == 0 ? g_rs_trace_status : K_INVALID_INPUT;
}

class PairSearch : public ::testing::Test {
protected:
    tal_func saved = nullptr;
    void SetUp() override {
        saved = tal_call(RING_SRV_TRACE_PCURVES);
        g_rs_trace_status = 0;
    }
    void TearDown() override { tal_bind(RING_SRV_TRACE_PCURVES, saved); }
};

TEST_F(PairSearch, TheTracedArrayOrTheTracersFailure) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[2];
    const double start[4] = {0, 0, 1, 1};
    const double end[4] = {2, 4, -1, 3};
    int status = -7;
    if (saved == tal_call_get_default()) {
        EXPECT_EQ(uv_pair_search(e->crv_hdr_geom_ptr, start, end, &status), nullptr);
        EXPECT_EQ(status, K_NOT_APPLICABLE);
    }
    tal_bind(RING_SRV_TRACE_PCURVES, reinterpret_cast<tal_func>(&rs_fake_trace));
    edge_pnt4* pts = uv_pair_search(e->crv_hdr_geom_ptr, start, end, &status);
    ASSERT_NE(pts, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_rs_trace_srfs[0], e->crv_hdr_geom_ptr[0]);
    EXPECT_EQ(g_rs_trace_srfs[1], e->crv_hdr_geom_ptr[1]);
    ASSERT_EQ(xar_count(&pts), 5);
    EXPECT_EQ(pts[2][0], 1.0);
    EXPECT_EQ(pts[2][1], 2.0);
    EXPECT_EQ(pts[2][2], 0.0);
    EXPECT_EQ(pts[2][3], 2.0);
    xar_free(&pts);
    // A failed trace gives its status and no array (the tracer's array is freed).
    g_rs_trace_status = 26;
    EXPECT_EQ(uv_pair_search(e->crv_hdr_geom_ptr, start, end, &status), nullptr);
    EXPECT_EQ(status, 26);
    EXPECT_EQ(uv_pair_search(nullptr, start, end, &status), nullptr);
    EXPECT_EQ(status, K_INVALID_INPUT);
}

} // namespace
