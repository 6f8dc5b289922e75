// A part's key table comes back from its model file as it was stored: its kind, the lengths of
// its main table and sub-tables, and every record under the key it had; a key the file cannot
// stand for, in the table or on an entity, fails the read and leaves nothing behind.
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <kernel/status.h>
#include <qb/ugc_io.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/name_list.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The store as start-up sets it, and the entity type table the entity lists are read through.
class KeysEnvironment : public store_test::ModelFileEnvironment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        store_test::ModelFileEnvironment::SetUp();
    }
};
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new KeysEnvironment);

// A part whose key table is of `kind`, with three features; current while it lives.
struct keys_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    std::vector<td_feature_record*> feats;

    explicit keys_part(char kind) {
        set_cur_part(part);
        if (part->tab_key_struct == nullptr || part->tab_key_struct->kind != kind) {
            dbkey_release(part);
            EXPECT_EQ(dbkey_init(part, 0, kind), K_OK);
        }
        for (int k = 0; k < 3; ++k) {
            td_feature_record* f = create_feature(part, 0);
            EXPECT_NE(f, nullptr);
            f->feat_type_ptr->type = 917;
            feats.push_back(f);
        }
    }
    ~keys_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
};

// Stores `part` in the sectioned layout of this release, or as one record (a file version
// before tagged sections).
int keys_store(sld_part* part, const std::u16string& path, bool one_record) {
    if (!one_record)
        return ugc_store_g_model(part, path.c_str(), 0);
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, 900);
    if (out == nullptr)
        return K_FAILED;
    tal_setup_solid_retr_info_if_empty(out);
    sld_part* holder = part;
    const int rc = ugc_writestruct(out, &part_dd_solid()->entry, &holder);
    const int closed = ugc_close_output(out);
    return rc != UGC_OK ? rc : closed < 0 ? closed : K_OK;
}

bool keys_name_listed(const std::u16string& path) {
    for (int32_t t : {MODEL_TYPE_ASSEMBLY, MODEL_TYPE_PART})
        if (model_by_path(name_list_of_model_type(t), path.c_str()) != nullptr)
            return true;
    return false;
}

} // namespace

// Keys handed out before the store, some to records no file holds, are not handed out again
// after the read; records come back under the keys they had; the kind stays.
TEST(ModelReadKeys, TableComesBackWithItsKindLengthsAndRecords) {
    for (const bool one_record : {false, true}) {
        for (const char kind : {'H', 'X', 'C'}) {
            SCOPED_TRACE(std::string(one_record ? "one record, kind " : "sections, kind ") + kind);
            keys_part p(kind);
            // Keys 3 to 39 went to records that are gone; sub-table 3 holds 12 keys.
            if (kind == 'C') {
                ASSERT_EQ(resize_compressed_tabkey(p.part, 40), K_OK);
            } else {
                ASSERT_EQ(dbkey_resize(p.part, 40), K_OK);
                ASSERT_EQ(dbkey_resize_in(p.part, 12, 3, 0), K_OK);
            }
            const std::u16string path = store_test::model_tmp_path("keys_table.prt");
            ASSERT_EQ(keys_store(p.part, path, one_record), K_OK);
            sld_part* read = nullptr;
            int32_t version = -1;
            ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
            ASSERT_NE(read, nullptr);
            ASSERT_NE(read->tab_key_struct, nullptr);
            EXPECT_EQ(read->tab_key_struct->kind, kind);
            EXPECT_EQ(dbkey_count(read), 40);
            if (kind != 'C') {
                EXPECT_EQ(dbkey_count_in(read, 3), 12);
            }
            // Each feature is the record of the key it had, and its header names the table.
            const td_feature_record* g = read->first_feat_ptr;
            for (const td_feature_record* f : p.feats) {
                ASSERT_NE(g, nullptr);
                EXPECT_EQ(g->id, f->id);
                EXPECT_EQ(dbkey_get(read, f->id), g);
                EXPECT_EQ(g->model_keys, read->tab_key_struct);
                g = g->next_feat_ptr;
            }
            // The next key is the one the stored part would have handed out.
            int marker = 0;
            EXPECT_EQ(dbkey_add_default(read, &marker), 40);
            EXPECT_EQ(dbkey_add_default(p.part, &marker), 40);
            dbkey_put(read, nullptr, 40);
            store_test::release_read_model(read);
            set_cur_part(p.part);
        }
    }
}

// A stored table longer than a file of its size can stand for is refused: no model, nothing of
// it listed.
TEST(ModelReadKeys, TableLongerThanTheFileCanHoldFailsTheRead) {
    keys_part p('H');
    // 2^20 keys and one: more than a file below 16 KB may ask for.
    ASSERT_EQ(dbkey_resize(p.part, (1 << 20) + 1), K_OK);
    const std::u16string path = store_test::model_tmp_path("keys_too_long.prt");
    ASSERT_EQ(keys_store(p.part, path, false), K_OK);
    sld_part* read = nullptr;
    int32_t version = -1;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_NO_TABLE);
    EXPECT_EQ(read, nullptr);
    EXPECT_FALSE(keys_name_listed(path));
    set_cur_part(p.part);
}

// An entity whose id no key of a small file can be fails the read when the entity lists are
// put back on their features, instead of coming back unregistered.
TEST(ModelReadKeys, EntityWithAnIdBeyondTheFileFailsTheRead) {
    keys_part p('H');
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_POINT, &e), K_OK);
    e->id = (1 << 24) + 5;
    p.feats[0]->entity = e;
    const std::u16string path = store_test::model_tmp_path("keys_entity.prt");
    ASSERT_EQ(keys_store(p.part, path, false), K_OK);
    sld_part* read = nullptr;
    int32_t version = -1;
    EXPECT_NE(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    EXPECT_EQ(read, nullptr);
    EXPECT_FALSE(keys_name_listed(path));
    set_cur_part(p.part);
}
