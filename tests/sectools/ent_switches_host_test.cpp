// The behaviour switches of the section entities with a host that bound some of them before the
// kernel library started: the host's functions stay and decide, the combined switches follow the
// host's drawing-version answers, and a function bound after a switch was first asked is never
// seen by it. Bindings last for the process, so this is an executable of its own.
#include <hooks/hooks.h>
#include <hooks/kernel_library.h>

#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_equal.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_switches.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

#include <gtest/gtest.h>

namespace {

int host_calls = 0;
int host_off(void) {
    ++host_calls;
    return 0;
}
int host_on(void) {
    ++host_calls;
    return 1;
}
// The host's box of a rigid group: (1, 2, 3) to (4, 6, 8) in the group's own space.
int host_rg_outline(const sec_entity*, double* box) {
    ++host_calls;
    const double b[6] = {1, 2, 3, 4, 6, 8};
    for (int k = 0; k < 6; ++k)
        box[k] = b[k];
    return 0;
}
int host_never_equal(double, double, double, double) {
    ++host_calls;
    return 0;
}

template <typename F>
tal_func as_tal(F* fn) {
    return reinterpret_cast<tal_func>(fn);
}

class host_first : public testing::Environment {
public:
    void SetUp() override {
        // A host that keeps the older length evaluation, turns the stable angle off while its
        // drawing version would keep it on, keeps the ellipse parameters' newer form while its
        // drawing version is older, and omits construction circles by its drawing version only.
        ASSERT_NE(tal_bind("is_eval_by_length_delta", as_tal(&host_off)), 0);
        ASSERT_NE(tal_bind("stable_adjust_angle", as_tal(&host_off)), 0);
        ASSERT_NE(tal_bind("is_cur_dwg_version_attr_1186407", as_tal(&host_on)), 0);
        ASSERT_NE(tal_bind("fill_ellipse_params_fixed", as_tal(&host_on)), 0);
        ASSERT_NE(tal_bind("is_cur_dwg_version_attr_1299320", as_tal(&host_off)), 0);
        ASSERT_NE(tal_bind("is_cur_dwg_version_attr_1170520", as_tal(&host_off)), 0);
        ASSERT_NE(tal_bind("rg_entity_outline", as_tal(&host_rg_outline)), 0);
        init_geomtools_lib();
    }
};
[[maybe_unused]] testing::Environment* const env =
    testing::AddGlobalTestEnvironment(new host_first);

TEST(SwitchesWithAHost, TheHostsBindingStaysAndDecides) {
    EXPECT_EQ(tal_call("is_eval_by_length_delta"), as_tal(&host_off));
    host_calls = 0;
    EXPECT_EQ(is_eval_by_length_delta(), 0);
    EXPECT_EQ(host_calls, 1);
    // The names the host left alone got the library's answer: on without a feature context.
    EXPECT_EQ(is_eval_by_length_new_tess(), 1);
    EXPECT_EQ(same_spline_fixed(), 1);
}

TEST(SwitchesWithAHost, CombinedSwitchesFollowTheDrawingVersion) {
    // The behaviour switch answers 0: off, whatever the version says.
    EXPECT_EQ(stable_adjust_angle(), 0);
    // The behaviour switch answers 1, the version 0: off.
    EXPECT_EQ(fill_ellipse_params_fixed(), 0);
    // Nothing bound under the omission switch, the version answers 0: construction circles are
    // left out.
    EXPECT_EQ(should_sec_outline_omit_constr_circle(), 1);
}

TEST(SwitchesWithAHost, AFunctionBoundAfterTheFirstQuestionIsNotSeen) {
    EXPECT_EQ(new_norm_to_ent_guess(), 1);
    ASSERT_NE(tal_bind("new_norm_to_ent_guess", as_tal(&host_off)), 0);
    host_calls = 0;
    EXPECT_EQ(new_norm_to_ent_guess(), 1);
    EXPECT_EQ(host_calls, 0);
}

sec_entity* host_test_spline() {
    sec_entity* e = alloc_spline();
    resize_spline(e, 3);
    auto* s = reinterpret_cast<sec_spline*>(e);
    for (int i = 0; i < 3; ++i) {
        s->params[i] = i;
        s->i_pnts[i][0] = i;
        s->i_pnts[i][1] = i * i;
        s->tangts[i][0] = 1;
        s->tangts[i][1] = 2 * i;
    }
    return e;
}

TEST(SwitchesWithAHost, EntityEqualityKeepsTheComparisonItFoundFirst) {
    // Two equal splines: their tangents are compared through "float_equal_eps_zero_eps_g". A
    // comparison bound after the first question changes nothing.
    sec_entity* a = host_test_spline();
    sec_entity* b = host_test_spline();
    EXPECT_EQ(equal_ent(a, b, 1e-6), 1);
    ASSERT_NE(tal_bind("float_equal_eps_zero_eps_g", as_tal(&host_never_equal)), 0);
    host_calls = 0;
    EXPECT_EQ(equal_ent(a, b, 1e-6), 1);
    EXPECT_EQ(host_calls, 0);
    release_sec_entity(a);
    release_sec_entity(b);
}

TEST(SwitchesWithAHost, ARigidGroupTakesTheHostsBoxMovedByTheMatrix) {
    // The host's record: only its type word is read here.
    sec_entity rec{};
    rec.type = SEC_ENT_RIGID_GROUP;
    const sec_entity* group = &rec;
    // Doubled and moved by (10, 0, -1): the corners (12, 4, 5) and (18, 12, 15).
    const double m4[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, -1, 1}};
    double box[6];
    host_calls = 0;
    get_ent_outline_low(group, 0.0, 1.0, m4, box, 0, 1, 1);
    EXPECT_EQ(host_calls, 1);
    const double want[6] = {12, 4, 5, 18, 12, 15};
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(box[k], want[k]) << k;
}

} // namespace
