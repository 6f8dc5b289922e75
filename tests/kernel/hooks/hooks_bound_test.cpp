// Hooks with host functions bound before the kernel's first call: the bound functions are called
// on every call, with the arguments the hook's row says, and their answers come back as the row
// says.
#include <hooks/hooks.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <functional>
#include <stdarg.h>
#include <string>
#include <vector>

#include "hook_test_support.h"

namespace {

// What the last host function received. Pointers are kept by address, numbers as they came.
struct received {
    int calls;
    const void* p[4];
    intptr_t n[8];
};
received got;

void host_reset() {
    got = received{};
}

template <typename T>
tal_func as_tal(T* f) {
    return reinterpret_cast<tal_func>(f);
}

int host_draft(sld_part* part, geom_record* surface, void* data, void* extra, geom_record** out) {
    ++got.calls;
    got.p[0] = part;
    got.p[1] = surface;
    got.p[2] = data;
    got.p[3] = out;
    got.n[0] = reinterpret_cast<intptr_t>(extra);
    return 7;
}

int host_answers_nine(geom_record*, void*, int32_t) {
    ++got.calls;
    return 9;
}

int host_user_defined_col(int32_t colour, int32_t* result) {
    ++got.calls;
    got.n[0] = colour;
    got.n[1] = *result; // the hook starts the result at 0
    *result = 42;
    return 99;
}

int host_number_of_colors(int32_t* result, int32_t zero) {
    ++got.calls;
    got.n[0] = *result;
    got.n[1] = zero;
    *result = 3;
    return 99;
}

int host_using_tgl(int32_t zero) {
    ++got.calls;
    got.n[0] = zero;
    return 5;
}

int host_color_placement(void* ref, void* first, void* second, int32_t side, int32_t last) {
    ++got.calls;
    got.p[0] = ref;
    got.p[1] = first;
    got.p[2] = second;
    got.n[0] = side;
    got.n[1] = last;
    return 6;
}

int host_annotation_transform(sld_part* model, void* data, int32_t n, void* more, int32_t fifth) {
    ++got.calls;
    got.p[0] = model;
    got.p[1] = data;
    got.p[2] = more;
    got.n[0] = n;
    got.n[1] = fifth;
    return 8;
}

int host_ncfm_ref_feat(sld_part* part, td_feature_record* feature) {
    ++got.calls;
    got.p[0] = part;
    got.p[1] = feature;
    return 1;
}

int host_edge_in_linked_oses(int32_t edge, void* list, int32_t third) {
    ++got.calls;
    got.n[0] = edge;
    got.p[0] = list;
    got.n[1] = third;
    return 1;
}

int host_ref_hist_and_owner(sld_part* model, int32_t ref, int32_t kind, td_feature_record** owner,
                            int32_t flag, int32_t sixth) {
    ++got.calls;
    got.p[0] = model;
    got.p[1] = owner;
    got.n[0] = ref;
    got.n[1] = kind;
    got.n[2] = flag;
    got.n[3] = sixth;
    return 0;
}

int host_model_mp(sld_part* model, double accuracy, int32_t flags, void* result, int32_t n) {
    ++got.calls;
    got.p[0] = model;
    got.p[1] = result;
    got.n[0] = flags;
    got.n[1] = n;
    got.n[2] = accuracy == 0.25 ? 1 : 0;
    return 0; // the hook does not answer with this
}

int host_mtrack(int32_t event, sld_part* model, int32_t a, int32_t b, int32_t c, int32_t d,
                va_list* rest, int32_t e, int32_t f, int32_t g) {
    ++got.calls;
    got.p[0] = model;
    got.n[0] = event;
    got.n[1] = a;
    got.n[2] = b;
    got.n[3] = c;
    got.n[4] = d;
    got.n[5] = e + f + g;
    // The further arguments the kernel passed, read through the pointer.
    got.n[6] = va_arg(*rest, int);
    got.n[7] = va_arg(*rest, int);
    return 12;
}

int host_section_orient(td_feature_record*, void*, int32_t*) {
    ++got.calls;
    return -1;
}

void host_reflection() {}
void host_other_evaluator() {}

int host_id_to_feat(sld_part*, int32_t id, int32_t*, td_feature_record** feature) {
    ++got.calls;
    got.n[0] = id;
    got.p[0] = feature ? *feature : reinterpret_cast<void*>(1); // what the host found there
    return 0;
}

int host_is_instance(sld_part* model) {
    ++got.calls;
    got.p[0] = model;
    return 1;
}

int host_choose_trim_first(void*, void*, void*, void*, void*, void*) {
    return 101;
}
int host_choose_trim_second(void*, void*, void*, void*, void*, void*) {
    return 102;
}

int host_dbname_add(sld_part*, int32_t id, int32_t type, const char*) {
    ++got.calls;
    got.n[0] = id;
    got.n[1] = type;
    return 44;
}

int host_switch_off() {
    ++got.calls;
    return 0;
}

int host_copy_datum(const sec_entity* source, sec_entity** target) {
    ++got.calls;
    got.p[0] = source;
    got.p[1] = target;
    return 0;
}

void host_clean_dimv(sec_entity* dimension) {
    ++got.calls;
    got.p[0] = dimension;
}

// The host binds everything before the first hook call of the process.
class host_bindings : public testing::Environment {
public:
    void SetUp() override {
        bind("h_draft", as_tal(&host_draft));
        bind("get_linked_onsided_edges_next", as_tal(&host_answers_nine));
        bind("get_user_defined_col__", as_tal(&host_user_defined_col));
        bind("number_of_user_defined_colors__", as_tal(&host_number_of_colors));
        bind("UsingTgl", as_tal(&host_using_tgl));
        bind("change_elem_color_placement", as_tal(&host_color_placement));
        bind("AnnotationTransform", as_tal(&host_annotation_transform));
        bind("is_ncfm_ref_feat", as_tal(&host_ncfm_ref_feat));
        bind("is_edge_in_linked_oses", as_tal(&host_edge_in_linked_oses));
        bind("get_ref_hist_and_owner", as_tal(&host_ref_hist_and_owner));
        bind("model_mp_compute", as_tal(&host_model_mp));
        bind("MTrackNotifyExtended", as_tal(&host_mtrack));
        bind("section_orient", as_tal(&host_section_orient));
        bind("reflection_fcn", as_tal(&host_reflection));
        bind("id_to_feat", as_tal(&host_id_to_feat));
        bind("is_instance", as_tal(&host_is_instance));
        bind("dbname_add", as_tal(&host_dbname_add));
        bind("stable_adjust_angle", as_tal(&host_switch_off));
        bind("conic_to_poly_fix", as_tal(&host_switch_off));
        bind("copy_datum_ent", as_tal(&host_copy_datum));
        bind("clean_dimv_node", as_tal(&host_clean_dimv));
        // Rebinding before the first call: the later binding is the one the hook finds.
        // Rows that forward their arguments unchanged: a recorder of the hook's own signature.
        bind("feat_srch_hist", host_for<21>(&feat_srch_hist));
        bind("visit_obj_usr_params", host_for<22>(&visit_obj_usr_params));
        bind("add_intf_param_w_unit", host_for<23>(&add_intf_param_w_unit));
        bind("find_layer", host_for<1>(&find_layer));
        bind("put_layer_type_low", host_for<24>(&put_layer_type_low));
        bind("set_object_layer", host_for<25>(&set_object_layer));
        bind("get_component_model", host_for<2>(&get_component_model));
        bind("get_component_id", host_for<26>(&get_component_id));
        bind("disp_approx_blend_data", host_for<0>(&disp_approx_blend_data));
        bind("lsq_check_result", host_for<27>(&lsq_check_result));
        bind("is_zdl_class_a_wek40_enable", host_for<28>(&is_zdl_class_a_wek40_enable));
        bind("offset_warn_inverted_srf", host_for<0>(&offset_warn_inverted_srf));
        bind("shell_warn_self_int", host_for<0>(&shell_warn_self_int));
        bind("add_feat_smtl_side_srf_info", host_for<29>(&add_feat_smtl_side_srf_info_talcall));
        bind("set_datum_envlp_n_lines", host_for<30>(&set_datum_envlp_n_lines));
        // Asked with the current part in front of the feature.
        bind("is_var_revolved_360_feat",
             as_tal(&host_record<int, 31, sld_part*, td_feature_record*>));
        bind("choose_trim", as_tal(&host_choose_trim_first));
        bind("choose_trim", as_tal(&host_choose_trim_second));
    }

private:
    static void bind(const char* name, tal_func f) { ASSERT_NE(tal_bind(name, f), 0) << name; }
};

[[maybe_unused]] testing::Environment* const bindings =
    testing::AddGlobalTestEnvironment(new host_bindings);

int32_t cell[8];
template <typename T>
T* at(int n) {
    return reinterpret_cast<T*>(&cell[n]);
}

TEST(HooksBound, BoundFunctionReceivesTheArgumentsOnEveryCallWithoutReport) {
    host_reset();
    testing::internal::CaptureStderr();
    geom_record* out = nullptr;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(
            h_draft_talcall(at<sld_part>(0), at<geom_record>(1), at<void>(2), at<void>(3), &out),
            7);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(got.calls, 3);
    EXPECT_EQ(got.p[0], at<void>(0));
    EXPECT_EQ(got.p[1], at<void>(1));
    EXPECT_EQ(got.p[2], at<void>(2));
    EXPECT_EQ(got.p[3], &out);
    EXPECT_EQ(got.n[0], reinterpret_cast<intptr_t>(at<void>(3)));
}

TEST(HooksBound, HooksThatAnswerTheirOwnValueStillCallTheHost) {
    host_reset();
    EXPECT_EQ(get_linked_onsided_edges_next_talcall(nullptr, nullptr, 0), 0);
    EXPECT_EQ(got.calls, 1);

    int32_t orientation = 0;
    EXPECT_EQ(section_orient(nullptr, nullptr, &orientation), K_OK);
    EXPECT_EQ(orientation, -1);
    EXPECT_EQ(got.calls, 2);
}

TEST(HooksBound, ResultWordAdaptations) {
    host_reset();
    EXPECT_EQ(get_user_defined_col__(17), 42);
    EXPECT_EQ(got.n[0], 17);
    EXPECT_EQ(got.n[1], 0);

    host_reset();
    EXPECT_EQ(number_of_user_defined_colors__(), 3);
    EXPECT_EQ(got.n[0], 0);
    EXPECT_EQ(got.n[1], 0);

    host_reset();
    EXPECT_EQ(UsingTgl(), 5);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.n[0], 0);
}

TEST(HooksBound, ArgumentAdaptations) {
    host_reset();
    EXPECT_EQ(change_elem_color_placement_2nd(at<void>(1), at<void>(2)), 6);
    EXPECT_EQ(got.p[0], nullptr);
    EXPECT_EQ(got.p[1], at<void>(1));
    EXPECT_EQ(got.p[2], at<void>(2));
    EXPECT_EQ(got.n[0], 2);
    EXPECT_EQ(got.n[1], 0);

    host_reset();
    EXPECT_EQ(AnnotationTransform(at<sld_part>(0), at<void>(1), 3, at<void>(2)), 8);
    EXPECT_EQ(got.p[0], at<void>(0));
    EXPECT_EQ(got.p[1], at<void>(1));
    EXPECT_EQ(got.p[2], at<void>(2));
    EXPECT_EQ(got.n[0], 3);
    EXPECT_EQ(got.n[1], 0);

    host_reset();
    EXPECT_EQ(is_ncfm_ref_feat(at<td_feature_record>(4)), 1);
    EXPECT_EQ(got.p[0], nullptr);
    EXPECT_EQ(got.p[1], at<void>(4));

    host_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(is_edge_in_linked_oses(31, at<void>(5)), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(got.n[0], 31);
    EXPECT_EQ(got.p[0], at<void>(5));
    EXPECT_EQ(got.n[1], 0);

    host_reset();
    td_feature_record* owner = nullptr;
    EXPECT_EQ(get_ref_hist_and_owner(at<sld_part>(0), 77, 5, &owner, 2), 0);
    EXPECT_EQ(got.p[0], at<void>(0));
    EXPECT_EQ(got.p[1], &owner);
    EXPECT_EQ(got.n[0], 77);
    EXPECT_EQ(got.n[1], 5);
    EXPECT_EQ(got.n[2], 2);
    EXPECT_EQ(got.n[3], 0);
}

TEST(HooksBound, MassPropertiesGoToTheHostMarkedAndThenToTheLibrary) {
    host_reset();
    int32_t record = 0;
    // The host's answer (0) is not the hook's: the library's computation still answers, and it is
    // not part of the kernel yet.
    EXPECT_EQ(model_mp_compute(at<sld_part>(0), 0.25, 0x1, &record, 4), K_FAILED);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.p[0], at<void>(0));
    EXPECT_EQ(got.p[1], &record);
    EXPECT_EQ(got.n[0], 0x81);
    EXPECT_EQ(got.n[1], 4);
    EXPECT_EQ(got.n[2], 1);
}

TEST(HooksBound, NotificationHandsTheFurtherArgumentsOver) {
    host_reset();
    EXPECT_EQ(MTrackNotifyExtended(11, at<sld_part>(0), 123, 456), 12);
    EXPECT_EQ(got.n[0], 11);
    EXPECT_EQ(got.p[0], at<void>(0));
    EXPECT_EQ(got.n[1], 0);
    EXPECT_EQ(got.n[2], 4);
    EXPECT_EQ(got.n[3], -1);
    EXPECT_EQ(got.n[4], 0x8010);
    EXPECT_EQ(got.n[5], 0);
    EXPECT_EQ(got.n[6], 123);
    EXPECT_EQ(got.n[7], 456);
}

TEST(HooksBound, IdentityTestAnswersOnlyForTheBoundFunction) {
    EXPECT_EQ(reflection_fcn(&host_reflection), 1);
    EXPECT_EQ(reflection_fcn(&host_other_evaluator), 0);
    EXPECT_EQ(reflection_fcn(nullptr), 0);
    // Another key, nothing bound under it.
    EXPECT_EQ(const_angle_fcn(&host_reflection), 0);
    EXPECT_EQ(const_angle_fcn(nullptr), 1);
}

TEST(HooksBound, InstalledEntryIsTheHostsWhenBoundAndSeesTheOutFeatureCleared) {
    host_reset();
    td_feature_record* feature = at<td_feature_record>(6);
    int32_t type = 3;
    EXPECT_EQ(id_to_feat(nullptr, 55, &type, &feature), 0);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.n[0], 55);
    EXPECT_EQ(got.p[0], nullptr);
}

TEST(HooksBound, UncheckedHookCallsTheBoundFunction) {
    host_reset();
    EXPECT_EQ(is_instance(at<sld_part>(7)), 1);
    EXPECT_EQ(got.p[0], at<void>(7));
}

TEST(HooksBound, RebindingBeforeTheFirstCallIsSeen) {
    EXPECT_EQ(choose_trim(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 102);
}

TEST(HooksBound, TwoBodiesUnderOneKeyBothForwardToTheBoundFunction) {
    host_reset();
    EXPECT_EQ(dbname_add(nullptr, 8, 62, "N"), 44);
    EXPECT_EQ(dbname_add_2nd(nullptr, 9, 62, "N"), 44);
    EXPECT_EQ(got.calls, 2);
    EXPECT_EQ(got.n[0], 9);
    EXPECT_EQ(got.n[1], 62);
}

intptr_t word(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

// The host's records are the test's own: the hooks that look inside them get real ones.
td_feature_record placed_feature() {
    static int32_t placement = 0;
    td_feature_record feature{};
    feature.id = 12;
    feature.t_feature = 3;
    feature.place_rec_ptr = reinterpret_cast<place_rec*>(&placement);
    return feature;
}

struct forwarding_row {
    const char* hook;
    std::function<intptr_t()> call;
    std::vector<intptr_t> host_receives;
    intptr_t answer;
};

TEST(HooksBound, RowsThatForwardHandTheHostTheirArgumentsAndItsAnswerBack) {
    static sld_part part{};
    part.type = MODEL_TYPE_PART;
    static td_feature_record feature = placed_feature();
    static const char16_t name[] = u"D1";
    static double distances[2];
    const intptr_t layer = word(&answer_cell[1]);
    const intptr_t model_two = word(&answer_cell[2]);

    const forwarding_row rows[] = {
        {"feat_srch_hist",
         [] { return intptr_t{feat_srch_hist(&feature, 40, fake<int32_t>(1), 1, 2, 3, 4)}; },
         {word(&feature), 40, word(fake<int32_t>(1)), 1, 2, 3, 4},
         21},
        {"visit_obj_usr_params",
         [] {
             return intptr_t{visit_obj_usr_params(&part, -1, MODEL_TYPE_PART, nullptr, nullptr,
                                                  fake<void>(2), fake<void>(3))};
         },
         {word(&part), -1, MODEL_TYPE_PART, 0, 0, word(fake<void>(2)), word(fake<void>(3))},
         22},
        {"add_intf_param_w_unit",
         [] { return intptr_t{add_intf_param_w_unit(&part, 5, 3, name, fake<void>(4), nullptr)}; },
         {word(&part), 5, 3, word(name), word(fake<void>(4)), 0},
         23},
        {"find_layer", [] { return word(find_layer(&part, 9)); }, {word(&part), 9}, layer},
        {"put_layer_type_low",
         [] { return intptr_t{put_layer_type_low(&part, fake<intf_layer>(5), 0, 3)}; },
         {word(&part), word(fake<intf_layer>(5)), 0, 3},
         24},
        {"set_object_layer",
         [] { return intptr_t{set_object_layer(&part, 70, 1, 8)}; },
         {word(&part), 70, 1, 8},
         25},
        {"get_component_model",
         [] { return word(get_component_model(&part)); },
         {word(&part)},
         model_two},
        {"get_component_id",
         [] { return intptr_t{get_component_id(fake<const component_record>(6))}; },
         {word(fake<void>(6))},
         26},
        {"disp_approx_blend_data",
         [] {
             disp_approx_blend_data(fake<geom_record>(7), 3, 4);
             return intptr_t{0};
         },
         {word(fake<void>(7)), 3, 4},
         0},
        {"lsq_check_result",
         [] {
             return intptr_t{lsq_check_result(fake<geom_record>(1), fake<geom_record>(2),
                                              fake<void>(3), fake<void>(4), 0, fake<void>(5),
                                              distances)};
         },
         {word(fake<void>(1)), word(fake<void>(2)), word(fake<void>(3)), word(fake<void>(4)), 0,
          word(fake<void>(5)), word(distances)},
         27},
        {"is_zdl_class_a_wek40_enable",
         [] { return intptr_t{is_zdl_class_a_wek40_enable()}; },
         {},
         28},
        {"offset_warn_inverted_srf",
         [] {
             offset_warn_inverted_srf();
             return intptr_t{0};
         },
         {},
         0},
        {"shell_warn_self_int",
         [] {
             shell_warn_self_int();
             return intptr_t{0};
         },
         {},
         0},
        {"add_feat_smtl_side_srf_info_talcall",
         [] { return intptr_t{add_feat_smtl_side_srf_info_talcall(14)}; },
         {14},
         29},
        {"set_datum_envlp_n_lines",
         [] {
             return intptr_t{
                 set_datum_envlp_n_lines(&part, &feature, fake<geom_record>(8), fake<void>(9))};
         },
         {word(&part), word(&feature), word(fake<void>(8)), word(fake<void>(9))},
         30},
    };
    for (const forwarding_row& row : rows) {
        host_seen.calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(row.call(), row.answer) << row.hook;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.hook;
        ASSERT_EQ(host_seen.calls.size(), 1u) << row.hook;
        EXPECT_EQ(host_seen.calls[0], row.host_receives) << row.hook;
    }
}

// A parameter the host added marks the model with attribute 235; another model is left alone.
TEST(HooksBound, ParameterAddedByTheHostMarksTheModel) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    sld_part other{};
    other.type = MODEL_TYPE_PART;
    ASSERT_EQ(get_part_attr(&part, 235), 0);
    EXPECT_EQ(add_intf_param_w_unit(&part, 5, 3, u"D1", nullptr, nullptr), 23);
    EXPECT_EQ(get_part_attr(&part, 235), 1);
    // Only that one bit: its neighbours stay clear.
    EXPECT_EQ(get_part_attr(&part, 234), 0);
    EXPECT_EQ(get_part_attr(&part, 236), 0);
    EXPECT_EQ(get_part_attr(&other, 235), 0);
    // No model to mark: the host's answer still comes back.
    EXPECT_EQ(add_intf_param_w_unit(nullptr, 5, 3, u"D1", nullptr, nullptr), 23);
    xar_free(&part.attrib_array);
}

TEST(HooksBound, CallsTheHookAnswersItselfNeverReachTheHost) {
    td_feature_record feature = placed_feature();
    sld_part part{};
    part.type = MODEL_TYPE_ASSEMBLY;
    host_seen.calls.clear();

    int32_t kind = 0;
    EXPECT_EQ(feat_srch_hist(&feature, 12, &kind, 0, 0, 0, 0), 1);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(visit_obj_usr_params(&part, 5, 47, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(
        visit_obj_usr_params(&part, 5, MODEL_TYPE_ASSEMBLY, nullptr, nullptr, nullptr, nullptr), 1);
    // Without a placement the library's own frame sizing answers, bound or not.
    feature.place_rec_ptr = nullptr;
    EXPECT_EQ(set_datum_envlp_n_lines(&part, &feature, nullptr, nullptr), K_FAILED);
    EXPECT_EQ(set_datum_envlp_n_lines(&part, nullptr, nullptr, nullptr), K_FAILED);
    EXPECT_TRUE(host_seen.calls.empty());
}

TEST(HooksBound, UnboundLayerTypeFindsTheLayerAndHandsItToTheLowHook) {
    sld_part part{};
    host_seen.calls.clear();
    EXPECT_EQ(put_layer_type(&part, 0, 9, 3), 24); // put_layer_type_low's answer
    ASSERT_EQ(host_seen.calls.size(), 2u);
    EXPECT_EQ(host_seen.calls[0], (std::vector<intptr_t>{word(&part), 9}));
    EXPECT_EQ(host_seen.calls[1],
              (std::vector<intptr_t>{word(&part), word(&answer_cell[1]), 0, 3}));
}

TEST(HooksBound, RevolvedFeatureQuestionComesWithTheCurrentPart) {
    sld_part part{};
    td_feature_record feature{};
    host_seen.calls.clear();
    ASSERT_EQ(set_cur_part(&part), 0);
    EXPECT_EQ(is_var_revolved_360_feat(&feature), 31);
    ASSERT_EQ(set_cur_part(nullptr), 0);
    EXPECT_EQ(is_var_revolved_360_feat(&feature), 31);
    ASSERT_EQ(host_seen.calls.size(), 2u);
    EXPECT_EQ(host_seen.calls[0], (std::vector<intptr_t>{word(&part), word(&feature)}));
    EXPECT_EQ(host_seen.calls[1], (std::vector<intptr_t>{0, word(&feature)}));
}

} // namespace

namespace {

TEST(HooksBound, SectionEntitySwitchesAnswerTheHostsState) {
    host_reset();
    EXPECT_EQ(stable_adjust_angle_g(), 0);
    EXPECT_EQ(conic_to_poly_fix(), 0);
    EXPECT_EQ(got.calls, 2);
    // A switch the host left alone is on.
    EXPECT_EQ(fix_sample_for_conic(), 1);
    EXPECT_EQ(got.calls, 2);
}

TEST(HooksBound, SectionEntityHostFunctionsReceiveTheirArgumentsWithoutReport) {
    host_reset();
    testing::internal::CaptureStderr();
    sec_entity* cell_for_copy = nullptr;
    EXPECT_EQ(copy_datum_ent(at<sec_entity>(0), &cell_for_copy), 0);
    EXPECT_EQ(got.p[0], at<void>(0));
    EXPECT_EQ(got.p[1], &cell_for_copy);
    clean_dimv_node(at<sec_entity>(1));
    EXPECT_EQ(got.p[0], at<void>(1));
    EXPECT_EQ(got.calls, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
