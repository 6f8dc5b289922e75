// The one-fix predicates. Each reads the id context as cur_fix_is_on does: a mode check, a null
// test and one bit test. The three that also ask the form of a feature (fixes 1395 and 1588) read
// that feature's type block as well.
#include <geometry/feat_forms.h>
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fix_bits.h>
#include <store/fix_context.h>
#include <store/fix_predicates.h>
#include <store/part_accuracy.h>

#include <iterator>

namespace {

// Fix 1395 keeps a draft's self-intersection curves from being inverted; fix 1588 keeps the
// primitive surfaces of imported geometry from being copied.
constexpr int32_t fix_no_invert_for_drafts = 1395;
constexpr int32_t form_draft = 927;
constexpr int32_t fix_keep_imported_prim = 1588;

} // namespace

#define FIX_ON(fix, name)                                                                          \
    extern "C" int cur_fix##fix##_on(void) {                                                       \
        const fid_tab* idtab = fix_context_table();                                                \
        return idtab == nullptr ? 1 : fix_context_bit(idtab, fix);                                 \
    }
#define FIX_OFF(fix, name)                                                                         \
    extern "C" int cur_fix##fix##_off(void) {                                                      \
        const fid_tab* idtab = fix_context_table();                                                \
        return idtab != nullptr && fix_context_bit(idtab, fix) == 0 ? 1 : 0;                       \
    }
#include <store/fix_predicates.def>

extern "C" int set_cur_fix250(void) {
    fid_tab* idtab = fix_context_table();
    if (idtab != nullptr)
        fidtab_fix_bit_set(idtab, 250, 1);
    return K_OK;
}

extern "C" int cur_fix143_on_or_fix108_off(void) {
    return cur_fix_is_on(143) == 1 || cur_fix_is_on(108) == 0 ? 1 : 0;
}

extern "C" int cur_fix626_or_fix615_on(void) {
    return cur_fix_is_on(626) == 1 || cur_fix_is_on(615) == 1 ? 1 : 0;
}

extern "C" int cur_fix2357_level(void) {
    return cur_fix_is_on(2357) == 1 ? 3 : 0;
}

extern "C" int cur_fix1433_state(void) {
    const fid_tab* idtab = fix_context_table();
    return idtab == nullptr ? -1 : fix_context_bit(idtab, 1433);
}

extern "C" int feat_fix1157_on(const td_feature_record* feature) {
    return feat_fix_is_on(feature, 1157);
}

extern "C" int cur_fix1395_form927(void) {
    const int32_t mode = cur_id_mode();
    if (mode < KEY_NO_FID || mode > KEY_REUSE)
        return 0;
    const fid_tab* idtab = cur_id_table();
    if (idtab != nullptr && fix_context_bit(idtab, fix_no_invert_for_drafts) == 0)
        return 0;
    // Only a draft keeps its self-intersections as they are. An id that names nothing (no current
    // part, no feature id) finds no feature; it is not looked up, which would report a bad key.
    const sld_part* part = get_cur_part();
    const int32_t feat_id = cur_id_feat_id();
    if (part == nullptr || feat_id < 0)
        return 0;
    const auto* feature = static_cast<const td_feature_record*>(dbkey_get(part, feat_id));
    return feature != nullptr && feat_form_type(feature) == form_draft ? 1 : 0;
}

extern "C" int feat_fix1588_form_on(const td_feature_record* feature) {
    return feature != nullptr && feat_is_form_932_967_968(feature) &&
                   feat_fix_is_on(feature, fix_keep_imported_prim) != 0
               ? 1
               : 0;
}

extern "C" int feat_fix1588_applies(const td_feature_record* feature) {
    return feat_fix1588_form_on(feature) && feat_form_has_choice_40(feature) == 0 ? 1 : 0;
}

extern "C" int feat_fix3314_on(const td_feature_record* feature) {
    return feat_fix_is_on(feature, 3314);
}

extern "C" int fidtab_fix491_on(const fid_tab* idtab) {
    return fidtab_fix_bit_test(idtab, 491);
}

namespace {

// The published rows of the module's list: those with a registry name.
constexpr fix_predicate_binding published[] = {
#define FIX_ON(fix, name) {name, cur_fix##fix##_on},
#define FIX_OFF(fix, name) {name, cur_fix##fix##_off},
#define FIX_CUR(fn, name) {name, fn},
#include <store/fix_predicates.def>
};

constexpr int32_t count_published() {
    int32_t n = 0;
    for (const auto& row : published)
        if (row.name[0] != '\0')
            ++n;
    return n;
}

struct published_list {
    fix_predicate_binding rows[count_published()];
};

constexpr published_list build_published() {
    published_list list{};
    int32_t n = 0;
    for (const auto& row : published)
        if (row.name[0] != '\0')
            list.rows[n++] = row;
    return list;
}

constexpr published_list named = build_published();

} // namespace

extern "C" const fix_predicate_binding* fix_predicate_bindings(int32_t* count) {
    if (count != nullptr)
        *count = static_cast<int32_t>(std::size(named.rows));
    return named.rows;
}
