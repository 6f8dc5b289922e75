// Allocation of sections and their parts, copies into section arrays, attribute bits and the
// relative-accuracy constants.
#include <hooks/hooks.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>
#include <sectools/gsec_ops.h>

namespace {

// The process-wide serial counter of sections; the first number handed out is 1.
int32_t g_gsec_serial = 0;

template <typename T>
T* gsec_new_xar(int32_t step) {
    return static_cast<T*>(xar_alloc(0, static_cast<int32_t>(sizeof(T)), step));
}

constexpr double k_default_rel_accuracy = 0.0012;
constexpr double k_min_rel_accuracy = 0.0001;
constexpr double k_max_rel_accuracy = 0.010001;

bool gsec_attr_ok(const Gsection* gsec, int32_t n) {
    if (gsec == nullptr || n < 1 || n > 64) {
        dbg_err_crash("_get_gsec_mask_and_attr", "gsec is NULL or mask is bad.");
        return false;
    }
    return true;
}

// The word and mask of attribute bit n (1 to 64).
int32_t* gsec_attr_word(Gsection* gsec, int32_t n, uint32_t* mask) {
    *mask = 1u << ((n - 1) % 32);
    return n <= 32 ? &gsec->attributes : &gsec->more_attributes;
}

} // namespace

extern "C" {

int32_t gsec_next_serial(void) {
    return ++g_gsec_serial;
}

nsket_info* alloc_nsket_info(void) {
    auto* info = static_cast<nsket_info*>(getmem(sizeof(nsket_info)));
    info->var_arr = gsec_new_xar<nsket_var>(GSEC_STEP_NSKET);
    info->eqtn_arr = gsec_new_xar<nsket_eqn>(GSEC_STEP_NSKET);
    info->disabled_eq_ids = gsec_new_xar<int32_t>(GSEC_STEP_SEGMENTS);
    info->disabled_aux_eq_ids = gsec_new_xar<int32_t>(GSEC_STEP_SEGMENTS);
    info->candidate_eq_ids = gsec_new_xar<int32_t>(GSEC_STEP_SEGMENTS);
    info->candidate_aux_eq_ids = gsec_new_xar<int32_t>(GSEC_STEP_SEGMENTS);
    info->section_assertions = gsec_new_xar<nsket_assertion>(GSEC_STEP_SEGMENTS);
    return info;
}

gsec2d* alloc_gsec2d(void) {
    auto* sketch = static_cast<gsec2d*>(getmem(sizeof(gsec2d)));
    sketch->name = static_cast<char16_t*>(getmem(GSEC_NAME_CHARS * sizeof(char16_t)));
    sketch->segtab_ptr = gsec_new_xar<Segtab>(GSEC_STEP_SEGMENTS);
    sketch->dimtab_ptr = gsec_new_xar<Dim_tab>(GSEC_STEP_DIMENSIONS);
    sketch->relat_ptr = gsec_new_xar<Relat>(GSEC_STEP_RELATIONS);
    sketch->formula_ptr = gsec_new_xar<int32_t>(GSEC_STEP_FORMULAS);
    sketch->spline_tab_ptr = gsec_new_xar<Spline_tab>(GSEC_STEP_SPLINES);
    sketch->checkarcs_flag = 1;
    sketch->location = static_cast<gsec_location*>(getmem(sizeof(gsec_location)));
    sketch->location->id = -1;
    sketch->location->type = -1;
    sketch->location->param = -1.0;
    sketch->nsket_info = alloc_nsket_info();
    sketch->segdscr_tab = gsec_new_xar<gsec_segdscr>(GSEC_STEP_SEGDSCR);
    sketch->relsym_tab = gsec_new_xar<int32_t>(GSEC_STEP_RELSYM);
    sketch->skamp_ptr = gsec_new_xar<skamp>(GSEC_STEP_SKAMPS);
    sketch->triples_ptr = gsec_new_xar<gsec_triple>(GSEC_STEP_TRIPLES);
    sketch->solve_version = -1;
    return sketch;
}

gsec3d* alloc_gsec3d(void) {
    auto* part = static_cast<gsec3d*>(getmem(sizeof(gsec3d)));
    part->type = GSEC_KIND_3D;
    part->flip = 1;
    part->own_ref_id = -1;
    part->quilt_id = -1;
    part->plane_id = -1;
    part->plane_flip = 1;
    part->ref_planes = gsec_new_xar<Ref_plane>(GSEC_STEP_REF_PLANES);
    return part;
}

void init_new_gsec(Gsection* gsec, int32_t kind) {
    if (gsec == nullptr)
        return;
    *gsec = Gsection{};
    if (!user_run_mode())
        gsec->serial = gsec_next_serial();
    gsec->type = kind;
    gsec->name = static_cast<char16_t*>(getmem(GSEC_NAME_CHARS * sizeof(char16_t)));
    gsec->gsec2d_ptr = alloc_gsec2d();
    gsec->gsec3d_ptr = kind == GSEC_KIND_3D ? alloc_gsec3d() : nullptr;
    gsec->order_ptr = gsec_new_xar<gsec_order_item>(GSEC_STEP_SEGMENTS);
    gsec->relations = gsec_new_xar<char16_t*>(GSEC_STEP_SEGMENTS);
    gsec->bak_relations = gsec_new_xar<char16_t*>(GSEC_STEP_SEGMENTS);
    gsec->relsym_set = alloc_relsym_set(-1, -1);
    gsec->rel_accuracy = -1.0;
    gsec->xsec_id = -1;
    gsec->cr_flags = GSEC_NEW_CR_FLAGS;
    gsec->crflags_1 = GSEC_NEW_CRFLAGS_1;
    if (trl_vers_is_less(GSEC_CR_FLAG2_RELEASE))
        gsec->cr_flags &= ~0x2;
}

int alloc_gsec(int32_t kind, Gsection** out) {
    if (out == nullptr) {
        dbg_err_crash("alloc_gsec", "NULL output");
        return GSEC_ST_BAD_SIZE;
    }
    auto* gsec = static_cast<Gsection*>(getmem(sizeof(Gsection)));
    init_new_gsec(gsec, kind);
    *out = gsec;
    return 0;
}

int ce_append_gsec_to_array(Gsection** array, const Gsection* gsec) {
    if (array == nullptr || gsec == nullptr) {
        dbg_err_crash("ce_append_gsec_to_array", "NULL argument");
        return GSEC_ST_BAD_SIZE;
    }
    if (*array == nullptr)
        *array = gsec_new_xar<Gsection>(1);
    return xar_append(array, 1, gsec) != nullptr ? 0 : GSEC_ST_BAD_SIZE;
}

int gsec_set_attr(Gsection* gsec, int32_t n) {
    if (!gsec_attr_ok(gsec, n))
        return GSEC_ST_BAD_SIZE;
    uint32_t mask = 0;
    int32_t* word = gsec_attr_word(gsec, n, &mask);
    *word = static_cast<int32_t>(static_cast<uint32_t>(*word) | mask);
    return 0;
}

int gsec_clear_attr(Gsection* gsec, int32_t n) {
    if (!gsec_attr_ok(gsec, n))
        return GSEC_ST_BAD_SIZE;
    uint32_t mask = 0;
    int32_t* word = gsec_attr_word(gsec, n, &mask);
    *word = static_cast<int32_t>(static_cast<uint32_t>(*word) & ~mask);
    return 0;
}

int gsec_test_attr(const Gsection* gsec, int32_t n) {
    if (!gsec_attr_ok(gsec, n))
        return 0;
    uint32_t mask = 0;
    const int32_t* word = gsec_attr_word(const_cast<Gsection*>(gsec), n, &mask);
    return (static_cast<uint32_t>(*word) & mask) != 0 ? 1 : 0;
}

int st_put_sket_plane_id(Gsection* gsec, int32_t id) {
    if (gsec == nullptr || gsec->gsec3d_ptr == nullptr)
        return GSEC_ST_MISSING;
    gsec->gsec3d_ptr->plane_id = id;
    return 0;
}

double default_rel_accuracy(void) {
    return k_default_rel_accuracy;
}
double min_rel_accuracy(void) {
    return k_min_rel_accuracy;
}
double max_rel_accuracy(void) {
    return k_max_rel_accuracy;
}

} // extern "C"
