// Misc choices of a feature's type block.
#include <store/feat_choice.h>

#include <kernel/status.h>
#include <store/feat_access.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb/report.h>

namespace {

// Types whose own choice words are not the feature's: a member keeps its choices per member, a
// data-sharing feature also per shared feature.
constexpr int32_t type_member = 1000;
constexpr int32_t type_dshare_a = 1084;
constexpr int32_t type_dshare_b = 1238;

// Reports a call on a type whose choices live elsewhere; 1 when refused.
int refuse_type(const char* op, int32_t type) {
    if (type == type_member) {
        dbg_err_crash("check_misc_choice_type",
                      "Don't call %s_misc_choice() for a feature of type %d. Invoke "
                      "%s_memb_misc_choice() instead.",
                      op, type, op);
        return 1;
    }
    if (type == type_dshare_a || type == type_dshare_b) {
        dbg_err_crash("check_misc_choice_type",
                      "Don't call %s_misc_choice() for a feature of type %d. Invoke "
                      "%s_dshare_ft_misc_choice() or %s_memb_misc_choice() instead.",
                      op, type, op, op);
        return 1;
    }
    return 0;
}

// Reports a value outside 0 to 127 under the caller's check name; 1 when out of range.
int refuse_value(const char* check, int32_t value) {
    if (value >= 0 && value < FEAT_MISC_CHOICE_COUNT)
        return 0;
    dbg_err_crash("check_misc_choice_val", "%s: val = %d", check, value);
    return 1;
}

} // namespace

extern "C" int is_misc_choice(const feat_type* block, int32_t value) {
    if (block == nullptr)
        return 0;
    if (refuse_type("is", block->type) || refuse_value("is_misc_choice_any_type", value))
        return 0;
    const feat_param_choice* choice = block->param_choice_ptr;
    if (choice == nullptr)
        return 0;
    const uint32_t word = static_cast<uint32_t>(choice->misc_choice[value / 32]);
    return static_cast<int>((word >> (value % 32)) & 1u);
}

namespace {

int write_misc_choice(feat_type* block, int32_t value, bool on, const char* op) {
    if (block == nullptr)
        return K_FAILED;
    if (refuse_type(op, block->type) ||
        refuse_value(on ? "put_misc_choice_any_type" : "clear_misc_choice_any_type", value))
        return K_FAILED;
    feat_param_choice* choice = block->param_choice_ptr;
    if (choice == nullptr)
        return K_FAILED;
    const uint32_t bit = 1u << (value % 32);
    auto word = static_cast<uint32_t>(choice->misc_choice[value / 32]);
    word = on ? (word | bit) : (word & ~bit);
    choice->misc_choice[value / 32] = static_cast<int32_t>(word);
    return K_OK;
}

} // namespace

extern "C" int put_misc_choice(feat_type* block, int32_t value) {
    return write_misc_choice(block, value, true, "put");
}

extern "C" int clear_misc_choice(feat_type* block, int32_t value) {
    return write_misc_choice(block, value, false, "clear");
}

extern "C" int feat_is_form_989_choice1(const td_feature_record* feature) {
    constexpr int32_t form_989 = 989;
    if (feat_form_type(feature) != form_989)
        return 0;
    return is_misc_choice(feature->feat_type_ptr, 1) ? 1 : 0;
}
