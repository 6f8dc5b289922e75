// Which entities have no two distinct ends: a table over the kinds, the infinite-line bit of a
// line, and the closed end condition of splines and B-splines.
#include <sectools/ent_queries.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct no_ends_row {
    int32_t type_word;
    int expected;
};

TEST(EntHasNoEnds, NullHasNoEnds) {
    EXPECT_EQ(ent_has_no_ends(nullptr), 1);
}

TEST(EntHasNoEnds, ByKind) {
    // The answer rests on the type word and, for lines, splines and B-splines, on one field
    // that a zeroed record leaves clear; one zeroed record serves every row.
    const no_ends_row rows[] = {
        {SEC_ENT_POINT, 1},
        {SEC_ENT_CENTER_LINE, 1},
        {SEC_ENT_CIRCLE, 1},
        {SEC_ENT_COORD_SYS, 1},
        {SEC_ENT_FILLED_POINT, 1},
        {SEC_ENT_PLACEHOLDER, 1},
        {SEC_ENT_FULL_ELLIPSE, 1},
        {SEC_ENT_DUMMY, 1},
        {SEC_ENT_POLYGON, 1},
        {SEC_ENT_WIRE, 1},
        {SEC_ENT_IMAGE, 1},
        {SEC_ENT_OLE, 1},
        {SEC_ENT_RIGID_GROUP, 1},
        {SEC_ENT_LINE, 0},
        {SEC_ENT_ARC, 0},
        {SEC_ENT_ARC_Z, 0},
        {SEC_ENT_TRF_ARC, 0},
        {SEC_ENT_ELLIPSE, 0},
        {SEC_ENT_PARABOLA, 0},
        {SEC_ENT_HYPERBOLA, 0},
        {SEC_ENT_SLINE, 0},
        {SEC_ENT_AXIS_LINE, 0},
        {SEC_ENT_COMPCRV, 0},
        {SEC_ENT_POLYLINE, 0},
        {SEC_ENT_SPLINE2ND, 0},
        {SEC_ENT_CRV_FR_EQN, 0},
        {SEC_ENT_TRAIN, 0},
        {SEC_ENT_SKETCHED_TEXT, 0},
        {SEC_ENT_HUGE_B_SPLINE, 0},
        {SEC_ENT_HUGE_SPLINE, 0},
        // Flags above the low byte do not change the answer.
        {SEC_ENT_POINT | SEC_FLAG_CONSTRUCTION, 1},
        {SEC_ENT_CIRCLE | SEC_FLAG_READ_ONLY, 1},
        {SEC_ENT_ARC | SEC_FLAG_KNOWN, 0},
    };
    for (const no_ends_row& r : rows) {
        sec_conic rec{};
        rec.type = r.type_word;
        EXPECT_EQ(ent_has_no_ends(reinterpret_cast<sec_entity*>(&rec)), r.expected)
            << "type word " << r.type_word;
    }
}

TEST(EntHasNoEnds, ALineHasNoEndsOnlyWithTheInfiniteBit) {
    sec_line l{};
    l.type = SEC_ENT_LINE;
    l.end2[0] = 1;
    sec_entity* e = reinterpret_cast<sec_entity*>(&l);
    EXPECT_EQ(ent_has_no_ends(e), 0);
    l.gen_info.attributes = SEC_ATTR_INFINITE_LINE;
    EXPECT_EQ(ent_has_no_ends(e), 1);
    // Other attribute bits are not the infinite one.
    l.gen_info.attributes = ~SEC_ATTR_INFINITE_LINE;
    EXPECT_EQ(ent_has_no_ends(e), 0);
    // A construction line with the bit.
    l.type = SEC_ENT_LINE | SEC_FLAG_CONSTRUCTION;
    l.gen_info.attributes = SEC_ATTR_INFINITE_LINE | 0x1;
    EXPECT_EQ(ent_has_no_ends(e), 1);
}

TEST(EntHasNoEnds, SplinesAndBSplinesHaveNoEndsOnlyWhenClosed) {
    const struct {
        int32_t tan_cond;
        int expected;
    } conds[] = {
        {0, 0},
        {SEC_TAN_START | SEC_TAN_END, 0},
        {SEC_TAN_PERIODIC, 1},
        // Closed means exactly the periodic word.
        {SEC_TAN_PERIODIC | SEC_TAN_START, 0},
        {SEC_TAN_PERIODIC | SEC_CURV_END, 0},
    };
    for (const auto& c : conds) {
        sec_spline s{};
        s.type = SEC_ENT_SPLINE;
        s.tan_cond = c.tan_cond;
        EXPECT_EQ(ent_has_no_ends(reinterpret_cast<sec_entity*>(&s)), c.expected)
            << "spline, tan_cond " << c.tan_cond;
        sec_b_spline b{};
        b.type = SEC_ENT_B_SPLINE;
        b.tan_cond = c.tan_cond;
        EXPECT_EQ(ent_has_no_ends(reinterpret_cast<sec_entity*>(&b)), c.expected)
            << "B-spline, tan_cond " << c.tan_cond;
    }
}

} // namespace
