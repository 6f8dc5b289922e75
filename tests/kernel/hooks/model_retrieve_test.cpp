// A model object retrieved by file name through the model-file engine: a part made by the hook
// create_object and stored comes back as a part under its name; a missing file answers the
// retrieval's failure with no model. The store is set up as start-up sets it.
#include <hooks/hooks.h>
#include <hooks/model_objects.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/model_file.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>
#include <qb_test/stderr_capture.h>

#include "../store/model_file_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const ::testing::Environment* const g_retrieve_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

TEST(ModelRetrieve, AStoredPartComesBackAsAPartUnderItsName) {
    ASSERT_EQ(create_object(MODEL_TYPE_PART, "rtrip"), 1);
    sld_part* part = get_cur_part();
    ASSERT_NE(part, nullptr);
    ASSERT_NE(create_default_feat(part), nullptr);
    const int32_t feat_id = part->first_feat_ptr->id;
    const std::u16string path = store_test::model_tmp_path("rtrip.prt");
    ASSERT_EQ(ugc_store_g_model(part, path.c_str(), 0), K_OK);
    // The session forgets the part before it is read again.
    EXPECT_EQ(delete_object(MODEL_TYPE_PART, "rtrip"), 0);
    set_cur_part(nullptr);
    free_g_model(part);

    sld_part* read = reinterpret_cast<sld_part*>(1);
    int status = -1;
    qb_test::stderr_of([&] {
        status = retrieve_model_object(store_test::model_tmp_narrow("rtrip.prt").c_str(),
                                       MODEL_TYPE_PART, &read);
    });
    ASSERT_EQ(status, K_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type, MODEL_TYPE_PART);
    EXPECT_EQ(std::u16string(get_model_name(read)), u"RTRIP");
    ASSERT_NE(read->first_feat_ptr, nullptr);
    EXPECT_EQ(read->first_feat_ptr->id, feat_id);
    store_test::release_read_model(read);
}

TEST(ModelRetrieve, AMissingFileGivesNoModel) {
    sld_part* read = reinterpret_cast<sld_part*>(1);
    int status = K_OK;
    qb_test::stderr_of([&] {
        status =
            retrieve_model_object(store_test::model_tmp_narrow("no_such_model_rtrip.prt").c_str(),
                                  MODEL_TYPE_PART, &read);
    });
    EXPECT_NE(status, K_OK);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(retrieve_model_object(nullptr, MODEL_TYPE_PART, &read), K_INVALID_INPUT);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(retrieve_model_object("x.prt", MODEL_TYPE_PART, nullptr), K_INVALID_INPUT);
}

} // namespace
