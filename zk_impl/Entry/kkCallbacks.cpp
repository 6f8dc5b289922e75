// The callbacks the library publishes in the named-function registry at start-up, so that kernel
// code (and a host) reaches interface-layer and library functions by name. A name that a host
// bound before start-up keeps the host's function.
#include <zk/kkStartKernel.h>

#include <analysis/mass_density.h>
#include <kernel/status.h>
#include <store/intf_data.h>
#include <store/part.h>
#include <store/place_rec_schema.h>
#include <xml/pobj.h>
#include <zk/kkProduct.h>

#include <qb/kimpl.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xobject.h>

namespace {

// One row of the binder: a registry name and the function bound under it. A row whose function
// belongs to code not in the library yet has a null function and binds nothing.
struct kk_callback_row {
    const char* name;
    tal_func function;
};

template <class F>
tal_func as_tal_func(F* function) {
    return reinterpret_cast<tal_func>(function);
}

} // namespace

extern "C" {

// A density given for a part by name: its mass-property record, made when it has none, records
// it as a density of the update mode.
int set_part_density_(sld_part* part, double density) {
    if (part == nullptr)
        return K_INVALID_INPUT;
    if (part->mass_prop_ptr == nullptr && alloc_part_mass_props(&part->mass_prop_ptr) != K_OK)
        return K_FAILED;
    return update_part_density(part, part->mass_prop_ptr, density, MASS_DENSITY_UPDATE_MODE);
}

int talkernel_update_state(void* item, int32_t state) {
    KObjState mapped;
    switch (state) {
    case 1:
        mapped = KOBJ_ACTIVE;
        break;
    case 3:
        mapped = KOBJ_NO_RECORD;
        break;
    case 4:
        mapped = KOBJ_DELETED;
        break;
    default:
        // The kernel's other codes have no item state of their own.
        mapped = static_cast<KObjState>(3);
        break;
    }
    if (item == nullptr)
        return mapped;
    // The kernel calls this through the registry: nothing may escape into it.
    try {
        static_cast<KObj_i*>(item)->SetObjState(mapped);
    } catch (xthrowable* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
        dbg_err_crash("talkernel_update_state", "setting the item state raised %s",
                      held->getCipTypeName());
        return K_FAILED;
    } catch (...) {
        dbg_err_crash("talkernel_update_state", "setting the item state failed");
        return K_FAILED;
    }
    return mapped;
}

int feat_can_change_prev_feats(void*) {
    return 1;
}

int rmv_sweep_zero_cntrs(void) {
    return 0;
}

int check_regen_status(void*, void*) {
    return 1;
}

int running_quarnel_application(void) {
    return 1;
}

} // extern "C"

int kkBindKernelCallbacks(void) {
    // In this order. Rows with a null function are wired in by the code that defines them.
    static const kk_callback_row rows[] = {
        {"talkernel_update_state", as_tal_func(&talkernel_update_state)},
        {"eval_frgnsrf_limit", nullptr},
        // Needs the items' refresh operation.
        {"talkernel_update_talvex_item", nullptr},
        {"feat_can_change_prev_feats", as_tal_func(&feat_can_change_prev_feats)},
        {"rmv_sweep_zero_cntrs", as_tal_func(&rmv_sweep_zero_cntrs)},
        {"save_intf_geom_list", nullptr},
        {"check_regen_status", as_tal_func(&check_regen_status)},
        {"save_intf_crvs", nullptr},
        {"get_triangulation_edges_info", nullptr},
        {"merge_same_srfs", nullptr},
        {"collect_edges_from_to_oses", nullptr},
        {"h_draft", nullptr},
        {"is_edge_in_linked_oses", nullptr},
        {"get_linked_onsided_edges_next", nullptr},
        {"append_geom_list_to_ppg", nullptr},
        {"get_quarnel_product_id", as_tal_func(&get_quarnel_product_id)},
        {"prepare_second_split_srf_list", nullptr},
        {"running_quarnel_application", as_tal_func(&running_quarnel_application)},
        {"ugc_re_place_rec_ptr_entry_aux", as_tal_func(&ugc_re_place_rec_ptr_entry_aux)},
        {"init_place_rec_ptr_ddt_g", as_tal_func(&init_place_rec_ptr_ddt)},
        {"ext_or_retrim_for_part_shell", nullptr},
        {"rnd_get_expanded_one_geom_envlp", nullptr},
        {"cleanup_geom_list_array_before_attach", nullptr},
        {"set_part_density_", as_tal_func(&set_part_density_)},
        {"rem_attach_new_lists", nullptr},
        {"alloc_and_load_pmeta", as_tal_func(&alloc_and_load_pmeta)},
        {"unload_pmeta", as_tal_func(&unload_pmeta)},
        {"reconstruct_geometry_dbg", nullptr},
        {"uobj_copy", as_tal_func(&uobj_copy)},
        {"uobj_free", as_tal_func(&uobj_free)},
        {"ddf_uobj_id", as_tal_func(&ddf_uobj_id)},
        {"uobj_generate", as_tal_func(&uobj_generate)},
        {"ddi_intf_dat_ptr_bind", as_tal_func(&intf_data_entry)},
        {"is_quilt_displayed", nullptr},
        {"one_sided_edge_on_plane_is_arc", nullptr},
    };
    static_assert(sizeof rows / sizeof rows[0] == 35);
    for (const kk_callback_row& row : rows) {
        if (row.function != nullptr && !tal_is_bound(row.name))
            tal_bind(row.name, row.function);
    }
    return K_OK;
}
