// One-sided edges of surface chains built from closed solids: a closed box has none, the box
// without its top has the four edges of the opening, a lone face has all of its edges; the edge
// marks used as counters come back as they were. Broken back-references and edges met three
// times are reported; the work arrays grow past their first capacity.
#include <topology/onesided_edges.h>

#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qb_test/stderr_capture.h"
#include "topo_test/solids.h"

namespace {

using qb_test::stderr_of;
using topo_test::box_solid;

std::vector<edge_record*> listed(edge_record** arr) {
    return std::vector<edge_record*>(arr, arr + xar_count(&arr));
}

// The edges of the face's first ring, in ring order.
std::vector<edge_record*> ring_edges(const geom_record* srf) {
    std::vector<edge_record*> out;
    edge_record* start = srf->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    edge_record* e = start;
    do {
        out.push_back(e);
        e = e->crv_hdr_geom_ptr[0] == srf ? e->next_crv_hdr_ptr[0] : e->next_crv_hdr_ptr[1];
    } while (e != nullptr && e != start);
    return out;
}

// Ids 100, 99, ... so that the sorted order is the reverse of the solid's edge order.
void number_edges_backwards(box_solid& box) {
    int32_t id = 100;
    for (edge_record* e : box.edges)
        e->crv_id = id--;
}

TEST(OnesidedEdges, ClosedBoxHasNone) {
    box_solid box(0, 0, 0, 1, 2, 3);
    edge_record** out = nullptr;
    EXPECT_EQ(onesided_edges(box.first(), &out), 0);
    EXPECT_EQ(xar_count(&out), 0);
    EXPECT_EQ(onesided_edges(box.first(), nullptr), 0);
    xar_free(&out);
}

TEST(OnesidedEdges, OpenBoxListsTheRimOfItsOpeningSortedById) {
    box_solid box(0, 0, 0, 1, 2, 3);
    number_edges_backwards(box);
    box.face[4]->next_geom_ptr = nullptr; // the chain without the top (+z), the last face
    edge_record** out = nullptr;
    EXPECT_EQ(onesided_edges(box.first(), &out), 1);
    std::vector<edge_record*> want = ring_edges(box.face[5]);
    std::sort(want.begin(), want.end(),
              [](const edge_record* a, const edge_record* b) { return a->crv_id < b->crv_id; });
    EXPECT_EQ(listed(out), want);
    // A stale array handed in is emptied first.
    EXPECT_EQ(onesided_edges(box.first(), &out), 1);
    EXPECT_EQ(listed(out), want);
    box.face[4]->next_geom_ptr = box.face[5];
    xar_free(&out);
}

TEST(OnesidedEdges, MarksAreRestoredWithOrWithoutAnOutput) {
    box_solid box(0, 0, 0, 1, 1, 1);
    int32_t k = 0;
    for (edge_record* e : box.edges)
        e->crv_mark = 0x1200 + (k++ % 3) * 0x7f; // odd, even and negative low bytes
    std::vector<int32_t> before;
    for (edge_record* e : box.edges)
        before.push_back(e->crv_mark);
    box.face[4]->next_geom_ptr = nullptr;
    EXPECT_EQ(onesided_edges(box.first(), nullptr), 1);
    edge_record** out = nullptr;
    EXPECT_EQ(onesided_edges(box.first(), &out), 1);
    EXPECT_EQ(xar_count(&out), 4);
    box.face[4]->next_geom_ptr = box.face[5];
    // The marks do not count: the closed box still has no one-sided edge.
    EXPECT_EQ(onesided_edges(box.first(), nullptr), 0);
    for (size_t i = 0; i < box.edges.size(); ++i)
        EXPECT_EQ(box.edges[i]->crv_mark, before[i]) << i;
    xar_free(&out);
}

TEST(OnesidedEdges, LoneFaceHasAllItsEdgesOneSided) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* face = box.face[2];
    geom_record* next = face->next_geom_ptr;
    face->next_geom_ptr = nullptr;
    edge_record** out = nullptr;
    EXPECT_EQ(onesided_edges(face, &out), 1);
    std::vector<edge_record*> got = listed(out), want = ring_edges(face);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    face->next_geom_ptr = next;
    xar_free(&out);
}

TEST(OnesidedEdges, EdgeThatDoesNotNameItsContoursSurfaceEndsTheWalk) {
    box_solid box(0, 0, 0, 1, 1, 1);
    number_edges_backwards(box);
    geom_record* face = box.face[0];
    geom_record* next = face->next_geom_ptr;
    face->next_geom_ptr = nullptr;
    // The second edge of the face's ring names another surface in place of the face.
    std::vector<edge_record*> ring = ring_edges(face);
    edge_record* stray = ring[1];
    const int side = stray->crv_hdr_geom_ptr[0] == face ? 0 : 1;
    stray->crv_hdr_geom_ptr[side] = box.face[1];
    edge_record** out = nullptr;
    int result = -1;
    const std::string err = stderr_of([&] { result = onesided_edges(face, &out); });
    stray->crv_hdr_geom_ptr[side] = face;
    face->next_geom_ptr = next;
    EXPECT_EQ(result, 1);
    const std::string msg = "The edge id " + std::to_string(stray->crv_id) +
                            " is in a contour of geom id " + std::to_string(face->geom_id) +
                            " but does not refer it";
    EXPECT_NE(err.find(msg), std::string::npos) << err;
    EXPECT_EQ(err.find(msg, err.find(msg) + 1), std::string::npos) << "reported once";
    // Only the first two edges were walked; each counts once.
    std::vector<edge_record*> want = {ring[0], ring[1]};
    std::sort(want.begin(), want.end(),
              [](const edge_record* a, const edge_record* b) { return a->crv_id < b->crv_id; });
    EXPECT_EQ(listed(out), want);
    xar_free(&out);
}

TEST(OnesidedEdges, EdgeMetThreeTimesIsReportedAndCountsAsOneSided) {
    box_solid box(0, 0, 0, 1, 1, 1);
    number_edges_backwards(box);
    // A third surface at the end of the chain whose contour starts at an edge of the box: it is
    // reached a third time (and, not naming that surface, ends the extra ring at once).
    geom_record* extra = alloc_geom();
    edge_record* e = box.edges[3];
    add_srf_contour(extra, e);
    box.face[5]->next_geom_ptr = extra;
    edge_record** out = nullptr;
    int result = -1;
    const std::string err = stderr_of([&] { result = onesided_edges(box.first(), &out); });
    box.face[5]->next_geom_ptr = nullptr;
    free_geom_record(extra);
    EXPECT_EQ(result, 1);
    EXPECT_NE(err.find("Edge " + std::to_string(e->crv_id) + " is referenced thrice?"),
              std::string::npos)
        << err;
    EXPECT_EQ(listed(out), std::vector<edge_record*>{e});
    EXPECT_EQ(e->crv_mark, 0);
    xar_free(&out);
}

TEST(OnesidedEdges, ManyEdgesGrowTheWorkArraysWithTheSameAnswer) {
    // 21 boxes give 504 ring positions, beyond the first capacity of 480.
    std::vector<std::unique_ptr<box_solid>> boxes;
    for (int i = 0; i < 21; ++i) {
        boxes.push_back(std::make_unique<box_solid>(i, 0, 0, i + 1, 1, 1));
        if (i > 0)
            boxes[i - 1]->face[5]->next_geom_ptr = boxes[i]->first();
    }
    EXPECT_EQ(onesided_edges(boxes[0]->first(), nullptr), 0);
    box_solid& last = *boxes.back();
    last.face[4]->next_geom_ptr = nullptr;
    edge_record** out = nullptr;
    EXPECT_EQ(onesided_edges(boxes[0]->first(), &out), 1);
    std::vector<edge_record*> got = listed(out), want = ring_edges(last.face[5]);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    last.face[4]->next_geom_ptr = last.face[5];
    for (auto& b : boxes)
        b->face[5]->next_geom_ptr = nullptr;
    xar_free(&out);
}

TEST(SrfHasHiddenNbr, OpenEdgeOrHiddenNeighbour) {
    box_solid box(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(srf_has_hidden_nbr(box.face[0]), 0);
    // -x borders on -y: hide it.
    box.face[2]->boundary_type = K_INVISIBLE;
    EXPECT_EQ(srf_has_hidden_nbr(box.face[0]), 1);
    EXPECT_EQ(srf_has_hidden_nbr(box.face[1]), 1); // +x borders on -y too
    EXPECT_EQ(srf_has_hidden_nbr(box.face[2]), 0); // its own neighbours are visible
    box.face[2]->boundary_type = 0;
    // +x does not border on -x; an edge of +x that loses its other surface makes it open.
    edge_record* e = ring_edges(box.face[1])[2];
    const int other = e->crv_hdr_geom_ptr[0] == box.face[1] ? 1 : 0;
    geom_record* saved = e->crv_hdr_geom_ptr[other];
    e->crv_hdr_geom_ptr[other] = nullptr;
    EXPECT_EQ(srf_has_hidden_nbr(box.face[1]), 1);
    e->crv_hdr_geom_ptr[other] = saved;
    EXPECT_EQ(srf_has_hidden_nbr(box.face[1]), 0);
    EXPECT_EQ(srf_has_hidden_nbr(nullptr), 0);
}

TEST(ClearGeomListEdgeMarks, ClearsTheMarkByteAndLinkOfEveryContourEdge) {
    box_solid box(0, 0, 0, 1, 1, 1);
    int dummy = 0;
    for (edge_record* e : box.edges) {
        e->crv_mark = 0x34ff;
        e->crv_link = &dummy;
    }
    clear_geom_list_edge_marks(box.first());
    for (edge_record* e : box.edges) {
        EXPECT_EQ(e->crv_mark, 0x3400); // only the low byte is the mark
        EXPECT_EQ(e->crv_link, nullptr);
    }
}

TEST(CompareEdgesById, IdsThenRegistrationThenAddress) {
    edge_record a{}, b{};
    a.crv_id = 3;
    b.crv_id = 5;
    EXPECT_LT(compare_edges_by_id(&a, &b), 0);
    EXPECT_GT(compare_edges_by_id(&b, &a), 0);
    b.crv_id = 3; // neither is registered in a current part: by address
    const int by_address = &a < &b ? -1 : 1;
    EXPECT_EQ(compare_edges_by_id(&a, &b), by_address);
    EXPECT_EQ(compare_edges_by_id(&b, &a), -by_address);
    EXPECT_EQ(compare_edges_by_id(&a, &a), 0);
}

} // namespace
