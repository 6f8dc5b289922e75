// Surface primitives: allocation, deep copy, release and the share counts that let several
// surfaces stand on one primitive.
#include <store/geom_alloc.h>

#include <geometry/srf_prim.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

#include <hooks/hooks.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cstring>

namespace {

int g_sharing_on = 1;
int g_save_other_ids_on = 1;

// Part attributes under which no primitive is shared.
constexpr int32_t NO_SHARE_PART_ATTRS[] = {2, 81, 256};
// With this fix on, a new B-spline surface takes the fast path up to this degree.
constexpr int32_t FIX_BSPL_FAST_EVAL = 2561;
constexpr int32_t BSPL_FAST_EVAL_DEGREE = 15;

constexpr int32_t PRIM_ARRAY_GROWTH = 4;
constexpr int32_t NET_GROWTH = 20;
constexpr int32_t XYZ = 3 * sizeof(double);

bool is_surface_type(int32_t type) {
    return srf_prim_size(type) != 0;
}

shrsrf_rec* share_slot(int32_t type, srf_prim* prim) {
    if (prim == nullptr)
        return nullptr;
    switch (type) {
    case COONS:
        return &prim->coons.shrsrf_data;
    case SPLSRF:
        return &prim->splsrf.shrsrf_data;
    case FILLET_SRF:
        return &prim->fillet_srf.shrsrf_data;
    case RULED_SRF:
        return &prim->ruled_srf.shrsrf_data;
    case SRF_REV:
        return &prim->srf_rev.shrsrf_data;
    case TAB_CYL:
        return &prim->tab_cyl.shrsrf_data;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        return &prim->b_splsrf.shrsrf_data;
    case CYL_SPLSRF:
        return &prim->cyl_splsrf.shrsrf_data;
    case SPLSRF2DER:
        return &prim->splsrf2der.shrsrf_data;
    default:
        return nullptr;
    }
}

void reset_slot(int32_t type, srf_prim* prim) {
    if (shrsrf_rec* slot = share_slot(type, prim)) {
        slot->ref_cnt = 0;
        slot->other_id = -1;
    }
}

template <class T>
T* new_xyz(int32_t growth) {
    return static_cast<T*>(xar_alloc(0, XYZ, growth));
}
double* new_params() {
    return static_cast<double*>(xar_alloc(0, sizeof(double), PRIM_ARRAY_GROWTH));
}

// The six arrays of a Hermite spline surface; SPLSRF2DER starts with the same fields.
void alloc_hermite(prim_splsrf* s) {
    s->tan_cond[0] = s->tan_cond[1] = 0;
    s->i_points = new_xyz<double[3]>(PRIM_ARRAY_GROWTH);
    s->u_tangts = new_xyz<double[3]>(PRIM_ARRAY_GROWTH);
    s->v_tangts = new_xyz<double[3]>(PRIM_ARRAY_GROWTH);
    s->uv_deriv = new_xyz<double[3]>(PRIM_ARRAY_GROWTH);
    s->u_params = new_params();
    s->v_params = new_params();
}
void free_hermite(prim_splsrf* s) {
    xar_free(&s->i_points);
    xar_free(&s->u_tangts);
    xar_free(&s->v_tangts);
    xar_free(&s->uv_deriv);
    xar_free(&s->u_params);
    xar_free(&s->v_params);
}
void dup_hermite(prim_splsrf* s) { // the block is a byte copy: give it arrays of its own
    void* arrays[] = {&s->i_points, &s->u_tangts, &s->v_tangts,
                      &s->uv_deriv, &s->u_params, &s->v_params};
    for (void* holder : arrays) {
        void* source = *static_cast<void**>(holder);
        *static_cast<void**>(holder) = nullptr;
        xar_copy(&source, holder);
    }
}

// The eight boundary derivative arrays of SPLSRF2DER, in one list.
void** der_arrays(prim_splsrf2der* s, void** out[8]) {
    for (int side = 0; side < 2; ++side) {
        out[side] = reinterpret_cast<void**>(&s->u_der2[side]);
        out[2 + side] = reinterpret_cast<void**>(&s->v_der2[side]);
        out[4 + side] = reinterpret_cast<void**>(&s->uuv[side]);
        out[6 + side] = reinterpret_cast<void**>(&s->vvu[side]);
    }
    return out[0];
}

// A B-spline surface's arrays: plain growable ones, or huge ones for the control net and
// weights of HUGE_B_SPLSRF.
void alloc_bspline(prim_b_splsrf* s, bool huge) {
    s->tan_cond[0] = s->tan_cond[1] = 0;
    s->degree[0] = s->degree[1] = 3;
    s->max_deg_fast_eval = huge                                ? SRF_NO_FAST_EVAL
                           : cur_fix_is_on(FIX_BSPL_FAST_EVAL) ? BSPL_FAST_EVAL_DEGREE
                                                               : SRF_NO_FAST_EVAL;
    s->u_params = new_params();
    s->v_params = new_params();
    s->weights = nullptr;
    if (huge)
        s->c_pnts = static_cast<double(*)[3]>(har_alloc(XYZ, NET_GROWTH));
    else
        s->c_pnts = new_xyz<double[3]>(NET_GROWTH);
}
void free_bspline(prim_b_splsrf* s, bool huge) {
    xar_free(&s->u_params);
    xar_free(&s->v_params);
    if (huge) {
        har_free(&s->weights);
        har_free(&s->c_pnts);
    } else {
        xar_free(&s->weights);
        xar_free(&s->c_pnts);
    }
}
void* dup_har(const void* source) {
    if (source == nullptr)
        return nullptr;
    int32_t size = 0, block = 0, total = 0;
    har_params(source, &size, &block, &total);
    void* copy = har_alloc(size, block);
    har_append_har(copy, source);
    return copy;
}
void dup_bspline(prim_b_splsrf* s, bool huge) {
    void* arrays[] = {&s->u_params, &s->v_params};
    for (void* holder : arrays) {
        void* source = *static_cast<void**>(holder);
        *static_cast<void**>(holder) = nullptr;
        xar_copy(&source, holder);
    }
    if (huge) {
        s->weights = static_cast<double*>(dup_har(s->weights));
        s->c_pnts = static_cast<double(*)[3]>(dup_har(s->c_pnts));
    } else {
        double* w = s->weights;
        s->weights = nullptr;
        xar_copy(&w, &s->weights);
        double(*p)[3] = s->c_pnts;
        s->c_pnts = nullptr;
        xar_copy(&p, &s->c_pnts);
    }
}

void release_ent(sec_entity** slot) {
    if (*slot != nullptr)
        release_sec_entity(*slot);
    *slot = nullptr;
}
void release_list(sec_entity** slot) {
    if (*slot != nullptr)
        release_entity_list(*slot);
    *slot = nullptr;
}

// Frees what a primitive owns, leaving the block.
void release_prim_owned(int32_t type, srf_prim* prim) {
    switch (type) {
    case COONS:
        release_ent(&prim->coons.p_le_ent);
        release_ent(&prim->coons.p_ri_ent);
        release_ent(&prim->coons.p_dn_ent);
        release_ent(&prim->coons.p_up_ent);
        break;
    case SPLSRF:
        free_hermite(&prim->splsrf);
        break;
    case FILLET_SRF:
        release_ent(&prim->fillet_srf.pnt_spline);
        release_ent(&prim->fillet_srf.ctr_spline);
        release_ent(&prim->fillet_srf.tan_spline);
        break;
    case RULED_SRF:
        release_list(&prim->ruled_srf.curve_1);
        release_list(&prim->ruled_srf.curve_2);
        break;
    case SRF_REV:
        release_ent(&prim->srf_rev.curve);
        break;
    case TAB_CYL:
        release_ent(&prim->tab_cyl.curve);
        break;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        free_bspline(&prim->b_splsrf, type == HUGE_B_SPLSRF);
        break;
    case CYL_SPLSRF:
        free_hermite(&prim->cyl_splsrf.splsrf);
        break;
    case SPLSRF2DER: {
        prim_splsrf2der* s = &prim->splsrf2der;
        for (double*& corner : s->der4)
            relmem(&corner);
        free_hermite(reinterpret_cast<prim_splsrf*>(s));
        void** ders[8];
        der_arrays(s, ders);
        for (void** holder : ders)
            xar_free(holder);
        break;
    }
    default: // block types and foreign surfaces own nothing the kernel allocated
        break;
    }
}

// Gives a byte copy its own curves and arrays. False when a curve cannot be copied; the copy
// then holds only what was copied so far, and the caller releases it.
bool dup_owned(int32_t type, srf_prim* prim) {
    auto dup_ent = [](sec_entity** slot) {
        if (*slot == nullptr)
            return true;
        *slot = curve_copy(*slot);
        return *slot != nullptr;
    };
    auto dup_list = [](sec_entity** slot) {
        if (*slot == nullptr)
            return true;
        *slot = copy_entity_list(*slot);
        return *slot != nullptr;
    };
    switch (type) {
    case COONS: {
        sec_entity** slots[] = {&prim->coons.p_le_ent, &prim->coons.p_ri_ent, &prim->coons.p_dn_ent,
                                &prim->coons.p_up_ent};
        bool ok = true;
        for (sec_entity** slot : slots) // after a failure the rest must not stay borrowed
            if (!ok)
                *slot = nullptr;
            else
                ok = dup_ent(slot);
        return ok;
    }
    case SPLSRF:
        dup_hermite(&prim->splsrf);
        return true;
    case FILLET_SRF: {
        sec_entity** slots[] = {&prim->fillet_srf.pnt_spline, &prim->fillet_srf.ctr_spline,
                                &prim->fillet_srf.tan_spline};
        bool ok = true;
        for (sec_entity** slot : slots)
            if (!ok)
                *slot = nullptr;
            else
                ok = dup_ent(slot);
        return ok;
    }
    case RULED_SRF:
        if (!dup_list(&prim->ruled_srf.curve_1)) {
            prim->ruled_srf.curve_2 = nullptr;
            return false;
        }
        return dup_list(&prim->ruled_srf.curve_2);
    case SRF_REV:
        return dup_ent(&prim->srf_rev.curve);
    case TAB_CYL:
        return dup_ent(&prim->tab_cyl.curve);
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        dup_bspline(&prim->b_splsrf, type == HUGE_B_SPLSRF);
        return true;
    case CYL_SPLSRF:
        dup_hermite(&prim->cyl_splsrf.splsrf);
        return true;
    case SPLSRF2DER: {
        prim_splsrf2der* s = &prim->splsrf2der;
        dup_hermite(reinterpret_cast<prim_splsrf*>(s));
        void** ders[8];
        der_arrays(s, ders);
        for (void** holder : ders) {
            void* source = *holder;
            *holder = nullptr;
            xar_copy(&source, holder);
        }
        for (double*& corner : s->der4)
            if (corner != nullptr) {
                auto* copy = static_cast<double*>(getmem(XYZ));
                std::memcpy(copy, corner, XYZ);
                corner = copy;
            }
        return true;
    }
    default:
        return true;
    }
}

// The foreign kinds live above the store: the kernel library binds their release and copy under
// these names. Unbound, a foreign primitive owns nothing the store knows of: it is freed, or
// copied byte for byte, as a block.
typedef int (*frgn_release_fn)(srf_prim* prim);
typedef srf_prim* (*frgn_copy_fn)(const srf_prim* prim);

template <typename F>
F bound_function(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

void report_negative(const char* routine) {
    dbg_err_crash(routine, "Shared primitive with negative share counts");
}
void report_when_off(const char* routine) {
    dbg_err_crash(routine, "Shared primitive when it is turned off!");
}

} // namespace

// ---- Switches ----------------------------------------------------------------------------

int get_srf_prim_sharing(void) {
    return g_sharing_on;
}
int set_srf_prim_sharing(int on) {
    const int old = g_sharing_on;
    g_sharing_on = on;
    return old;
}
int get_save_srf_other_ids(void) {
    return g_save_other_ids_on;
}
int set_save_srf_other_ids(int on) {
    const int old = g_save_other_ids_on;
    g_save_other_ids_on = on;
    return old;
}
int srf_sharing_in_effect(const sld_part* part) {
    if (!g_sharing_on)
        return 0;
    if (part != nullptr)
        for (int32_t attr : NO_SHARE_PART_ATTRS)
            if (get_part_attr(part, attr))
                return 0;
    return 1;
}

// ---- Primitives ----------------------------------------------------------------------------

srf_prim* alloc_surf_prim(int32_t type) {
    const size_t size = srf_prim_size(type);
    if (size == 0) {
        dbg_err_crash("alloc_surf_prim", "Unknown surface type");
        return nullptr;
    }
    if (type == FRGNSRF)
        return alloc_frgnsrf_prim();
    // getmem clears; the block types are filled by their creators.
    auto* prim = static_cast<srf_prim*>(getmem(size));
    switch (type) {
    case SPLSRF:
        alloc_hermite(&prim->splsrf);
        break;
    case SPLSRF2DER: {
        prim_splsrf2der* s = &prim->splsrf2der;
        alloc_hermite(reinterpret_cast<prim_splsrf*>(s));
        void** ders[8];
        der_arrays(s, ders);
        for (void** holder : ders)
            *holder = xar_alloc(0, XYZ, PRIM_ARRAY_GROWTH);
        break;
    }
    case FILLET_SRF:
        prim->fillet_srf.pnt_spline = alloc_spline();
        prim->fillet_srf.ctr_spline = alloc_spline();
        prim->fillet_srf.tan_spline = alloc_spline();
        prim->fillet_srf.par_v_0 = 0.0;
        prim->fillet_srf.par_v_1 = 1.0;
        prim->fillet_srf.offset_type = 0;
        break;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        alloc_bspline(&prim->b_splsrf, type == HUGE_B_SPLSRF);
        break;
    case CYL_SPLSRF:
        alloc_hermite(&prim->cyl_splsrf.splsrf);
        prim->cyl_splsrf.splsrf.shrsrf_data = {0, -1}; // the cached pair
        break;
    default:
        break;
    }
    reset_slot(type, prim);
    return prim;
}

srf_prim* alloc_ruled_srf(void) {
    srf_prim* prim = alloc_surf_prim(RULED_SRF);
    if (prim == nullptr)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        prim->ruled_srf.local_sys[i][i] = 1.0;
    return prim;
}

srf_prim* alloc_frgnsrf_prim(void) {
    // getmem clears: no kind data, no evaluator.
    return static_cast<srf_prim*>(getmem(sizeof(prim_frgn_srf)));
}

void release_surface(int32_t type, srf_prim* prim) {
    if (!is_surface_type(type)) {
        iqel_printf("release_surface : unknown surface type\n");
        return;
    }
    if (prim == nullptr)
        return;
    if (shrsrf_is_shared(type, prim)) {
        shrsrf_ref_dec(type, prim);
        return;
    }
    if (type == FRGNSRF) {
        if (const auto release = bound_function<frgn_release_fn>("release_frgnsrf_prim")) {
            release(prim);
            return;
        }
    }
    release_prim_owned(type, prim);
    rlsmem(prim);
}

int copy_surface_prim(int32_t type, const srf_prim* source, srf_prim** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (!is_surface_type(type)) {
        iqel_printf("Unknown surface type.\n");
        return K_NOT_IMPLEMENTED;
    }
    if (source == nullptr)
        return K_INVALID_INPUT;
    if (type == FRGNSRF) {
        if (const auto copy = bound_function<frgn_copy_fn>("copy_frgnsrf_prim")) {
            *out = copy(source);
            return *out != nullptr ? K_OK : K_FAILED;
        }
    }
    const size_t size = srf_prim_size(type);
    auto* copy = static_cast<srf_prim*>(getmem(size));
    std::memcpy(static_cast<void*>(copy), source, size);
    reset_slot(type, copy);
    if (!dup_owned(type, copy)) {
        release_prim_owned(type, copy);
        rlsmem(copy);
        return K_FAILED;
    }
    *out = copy;
    return K_OK;
}

int copy_srf_prim_plain(int32_t type, const srf_prim* source, srf_prim* destination) {
    const size_t size = srf_prim_size(type);
    if (size == 0 || source == nullptr || destination == nullptr)
        return K_INVALID_INPUT;
    if (source != destination)
        std::memcpy(static_cast<void*>(destination), source, size);
    reset_slot(type, destination);
    return K_OK;
}

int copy_geom_data(const geom_record* source, geom_record* destination) {
    if (source == nullptr || destination == nullptr)
        return K_INVALID_INPUT;
    srf_prim* copy = nullptr;
    if (source->srf_prim_ptr != nullptr) {
        const int status = copy_surface_prim(source->geom_type, source->srf_prim_ptr, &copy);
        if (status != K_OK)
            return status;
    }
    if (destination->srf_prim_ptr != nullptr && destination->srf_prim_ptr != source->srf_prim_ptr)
        release_surface(destination->geom_type, destination->srf_prim_ptr);
    destination->geom_type = source->geom_type;
    destination->srf_prim_ptr = copy;
    if (copy == nullptr)
        return K_OK;
    // Between parts the copied uv curves already hold their own reference surfaces: the entity
    // copy hands each one to the "copy_uv_curve_ref_geom" host function.
    if (source->model_ptr == destination->model_ptr && srf_sharing_in_effect(source->model_ptr))
        shrsrf_set_other_id(source->geom_type, copy, source->geom_id);
    return K_OK;
}

int replace_srf_prim(int32_t old_type, int32_t new_type, srf_prim* new_prim, srf_prim** slot) {
    if (!is_surface_type(old_type) || !is_surface_type(new_type)) {
        iqel_printf("release_surface : unknown surface type\n");
        return 0;
    }
    if (slot == nullptr)
        return 0;
    srf_prim* old_prim = *slot;
    if (old_prim == nullptr || old_type != new_type || shrsrf_is_shared(old_type, old_prim)) {
        // The old primitive goes by its own type: freeing it as the new one would misread it.
        release_surface(old_type, old_prim);
        *slot = new_prim;
        return 1;
    }
    if (new_prim == old_prim)
        return 1;
    if (old_type == FRGNSRF)
        dbg_err_crash("replace_srf_prim", "srf_type = FRGNSRF");
    release_prim_owned(old_type, old_prim);
    const shrsrf_rec kept =
        share_slot(old_type, old_prim) ? *share_slot(old_type, old_prim) : shrsrf_rec{0, -1};
    std::memcpy(static_cast<void*>(old_prim), new_prim, srf_prim_size(new_type));
    if (shrsrf_rec* s = share_slot(old_type, old_prim))
        *s = kept;
    rlsmem(new_prim);
    return 1;
}

// ---- Share counts --------------------------------------------------------------------------

int shrsrf_is_shared(int32_t type, srf_prim* prim) {
    shrsrf_rec* slot = share_slot(type, prim);
    if (slot == nullptr)
        return 0;
    if (slot->ref_cnt < 0) {
        report_negative("shrsrf_is_shared");
        slot->ref_cnt = 0;
    } else if (slot->ref_cnt > 0 && !g_sharing_on) {
        report_when_off("shrsrf_is_shared");
    }
    return slot->ref_cnt > 0 ? 1 : 0;
}

int32_t shrsrf_ref_inc(int32_t type, srf_prim* prim) {
    shrsrf_rec* slot = share_slot(type, prim);
    if (slot == nullptr)
        return 0;
    if (slot->ref_cnt < 0) {
        report_negative("shrsrf_ref_inc");
        slot->ref_cnt = 0;
    }
    return ++slot->ref_cnt;
}

int32_t shrsrf_ref_dec(int32_t type, srf_prim* prim) {
    shrsrf_rec* slot = share_slot(type, prim);
    if (slot == nullptr)
        return 0;
    if (slot->ref_cnt < 0)
        report_negative("shrsrf_ref_dec");
    else if (slot->ref_cnt > 0 && !g_sharing_on)
        report_when_off("shrsrf_ref_dec");
    return --slot->ref_cnt;
}

int shrsrf_ensure_local_copy(int32_t type, srf_prim** slot) {
    if (slot == nullptr)
        return 0;
    shrsrf_rec* share = share_slot(type, *slot);
    if (share == nullptr)
        return 0;
    share->other_id = -1;
    if (share->ref_cnt < 0) {
        report_negative("shrsrf_ensure_local_copy");
        share->ref_cnt = 0;
        return 0;
    }
    if (share->ref_cnt == 0)
        return 0;
    if (!g_sharing_on)
        report_when_off("shrsrf_ensure_local_copy");
    srf_prim* copy = nullptr;
    if (copy_surface_prim(type, *slot, &copy) != K_OK)
        return 0; // keep the share rather than lose the surface's data
    --share->ref_cnt;
    *slot = copy;
    return 1;
}

int32_t shrsrf_get_other_id(int32_t type, const srf_prim* prim) {
    shrsrf_rec* slot = share_slot(type, const_cast<srf_prim*>(prim));
    return slot ? slot->other_id : 0;
}

int32_t shrsrf_set_other_id(int32_t type, srf_prim* prim, int32_t id) {
    shrsrf_rec* slot = share_slot(type, prim);
    if (slot == nullptr)
        return 0;
    const int32_t old = slot->other_id;
    slot->other_id = id;
    if (type == CYL_SPLSRF)
        prim->cyl_splsrf.splsrf.shrsrf_data = {0, -1};
    return old;
}

int32_t shrsrf_prewrite_get_save_other_id(int32_t type, srf_prim* prim) {
    shrsrf_rec* slot = share_slot(type, prim);
    if (!g_save_other_ids_on || slot == nullptr || slot->ref_cnt <= 0)
        return -1;
    if (slot->other_id <= 0)
        return slot->other_id;
    sld_part* part = get_cur_part();
    const auto* source =
        part ? static_cast<const geom_record*>(dbkey_get(part, slot->other_id)) : nullptr;
    if (source != nullptr && source->db_type == DB_TYPE_GEOM && source->srf_prim_ptr == prim)
        return slot->other_id;
    dbg_err_crash("shrsrf_prewrite_get_save_other_id",
                  "Incorrect original geom id in a shared surface primitive for save");
    slot->other_id = -1;
    return -1;
}

int shrsrf_relink(sld_part* part, int32_t type, srf_prim** slot) {
    if (slot == nullptr)
        return K_INVALID_INPUT;
    if (share_slot(type, *slot) == nullptr)
        return K_OK;
    const int32_t other_id = shrsrf_get_other_id(type, *slot);
    if (other_id < 1)
        return K_OK;
    const auto* source = part ? static_cast<geom_record*>(dbkey_get(part, other_id)) : nullptr;
    if (source == nullptr || source->db_type != DB_TYPE_GEOM || source->geom_type != type ||
        source->srf_prim_ptr == nullptr) {
        dbg_err_crash("shrsrf_relink", "Can not share surface primitive with geom id %d", other_id);
        release_prim_owned(type, *slot);
        relmem(slot);
        return K_OK;
    }
    if (source->srf_prim_ptr == *slot)
        return K_OK;
    // The slot's own data was read for a surface that stands on the source's.
    release_prim_owned(type, *slot);
    relmem(slot);
    if (g_sharing_on && g_save_other_ids_on && shrsrf_ref_inc(type, source->srf_prim_ptr) > 0)
        *slot = source->srf_prim_ptr;
    else
        copy_surface_prim(type, source->srf_prim_ptr, slot);
    return K_OK;
}

int shrsrf_reset_other_ids(sld_part* part) {
    if (part == nullptr)
        return K_INVALID_INPUT;
    if (shrsrf_reset_other_ids_g(part) == K_OK)
        return K_OK;
    // Every surface listed in every feature's id table; the backups of features are kept by the
    // revision family, which clears its own.
    for (td_feature_record* feature = part->first_feat_ptr; feature != nullptr;
         feature = feature->next_feat_ptr) {
        fid_tab* idtab = feature->idtab_ptr;
        if (idtab == nullptr || idtab->srf_id_tab_ptr == nullptr)
            continue;
        const int32_t count = xar_count(&idtab->srf_id_tab_ptr);
        for (int32_t i = 0; i < count; ++i) {
            const srf_id_entry* entry = idtab->srf_id_tab_ptr[i];
            if (entry == nullptr || entry->geom_id <= 0)
                continue;
            int32_t index = -1;
            const int32_t selector = key_split(entry->geom_id, &index);
            if (index < 0 || index >= dbkey_count_in(part, selector))
                continue;
            auto* geom = static_cast<geom_record*>(dbkey_get(part, entry->geom_id));
            if (geom != nullptr && geom->db_type == DB_TYPE_GEOM)
                shrsrf_set_other_id(geom->geom_type, geom->srf_prim_ptr, -1);
        }
    }
    return K_OK;
}

// ---- Spline arrays -----------------------------------------------------------------------

int resize_splsrf(srf_prim* prim, int32_t nu, int32_t nv) {
    if (prim == nullptr || nu < 0 || nv < 0)
        return K_INVALID_INPUT;
    prim_splsrf* s = &prim->splsrf;
    const int32_t points = nu * nv;
    if (!xar_alloc_or_resize(&s->u_params, nu, sizeof(double), PRIM_ARRAY_GROWTH) ||
        !xar_alloc_or_resize(&s->v_params, nv, sizeof(double), PRIM_ARRAY_GROWTH))
        return K_FAILED;
    void* arrays[] = {&s->i_points, &s->u_tangts, &s->v_tangts, &s->uv_deriv};
    for (void* holder : arrays)
        if (!xar_alloc_or_resize(holder, points, XYZ, PRIM_ARRAY_GROWTH))
            return K_FAILED;
    return K_OK;
}

int resize_b_splsrf(srf_prim* prim, int32_t nu, int32_t nv) {
    if (prim == nullptr || nu < 1 || nv < 1)
        return K_INVALID_INPUT;
    prim_b_splsrf* s = &prim->b_splsrf;
    const int32_t du = s->degree[0], dv = s->degree[1];
    const int32_t points = (du + nu - 1) * (dv + nv - 1);
    if (!xar_alloc_or_resize(&s->u_params, nu + 2 * du, sizeof(double), PRIM_ARRAY_GROWTH) ||
        !xar_alloc_or_resize(&s->v_params, nv + 2 * dv, sizeof(double), PRIM_ARRAY_GROWTH) ||
        !xar_alloc_or_resize(&s->c_pnts, points, XYZ, NET_GROWTH))
        return K_FAILED;
    if (s->weights != nullptr && xar_resize(&s->weights, points) != 0)
        return K_FAILED;
    return K_OK;
}

int set_splsrf2der_boundary(srf_prim* prim, int32_t direction, int32_t side,
                            const double (*points)[3], const double end_vectors[2][3]) {
    if (points == nullptr)
        return K_OK;
    if (prim == nullptr || direction < 0 || direction > 1 || side < 0 || side > 1)
        return K_INVALID_INPUT;
    prim_splsrf2der* s = &prim->splsrf2der;
    const int32_t count = xar_count(&points);
    double* const* params = direction == 0 ? &s->u_params : &s->v_params;
    if (count != xar_count(params))
        return K_COUNT_MISMATCH;
    s->crvt_cond[direction] |= side == 0 ? 1 : 2;
    auto* der2 = direction == 0 ? &s->u_der2[side] : &s->v_der2[side];
    auto* cross = direction == 0 ? &s->uuv[side] : &s->vvu[side];
    if (!xar_alloc_or_resize(der2, count, XYZ, PRIM_ARRAY_GROWTH) ||
        !xar_alloc_or_resize(cross, count, XYZ, PRIM_ARRAY_GROWTH))
        return K_FAILED;
    if (count > 0)
        std::memcpy(*der2, points, static_cast<size_t>(count) * XYZ);
    if (end_vectors != nullptr && count > 0) {
        std::memcpy((*cross)[0], end_vectors[0], XYZ);
        std::memcpy((*cross)[count - 1], end_vectors[1], XYZ);
    }
    return K_OK;
}

// ---- Fillet surfaces -----------------------------------------------------------------------

int get_fillet_srf_flag(const geom_record* geom) {
    if (geom == nullptr || geom->geom_type != FILLET_SRF || geom->srf_prim_ptr == nullptr)
        return 1;
    return geom->srf_prim_ptr->fillet_srf.offset_type;
}

void set_fillet_srf_flag(geom_record* geom, int32_t value) {
    if (geom != nullptr && geom->geom_type == FILLET_SRF && geom->srf_prim_ptr != nullptr)
        geom->srf_prim_ptr->fillet_srf.offset_type = value;
}

void set_fillet_srf_range(geom_record* geom, double par_v_0, double par_v_1) {
    if (geom != nullptr && geom->geom_type == FILLET_SRF && geom->srf_prim_ptr != nullptr) {
        geom->srf_prim_ptr->fillet_srf.par_v_0 = par_v_0;
        geom->srf_prim_ptr->fillet_srf.par_v_1 = par_v_1;
    }
}

// ---- Arrays of the spline primitives -------------------------------------------------------

int alloc_splsrf(srf_prim* prim) {
    if (prim == nullptr)
        return K_INVALID_INPUT;
    alloc_hermite(&prim->splsrf);
    return K_OK;
}

int alloc_b_splsrf(srf_prim* prim) {
    if (prim == nullptr)
        return K_INVALID_INPUT;
    alloc_bspline(&prim->b_splsrf, false);
    return K_OK;
}

int dup_splsrf(srf_prim* prim) {
    if (prim == nullptr)
        return K_INVALID_INPUT;
    dup_hermite(&prim->splsrf);
    return K_OK;
}

int dup_b_splsrf(srf_prim* prim) {
    if (prim == nullptr)
        return K_INVALID_INPUT;
    dup_bspline(&prim->b_splsrf, false);
    return K_OK;
}

int copy_splsrf(const srf_prim* source, srf_prim* destination) {
    if (source == nullptr || destination == nullptr || source == destination)
        return K_INVALID_INPUT;
    const prim_splsrf* from = &source->splsrf;
    prim_splsrf* to = &destination->splsrf;
    const void* sources[] = {&from->i_points, &from->u_tangts, &from->v_tangts,
                             &from->uv_deriv, &from->u_params, &from->v_params};
    void* targets[] = {&to->i_points, &to->u_tangts, &to->v_tangts,
                       &to->uv_deriv, &to->u_params, &to->v_params};
    for (int i = 0; i < 6; ++i)
        if (xar_concat(targets[i], sources[i]) != XAR_OK)
            return K_FAILED;
    return K_OK;
}
