// Edge-to-contour cells over the box: every edge gets exactly one cell naming the contours of its
// two faces, the links come back as they were, and an edge of a face outside the list keeps its
// own link; the edges of a contour come with the surfaces across them.
#include <topology/cntr_cells.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;

// A distinct made-up link per edge, standing for whatever an operation keeps there.
void* fake_link(int i) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + 16 * i));
}

TEST(ContourCells, EveryBoxEdgeNamesTheContoursOfItsTwoFacesAndComesBack) {
    for (int invisible = 0; invisible < 2; ++invisible) {
        tt::box_solid box(0, 0, 0, 1, 2, 3);
        // With face 0 invisible its edges are visited from their side-1 faces: still once each.
        if (invisible)
            box.face[0]->boundary_type = K_INVISIBLE;
        std::map<edge_record*, void*> before;
        for (size_t i = 0; i < box.edges.size(); ++i) {
            box.edges[i]->crv_link = fake_link(static_cast<int>(i));
            before[box.edges[i]] = box.edges[i]->crv_link;
        }
        qb_zone* zone = attach_cntr_cells(box.first());
        ASSERT_NE(zone, nullptr);
        for (edge_record* e : box.edges) {
            const auto* cell = static_cast<const cntr_cell*>(e->crv_link);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->prev_link, before[e]); // one cell, not a cell over a cell
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(cell->cntr[s], e->crv_hdr_geom_ptr[s]->frst_cntr_ptr);
        }
        EXPECT_EQ(detach_cntr_cells(box.first(), zone), 0);
        for (edge_record* e : box.edges)
            EXPECT_EQ(e->crv_link, before[e]);
    }
}

TEST(ContourCells, AnEdgeVisitedFromAFaceOutsideTheListKeepsItsLink) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    for (size_t i = 0; i < box.edges.size(); ++i)
        box.edges[i]->crv_link = fake_link(static_cast<int>(i));
    geom_record* list = box.face[1]; // face 0 is left out
    qb_zone* zone = attach_cntr_cells(list);
    int kept = 0, celled = 0;
    for (size_t i = 0; i < box.edges.size(); ++i) {
        edge_record* e = box.edges[i];
        const bool touches0 =
            e->crv_hdr_geom_ptr[0] == box.face[0] || e->crv_hdr_geom_ptr[1] == box.face[0];
        if (e->crv_hdr_geom_ptr[0] == box.face[0]) {
            EXPECT_EQ(e->crv_link, fake_link(static_cast<int>(i)));
            ++kept;
            continue;
        }
        const auto* cell = static_cast<const cntr_cell*>(e->crv_link);
        EXPECT_EQ(cell->prev_link, fake_link(static_cast<int>(i)));
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(cell->cntr[s], e->crv_hdr_geom_ptr[s] == box.face[0]
                                         ? nullptr
                                         : e->crv_hdr_geom_ptr[s]->frst_cntr_ptr);
        celled += touches0 ? 1 : 0;
    }
    // Face 0 has four edges: those with face 0 on side 0 keep their links, the others got cells.
    EXPECT_EQ(kept + celled, 4);
    detach_cntr_cells(list, zone);
    for (size_t i = 0; i < box.edges.size(); ++i)
        EXPECT_EQ(box.edges[i]->crv_link, fake_link(static_cast<int>(i)));
    EXPECT_EQ(attach_cntr_cells(nullptr), nullptr);
    EXPECT_EQ(detach_cntr_cells(nullptr, nullptr), 0);
}

TEST(ContourEdges, TheTopOfACylinderWithTheHalvesAcrossAndTheMarks) {
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    // The top's ring: top_arc[1], top_arc[0]; the top is side 1 of both.
    int32_t marks0[2] = {5, 7};
    int32_t marks1[2] = {-1, 3};
    cyl.top_arc[0]->crv_link = marks0;
    cyl.top_arc[1]->crv_link = marks1;
    edge_record** edges = nullptr;
    edge_srf_pair* pairs = nullptr;
    ASSERT_EQ(collect_cntr_edges(cyl.top, cyl.top->frst_cntr_ptr, &edges, &pairs), 0);
    ASSERT_EQ(xar_count(&edges), 2);
    EXPECT_EQ(edges[0], cyl.top_arc[1]);
    EXPECT_EQ(edges[1], cyl.top_arc[0]);
    ASSERT_EQ(xar_count(&pairs), 2);
    EXPECT_EQ(pairs[0].edge, cyl.top_arc[1]);
    EXPECT_EQ(pairs[0].srf, cyl.side[1]);
    EXPECT_EQ(pairs[1].edge, cyl.top_arc[0]);
    EXPECT_EQ(pairs[1].srf, cyl.side[0]);
    EXPECT_EQ(marks0[0], -2); // the other side's mark
    EXPECT_EQ(marks0[1], 7);
    EXPECT_EQ(marks1[0], -1); // negative: kept
    EXPECT_EQ(marks1[1], 3);
    cyl.top_arc[0]->crv_link = cyl.top_arc[1]->crv_link = nullptr;
    // A second contour appends to the same lists; a one-sided edge gives no pair.
    geom_record* gone = cyl.bottom_arc[0]->crv_hdr_geom_ptr[0];
    cyl.bottom_arc[0]->crv_hdr_geom_ptr[0] = nullptr;
    ASSERT_EQ(collect_cntr_edges(cyl.bottom, cyl.bottom->frst_cntr_ptr, &edges, nullptr), 0);
    EXPECT_EQ(xar_count(&edges), 4);
    ASSERT_EQ(collect_cntr_edges(cyl.bottom, cyl.bottom->frst_cntr_ptr, nullptr, &pairs), 0);
    ASSERT_EQ(xar_count(&pairs), 3);
    EXPECT_EQ(pairs[2].edge, cyl.bottom_arc[1]);
    cyl.bottom_arc[0]->crv_hdr_geom_ptr[0] = gone;
    xar_free(&edges);
    xar_free(&pairs);
    EXPECT_EQ(collect_cntr_edges(nullptr, cyl.top->frst_cntr_ptr, nullptr, nullptr),
              K_INVALID_INPUT);
}

} // namespace
