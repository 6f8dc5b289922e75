// Records a read turns into the part's own state: a component's model name, the old quilt list
// of older files, the entity keys of old section features, and files of older format versions
// kept under tests/data/, which read through their version adjusts.
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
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

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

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
