// Outlines of geometry lists: unions of the stored boxes of the visible surfaces of a chain, with
// and without a transform, against boxes worked out by hand.
#include <geometry/geom_outline.h>
#include <store/geom_records.h>

#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <store/geom_alloc.h>
#include <topology/srf_outline.h>

#include <cmath>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using box6 = std::array<double, 6>;

box6 flat(const double box[2][3]) {
    return {box[0][0], box[0][1], box[0][2], box[1][0], box[1][1], box[1][2]};
}

// A chain of surfaces with the given stored boxes and boundary types.
struct chain {
    std::vector<geom_record> recs;
    chain(std::initializer_list<box6> boxes, std::initializer_list<int32_t> bounds)
        : recs(boxes.size()) {
        size_t i = 0;
        auto b = bounds.begin();
        for (const box6& box : boxes) {
            geom_record& g = recs[i];
            for (int j = 0; j < 3; ++j) {
                g.outline[0][j] = box[j];
                g.outline[1][j] = box[3 + j];
            }
            g.boundary_type = *b++;
            g.next_geom_ptr = i + 1 < boxes.size() ? &recs[i + 1] : nullptr;
            ++i;
        }
    }
    const geom_record* first() const { return recs.empty() ? nullptr : &recs[0]; }
};

TEST(GeomListOutline, UnionOfTheVisibleSurfacesBoxes) {
    const chain c({{0, 0, 0, 10, 5, 0}, {2, -3, 1, 4, 8, 2}, {-50, -50, -50, 50, 50, 50}},
                  {0, 0, GEOM_BOUNDARY_INVISIBLE});
    double box[2][3] = {{9, 9, 9}, {9, 9, 9}};
    EXPECT_EQ(geom_list_outline(c.first(), nullptr, box), 0);
    EXPECT_EQ(flat(box), (box6{0, -3, 0, 10, 8, 2}));
}

TEST(GeomListOutline, WithoutTheFirstFlagTheBoxGrows) {
    const chain c({{0, 0, 0, 1, 1, 1}}, {0});
    double box[2][3] = {{-2, 0.5, 0.5}, {0.5, 0.5, 3}};
    EXPECT_EQ(geom_list_outline_low(c.first(), nullptr, 0, box), 0);
    EXPECT_EQ(flat(box), (box6{-2, 0, 0, 1, 1, 3}));
}

TEST(GeomListOutline, NothingVisibleLeavesTheBoxAndAnswersTheFlag) {
    const chain hidden({{0, 0, 0, 1, 1, 1}}, {GEOM_BOUNDARY_INVISIBLE});
    double box[2][3] = {{7, 7, 7}, {8, 8, 8}};
    EXPECT_EQ(geom_list_outline(hidden.first(), nullptr, box), 1);
    EXPECT_EQ(geom_list_outline_low(hidden.first(), nullptr, 0, box), 0);
    EXPECT_EQ(geom_list_outline(nullptr, nullptr, box), 1);
    EXPECT_EQ(flat(box), (box6{7, 7, 7, 8, 8, 8}));
}

TEST(GeomListOutline, TransformMapsEachBox) {
    // A quarter turn about z (x axis onto y, y axis onto -x), then a shift by (10, 0, 0): the box
    // [0,2] x [0,1] x [0,3] goes to [9,10] x [0,2] x [0,3].
    const double frame[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {10, 0, 0}};
    const chain c({{0, 0, 0, 2, 1, 3}}, {0});
    double box[2][3];
    EXPECT_EQ(geom_list_outline(c.first(), frame, box), 0);
    const box6 got = flat(box);
    const box6 want{9, 0, 0, 10, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

// A tilted plane patch: its stored box has corners off the plane, which a transform would carry
// along; under a transform the plane's own corners give its box.
TEST(GeomListOutline, PlaneUnderATransformIsBoxedByItsCorners) {
    const double h = std::sqrt(0.5);
    geom_record* plane = alloc_geom();
    plane->geom_type = PLANE;
    plane->orient = 1;
    plane->srf_prim_ptr = alloc_surf_prim(PLANE);
    double(*sys)[3] = plane->srf_prim_ptr->plane.local_sys;
    // X = (1, 0, 1) / sqrt 2, Y = (0, 1, 0), Z = X x Y.
    const double axes[4][3] = {{h, 0, -h}, {0, 1, 0}, {h, 0, h}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            sys[i][j] = axes[i][j];
    plane->envlp[1][0] = plane->envlp[1][1] = 1.0;
    const double stored[2][3] = {{0, 0, 0}, {h, 1, h}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            plane->outline[i][k] = stored[i][k];
    // A turn of 45 degrees about y takes X onto the x axis: the patch becomes [0, 1]^2 in z = 0.
    const double turn[4][3] = {{h, 0, h}, {0, 1, 0}, {-h, 0, h}, {0, 0, 0}};
    double box[2][3];
    // Without the outline service: the mapped stored box, 1/2 deep in z either way. (Another test
    // of this program may have bound the name: it gets its binding back.)
    const tal_func saved = tal_call("surface_outline");
    tal_bind("surface_outline", tal_call_get_default());
    EXPECT_EQ(geom_list_outline(plane, turn, box), 0);
    EXPECT_NEAR(box[0][2], -0.5, 1e-12);
    EXPECT_NEAR(box[1][2], 0.5, 1e-12);
    tal_bind("surface_outline", reinterpret_cast<tal_func>(&surface_outline));
    EXPECT_EQ(geom_list_outline(plane, turn, box), 0);
    tal_bind("surface_outline", saved);
    const box6 want{0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(flat(box)[i], want[i], 1e-12) << i;
    free_geom_record(plane);
}

} // namespace
