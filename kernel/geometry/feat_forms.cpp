// Tests on a feature's form and misc choices.
#include <geometry/feat_forms.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/ent_freeform.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/part.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

namespace {

// Forms of the features that carry imported geometry.
constexpr int32_t form_import_a = 932;
constexpr int32_t form_import_b = 967;
constexpr int32_t form_import_c = 968;
constexpr int32_t form_1225 = 1225;
constexpr int32_t form_1031 = 1031;
// Misc choice of an import feature whose geometry is taken as it is.
constexpr int32_t choice_merged_as_is = 40;
constexpr int32_t choice_41 = 41;
constexpr int32_t choice_1 = 1;

typedef int (*feat_form_test_fn)(const td_feature_record* feature);
typedef int (*ruled_pinch_fn)(const geom_record* srf, double uv[2]);

template <typename F>
F ffrm_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

} // namespace

extern "C" int feat_type_rec(const td_feature_record* feature, feat_type** out) {
    if (feature == nullptr) {
        if (out != nullptr)
            *out = nullptr;
        return K_FAILED;
    }
    if (out != nullptr)
        *out = feature->t_feature == FEAT_KIND_PLAIN ? nullptr : feature->feat_type_ptr;
    return K_OK;
}

// feat_form_type answers a form only for kind 3 (a member's 993 and the -1 of any other kind match
// none of the forms tested here).
extern "C" int feat_is_form_932_967_968(const td_feature_record* feature) {
    const int32_t form = feat_form_type(feature);
    return form == form_import_a || form == form_import_b || form == form_import_c ? 1 : 0;
}

extern "C" int feat_form_has_choice_40(const td_feature_record* feature) {
    if (!feat_is_form_932_967_968(feature))
        return 0;
    return is_misc_choice(feature->feat_type_ptr, choice_merged_as_is) ? 1 : 0;
}

extern "C" int feat_is_form_1225(const td_feature_record* feature) {
    return feat_form_type(feature) == form_1225 ? 1 : 0;
}

extern "C" int feat_is_form_group(const td_feature_record* feature) {
    return feat_is_form_932_967_968(feature) || feat_is_form_1225(feature) ? 1 : 0;
}

extern "C" int feat_is_form_1031(const td_feature_record* feature) {
    return feature != nullptr && feat_form_type(feature) == form_1031 ? 1 : 0;
}

extern "C" int feat_type_has_flag(const td_feature_record* feature, int32_t mask) {
    feat_type* block = nullptr;
    if (feat_type_rec(feature, &block) != K_OK || block == nullptr)
        return 0;
    return block->form > 0 && (block->form & mask) != 0 ? 1 : 0;
}

extern "C" int feat_form_has_choice_41(const td_feature_record* feature) {
    if (!feat_is_form_932_967_968(feature))
        return 0;
    return is_misc_choice(feature->feat_type_ptr, choice_41) ? 1 : 0;
}

extern "C" int feat_1225_and_ent_flag(const td_feature_record* feature, const sec_entity* ent) {
    return feat_is_form_1225(feature) && ent_has_flag_bit20(ent) != 0 ? 1 : 0;
}

extern "C" int feat_lacks_choice_1(const td_feature_record* feature) {
    feat_type* block = nullptr;
    if (feat_type_rec(feature, &block) != K_OK)
        return 1;
    return is_misc_choice(block, choice_1) ? 0 : 1;
}

extern "C" int feat_set_choice_40(td_feature_record* feature, int flag) {
    feat_type* block = nullptr;
    if (feat_type_rec(feature, &block) != K_OK || block == nullptr)
        return K_FAILED;
    return flag ? put_misc_choice(block, choice_merged_as_is)
                : clear_misc_choice(block, choice_merged_as_is);
}

extern "C" int feat_owns_geom_of_forms(const td_feature_record* feature, const geom_record* srf) {
    if (feature == nullptr)
        return 0;
    // The 927 test reads a store option that is not kept yet; it is reached by name.
    const auto plain_927 = ffrm_bound<feat_form_test_fn>("feat_is_form_927_plain");
    if (!feat_is_form_989_choice1(feature) && !(plain_927 != nullptr && plain_927(feature)))
        return 0;
    return get_geom_feat_ptr(srf) == feature ? 1 : 0;
}

extern "C" int ruled_srf_pinch_by_feat(const td_feature_record* feature, const geom_record* srf,
                                       double uv[2]) {
    const char* name =
        feat_owns_geom_of_forms(feature, srf) ? "ruled_srf_pinch_test_alt" : "ruled_srf_pinch_test";
    const auto test = ffrm_bound<ruled_pinch_fn>(name);
    return test != nullptr ? test(srf, uv) : 0;
}
