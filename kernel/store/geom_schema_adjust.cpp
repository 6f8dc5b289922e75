// Per-file adjusts and selects of the geometry schema, and the uv-curve steps the section
// entities call around the write and the read of a curve with a reference surface.
#include "geom_schema_internal.h"
#include "part_schema_internal.h"

#include <hooks/hooks.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/geom_alloc.h>

#include <climits>
#include <cstring>
#include <initializer_list>

using namespace part_dd;
using namespace geom_dd;

namespace {

// Without a file the current form applies: newer than every version named here.
int32_t retr_version_of(const ugc_file* file) {
    return file != nullptr ? ugc_file_get_retr_version(file) : INT32_MAX;
}

bool is_reading(const ugc_file* file) {
    return file != nullptr && ugc_file_is_input(file) != 0;
}

void replace(ugc_dd_entry* record, const char* name, const ugc_dd_entry& def) {
    ugc_replace_entry(record, name, &def, -1);
}

// The share slot is written only when a before-write finds the primitive shared.
void share_slot_absent(ugc_dd_entry* record) {
    set_kind_bits(record, "shrsrf_data", UGC_K_ABSENT, true);
}

// Curves of the primitives: the section entities' single-entity record, when given.
void entity_pointer_fields(ugc_dd_entry* record, std::initializer_list<const char*> names) {
    if (g_entity_ptr == nullptr)
        return;
    for (const char* name : names)
        ugc_replace_entry(record, name, g_entity_ptr, -1);
}

// A field back to "declared": nothing stored under its name.
void undefine(ugc_dd_entry* record, const char* name) {
    ugc_dd_entry* field = ugc_find_dd_entry(record, name);
    if (field != nullptr)
        *field = {.name = field->name, .mem_offset = field->mem_offset};
}

// The boundary form of a spline primitive: the boundary arrays are stored from their scratch
// places, the full derivative arrays not at all. A file may hold either form (the full one when
// the boundary does not rebuild the surface), so a read takes the full arrays too when the file
// has them.
void spline_boundary_form(ugc_dd_entry* record, const ugc_file* file,
                          std::initializer_list<const char*> full,
                          std::initializer_list<const char*> boundary) {
    for (const char* name : full) {
        set_kind_bits(record, name, UGC_K_ABSENT, !is_reading(file));
    }
    for (const char* name : boundary) {
        set_kind_bits(record, name, UGC_K_ABSENT, false);
        set_kind_bits(record, name, UGC_K_EXTERNAL, true);
    }
}

// The local geometry's kind bits on the uv-curve record, when there is one.
void loc_geom_absent(ugc_dd_entry* record, bool absent) {
    if (record != nullptr)
        set_kind_bits(record, "loc_geom", UGC_K_ABSENT, absent);
}

// Uv curves whose reference surface is resolved from its id once the whole part is read.
sec_entity** g_pending_uv_curves = nullptr; // growable array

// Private reference surfaces read through `loc_geom`, in the order read. A uv curve reads the
// rest of its entity list (its link field comes last) before its own after-read runs, so the
// surfaces of the curves after it are read in between and taken by those curves first: each
// curve's own surface is the last one left when its after-read comes.
geom_record** g_read_loc_geoms = nullptr; // growable array

sec_uv_curve* as_uv_curve(sec_entity* curve) {
    return reinterpret_cast<sec_uv_curve*>(curve);
}

} // namespace

extern "C" {

// ---- Selects --------------------------------------------------------------------------------

ugc_dd_entry* srf_prim_select(ugc_dd_entry* choice, void* surface) {
    if (surface == nullptr)
        return nullptr;
    const int32_t index = prim_index(static_cast<const geom_record*>(surface)->geom_type);
    if (index < 0)
        return nullptr;
    if (choice != nullptr && choice->members != nullptr)
        return index < choice->member_count ? &choice->members[index] : nullptr;
    return &g_srf_prims[index];
}

ugc_dd_entry* gen_ent_select(ugc_dd_entry* choice, void* element) {
    if (element == nullptr)
        return nullptr;
    const int32_t type = static_cast<const lo_element*>(element)->elt_type;
    if (type < LO_ELEM_EDGE || type > LO_ELEM_CSYS)
        return nullptr;
    const int32_t index = type - LO_ELEM_EDGE;
    if (choice != nullptr && choice->members != nullptr)
        return index < choice->member_count ? &choice->members[index] : nullptr;
    return &g_gen_ents[index];
}

ugc_dd_entry* geom_dd_chain_select(ugc_dd_entry* list, void*) {
    return list != nullptr ? list : &g_cntr_list;
}

// ---- Records --------------------------------------------------------------------------------

ugc_dd_entry* srf_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    replace(record, "frst_cntr_ptr", g_cntr_list);
    replace(record, "topol_ref_data", g_topol_ref);
    return nullptr;
}

ugc_dd_entry* topol_ref_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record != nullptr)
        replace(record, "topol_ref_data", g_topol_ref);
    return nullptr;
}

ugc_dd_entry* cntr_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record != nullptr)
        replace(record, "next_cntr_ptr", g_cntr_list);
    return nullptr;
}

ugc_dd_entry* lo_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record != nullptr)
        replace(record, "object_data", g_object_data);
    return nullptr;
}

ugc_dd_entry* facet_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    // The loop list's own next loop is the list again.
    replace(&g_facet_loop, "next_loop", g_facet_loop);
    replace(record, "first_loop", g_facet_loop);
    return nullptr;
}

// ---- Primitives -----------------------------------------------------------------------------

ugc_dd_entry* coons_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    entity_pointer_fields(record, {"p_le_ent", "p_ri_ent", "p_up_ent", "p_dn_ent"});
    if (g_spline_record != nullptr) {
        // Old files hold the boundaries as splines in the same four slots; nothing writes them.
        ugc_dd_entry spline = *g_spline_record;
        spline.kind |= UGC_K_PTR;
        if (!is_reading(file) || retr_version_of(file) >= GEOM_RVERS_ENTITY_PTR_FIRST)
            spline.kind |= UGC_K_NOT_WRITTEN;
        for (const char* name : {"p_le_spline", "p_ri_spline", "p_up_spline", "p_dn_spline"})
            replace(record, name, spline);
    }
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* splsrf_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    spline_boundary_form(record, file, {"u_tangts", "v_tangts", "uv_deriv"},
                         {"end_u_tangts", "end_v_tangts", "end_uv_deriv"});
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* splsrf2der_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    spline_boundary_form(
        record, file,
        {"u_tangts", "v_tangts", "uv_deriv", "uuv[0]", "uuv[1]", "vvu[0]", "vvu[1]", "der4"},
        {"end_u_tangts", "end_v_tangts", "end_uv_deriv", "start_uuv_der", "end_uuv_der",
         "start_vvu_der", "end_vvu_der", "corner_der4"});
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* fillet_srf_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    entity_pointer_fields(record, {"pnt_spline", "ctr_spline", "tan_spline"});
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* ruled_srf_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    entity_pointer_fields(record, {"curve_1", "curve_2"});
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* profile_srf_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    if (retr_version_of(file) >= GEOM_RVERS_ENTITY_PTR_FIRST) {
        entity_pointer_fields(record, {"curve"});
    } else {
        // Older files hold the profile in the older entity record, which the section entities
        // do not provide: the profile is not read, and that is said.
        undefine(record, "curve");
        if (is_reading(file))
            dbg_err_crash("profile_srf_adjust",
                          "no record for profile curves of retrieval version %d",
                          retr_version_of(file));
    }
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* b_splsrf_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    // Files this product wrote before the field existed do not hold it.
    const bool old_own = file != nullptr &&
                         retr_version_of(file) <= GEOM_RVERS_FAST_EVAL_LAST_OLD &&
                         ugc_file_get_prod_id(file) == get_quarnel_product_id_g();
    set_kind_bits(record, "max_deg_fast_eval", UGC_K_ABSENT, old_own);
    share_slot_absent(record);
    return nullptr;
}

ugc_dd_entry* cyl_splsrf_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    splsrf_adjust(ugc_find_dd_entry(record, "splsrf"), file);
    share_slot_absent(record);
    return nullptr;
}

// ---- Uv curves ------------------------------------------------------------------------------

int pre_write_uv_curve_ent(sec_entity* curve, ugc_dd_entry* entry, ugc_file*) {
    if (curve == nullptr)
        return 0;
    sec_uv_curve* uv = as_uv_curve(curve);
    ugc_dd_entry* record = entry != nullptr ? entry : g_uv_curve_record;
    if (uv->ref_geom < 0) {
        g_loc_geom_slot = static_cast<geom_record*>(uv->loc_geom);
        loc_geom_absent(record, false);
    } else {
        g_loc_geom_slot = nullptr;
        loc_geom_absent(record, true);
    }
    return 0;
}

int post_write_uv_curve_ent(sec_entity* curve, ugc_dd_entry* entry, ugc_file*) {
    if (curve == nullptr)
        return 0;
    ugc_dd_entry* record = entry != nullptr ? entry : g_uv_curve_record;
    if (g_loc_geom_slot != nullptr) {
        as_uv_curve(curve)->loc_geom = g_loc_geom_slot;
        g_loc_geom_slot = nullptr;
    } else {
        loc_geom_absent(record, false);
    }
    return 0;
}

int postread_uv_curve_ent(sec_entity* curve) {
    if (curve == nullptr)
        return 0;
    sec_uv_curve* uv = as_uv_curve(curve);
    // Only a curve without a part surface (a negative id) has its surface written with it.
    const int32_t waiting = xar_count(&g_read_loc_geoms);
    if (uv->ref_geom < 0 && waiting > 0) {
        uv->loc_geom = g_read_loc_geoms[waiting - 1];
        xar_shrink(&g_read_loc_geoms, 1);
        return 0;
    }
    if (g_pending_uv_curves == nullptr)
        g_pending_uv_curves = static_cast<sec_entity**>(xar_alloc(0, sizeof(sec_entity*), 8));
    if (xar_append(&g_pending_uv_curves, 1, &curve) == nullptr)
        dbg_err_crash("postread_uv_curve_ent", "cannot keep the curve for later");
    return 0;
}

int32_t uv_curve_pending_count(void) {
    return xar_count(&g_pending_uv_curves);
}

sec_entity* uv_curve_pending_at(int32_t index) {
    if (index < 0 || index >= xar_count(&g_pending_uv_curves))
        return nullptr;
    return g_pending_uv_curves[index];
}

void uv_curve_pending_release(void) {
    xar_free(&g_pending_uv_curves);
    // Surfaces that no curve took (a read given up half way) go with the list.
    for (int32_t i = 0; i < xar_count(&g_read_loc_geoms); ++i)
        free_geom_record(g_read_loc_geoms[i]);
    xar_free(&g_read_loc_geoms);
}

int loc_geom_after_read(void* record, ugc_dd_entry* entry, ugc_file* file) {
    if (record == nullptr)
        return 0;
    const int status = srf_after_read(record, entry, file);
    auto* srf = static_cast<geom_record*>(record);
    if (g_read_loc_geoms == nullptr)
        g_read_loc_geoms = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 4));
    if (xar_append(&g_read_loc_geoms, 1, &srf) == nullptr)
        dbg_err_crash("loc_geom_after_read", "cannot keep surface %d for its curve", srf->geom_id);
    g_loc_geom_slot = nullptr;
    return status;
}

} // extern "C"
