// The largest previous revision of a placed part or assembly with the host's
// "get_prev_feat_quick" bound before the first call.
#include <store/revnum.h>

#include <store/feat_access.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<const td_feature_record*, td_feature_record*> g_previous;
int g_calls;

td_feature_record* host_prev_feat(td_feature_record* feature) {
    ++g_calls;
    auto it = g_previous.find(feature);
    return it == g_previous.end() ? nullptr : it->second;
}

struct bind_host : testing::Environment {
    void SetUp() override {
        tal_bind("get_prev_feat_quick", reinterpret_cast<tal_func>(&host_prev_feat));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_host);

// A component feature placing a model of `model_type`, with its own revision.
struct component {
    feat_type type{};
    object_name model{};
    comp_data data{};
    td_feature_record feature{};
    component(int32_t revnum, int32_t model_type) {
        type.type = 1000;
        model.type = model_type;
        data.model_ptr = &model;
        feature.t_feature = FEAT_KIND_FEATURE;
        feature.feat_type_ptr = &type;
        feature.dat_ptr = &data;
        feature.revnum = revnum;
    }
};

} // namespace

TEST(LargestPrevRevHost, PlacedModelTakesALargerRevisionOfItsPrevious) {
    struct row {
        int32_t own, previous, expected;
    } rows[] = {
        {3, 8, 8},    // larger: taken
        {8, 3, 8},    // smaller: the feature's own
        {-3, -1, -3}, // -1 is no revision, even when larger
        {0, 0, 0},
    };
    for (const row& r : rows) {
        component c(r.own, MODEL_TYPE_PART);
        component p(r.previous, MODEL_TYPE_ASSEMBLY);
        g_previous = {{&c.feature, &p.feature}};
        EXPECT_EQ(get_feat_largest_prev_rev_num(&c.feature), r.expected)
            << r.own << " after " << r.previous;
    }
}

TEST(LargestPrevRevHost, WalksBackThroughPreviousFeatures) {
    component a(2, MODEL_TYPE_PART), b(4, MODEL_TYPE_PART), c(9, MODEL_TYPE_PART);
    // c's table says 11; a comes after b after c, none of the others has a table.
    c.feature.rev_rec = static_cast<feat_rev_rec*>(nullptr);
    feat_rev_rec table{};
    table.largest_prev_rev = 11;
    c.feature.rev_rec = &table;
    g_previous = {{&a.feature, &b.feature}, {&b.feature, &c.feature}};
    EXPECT_EQ(get_feat_largest_prev_rev_num(&a.feature), 11);
    EXPECT_EQ(feat_rev_is_older(&a.feature), 1);
}

TEST(LargestPrevRevHost, OnlyPlacedPartsAndAssembliesAskTheHost) {
    component other_model(1, 629);
    component prev(5, MODEL_TYPE_PART);
    td_feature_record plain{};
    plain.t_feature = FEAT_KIND_FEATURE;
    plain.revnum = 1;
    g_previous = {{&other_model.feature, &prev.feature}, {&plain, &prev.feature}};
    g_calls = 0;
    EXPECT_EQ(get_feat_largest_prev_rev_num(&other_model.feature), 1);
    EXPECT_EQ(get_feat_largest_prev_rev_num(&plain), 1);
    EXPECT_EQ(g_calls, 0);
}

TEST(LargestPrevRevHost, CycleAnsweredByTheHostEnds) {
    component a(1, MODEL_TYPE_PART), b(2, MODEL_TYPE_PART);
    g_previous = {{&a.feature, &b.feature}, {&b.feature, &a.feature}};
    EXPECT_EQ(get_feat_largest_prev_rev_num(&a.feature), 2);
}
