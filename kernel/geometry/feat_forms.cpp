// Tests on a feature's form and misc choices.
#include <geometry/feat_forms.h>

#include <kernel/status.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/part.h>
#include <store/part_subrecords.h>

namespace {

// Forms of the features that carry imported geometry.
constexpr int32_t form_import_a = 932;
constexpr int32_t form_import_b = 967;
constexpr int32_t form_import_c = 968;
constexpr int32_t form_1225 = 1225;
constexpr int32_t form_1031 = 1031;
// Misc choice of an import feature whose geometry is taken as it is.
constexpr int32_t choice_merged_as_is = 40;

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
