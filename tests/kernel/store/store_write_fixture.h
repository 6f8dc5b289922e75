// The part the store-write tests write: features on which every step of a feature's write has
// something to change, what the part holds in memory field by field, and the write and read of
// one file. Shared by the store-write tests and the host hooks of the write.
#pragma once
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <geometry/geom_kinds.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/place_rec.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/ugc_file.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace store_test {

// The model file as start-up prepares it, and the section-entity types the entity lists use.
class StoreWriteEnvironment : public store_test::ModelFileEnvironment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        store_test::ModelFileEnvironment::SetUp();
    }
};

// The edge histories of older files: the types that files before 1400 (354 also before 1350)
// do not know.
inline const edg_id_entry k_sw_edges[] = {{9001, 354, 1, 2, 3, 0},
                                          {9002, 355, 9, 8, 7, 0},
                                          {9003, 327, 4, 0, 0, 0},
                                          {9004, 357, 5, 5, 5, 0}};

// A part whose write has something to change on every feature: a base feature with a plane
// surface, old-form edge and surface histories and two logical objects; a copy feature (form
// 932, fix 1588) whose copy surface stands on the base surface's primitive; a placed feature with
// a transform array; a feature of type 1232 holding an entity list of its own. Current while it
// lives.
struct sw_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    td_feature_record* base = nullptr;
    td_feature_record* copier = nullptr;
    td_feature_record* placed = nullptr;
    td_feature_record* sketch = nullptr;
    geom_record* source = nullptr;
    geom_record* copy = nullptr;
    srf_prim* prim = nullptr;
    logical_object* lo_700 = nullptr;
    logical_object* lo_702 = nullptr;

    geom_record* add_plane(td_feature_record* f, int32_t srch1, int32_t srch2) {
        geom_record* g = alloc_geom();
        g->geom_type = PLANE;
        g->feat_id = f->id;
        g->model_ptr = part;
        g->orient = 1;
        g->boundary_type = BOUNDARY_VISIBLE;
        g->geom_id = dbkey_add_default(part, g);
        const srf_id_entry e{g->geom_id, srch1, srch2, 0};
        const srf_id_entry* list[] = {&e};
        EXPECT_EQ(fidtab_field_append(f->idtab_ptr, FIDTAB_SURF, 1, list), K_OK);
        return g;
    }

    logical_object* add_lo(td_feature_record* f, int32_t type) {
        auto* lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
        lo->db_type = DB_TYPE_LOGICAL_OBJECT;
        lo->lo_type = type;
        lo->lo_subtype = 1;
        lo->feat_id = f->id;
        lo->attributes = 0x1;
        lo->lo_id = dbkey_add_default(part, lo);
        const lo_id_entry le{lo->lo_id, type, f->id, 0, 0, type};
        const lo_id_entry* list[] = {&le};
        EXPECT_EQ(fidtab_field_append(f->idtab_ptr, FIDTAB_LO, 1, list), K_OK);
        return lo;
    }

    sw_part() {
        set_cur_part(part);
        base = create_feature(part, 0);
        base->feat_type_ptr->type = 917;
        source = add_plane(base, 201, 0);
        prim = alloc_surf_prim(PLANE);
        const double rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 3, 4}};
        std::memcpy(prim->plane.local_sys, rows, sizeof(rows));
        source->srf_prim_ptr = prim;
        part->frst_geom_ptr = source;
        const srf_id_entry old_srf{7001, 2047, 1, 0};
        const srf_id_entry* srf_list[] = {&old_srf};
        EXPECT_EQ(fidtab_field_append(base->idtab_ptr, FIDTAB_SURF, 1, srf_list), K_OK);
        for (const edg_id_entry& e : k_sw_edges) {
            const edg_id_entry* list[] = {&e};
            EXPECT_EQ(fidtab_field_append(base->idtab_ptr, FIDTAB_EDGE, 1, list), K_OK);
        }
        lo_700 = add_lo(base, 700);
        lo_702 = add_lo(base, 702);
        part->first_lo_ptr = lo_700;
        lo_700->next_lo_ptr = lo_702;

        copier = create_feature(part, 0);
        copier->feat_type_ptr->type = 932;
        fidtab_fix_bit_set(copier->idtab_ptr, 1588, 1);
        copy = add_plane(copier, SRF_HIST_COPY, source->geom_id);
        copy->srf_prim_ptr = prim;

        placed = create_feature(part, 0);
        placed->feat_type_ptr->type = 917;
        placed->place_rec_ptr = alloc_place_rec();
        placed->place_rec_ptr->trf_arr =
            static_cast<double(*)[4][3]>(xar_alloc(0, sizeof(double[4][3]), 2));
        const double turn[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}};
        xar_append(&placed->place_rec_ptr->trf_arr, 1, turn);

        sketch = create_feature(part, 0);
        sketch->feat_type_ptr->type = 1232;
        // An entity no one registers and not of type 50: the list stays on its feature.
        sec_entity* line = nullptr;
        EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &line), K_OK);
        auto* l = reinterpret_cast<sec_line*>(line);
        l->id = -1;
        l->flip = 1;
        l->end2[0] = 10.0;
        sketch->entity = line;
    }
    ~sw_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
};

// ---- What the part holds in memory -----------------------------------------------------------

using sw_words = std::vector<std::pair<std::string, uintptr_t>>;

inline void sw_put(sw_words& out, const std::string& what, uintptr_t value) {
    out.emplace_back(what, value);
}
template <typename T>
uintptr_t sw_ptr(T* p) {
    return reinterpret_cast<uintptr_t>(p);
}

inline void sw_entry_words(sw_words& out, const std::string& what, const void* entry,
                           size_t words) {
    sw_put(out, what, sw_ptr(entry));
    if (entry == nullptr)
        return;
    const auto* w = static_cast<const int32_t*>(entry);
    for (size_t i = 0; i < words; ++i)
        sw_put(out, what + " word " + std::to_string(i), static_cast<uint32_t>(w[i]));
}

// Every field a write touches, with the records' addresses: a write that puts back a copy
// instead of the record, or a value other than the record's own, shows here.
inline sw_words sw_snapshot(const sw_part& p) {
    sw_words out;
    const sld_part* part = p.part;
    sw_put(out, "part_state", static_cast<uint32_t>(part->part_state));
    sw_put(out, "frst_geom_ptr", sw_ptr(part->frst_geom_ptr));
    sw_put(out, "first_quilt_ptr", sw_ptr(part->first_quilt_ptr));
    sw_put(out, "first_lo_ptr", sw_ptr(part->first_lo_ptr));
    sw_put(out, "faceted_rep", static_cast<uint32_t>(part->faceted_rep));
    for (const logical_object* lo = part->first_lo_ptr; lo != nullptr; lo = lo->next_lo_ptr)
        sw_put(out, "lo " + std::to_string(lo->lo_id) + " next", sw_ptr(lo->next_lo_ptr));
    sw_put(out, "source primitive", sw_ptr(p.source->srf_prim_ptr));
    sw_put(out, "copy primitive", sw_ptr(p.copy->srf_prim_ptr));
    sw_put(out, "save source ids", static_cast<uint32_t>(get_save_srf_other_ids()));
    for (const td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        const std::string fid = "feature " + std::to_string(f->id);
        sw_put(out, fid, sw_ptr(f));
        sw_put(out, fid + " entity", sw_ptr(f->entity));
        for (const sec_entity* e = f->entity; e != nullptr; e = e->next_line_ptr)
            sw_put(out, fid + " entity id", static_cast<uint32_t>(e->id));
        sw_put(out, fid + " placement", sw_ptr(f->place_rec_ptr));
        if (f->place_rec_ptr != nullptr)
            sw_put(out, fid + " trf_arr", sw_ptr(f->place_rec_ptr->trf_arr));
        fid_tab* tab = f->idtab_ptr;
        sw_put(out, fid + " idtab", sw_ptr(tab));
        if (tab == nullptr)
            continue;
        sw_put(out, fid + " srf table", sw_ptr(tab->srf_id_tab_ptr));
        for (int32_t i = 0; tab->srf_id_tab_ptr != nullptr && i < xar_count(&tab->srf_id_tab_ptr);
             ++i)
            sw_entry_words(out, fid + " srf " + std::to_string(i), tab->srf_id_tab_ptr[i], 4);
        sw_put(out, fid + " edge table", sw_ptr(tab->edg_id_tab_ptr));
        for (int32_t i = 0; tab->edg_id_tab_ptr != nullptr && i < har_total(tab->edg_id_tab_ptr);
             ++i)
            sw_entry_words(out, fid + " edge " + std::to_string(i),
                           *static_cast<edg_id_entry**>(har_access(tab->edg_id_tab_ptr, i)), 6);
        sw_put(out, fid + " misc table", sw_ptr(tab->misc_id_tab_ptr));
        for (int32_t i = 0; tab->misc_id_tab_ptr != nullptr && i < xar_count(&tab->misc_id_tab_ptr);
             ++i)
            sw_entry_words(out, fid + " misc " + std::to_string(i), tab->misc_id_tab_ptr[i], 5);
        sw_put(out, fid + " lo table", sw_ptr(tab->lo_id_tab_ptr));
        for (int32_t i = 0; tab->lo_id_tab_ptr != nullptr && i < xar_count(&tab->lo_id_tab_ptr);
             ++i)
            sw_entry_words(out, fid + " lo " + std::to_string(i), tab->lo_id_tab_ptr[i], 6);
    }
    return out;
}

inline void sw_expect_same(const sw_words& before, const sw_words& after, const char* when) {
    ASSERT_EQ(after.size(), before.size()) << when;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first) << when;
        EXPECT_EQ(after[i].second, before[i].second) << when << ": " << before[i].first;
    }
}

// Writes the part at `version` to `leaf` (the part current during the write).
inline int sw_write(sld_part* part, int32_t version, const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, version);
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return K_NO_OUTPUT;
    tal_setup_solid_retr_info_if_empty(out);
    const int status = write_solid_sections(out, part);
    EXPECT_GE(ugc_close_output(out), 0);
    return status;
}

// Reads `leaf` back. A copy surface's primitive arrives with the copy alone; the source gets it
// again when the read makes copies share their sources' primitives, which this does here too
// (a second time is a no-op), so that the part read has the one owner its release expects.
inline sld_part* sw_read(const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    int32_t version = -1;
    sld_part* read = nullptr;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    if (read != nullptr)
        for (td_feature_record* f = read->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
            share_copy_srf_prims(read, f, 0, 0);
    return read;
}

inline td_feature_record* sw_feature(sld_part* part, int32_t id) {
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        if (f->id == id)
            return f;
    return nullptr;
}

} // namespace store_test
