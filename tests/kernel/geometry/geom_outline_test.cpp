// Outlines of geometry lists: unions of the stored boxes of the visible surfaces of a chain, with
// and without a transform, against boxes worked out by hand.
#include <geometry/geom_outline.h>
#include <store/geom_records.h>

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

} // namespace
