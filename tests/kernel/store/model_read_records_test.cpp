// Records a read turns into the part's own state: a component's model name, the old quilt list
// of older files, the entity keys of old section features, and files of older format versions
// kept under tests/data/, which read through their version adjusts.
#include <store/model_file.h>

#include "model_file_fixture.h"
#include "part_schema_internal.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/gsection.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/name_list.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>

#include <regen/part_backup.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The store as start-up sets it, and the entity type table entities are made through.
class RecordsEnvironment : public store_test::ModelFileEnvironment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        tal_bind("release_part_backup", reinterpret_cast<tal_func>(&release_part_backup));
        store_test::ModelFileEnvironment::SetUp();
    }
};
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new RecordsEnvironment);

// A part with one feature; current while it lives.
struct rec_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    td_feature_record* feat = nullptr;

    rec_part() {
        set_cur_part(part);
        feat = create_feature(part, 0);
        EXPECT_NE(feat, nullptr);
        feat->feat_type_ptr->type = 917;
    }
    ~rec_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
};

sld_part* rec_round_trip(sld_part* part, const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    EXPECT_EQ(ugc_store_g_model(part, path.c_str(), 0), K_OK);
    sld_part* read = nullptr;
    int32_t version = -1;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    return read;
}

} // namespace

// A component's model name comes back when it names something; a name record that names
// nothing (object type -1, empty name) leaves the component without one.
TEST(ModelReadRecords, ComponentKeepsItsModelNameOnlyWhenItNamesSomething) {
    struct row {
        const char* what;
        bool has_name;
        int32_t object_type;
        const char16_t* name;
        bool comes_back;
    };
    const row rows[] = {{"a named part", true, 2, u"BOLT", true},
                        {"a name without type", true, -1, u"NUT", true},
                        {"a type without name", true, 1, u"", true},
                        {"an empty record", true, -1, u"", false},
                        {"no record", false, -1, u"", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        rec_part p;
        auto* data = static_cast<comp_data*>(getmem(sizeof(comp_data)));
        *data = comp_data{};
        data->type = FEAT_DAT_COMPONENT;
        if (r.has_name) {
            data->model_ptr = static_cast<object_name*>(getmem(sizeof(object_name)));
            data->model_ptr->id = 12;
            data->model_ptr->type = 24;
            data->model_ptr->object_type = r.object_type;
            wscpy(data->model_ptr->name, r.name);
        }
        p.feat->dat_ptr = data;
        sld_part* read = rec_round_trip(p.part, "rec_component.prt");
        ASSERT_NE(read, nullptr);
        const td_feature_record* g = read->first_feat_ptr;
        ASSERT_NE(g, nullptr);
        const auto* back = static_cast<const comp_data*>(g->dat_ptr);
        ASSERT_NE(back, nullptr);
        if (!r.comes_back) {
            EXPECT_EQ(back->model_ptr, nullptr);
        } else {
            ASSERT_NE(back->model_ptr, nullptr);
            EXPECT_EQ(back->model_ptr->object_type, r.object_type);
            EXPECT_EQ(back->model_ptr->id, 12);
            EXPECT_EQ(std::u16string(back->model_ptr->name), std::u16string(r.name));
        }
        store_test::release_read_model(read);
        set_cur_part(p.part);
    }
}

// The section features of the oldest files (versions 1 to 381; types 931, 949 and 950 with a
// section) give their entities new keys, the next ones of the part's table, in list order; any
// other version or feature keeps the ids read.
TEST(ModelReadRecords, OldSectionFeaturesGiveTheirEntitiesNewKeys) {
    struct row {
        int32_t version;
        int32_t type;
        bool section;
        bool renumbered;
    };
    const row rows[] = {{300, 931, true, true},  {1, 949, true, true},  {381, 950, true, true},
                        {382, 931, true, false}, {0, 931, true, false}, {300, 917, true, false},
                        {300, 931, false, false}};
    for (const row& r : rows) {
        SCOPED_TRACE("version " + std::to_string(r.version) + " type " + std::to_string(r.type) +
                     (r.section ? " with" : " without") + " a section");
        rec_part p;
        p.feat->feat_type_ptr->type = r.type;
        if (r.section)
            p.feat->gsec_ptr = xar_alloc(1, sizeof(Gsection), 1);
        sec_entity* a = nullptr;
        sec_entity* b = nullptr;
        ASSERT_EQ(alloc_entity(SEC_ENT_POINT, &a), K_OK);
        ASSERT_EQ(alloc_entity(SEC_ENT_POINT, &b), K_OK);
        a->id = 70;
        b->id = 71;
        a->next_line_ptr = b;
        p.feat->entity = a;
        const int32_t next = dbkey_count(p.part);
        ASSERT_LT(next, 70);
        ASSERT_EQ(feat_ents_post_read(p.part, p.feat, r.version), K_OK);
        EXPECT_EQ(b->prev_line_ptr, a);
        const int32_t want_a = r.renumbered ? next : 70;
        const int32_t want_b = r.renumbered ? next + 1 : 71;
        EXPECT_EQ(a->id, want_a);
        EXPECT_EQ(b->id, want_b);
        EXPECT_EQ(dbkey_get(p.part, want_a), a);
        EXPECT_EQ(dbkey_get(p.part, want_b), b);
    }
}

// The old quilt list a file read becomes quilts: each entry whose feature exists and whose
// surface id names a surface of the part gives that feature a quilt of its own (history 200)
// with the surface first, used by the entry's quilting feature; the two increments take it into
// their first free entries, and then every increment of the part goes.
TEST(ModelReadRecords, OldQuiltListBecomesQuiltsOfItsFeatures) {
    rec_part p;
    td_feature_record* user = create_feature(p.part, 0);
    ASSERT_NE(user, nullptr);
    geom_record* srf = alloc_geom();
    srf->geom_type = 34;
    srf->feat_id = p.feat->id;
    srf->model_ptr = p.part;
    srf->geom_id = dbkey_add_default(p.part, srf);
    p.part->frst_geom_ptr = srf;
    const srf_id_entry listed{srf->geom_id, 210, p.feat->id, 0};
    const srf_id_entry* listing[] = {&listed};
    ASSERT_EQ(fidtab_field_append(p.feat->idtab_ptr, FIDTAB_SURF, 1, listing), K_OK);
    // The owner's increment has one taken entry before a free one; the user's one free entry.
    auto* own = static_cast<topo_increment*>(getmem(sizeof(topo_increment)));
    own->qlt_geom = static_cast<incr_qlt_geom*>(xar_alloc(2, sizeof(incr_qlt_geom), 1));
    quilt_record taken{};
    own->qlt_geom[0].p_quilt = &taken;
    p.feat->topology_increment = own;
    auto* used = static_cast<topo_increment*>(getmem(sizeof(topo_increment)));
    used->qlt_used = static_cast<incr_qlt_used*>(xar_alloc(1, sizeof(incr_qlt_used), 1));
    user->topology_increment = used;
    // Entries: the one to convert, one of a missing feature, one without surface, one whose
    // surface id names nothing.
    const part_dd::quilt_list_item items[] = {{srf->geom_id, p.feat->id, user->id},
                                              {srf->geom_id, 9999, -1},
                                              {0, p.feat->id, -1},
                                              {srf->geom_id + 500, p.feat->id, -1}};
    part_dd::g_part_scratch.quilt_list =
        static_cast<part_dd::quilt_list_item*>(xar_alloc(0, sizeof(part_dd::quilt_list_item), 2));
    xar_append(&part_dd::g_part_scratch.quilt_list, 4, items);
    // What the increments hold when they go: checked by a release that looks first.
    static quilt_record* own_took = nullptr;
    static quilt_record* user_took = nullptr;
    static int32_t user_by = 0;
    static quilt_record* user_first = nullptr;
    static const td_feature_record* owner = nullptr;
    owner = p.feat;
    own_took = user_took = user_first = nullptr;
    tal_bind("release_part_backup", reinterpret_cast<tal_func>(+[](topo_increment* incr) {
                 if (incr != nullptr && incr == owner->topology_increment)
                     own_took = incr->qlt_geom[1].p_quilt;
                 else if (incr != nullptr) {
                     user_took = incr->qlt_used[0].p_quilt;
                     user_by = incr->qlt_used[0].used_by;
                     user_first = incr->first_quilt;
                 }
                 release_part_backup(incr);
             }));
    const int made = part_dd::convert_old_quilt_list(p.part);
    tal_bind("release_part_backup", reinterpret_cast<tal_func>(&release_part_backup));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(part_dd::g_part_scratch.quilt_list, nullptr);
    quilt_record* q = p.part->first_quilt_ptr;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->next_quilt_ptr, nullptr);
    EXPECT_EQ(q->feat_id, p.feat->id);
    EXPECT_EQ(q->first_geom_ptr, srf);
    EXPECT_EQ(q->used_by_feat_id, user->id);
    EXPECT_EQ(dbkey_get(p.part, q->quilt_id), q);
    EXPECT_EQ(own_took, q);
    EXPECT_EQ(user_took, q);
    EXPECT_EQ(user_by, user->id);
    EXPECT_EQ(user_first, q);
    EXPECT_EQ(p.feat->topology_increment, nullptr);
    EXPECT_EQ(user->topology_increment, nullptr);
}

// A surface copy of an import feature (fix 1588) is stored without a primitive of its own: read
// back, it shares its source's primitive again, and the part read goes without a double release.
TEST(ModelReadRecords, SurfaceCopyOfAnImportFeatureSharesItsSourcePrimitive) {
    rec_part p;
    p.feat->feat_type_ptr->type = 932;
    fidtab_fix_bit_set(p.feat->idtab_ptr, 1588, 1);
    ASSERT_TRUE(feat_fix1588_applies(p.feat));
    geom_record* made[2] = {};
    for (int k = 0; k < 2; ++k) {
        geom_record* g = alloc_geom();
        g->geom_type = 34;
        g->feat_id = p.feat->id;
        g->model_ptr = p.part;
        g->geom_id = dbkey_add_default(p.part, g);
        made[k] = g;
    }
    geom_record* source = made[0];
    geom_record* copy = made[1];
    source->srf_prim_ptr = alloc_surf_prim(34);
    ASSERT_NE(source->srf_prim_ptr, nullptr);
    source->next_geom_ptr = copy;
    p.part->frst_geom_ptr = source;
    const srf_id_entry listed[] = {{source->geom_id, 210, p.feat->id, 0},
                                   {copy->geom_id, SRF_HIST_COPY, source->geom_id, 0}};
    const srf_id_entry* listing[] = {&listed[0], &listed[1]};
    ASSERT_EQ(fidtab_field_append(p.feat->idtab_ptr, FIDTAB_SURF, 2, listing), K_OK);
    sld_part* read = rec_round_trip(p.part, "rec_surface_copy.prt");
    ASSERT_NE(read, nullptr);
    const auto* source_read = static_cast<const geom_record*>(dbkey_get(read, source->geom_id));
    const auto* copy_read = static_cast<const geom_record*>(dbkey_get(read, copy->geom_id));
    ASSERT_NE(source_read, nullptr);
    ASSERT_NE(copy_read, nullptr);
    ASSERT_NE(source_read->srf_prim_ptr, nullptr);
    EXPECT_NE(source_read->srf_prim_ptr, source->srf_prim_ptr);
    EXPECT_EQ(copy_read->srf_prim_ptr, source_read->srf_prim_ptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Files of older format versions ---------------------------------------------------------
//
// Small parts written by this code at older format versions, kept in tests/data/. Setting
// QUARNEL_WRITE_OLD_FILES=1 in the environment writes them again from old_file_part before they
// are read (the files are then to be committed with the change that made it necessary).

namespace {

struct old_file {
    const char* leaf;
    int32_t version;
};
const old_file k_old_files[] = {{"part_v0600.prt", 600}, {"part_v1200.prt", 1200}};

// The part each old file holds: a feature of block type 1051 with surface histories of the
// kinds older releases renamed, and a feature carrying attribute 59.
void old_file_part(sld_part* part) {
    td_feature_record* block = create_feature(part, 0);
    ASSERT_NE(block, nullptr);
    block->feat_type_ptr->type = 1051;
    const srf_id_entry h1{1000, 210, 1, 3};
    const srf_id_entry h2{1001, 210, 1, 1};
    const srf_id_entry h3{1002, 270, 4, 0};
    const srf_id_entry h4{1003, 271, 5, 0};
    const srf_id_entry* hist[] = {&h1, &h2, &h3, &h4};
    ASSERT_EQ(fidtab_field_append(block->idtab_ptr, FIDTAB_SURF, 4, hist), K_OK);
    td_feature_record* marked = create_feature(part, 0);
    ASSERT_NE(marked, nullptr);
    marked->feat_type_ptr->type = 917;
    set_feat_attr(marked, 59);
}

std::string old_file_path(const char* leaf) {
    return std::string(QUARNEL_TEST_DATA) + "/" + leaf;
}

void write_old_file(const old_file& o) {
    rec_part holder;
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    old_file_part(part);
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(old_file_path(o.leaf).c_str(), wide, MODEL_PATH_LEN);
    ugc_file* out = ugc_open_output(wide, UGC_KIND_PART, o.version);
    ASSERT_NE(out, nullptr);
    tal_setup_solid_retr_info_if_empty(out);
    if (should_use_solid_tags(out)) {
        EXPECT_EQ(write_solid_sections(out, part), K_OK);
    } else {
        sld_part* record = part;
        EXPECT_EQ(ugc_writestruct(out, &part_dd_solid()->entry, &record), UGC_OK);
    }
    EXPECT_GE(ugc_close_output(out), 0);
    set_cur_part(holder.part);
    free_g_model(part);
}

} // namespace

// Each old file reads through the adjusts of its version: block type 1051 becomes 1061 below
// 815; surface history 210 with a third key becomes 267 (key 1) or 268 (key reduced by 2) below
// 625, and 270 and 271 become 2017 and 2044 up to 1300; attribute 59 becomes 60 below 950.
TEST(ModelReadRecords, OldVersionFilesReadThroughTheirAdjusts) {
    const char* rewrite = std::getenv("QUARNEL_WRITE_OLD_FILES");
    for (const old_file& o : k_old_files) {
        SCOPED_TRACE(o.leaf);
        if (rewrite != nullptr && std::strcmp(rewrite, "1") == 0)
            write_old_file(o);
        const std::string path = old_file_path(o.leaf);
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        ASSERT_NE(probe, nullptr) << "missing " << path;
        std::fclose(probe);
        char16_t wide[MODEL_PATH_LEN] = {};
        strtows(path.c_str(), wide, MODEL_PATH_LEN);
        rec_part holder;
        sld_part* read = nullptr;
        int32_t version = -1;
        ASSERT_EQ(retr_model(wide, MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(version, o.version);
        td_feature_record* block = read->first_feat_ptr;
        ASSERT_NE(block, nullptr);
        td_feature_record* marked = block->next_feat_ptr;
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(block->feat_type_ptr->type, o.version < 815 ? 1061 : 1051);
        ASSERT_EQ(fidtab_field_count(block->idtab_ptr, FIDTAB_SURF), 4);
        const int32_t old = o.version < 625;
        const int32_t want[4][4] = {{1000, old ? 268 : 210, 1, old ? 1 : 3},
                                    {1001, old ? 267 : 210, 1, old ? 0 : 1},
                                    {1002, 2017, 4, 0},
                                    {1003, 2044, 5, 0}};
        for (int32_t i = 0; i < 4; ++i) {
            const auto* e =
                static_cast<const int32_t*>(fidtab_field_access(block->idtab_ptr, FIDTAB_SURF, i));
            ASSERT_NE(e, nullptr);
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(e[w], want[i][w]) << "history " << i << " word " << w;
        }
        EXPECT_EQ(feat_attr_is_set(marked, 59), o.version >= 950);
        EXPECT_EQ(feat_attr_is_set(marked, 60), o.version < 950);
        store_test::release_read_model(read);
        set_cur_part(holder.part);
    }
}
