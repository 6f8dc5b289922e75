// When a hook that answers some calls itself asks the registry: a feature's own id never makes
// feat_srch_hist look, while visit_obj_usr_params looks before refusing. A binding made between
// two calls shows which call did the look-up, so this mode is its own executable.
#include <hooks/hooks.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <store/part.h>

#include "hook_test_support.h"

namespace {

// Bound before the first call: the hook forwards, and the layer hooks are never asked.
class host_bindings : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(tal_bind("put_layer_type", host_for<6>(&put_layer_type)), 0);
    }
};

[[maybe_unused]] testing::Environment* const bindings =
    testing::AddGlobalTestEnvironment(new host_bindings);

TEST(HooksLookupOrder, OwnIdAnswersDoNotLookTheHostUp) {
    td_feature_record feature{};
    feature.id = 12;
    feature.t_feature = 3;
    int32_t kind = 0;
    EXPECT_EQ(feat_srch_hist(&feature, 12, &kind, 0, 0, 0, 0), 1);
    EXPECT_EQ(kind, 3);

    host_seen.calls.clear();
    ASSERT_NE(tal_bind("feat_srch_hist", host_for<9>(&feat_srch_hist)), 0);
    // The first call for another id is the look-up, so the host bound just now is found.
    EXPECT_EQ(feat_srch_hist(&feature, 13, &kind, 1, 0, 0, 0), 9);
    ASSERT_EQ(host_seen.calls.size(), 1u);
    EXPECT_EQ(host_seen.calls[0][1], 13);
}

TEST(HooksLookupOrder, RefusedParameterVisitsStillLookTheHostUp) {
    EXPECT_EQ(visit_obj_usr_params(nullptr, 5, 47, nullptr, nullptr, nullptr, nullptr), 1);

    host_seen.calls.clear();
    ASSERT_NE(tal_bind("visit_obj_usr_params", host_for<9>(&visit_obj_usr_params)), 0);
    // The refused call did the look-up with nothing bound: the later binding is never seen.
    EXPECT_EQ(visit_obj_usr_params(nullptr, 5, MODEL_TYPE_PART, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_TRUE(host_seen.calls.empty());
}

TEST(HooksLookupOrder, BoundLayerTypeGoesToTheHostAlone) {
    sld_part part{};
    host_seen.calls.clear();
    EXPECT_EQ(put_layer_type(&part, 1, 9, 3), 6);
    ASSERT_EQ(host_seen.calls.size(), 1u);
    EXPECT_EQ(host_seen.calls[0],
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&part), 1, 9, 3}));
}

} // namespace
