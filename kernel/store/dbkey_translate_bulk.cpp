// Bulk translations between pointers and ids: the references of a feature's topology increment
// and those held by the geometry that a feature's id table names.
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/geom_records.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb/har.h>
#include <qb/xar.h>
#include <regen/part_backup.h>
#include <tessellation/facet_records.h>

#include <cstring>

namespace {

// History types of the miscellaneous entries whose records hold references.
constexpr int32_t k_hist_quilt = 501;
constexpr int32_t k_hist_faceted_quilt = 503;
// A faceted representation of triangles: the newer layout.
constexpr int32_t k_fct_attr_triangles = 0x10;

// One direction of a bulk translation over one model, with what it met.
struct bulk_translator {
    const sld_part* model;
    int32_t direction;
    int missing = 0;

    // Answers the record a translation to pointers put in the field, null otherwise (and
    // while the switch is off, when the field keeps its id).
    template <typename T>
    void* field(T** place) {
        if (direction == DBKEY_TO_IDS) {
            dbkey_ptr_to_id(place, 0);
            return nullptr;
        }
        int32_t id = 0;
        std::memcpy(&id, place, sizeof id);
        void* record = dbkey_id_to_ptr(model, place);
        if (record == nullptr && id > 0 && *place == nullptr)
            missing = DBKEY_TRANSLATE_MISSING;
        return record;
    }
    template <typename T>
    void pair(T* (&place)[2]) {
        field(&place[0]);
        field(&place[1]);
    }
    int result() const { return direction == DBKEY_TO_PTRS ? missing : 0; }
};

// Each element of a growable array.
template <typename T, typename F>
void each_xar(T* array, F&& fn) {
    const int32_t n = xar_count(&array);
    for (int32_t i = 0; i < n; ++i)
        fn(array[i]);
}

// Each element of a chunked array.
template <typename T, typename F>
void each_har(void* har, F&& fn) {
    const int32_t n = har_total(har);
    for (int32_t i = 0; i < n; ++i)
        if (T* element = static_cast<T*>(har_access(har, i)))
            fn(*element);
}

bool is_surface(const void* record, int32_t id) {
    const auto* geom = static_cast<const geom_record*>(record);
    return geom != nullptr && geom->db_type == DB_TYPE_GEOM && geom->geom_id == id;
}

// The record the model holds under a history id, of the given kind word (second word).
template <typename T>
T* held_record(const sld_part* model, int32_t id, int32_t kind) {
    if (id <= 0)
        return nullptr;
    void* record = dbkey_get(model, id);
    if (record == nullptr)
        return nullptr;
    int32_t words[2];
    std::memcpy(words, record, sizeof words);
    return words[0] == id && words[1] == kind ? static_cast<T*>(record) : nullptr;
}

void translate_surface(bulk_translator& t, geom_record* geom) {
    t.field(&geom->next_geom_ptr);
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        t.field(&c->frst_cntr_crv_hdr_ptr);
}

void translate_edge(bulk_translator& t, edge_record* edge, int further) {
    for (geom_record*& side : edge->crv_hdr_geom_ptr) {
        int32_t id = 0;
        std::memcpy(&id, &side, sizeof id);
        void* record = t.field(&side);
        // An edge side whose key now holds another record (a replaced surface) loses it.
        if (further && record != nullptr && !is_surface(record, id))
            side = nullptr;
    }
    t.pair(edge->next_crv_hdr_ptr);
    t.pair(edge->ref_geom);
}

void translate_misc(bulk_translator& t, const misc_id_entry* hist) {
    if (hist->srch1 == k_hist_quilt) {
        if (auto* quilt = held_record<quilt_record>(t.model, hist->misc_id, DB_TYPE_QUILT)) {
            t.field(&quilt->first_geom_ptr);
            t.field(&quilt->next_quilt_ptr);
        }
    } else if (hist->srch1 == k_hist_faceted_quilt && hist->misc_id > 0) {
        void* record = dbkey_get(t.model, hist->misc_id);
        if (record == nullptr)
            return;
        int32_t words[3];
        std::memcpy(words, record, sizeof words);
        if (words[0] != hist->misc_id)
            return;
        if (words[2] & k_fct_attr_triangles)
            t.field(&static_cast<new_faceted_qlt*>(record)->next_fct_rep);
        else
            t.field(&static_cast<faceted_qlt*>(record)->next_fct_rep);
    }
}

} // namespace

extern "C" int incr_translate(const sld_part* model, topo_increment* incr, int32_t direction) {
    if (incr == nullptr)
        return 0;
    bulk_translator t{model, direction};
    each_xar(incr->orient, [&](incr_orient& e) { t.field(&e.p_srf); });
    each_xar(incr->next_srf, [&](incr_next_srf& e) {
        t.field(&e.p_srf);
        t.field(&e.next_geom_ptr);
    });
    each_xar(incr->srf_prim, [&](incr_srf_prim& e) { t.field(&e.p_srf); });
    each_har<incr_bnd_type>(incr->bnd_type, [&](incr_bnd_type& e) { t.field(&e.p_srf); });
    each_xar(incr->sheetm_info, [&](incr_sheetm_info& e) { t.field(&e.p_srf); });
    each_xar(incr->contours, [&](incr_contours& e) {
        t.field(&e.p_srf);
        each_xar(e.start_crv_arr, [&](edge_record*& first) { t.field(&first); });
    });
    each_har<incr_next_crv>(incr->next_crv, [&](incr_next_crv& e) {
        t.field(&e.p_crv);
        t.pair(e.next_crv);
        t.pair(e.next_crv2);
    });
    auto crv_geom = [&](incr_crv_geom& e) {
        t.field(&e.p_crv);
        t.pair(e.geom);
        t.pair(e.geom2);
    };
    each_har<incr_crv_geom>(incr->crv_geom, crv_geom);
    each_xar(incr->ref_geom, crv_geom);
    each_har<incr_crv_pnts>(incr->crv_pnts, [&](incr_crv_pnts& e) { t.field(&e.p_crv); });
    each_xar(incr->crv_dirs, [&](incr_crv_dirs& e) { t.field(&e.p_crv); });
    each_xar(incr->crv_type, [&](incr_crv_type& e) { t.field(&e.p_crv); });
    each_xar(incr->qlt_geom, [&](incr_qlt_geom& e) {
        t.field(&e.p_quilt);
        t.field(&e.first_geom);
    });
    each_xar(incr->qlt_used, [&](incr_qlt_used& e) { t.field(&e.p_quilt); });
    each_xar(incr->qlt_next, [&](incr_qlt_next& e) {
        t.field(&e.p_quilt);
        t.field(&e.next_quilt);
    });
    each_xar(incr->qlt_attr, [&](incr_qlt_attr& e) { t.field(&e.p_quilt); });
    each_xar(incr->lo_restore, [&](incr_lo_restore& e) {
        t.field(&e.p_lo);
        t.field(&e.next_lo);
    });
    each_xar(incr->fac_rep_restore, [&](incr_fac_rep_restore& e) {
        t.field(&e.p_fac_rep);
        t.field(&e.next_fac_rep);
        t.field(&e.next_fac_rep2);
    });
    t.field(&incr->first_geom);
    t.field(&incr->first_quilt);
    t.field(&incr->first_lo);
    return t.result();
}

extern "C" int fid_geom_translate(const sld_part* model, fid_tab* tab, int32_t direction,
                                  int further) {
    if (tab == nullptr || model == nullptr)
        return 0;
    bulk_translator t{model, direction};
    idhist_iter iter{};
    for (void** slot = FeatureIdhistPosInit(tab, IDHIST_SURF, 0, &iter, 0); slot != nullptr;
         slot = FeatureIdhistPosNext(&iter)) {
        const auto* hist = static_cast<const srf_id_entry*>(*slot);
        if (hist == nullptr)
            continue;
        if (auto* geom = held_record<geom_record>(model, hist->geom_id, DB_TYPE_GEOM))
            translate_surface(t, geom);
    }
    for (void** slot = FeatureIdhistPosInit(tab, IDHIST_EDGE, 0, &iter, 0); slot != nullptr;
         slot = FeatureIdhistPosNext(&iter)) {
        const auto* hist = static_cast<const edg_id_entry*>(*slot);
        if (hist == nullptr)
            continue;
        if (auto* edge = held_record<edge_record>(model, hist->edge_id, DB_TYPE_EDGE))
            translate_edge(t, edge, further);
    }
    for (void** slot = FeatureIdhistPosInit(tab, IDHIST_LO, 0, &iter, 0); slot != nullptr;
         slot = FeatureIdhistPosNext(&iter)) {
        const auto* hist = static_cast<const lo_id_entry*>(*slot);
        if (hist == nullptr)
            continue;
        if (auto* lo = held_record<logical_object>(model, hist->lo_id, DB_TYPE_LOGICAL_OBJECT))
            t.field(&lo->next_lo_ptr);
    }
    for (void** slot = FeatureIdhistPosInit(tab, IDHIST_MISC, 0, &iter, 0); slot != nullptr;
         slot = FeatureIdhistPosNext(&iter))
        if (const auto* hist = static_cast<const misc_id_entry*>(*slot))
            translate_misc(t, hist);
    return t.result();
}
