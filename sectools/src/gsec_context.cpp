// The sketch being solved, as the host's solver installs it: the current segment table, the
// shadow entities and the sketcher-variable cache; the control curves of rigid groups read
// through it; and the section assertions of the sketcher data.
#include "gsec_internal.h"

#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>
#include <sectools/gsec_ops.h>

#include <cmath>

namespace {

Segtab* g_cur_segtab = nullptr;
sec_entity** g_shadow_ents = nullptr;
const int16_t* g_var_cache = nullptr;

constexpr double k_ctx_two_pi = 6.28318530717958647692;
constexpr int16_t k_var_x = 1;
constexpr int16_t k_var_y = 2;
constexpr int32_t k_assertion_args = 6;
// Senses of the three items of an old assertion assumption, and its sign flags.
constexpr int32_t k_old_assert_senses[3] = {9, 7, 8};
constexpr int32_t k_old_assert_plus = 0x40;
constexpr int32_t k_old_assert_minus = 0x80;

} // namespace

extern "C" {

void nsket_set_solve_context(Segtab* segtab, sec_entity** shadow_ents, const int16_t* var_cache) {
    g_cur_segtab = segtab;
    g_shadow_ents = shadow_ents;
    g_var_cache = var_cache;
}

int32_t get_segm_by_idx(int32_t index) {
    if (g_cur_segtab == nullptr || index < 0 || index >= xar_count(&g_cur_segtab)) {
        dbg_err_crash("get_segm_by_idx", "NULL SEGTAB or negative index");
        return -1;
    }
    return g_cur_segtab[index].type;
}

} // extern "C"

int32_t gsec_cur_segm_type(int32_t seg_id) {
    if (g_cur_segtab == nullptr || seg_id < 0 || seg_id >= xar_count(&g_cur_segtab))
        return -1;
    return g_cur_segtab[seg_id].type;
}

extern "C" {

sec_entity* get_segm_ent_by_id(int32_t seg_id) {
    if (g_cur_segtab == nullptr || seg_id < 0 || seg_id >= xar_count(&g_cur_segtab))
        return nullptr;
    return g_cur_segtab[seg_id].entity;
}

int get_shadow_ent_by_segid(int32_t seg_id, sec_entity** out) {
    if (out != nullptr)
        *out = nullptr;
    if (g_shadow_ents == nullptr) {
        dbg_err_crash("get_shadow_ent_by_segid", "Table is NULL");
        return GSEC_ST_FAILED;
    }
    if (seg_id < 0 || seg_id >= xar_count(&g_shadow_ents)) {
        dbg_err_crash("get_shadow_ent_by_segid", "Invalid seg_id");
        return GSEC_ST_FAILED;
    }
    if (out != nullptr)
        *out = g_shadow_ents[seg_id];
    return 0;
}

int32_t nsket_var_cache_find(int32_t type, int32_t key) {
    if (g_var_cache == nullptr)
        return -1;
    if (type < 0 || type >= NSKET_CACHE_TYPES) {
        dbg_err_crash("nsket_var_cache_find", "type out of range: %d", type);
        return -1;
    }
    if (key < 0 || key >= NSKET_CACHE_KEYS) {
        dbg_err_crash("nsket_var_cache_find", "key out of range: %d", key);
        return -1;
    }
    return g_var_cache[type * NSKET_CACHE_KEYS + key];
}

int32_t nsket_find_var(const nsket_info* info, int32_t type, int32_t key) {
    if (info == nullptr || info->var_arr == nullptr)
        return -1;
    const int32_t n = xar_count(&info->var_arr);
    const int32_t cached = nsket_var_cache_find(type, key);
    if (cached >= 0 && cached < n && info->var_arr[cached].type == type &&
        info->var_arr[cached].key == key)
        return cached;
    for (int32_t i = 0; i < n; ++i)
        if (info->var_arr[i].type == type && info->var_arr[i].key == key)
            return i;
    return -1;
}

// ---- Control curves -------------------------------------------------------------------------

int get_sket_rg_ctrl_crv_first_pnt(const sec_entity* crv, double pnt[3]) {
    const ent_type_info* info = crv != nullptr ? get_ent_info_by_type(crv->type) : nullptr;
    if (info != nullptr && (info->props & ENT_PROP_ENDS) != 0)
        return eval_section_entity(crv, 0.0, pnt, nullptr, nullptr) == 0 ? 0 : GSEC_ST_FAILED;
    if (info != nullptr && (info->props & ENT_PROP_CENTER) != 0 &&
        info->field_slots[ENT_SLOT_CENTER] != ENT_SLOT_ABSENT) {
        const auto* at = reinterpret_cast<const double*>(reinterpret_cast<const char*>(crv) +
                                                         info->field_slots[ENT_SLOT_CENTER]);
        for (int j = 0; j < 3; ++j)
            pnt[j] = at[j];
        return 0;
    }
    dbg_err_crash("get_sket_rg_ctrl_crv_first_pnt", "I'm going slightly mad");
    return GSEC_ST_FAILED;
}

int get_sket_rg_ctrl_crv_start_angle(const sec_entity* crv, double* angle) {
    if (crv == nullptr || angle == nullptr)
        return GSEC_ST_FAILED;
    double p[3] = {}, d[3] = {};
    if (eval_section_entity(crv, 0.0, p, d, nullptr) != 0)
        return GSEC_ST_FAILED;
    double a = std::atan2(d[1], d[0]);
    // Into one turn, [0, 2 pi).
    adjust_mod_period(k_ctx_two_pi / 2.0, &a, k_ctx_two_pi);
    *angle = a;
    return 0;
}

int eval_sket_rg_ctrl_crv_in_frame(const sec_entity* crv, double t, double pnt[3], double der1[3],
                                   double der2[3]) {
    double origin[3] = {}, angle = 0.0;
    if (get_sket_rg_ctrl_crv_first_pnt(crv, origin) != 0 ||
        get_sket_rg_ctrl_crv_start_angle(crv, &angle) != 0)
        return GSEC_ST_FAILED;
    double p[3] = {}, d1[3] = {}, d2[3] = {};
    if (eval_section_entity(crv, t, p, der1 != nullptr ? d1 : nullptr,
                            der2 != nullptr ? d2 : nullptr) != 0)
        return GSEC_ST_FAILED;
    const double c = std::cos(angle), s = std::sin(angle);
    // Components along the frame's axes (x at the start angle, y a quarter turn on).
    auto to_frame = [c, s](const double v[3], double out[3]) {
        const double x = v[0], y = v[1];
        out[0] = c * x + s * y;
        out[1] = -s * x + c * y;
        out[2] = v[2];
    };
    if (pnt != nullptr) {
        const double rel[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        to_frame(rel, pnt);
    }
    if (der1 != nullptr)
        to_frame(d1, der1);
    if (der2 != nullptr)
        to_frame(d2, der2);
    return 0;
}

// ---- Assertions -----------------------------------------------------------------------------

int nsket_assertions_add(nsket_info* info, int32_t key_c, int32_t key_a, int32_t key_b,
                         int32_t sign) {
    if (info == nullptr)
        return GSEC_ST_FAILED;
    // The collinearity relation takes exactly six arguments.
    const int32_t n_args = nsket_relation_arg_count(NSKET_FCN_COLLINEAR);
    if (n_args < 0) {
        dbg_err_crash("nsket_init_eqn", "can't use with var. number of args");
        return GSEC_ST_BAD_ASSERT_FCN;
    }
    if (n_args != k_assertion_args) {
        dbg_err_crash("nsket_assertions_add", "arghh!");
        return GSEC_ST_BAD_ASSERT_FCN;
    }
    const int32_t keys[3] = {key_a, key_b, key_c};
    int16_t args[k_assertion_args] = {};
    for (int k = 0; k < 3; ++k) {
        const int32_t x = nsket_find_var(info, k_var_x, keys[k]);
        const int32_t y = nsket_find_var(info, k_var_y, keys[k]);
        if (x < 0 || y < 0)
            return GSEC_ST_FAILED;
        args[2 * k] = static_cast<int16_t>(x);
        args[2 * k + 1] = static_cast<int16_t>(y);
    }
    nsket_assertion assertion{};
    assertion.eqn.id = -1;
    assertion.eqn.fcn_id = NSKET_FCN_COLLINEAR;
    assertion.eqn.num_args = k_assertion_args;
    assertion.eqn.arg_arr = static_cast<int16_t*>(xar_alloc(0, sizeof(int16_t), k_assertion_args));
    xar_append(&assertion.eqn.arg_arr, k_assertion_args, args);
    assertion.eqn.aux_data = -1;
    assertion.signs[0] = sign;
    if (info->section_assertions == nullptr)
        info->section_assertions =
            static_cast<nsket_assertion*>(xar_alloc(0, sizeof(nsket_assertion), 10));
    if (xar_append(&info->section_assertions, 1, &assertion) == nullptr) {
        xar_free(&assertion.eqn.arg_arr);
        return GSEC_ST_BAD_SIZE;
    }
    return 0;
}

int ugc_assertions_convert(gsec2d* sketch) {
    if (sketch == nullptr || sketch->skamp_ptr == nullptr)
        return 0;
    for (int32_t i = 0; i < xar_count(&sketch->skamp_ptr);) {
        skamp& amp = sketch->skamp_ptr[i];
        if (amp.type != SKAMP_OLD_ASSERTION) {
            ++i;
            continue;
        }
        const int32_t n = amp.items != nullptr ? xar_count(&amp.items) : 0;
        bool expected = n == 3;
        for (int32_t k = 0; k < 3 && expected; ++k)
            expected = amp.items[k].sense == k_old_assert_senses[k];
        if (!expected) {
            dbg_err_crash("ugc_assertions_convert", "db not as expected");
            ++i;
            continue;
        }
        const int32_t sign = (amp.flags & k_old_assert_plus) != 0    ? 1
                             : (amp.flags & k_old_assert_minus) != 0 ? -1
                                                                     : 0;
        if (sign != 0) {
            if (sketch->nsket_info == nullptr)
                sketch->nsket_info = alloc_nsket_info();
            nsket_assertions_add(sketch->nsket_info, amp.items[0].ent_id, amp.items[1].ent_id,
                                 amp.items[2].ent_id, sign);
        }
        skamp_remove(&sketch->skamp_ptr, i);
    }
    return 0;
}

} // extern "C"
