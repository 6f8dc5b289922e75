// Records a read turns into the part's own state: a component's model name, the old quilt list
// of older files, the entity keys of old section features, and files of older format versions
// kept under tests/data/, which read through their version adjusts.
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/gsection.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/name_list.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>

#include <gtest/gtest.h>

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
