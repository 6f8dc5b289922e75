// The feature-form tests that read and write misc choices, the ruled-surface pinch choice, the
// assembly mass-property mark, the component lookup and the appending of a feature to a part's
// chain. Host functions are bound here, so these tests run in a process of their own; each test
// unbinds what it bound.
#include <geometry/feat_forms.h>
#include <geometry/model_access.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/feat_choice.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using qb_test::stderr_of;

struct feature_fixture {
    feat_param_choice choice{};
    feat_type block{};
    td_feature_record feature{};
    feature_fixture(int32_t kind, int32_t type) {
        block.type = type;
        block.param_choice_ptr = &choice;
        feature.id = 7;
        feature.t_feature = kind;
        feature.feat_type_ptr = &block;
    }
    void set_choice(int32_t v) { choice.misc_choice[v / 32] |= int32_t(1u << (v % 32)); }
};

// Binds a function for the test's lifetime.
struct bound {
    const char* name;
    template <typename F>
    bound(const char* n, F fn) : name(n) {
        tal_bind(name, reinterpret_cast<tal_func>(fn));
    }
    ~bound() { tal_bind(name, tal_call_get_default()); }
};

TEST(FeatFormChoices, Choice41OnlyOnImportForms) {
    feature_fixture imp(3, 967), other(3, 1225);
    EXPECT_EQ(feat_form_has_choice_41(&imp.feature), 0);
    imp.set_choice(41);
    other.set_choice(41);
    EXPECT_EQ(feat_form_has_choice_41(&imp.feature), 1);
    EXPECT_EQ(feat_form_has_choice_41(&other.feature), 0);
    EXPECT_EQ(feat_form_has_choice_40(&imp.feature), 0);
    EXPECT_EQ(feat_form_has_choice_41(nullptr), 0);
}

TEST(FeatFormChoices, Form1225WithFlaggedEntity) {
    feature_fixture f(3, 1225), g(3, 932);
    sec_entity flagged{}, plain{};
    flagged.type = 0x100000 | 12;
    plain.type = 12;
    EXPECT_EQ(feat_1225_and_ent_flag(&f.feature, &flagged), 1);
    EXPECT_EQ(feat_1225_and_ent_flag(&f.feature, &plain), 0);
    EXPECT_EQ(feat_1225_and_ent_flag(&g.feature, &flagged), 0);
    EXPECT_EQ(feat_1225_and_ent_flag(&f.feature, nullptr), 0);
}

TEST(FeatFormChoices, LacksChoiceOneAndSetsChoiceForty) {
    feature_fixture f(3, 500);
    EXPECT_EQ(feat_lacks_choice_1(&f.feature), 1);
    f.set_choice(1);
    EXPECT_EQ(feat_lacks_choice_1(&f.feature), 0);
    // No form check for the setter; the bit is 40 of the second word.
    EXPECT_EQ(feat_set_choice_40(&f.feature, 1), K_OK);
    EXPECT_EQ(f.choice.misc_choice[1], 1 << 8);
    EXPECT_EQ(is_misc_choice(&f.block, 40), 1);
    EXPECT_EQ(feat_set_choice_40(&f.feature, 0), K_OK);
    EXPECT_EQ(f.choice.misc_choice[1], 0);
    EXPECT_EQ(f.choice.misc_choice[0], 2); // choice 1 stays
    // A member's choices are kept elsewhere: refused with the store's report.
    feature_fixture memb(3, 1000);
    const std::string err = stderr_of([&] { EXPECT_NE(feat_set_choice_40(&memb.feature, 1), 0); });
    EXPECT_NE(err.find("memb_misc_choice"), std::string::npos) << err;
    EXPECT_EQ(memb.choice.misc_choice[1], 0);
}

TEST(FeatFormChoices, Form989WithChoiceOne) {
    feature_fixture f(3, 989);
    EXPECT_EQ(feat_is_form_989_choice1(&f.feature), 0);
    f.set_choice(1);
    EXPECT_EQ(feat_is_form_989_choice1(&f.feature), 1);
    feature_fixture g(3, 988);
    g.set_choice(1);
    EXPECT_EQ(feat_is_form_989_choice1(&g.feature), 0);
    EXPECT_EQ(feat_is_form_989_choice1(nullptr), 0);
}

int pinch_general(const geom_record*, double uv[2]) {
    if (uv != nullptr)
        uv[0] = uv[1] = 0.25;
    return 1;
}
int pinch_alt(const geom_record*, double uv[2]) {
    if (uv != nullptr)
        uv[0] = uv[1] = 0.75;
    return 1;
}

TEST(FeatFormChoices, PinchTestUnboundFindsNone) {
    double uv[2] = {9, 9};
    EXPECT_EQ(ruled_srf_pinch_by_feat(nullptr, nullptr, uv), 0);
    EXPECT_EQ(uv[0], 9.0);
    bound g("ruled_srf_pinch_test", &pinch_general);
    bound a("ruled_srf_pinch_test_alt", &pinch_alt);
    // A feature that does not own the surface (no owner registered): the general test.
    feature_fixture f(3, 989);
    f.set_choice(1);
    EXPECT_EQ(feat_owns_geom_of_forms(&f.feature, nullptr), 0);
    EXPECT_EQ(ruled_srf_pinch_by_feat(&f.feature, nullptr, uv), 1);
    EXPECT_EQ(uv[0], 0.25);
}

// ---- Assembly mass-property mark ----

int answer_yes() {
    return 1;
}
int answer_no() {
    return 0;
}

// A model with an attribute array, of the given kernel type.
struct model_fixture {
    sld_part m{};
    explicit model_fixture(int32_t type) {
        m.id = 5;
        m.type = type;
    }
    ~model_fixture() { xar_free(&m.attrib_array); }
};

TEST(AsmMassProps, MarkOnlyAssembliesInAssemblyMode) {
    ASSERT_EQ(std::getenv("MP_CALC_IGN_MARK"), nullptr);
    model_fixture asmb(MODEL_TYPE_ASSEMBLY), part(MODEL_TYPE_PART);
    mark_asm_mp_recalc(&part.m);
    EXPECT_EQ(get_part_attr(&part.m, MODEL_ATTR_MP_RECALC), 0);
    {
        bound mode("in_assembly_mode", &answer_no);
        mark_asm_mp_recalc(&asmb.m);
        EXPECT_EQ(get_part_attr(&asmb.m, MODEL_ATTR_MP_RECALC), 0);
    }
    mark_asm_mp_recalc(&asmb.m); // unbound: in assembly mode
    EXPECT_NE(get_part_attr(&asmb.m, MODEL_ATTR_MP_RECALC), 0);
    // Unbound "should_calc_mp_after_regen": not calculated, so not marked.
    EXPECT_EQ(mp_recalc_marked(&asmb.m), 0);
    bound calc("should_calc_mp_after_regen", &answer_yes);
    EXPECT_EQ(mp_recalc_marked(&asmb.m), 1);
    EXPECT_EQ(asm_mp_recalc_needed(&asmb.m), 1);
    EXPECT_EQ(mp_recalc_marked(&part.m), 0);
    EXPECT_EQ(asm_mp_recalc_needed(&part.m), 0);
    {
        bound mode("in_assembly_mode", &answer_no);
        EXPECT_EQ(asm_mp_recalc_needed(&asmb.m), 0);
    }
    // The environment is read once: setting it now changes nothing.
    setenv("MP_CALC_IGN_MARK", "1", 1);
    EXPECT_EQ(mp_recalc_marked(&asmb.m), 1);
    unsetenv("MP_CALC_IGN_MARK");
}

TEST(AsmMassProps, AssemblyRecord) {
    sld_part m{};
    mass_prop mp{};
    m.assem_mass_prop_ptr = &mp;
    EXPECT_EQ(get_model_mp_record(&m), &mp);
    EXPECT_EQ(get_model_mp_record(nullptr), nullptr);
}

// ---- Component lookup ----

sld_part g_import_model{};
sld_part* cur_import() {
    return &g_import_model;
}

TEST(GetComponent, CurrentImportModel) {
    component_key key{COMPONENT_ID_CUR_IMPORT, MODEL_TYPE_PART};
    EXPECT_EQ(get_component(nullptr), nullptr);
    std::string err = stderr_of([&] { EXPECT_EQ(get_component(&key), nullptr); });
    EXPECT_EQ(err, "");
    bound b("get_cur_quarnel_import_bind", &cur_import);
    g_import_model.id = COMPONENT_ID_CUR_IMPORT;
    g_import_model.type = MODEL_TYPE_PART;
    EXPECT_EQ(get_component(&key), &g_import_model);
    g_import_model.type = MODEL_TYPE_ASSEMBLY;
    err = stderr_of([&] { EXPECT_EQ(get_component(&key), nullptr); });
    EXPECT_NE(err.find("Problem with a g_model"), std::string::npos) << err;
    EXPECT_NE(err.find("get_component"), std::string::npos) << err;
    component_key none{3, -1};
    EXPECT_EQ(get_component(&none), nullptr);
}

// ---- Feature chain ----

int g_order_calls = 0, g_update_calls = 0, g_increment_calls = 0;
td_feature_record* g_order_prev = nullptr;
std::string g_call_order;
int order_stub(sld_part*, td_feature_record*, td_feature_record* prev, int32_t, int32_t) {
    ++g_order_calls;
    g_order_prev = prev;
    g_call_order += "o";
    return 0;
}
int update_stub(sld_part*, td_feature_record*, void*) {
    ++g_update_calls;
    g_call_order += "u";
    return 0;
}
void* increment_stub(sld_part*, td_feature_record*) {
    ++g_increment_calls;
    g_call_order += "i";
    return nullptr;
}

struct feat_chain : testing::Test {
    sld_part part{};
    td_feature_record f[3]{};
    bound o{"insert_feat_in_order_table", &order_stub};
    bound u{"update_part_for_new_feat", &update_stub};
    bound i{"set_feat_topology_increment", &increment_stub};
    void SetUp() override {
        for (int k = 0; k < 3; ++k)
            f[k].id = k + 1;
        g_order_calls = g_update_calls = g_increment_calls = 0;
        g_order_prev = nullptr;
        g_call_order.clear();
    }
};

TEST_F(feat_chain, EmptyChainTakesTheFeatureAsFirstAndLast) {
    EXPECT_EQ(append_feat_to_part(&part, &f[0]), 0);
    EXPECT_EQ(part.first_feat_ptr, &f[0]);
    EXPECT_EQ(part.last_feat_ptr, &f[0]);
    EXPECT_EQ(f[0].next_feat_ptr, nullptr);
    EXPECT_EQ(g_call_order, "oui");
    EXPECT_EQ(g_order_prev, nullptr);
}

TEST_F(feat_chain, LinkedAtTheEndOfTheWalkedChain) {
    part.first_feat_ptr = &f[0];
    f[0].next_feat_ptr = &f[1];
    part.last_feat_ptr = &f[0]; // stale: the walk, not the link, finds the end
    f[2].next_feat_ptr = &f[0]; // the feature's own link is not touched
    append_feat_to_part(&part, &f[2]);
    EXPECT_EQ(f[1].next_feat_ptr, &f[2]);
    EXPECT_EQ(part.last_feat_ptr, &f[2]);
    EXPECT_EQ(f[2].next_feat_ptr, &f[0]);
    EXPECT_EQ(g_order_prev, &f[0]);
    f[2].next_feat_ptr = nullptr;
}

TEST_F(feat_chain, LastFeatureAgainOnlyUpdatesAndIncrements) {
    part.first_feat_ptr = &f[0];
    f[0].next_feat_ptr = &f[1];
    part.last_feat_ptr = &f[1];
    append_feat_to_part(&part, &f[1]);
    EXPECT_EQ(f[1].next_feat_ptr, nullptr);
    EXPECT_EQ(part.first_feat_ptr, &f[0]);
    EXPECT_EQ(g_order_calls, 0);
    EXPECT_EQ(g_call_order, "ui");
}

} // namespace
