// Own reference ids of a feature with the host's "is_own_ref_id" bound before the kernel first
// asks it: only features of form 949 with misc choice 5 can have them, and then the host or
// misc choice 7 says so.
#include <store/feat_access.h>
#include <store/feat_helpers.h>
#include <store/part_subrecords.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

namespace {

int g_host_answer = 0;
int g_host_asked = 0;

extern "C" int host_is_own_ref_id(td_feature_record*) {
    ++g_host_asked;
    return g_host_answer;
}

const bool host_bound =
    tal_bind("is_own_ref_id", reinterpret_cast<tal_func>(&host_is_own_ref_id)) != 0;

} // namespace

TEST(FeatOwnRefIds, Form949WithChoice5AsksTheHostThenChoice7) {
    ASSERT_TRUE(host_bound);
    struct row {
        int32_t form;
        bool choice5, choice7;
        int host;
        int expected;
    };
    const row rows[] = {
        {949, false, true, 1, 0}, // without choice 5 nothing else counts
        {100, true, true, 1, 0},  // nor for another form
        {949, true, false, 0, 0}, {949, true, false, 1, 1}, {949, true, true, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.form << " " << r.choice5 << r.choice7 << r.host);
        feat_param_choice choices{};
        choices.misc_choice[0] = (r.choice5 ? 1 << 5 : 0) | (r.choice7 ? 1 << 7 : 0);
        feat_type block{};
        block.type = r.form;
        block.param_choice_ptr = &choices;
        td_feature_record feature{};
        feature.t_feature = FEAT_KIND_FEATURE;
        feature.feat_type_ptr = &block;
        g_host_answer = r.host;
        EXPECT_EQ(feat_has_own_ref_ids(&feature), r.expected);
    }
    EXPECT_GT(g_host_asked, 0);
    EXPECT_EQ(feat_has_own_ref_ids(nullptr), 0);
}
