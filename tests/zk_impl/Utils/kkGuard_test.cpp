// The current-part guard and the first-geometry guard: what they make current, what they give
// back, on a normal exit and when an exception leaves the scope, and how they nest.
#include <zk/kkGuard.h>

#include <store/part.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

sld_part make_part(int32_t type) {
    sld_part p{};
    p.type = type;
    p.rel_part_eps = 0.0012;
    p.outline[1][0] = 30.0;
    p.outline[1][1] = 40.0;
    return p;
}

class Guards : public ::testing::Test {
protected:
    void SetUp() override {
        set_cur_part(nullptr);
        set_cur_solid_part(nullptr);
    }
    void TearDown() override { SetUp(); }

    sld_part part_ = make_part(MODEL_TYPE_PART);
    sld_part other_ = make_part(MODEL_TYPE_PART);
    sld_part assembly_ = make_part(MODEL_TYPE_ASSEMBLY);
};

TEST_F(Guards, MakesThePartCurrentAndGivesTheSavedOneBack) {
    set_cur_part(&other_);
    {
        kkCurPartGuard guard(&part_);
        EXPECT_EQ(get_cur_part(), &part_);
        EXPECT_EQ(guard.GetSavedPart(), &other_);
    }
    EXPECT_EQ(get_cur_part(), &other_);
}

TEST_F(Guards, GivesThePartBackWhenAnExceptionLeavesTheScope) {
    set_cur_part(&other_);
    try {
        kkCurPartGuard guard(&part_);
        throw std::runtime_error("kernel call failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(get_cur_part(), &other_);
}

TEST_F(Guards, NestedGuardsRestoreInTurn) {
    set_cur_part(&other_);
    {
        kkCurPartGuard outer(&part_);
        {
            kkCurPartGuard inner(&assembly_);
            EXPECT_EQ(get_cur_part(), &assembly_);
        }
        EXPECT_EQ(get_cur_part(), &part_);
    }
    EXPECT_EQ(get_cur_part(), &other_);
}

TEST_F(Guards, TheSolidPartIsSetOnlyForAnAssemblyAndNotRestored) {
    struct Case {
        sld_part* part;
        sld_part* solid_inside;
    };
    const Case cases[] = {{&assembly_, &assembly_}, {&part_, nullptr}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        set_cur_solid_part(&other_);
        {
            kkCurPartGuard guard(c.part);
            EXPECT_EQ(get_cur_solid_part(), c.solid_inside);
        }
        // Only the current part comes back; the solid part keeps what the guard left.
        EXPECT_EQ(get_cur_solid_part(), c.solid_inside);
    }
}

TEST_F(Guards, RestoringTwiceIsHarmless) {
    set_cur_part(&other_);
    kkCurPartGuard guard(&part_);
    guard.Restore();
    EXPECT_EQ(get_cur_part(), &other_);
    set_cur_part(&assembly_);
    guard.Restore(); // the saved part does not change
    EXPECT_EQ(get_cur_part(), &other_);
}

TEST_F(Guards, TheSavedPartMayBeNull) {
    {
        kkCurPartGuard guard(&part_);
        EXPECT_EQ(get_cur_part(), &part_);
    }
    EXPECT_EQ(get_cur_part(), nullptr);
}

TEST_F(Guards, FirstGeometryGuardSwapsTheListHeadForItsScope) {
    auto* first = reinterpret_cast<geom_record*>(0x1000);
    auto* body_first = reinterpret_cast<geom_record*>(0x2000);
    set_first_geom(&part_, first);
    {
        kkFirstGeomGuard guard(&part_, body_first);
        EXPECT_EQ(get_first_geom(&part_), body_first);
    }
    EXPECT_EQ(get_first_geom(&part_), first);
}

TEST_F(Guards, FirstGeometryGuardLeavesAnUnchangedHeadAlone) {
    auto* first = reinterpret_cast<geom_record*>(0x1000);
    set_first_geom(&part_, first);
    {
        kkFirstGeomGuard guard(&part_, first);
        // Code inside the scope may move the head; a guard that changed nothing restores nothing.
        set_first_geom(&part_, nullptr);
    }
    EXPECT_EQ(get_first_geom(&part_), nullptr);
}

} // namespace
