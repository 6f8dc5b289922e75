// A part made by hand for the model file example and its benchmark: `features` features, each
// with `surfaces` plane surfaces in a ring joined by one edge between neighbours, every surface
// and edge registered in the part's key table under its own key and bound in the feature's id
// table by a history (surface: top face of the feature, sheet n; edge: intersection of its two
// surfaces).
#pragma once
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/idhist.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <store/sret_info.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <sectools/ent_schema.h>

#include <cstdint>
#include <vector>

namespace model_file_example {

// The surface type code of a plane, and the history codes the hand-made part uses.
inline constexpr int32_t kPlaneType = 34;
inline constexpr int32_t kHistTop = 200;
inline constexpr int32_t kHistEdge = 201;

// What the kernel sets up at start-up before a model file can be written or read.
inline int start_store() {
    int status = um_initiate_std(0);
    if (status != K_OK)
        return status;
    bind_name_list_funcs();
    part_dd_set_entity_records(sec_dd_entity_list(), sec_dd_entity_ptr());
    setup_model_schema();
    return register_geom_sret_info();
}

// start_store once per process, for programs whose several parts each need the store: the
// status of that one start.
inline int start_store_once() {
    static const int status = start_store();
    return status;
}

inline int add_history(fid_tab* idtab, int32_t kind, int32_t id, const int32_t (&keys)[4]) {
    idhist_key* key = nullptr;
    int status = IdhistAlloc(kind, &key);
    if (status != K_OK)
        return status;
    const int32_t none = -1;
    if (kind == IDHIST_SURF)
        SurfhistSet(key, &keys[0], &keys[1], &keys[2]);
    else
        EdgehistSet(key, &keys[0], &keys[1], &keys[2], &keys[3], &none);
    status = FeatureIdhistAdd(idtab, id, key, kind, nullptr);
    IdhistFree(key);
    return status;
}

// One plane of a feature: a unit square in uv, `level` high, registered under a new key.
inline geom_record* add_plane(sld_part* part, td_feature_record* f, double level) {
    geom_record* g = alloc_geom();
    if (g == nullptr)
        return nullptr;
    g->feat_id = f->id;
    g->model_ptr = part;
    g->geom_type = kPlaneType;
    g->srf_prim_ptr = alloc_surf_prim(kPlaneType);
    g->orient = 1;
    g->envlp[1][0] = g->envlp[1][1] = 1.0;
    g->outline[0][2] = g->outline[1][2] = level;
    g->outline[1][0] = g->outline[1][1] = 1.0;
    g->geom_id = dbkey_add_default(part, g);
    return g;
}

// The edge between two planes: the line v = 0 of the first and v = 1 of the second.
inline edge_record* add_join(sld_part* part, td_feature_record* f, geom_record* a, geom_record* b) {
    edge_record* e = alloc_edge();
    if (e == nullptr)
        return nullptr;
    e->feat_id = f->id;
    e->model_ptr = part;
    e->type = 3;
    e->crv_pnt_dir[0] = 1;
    e->crv_pnt_dir[1] = -1;
    e->crv_hdr_geom_ptr[0] = e->ref_geom[0] = a;
    e->crv_hdr_geom_ptr[1] = e->ref_geom[1] = b;
    e->next_crv_hdr_ptr[0] = e->next_crv_hdr_ptr[1] = e;
    const double pts[2][4] = {{0.0, 0.0, 1.0, 1.0}, {1.0, 0.0, 0.0, 1.0}};
    e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(0, sizeof(pts[0]), 2));
    xar_append(&e->crv_pnt_arr, 2, pts);
    e->crv_id = dbkey_add_default(part, e);
    add_srf_contour(a, e);
    return e;
}

// The part; the caller makes it current while it is built and frees it with free_g_model.
// K_OK, or the first failing status.
inline int build_part(sld_part* part, int32_t features, int32_t surfaces) {
    for (int32_t k = 0; k < features; ++k) {
        td_feature_record* f = create_feature(part, 0);
        if (f == nullptr)
            return K_FAILED;
        f->feat_type_ptr->type = 917;
        f->revnum = k + 1;
        std::vector<geom_record*> planes;
        for (int32_t s = 0; s < surfaces; ++s) {
            geom_record* g = add_plane(part, f, k + 0.1 * s);
            if (g == nullptr || g->geom_id <= 0)
                return K_FAILED;
            planes.push_back(g);
            const int32_t keys[4] = {kHistTop, f->id, s, -1};
            const int status = add_history(f->idtab_ptr, IDHIST_SURF, g->geom_id, keys);
            if (status != K_OK)
                return status;
        }
        for (int32_t s = 0; s + 1 < surfaces; ++s) {
            edge_record* e = add_join(part, f, planes[s], planes[s + 1]);
            if (e == nullptr || e->crv_id <= 0)
                return K_FAILED;
            const int32_t keys[4] = {kHistEdge, planes[s]->geom_id, planes[s + 1]->geom_id, -1};
            const int status = add_history(f->idtab_ptr, IDHIST_EDGE, e->crv_id, keys);
            if (status != K_OK)
                return status;
        }
    }
    return K_OK;
}

// What a part holds, counted through its features' id tables and its key table: a surface or edge
// is "keyed" when the key of its history gives back a record of that id, and "typed" when that
// record also says it is a surface (or an edge), which is what a typed look-up asks.
struct part_census {
    int32_t features = 0;
    int32_t surface_histories = 0;
    int32_t edge_histories = 0;
    int32_t surfaces_keyed = 0;
    int32_t surfaces_typed = 0;
    int32_t planes = 0;
    int32_t edges_keyed = 0;
    int32_t edges_typed = 0;
};

inline part_census count_part(sld_part* part) {
    part_census c;
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        ++c.features;
        fid_tab* tab = f->idtab_ptr;
        if (tab == nullptr)
            continue;
        const int32_t nsrf = tab->srf_id_tab_ptr != nullptr ? xar_count(&tab->srf_id_tab_ptr) : 0;
        for (int32_t i = 0; i < nsrf; ++i) {
            const srf_id_entry* e = tab->srf_id_tab_ptr[i];
            if (e == nullptr)
                continue;
            ++c.surface_histories;
            const auto* g = static_cast<const geom_record*>(dbkey_get(part, e->geom_id));
            if (g == nullptr || g->geom_id != e->geom_id)
                continue;
            ++c.surfaces_keyed;
            c.surfaces_typed += g->db_type == DB_TYPE_GEOM ? 1 : 0;
            c.planes += g->geom_type == kPlaneType ? 1 : 0;
        }
        const int32_t nedg = tab->edg_id_tab_ptr != nullptr ? har_total(tab->edg_id_tab_ptr) : 0;
        for (int32_t i = 0; i < nedg; ++i) {
            auto** slot = static_cast<edg_id_entry**>(har_access(tab->edg_id_tab_ptr, i));
            if (slot == nullptr || *slot == nullptr)
                continue;
            ++c.edge_histories;
            const auto* e = static_cast<const edge_record*>(dbkey_get(part, (*slot)->edge_id));
            if (e == nullptr || e->crv_id != (*slot)->edge_id)
                continue;
            ++c.edges_keyed;
            c.edges_typed += e->db_type == DB_TYPE_EDGE ? 1 : 0;
        }
    }
    return c;
}

} // namespace model_file_example

namespace model_file_example {

// An assembly record with one component feature for each name given: each component places the
// part model of that name (kernel model type 2). Null when a feature cannot be made.
inline sld_part* build_assembly(const std::vector<const char*>& components) {
    sld_part* assembly = alloc_part_model();
    if (assembly == nullptr)
        return nullptr;
    assembly->type = MODEL_TYPE_ASSEMBLY;
    set_cur_part(assembly);
    for (const char* name : components) {
        td_feature_record* f = create_feature(assembly, 0);
        if (f == nullptr)
            return nullptr;
        f->feat_type_ptr->type = 1000;
        auto* model = static_cast<object_name*>(getmem(sizeof(object_name)));
        *model = object_name{};
        model->id = -1;
        model->type = MODEL_TYPE_PART;
        model->object_type = MODEL_TYPE_PART;
        strtows(name, model->name, OBJECT_NAME_LEN);
        auto* data = static_cast<comp_data*>(getmem(sizeof(comp_data)));
        *data = comp_data{};
        data->type = FEAT_DAT_COMPONENT;
        data->model_ptr = model;
        data->placed_flag = 1;
        f->dat_ptr = data;
    }
    return assembly;
}

} // namespace model_file_example
