// The record kind told by a type word, the always-kept reference history types, and the
// visible-contour test of edges, on records built by hand.
#include <geometry/geom_kinds.h>

#include <store/geom_records.h>

#include <gtest/gtest.h>

namespace {

struct kind_case {
    int32_t type_word;
    int32_t kind;
};

class GeomKindsWord : public testing::TestWithParam<kind_case> {};

TEST_P(GeomKindsWord, SurfaceAndEdgeRecordsAlike) {
    const kind_case c = GetParam();
    geom_record srf{};
    srf.geom_type = c.type_word;
    EXPECT_EQ(geom_to_db_type(&srf), c.kind);
    edge_record edge{};
    edge.type = c.type_word;
    EXPECT_EQ(geom_to_db_type(&edge), c.kind);
}

// Edge types run up to 33, surface types from 34 to 99; a negative word is neither (the word is
// compared unsigned).
INSTANTIATE_TEST_SUITE_P(Boundaries, GeomKindsWord,
                         testing::Values(kind_case{-5, -3}, kind_case{-1, -3}, kind_case{0, 6},
                                         kind_case{1, 6}, kind_case{7, 6}, kind_case{33, 6},
                                         kind_case{34, 5}, kind_case{47, 5}, kind_case{99, 5},
                                         kind_case{100, -3}, kind_case{2006, -3}));

TEST(GeomKinds, NullRecordHasNoKind) {
    EXPECT_EQ(geom_to_db_type(nullptr), GEOM_KIND_UNKNOWN);
}

TEST(GeomKinds, ListedReferenceTypesAndTheirNeighbours) {
    for (int32_t t : {212, 2006, 2023, 2033, 2036, 2037, 2039})
        EXPECT_EQ(is_listed_ref_type(t), 1) << t;
    for (int32_t t : {0, -212, 211, 213, 265, 285, 2005, 2007, 2022, 2024, 2034, 2035, 2038, 2040})
        EXPECT_EQ(is_listed_ref_type(t), 0) << t;
}

// Two surfaces sharing a ring of three edges: a triangle on `top` (side 0 of every edge) whose
// edges have `bottom` on side 1; `bottom` holds the same edges in a contour of its own.
struct two_faced_triangle : testing::Test {
    geom_record top{}, bottom{}, other{};
    edge_record e[3]{};
    edge_record loose{};
    contour_record top_cntr{}, bottom_cntr{};

    void SetUp() override {
        for (geom_record* s : {&top, &bottom, &other}) {
            s->db_type = DB_TYPE_GEOM;
            s->geom_type = 34;
        }
        for (int i = 0; i < 3; ++i) {
            e[i].db_type = DB_TYPE_EDGE;
            e[i].crv_id = i + 1;
            e[i].crv_hdr_geom_ptr[0] = &top;
            e[i].crv_hdr_geom_ptr[1] = &bottom;
            e[i].next_crv_hdr_ptr[0] = &e[(i + 1) % 3];
            e[i].next_crv_hdr_ptr[1] = &e[(i + 2) % 3];
        }
        top_cntr.frst_cntr_crv_hdr_ptr = &e[0];
        top.frst_cntr_ptr = &top_cntr;
        bottom_cntr.frst_cntr_crv_hdr_ptr = &e[2];
        bottom.frst_cntr_ptr = &bottom_cntr;
        loose.db_type = DB_TYPE_EDGE;
        loose.crv_hdr_geom_ptr[0] = &top;
        loose.crv_hdr_geom_ptr[1] = &other;
    }
};

TEST_F(two_faced_triangle, EdgeOfVisibleContoursCounts) {
    for (const edge_record& edge : e)
        EXPECT_EQ(edge_in_visible_cntr(&edge), 1);
}

TEST_F(two_faced_triangle, OneVisibleSurfaceHoldingTheEdgeIsEnough) {
    top.boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(edge_in_visible_cntr(&e[1]), 1);
    bottom.boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(edge_in_visible_cntr(&e[1]), 0);
    top.boundary_type = BOUNDARY_VISIBLE;
    bottom.boundary_type = BOUNDARY_REF_GEOM; // only -1 hides a surface
    EXPECT_EQ(edge_in_visible_cntr(&e[1]), 1);
}

TEST_F(two_faced_triangle, VisibleSurfacesThatDoNotHoldItInAContour) {
    // The loose edge names visible surfaces, but no contour ring passes through it.
    EXPECT_EQ(edge_in_visible_cntr(&loose), 0);
    // Without contours at all.
    top.frst_cntr_ptr = nullptr;
    bottom.frst_cntr_ptr = nullptr;
    EXPECT_EQ(edge_in_visible_cntr(&e[0]), 0);
}

TEST_F(two_faced_triangle, OneSidedEdgeOnItsVisibleSurface) {
    for (edge_record& edge : e) {
        edge.crv_hdr_geom_ptr[1] = nullptr;
        edge.next_crv_hdr_ptr[1] = nullptr;
    }
    EXPECT_EQ(edge_in_visible_cntr(&e[2]), 1);
    // The surface on side 1 only.
    for (edge_record& edge : e) {
        edge.crv_hdr_geom_ptr[1] = edge.crv_hdr_geom_ptr[0];
        edge.next_crv_hdr_ptr[1] = edge.next_crv_hdr_ptr[0];
        edge.crv_hdr_geom_ptr[0] = nullptr;
        edge.next_crv_hdr_ptr[0] = nullptr;
    }
    EXPECT_EQ(edge_in_visible_cntr(&e[2]), 1);
}

TEST_F(two_faced_triangle, NoSurfacesOrNoSurfaceRecords) {
    edge_record bare{};
    bare.db_type = DB_TYPE_EDGE;
    EXPECT_EQ(edge_in_visible_cntr(&bare), 0);
    EXPECT_EQ(edge_in_visible_cntr(nullptr), 0);
    // A side that points at an edge record instead of a surface is passed over.
    edge_record wrong = e[0];
    wrong.crv_hdr_geom_ptr[0] = reinterpret_cast<geom_record*>(&loose);
    wrong.crv_hdr_geom_ptr[1] = nullptr;
    EXPECT_EQ(edge_in_visible_cntr(&wrong), 0);
}

TEST_F(two_faced_triangle, ARingThatCyclesElsewhereEnds) {
    // top's ring 1 -> 2 -> 3 -> 2 ...: the loose edge is not in it and the walk ends.
    e[2].next_crv_hdr_ptr[0] = &e[1];
    top.boundary_type = BOUNDARY_VISIBLE;
    bottom.boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(edge_in_visible_cntr(&loose), 0);
    EXPECT_EQ(edge_in_visible_cntr(&e[2]), 1);
}

} // namespace
