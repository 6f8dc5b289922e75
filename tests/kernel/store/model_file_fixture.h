// What the model-file tests share: the store set up as start-up sets it, file paths under the
// temporary folder, and the release of a part read back.
#pragma once
#include <kernel/status.h>
#include <qb/text.h>
#include <sectools/ent_schema.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/sret_info.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace store_test {

// Units, name lists, the entity records of the part schema, the model schema and the geometry's
// stored-record table, as start-up prepares them.
class ModelFileEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        part_dd_set_entity_records(sec_dd_entity_list(), sec_dd_entity_ptr());
        setup_model_schema();
        ASSERT_EQ(register_geom_sret_info(), K_OK);
    }
};

inline std::string model_tmp_narrow(const char* leaf) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf;
}

inline std::u16string model_tmp_path(const char* leaf) {
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(model_tmp_narrow(leaf).c_str(), wide, MODEL_PATH_LEN);
    return wide;
}

// Frees a part that a test read back: off its name list, no longer current, then released.
inline void release_read_model(sld_part* read) {
    if (read == nullptr)
        return;
    const int32_t list = name_list_of_model_type(read->type);
    if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
        remove_name_list_item(list, read->id);
    if (get_cur_part() == read)
        set_cur_part(nullptr);
    if (get_cur_solid_part() == read)
        set_cur_solid_part(nullptr);
    free_g_model(read);
}

} // namespace store_test
