// Functions of families above the store (regeneration support, tessellation, intersections) that
// the store reaches by name: the kernel library's initialisation binds them; unbound, a call
// finds null and the store goes on without that step.
#pragma once
#include <stdint.h>

#include <qb/registry.h>

struct fid_tab;
struct rgerror;
struct sld_part;
struct td_feature_record;
struct topo_increment;

namespace store_reach {

template <typename F>
F bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

// Regeneration support.
using add_rgerror_fn = int (*)(int32_t, int32_t, int32_t, int32_t, double, double, double, void*,
                               void*, void*);
using release_gerror_ptrs_fn = void (*)(rgerror***);
using release_fid_tab_regen_data_fn = void (*)(fid_tab*);
using release_part_backup_fn = void (*)(topo_increment*);
using feat_saved_geoms_fn = int (*)(sld_part*, td_feature_record*);
using release_feat_backup_fn = void (*)(fid_tab*, int, td_feature_record*);
using entity_has_attr_fn = int (*)(const void*, int32_t);
// Tessellation.
using unlink_feat_quilts_fn = void (*)(sld_part*, int32_t);
using unlink_feat_503_records_fn = int (*)(sld_part*, td_feature_record*);
// Intersections.
using reset_cntr_trace_cache_fn = void (*)();
using nint_fcn_reset_fn = void (*)();
// What a store of a part asks of the regeneration support (regen/store_geom.h,
// regen/old_format.h) and of the intersections (intersect/feat_geom_link.h), under these names.
using valid_part_geometry_fn = int (*)(sld_part*);
using build_geom_index_fn = int (*)(sld_part*);
using geom_index_holds_fn = int (*)(int32_t, int32_t);
using geom_index_feat_ids_fn = const int32_t* (*)(int32_t, int32_t*);
using free_geom_index_fn = void (*)();
using alloc_active_geom_sets_fn = int (*)();
using free_active_geom_sets_fn = void (*)();
using drop_faceted_for_old_files_fn = int (*)();
using set_old_format_switch_fn = int32_t (*)(int32_t);
using incr_to_old_format_fn = topo_increment* (*)(sld_part*, topo_increment*);
using release_feat_increment_fn = void (*)(topo_increment*);
using link_feat_geometry_after_read_fn = int (*)(sld_part*);

} // namespace store_reach
