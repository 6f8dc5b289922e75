// A client's use of the session's models through the class interface alone, once the kernel is
// started by the first session request: create, find by name and by id, erase; a model file
// written by the store (as the model-file example writes it) opened as a file stream and loaded.
#include <quarnel.h>

#include <qb/text.h>
#include <qb_test/kx_thrown.h>

#include "model_file_part.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

class SessionClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("QUARNEL_NO_MODULES", "1", 1); }
    void SetUp() override {
        session_ = KGetSession();
        ASSERT_FALSE(session_.IsNull());
    }
    xrchandle<KSession> session_;
};

TEST_F(SessionClient, AModelIsCreatedFoundByNameAndIdAndErased) {
    xrchandle<KModel> model = session_->CreateModel("hinge");
    ASSERT_FALSE(model.IsNull());
    EXPECT_STREQ(model->GetName().c_str(), "HINGE");
    EXPECT_EQ(model->GetType(), KMODEL_TYPE_PART);
    const int32_t id = model->GetId();
    EXPECT_EQ(session_->FindModel("hinge", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    EXPECT_EQ(session_->GetModelById(id, KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    session_->EraseModel("hinge", KMODEL_TYPE_PART);
    EXPECT_TRUE(model->IsErased());
    EXPECT_TRUE(session_->FindModel("hinge", KMODEL_TYPE_PART).IsNull());
    EXPECT_TRUE(session_->GetModelById(id, KMODEL_TYPE_PART).IsNull());
}

TEST_F(SessionClient, AStoredPartIsOpenedAsAFileStreamAndLoaded) {
    using namespace model_file_example;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("session_client_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "bracket.prt").string();
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(file.c_str(), wide, MODEL_PATH_LEN);
    {
        sld_part* part = alloc_part_model();
        set_cur_part(part);
        ASSERT_EQ(build_part(part, 3, 4), K_OK);
        ASSERT_EQ(ugc_store_g_model(part, wide, 0), K_OK);
        set_cur_part(nullptr);
        free_g_model(part);
    }

    xrchandle<KCStream> stream = session_->OpenFileStream(file.c_str());
    ASSERT_FALSE(stream.IsNull());
    xrchandle<KModel> model = session_->LoadModel(stream, "bracket");
    ASSERT_FALSE(model.IsNull());
    EXPECT_STREQ(model->GetName().c_str(), "BRACKET");
    EXPECT_EQ(model->GetType(), KMODEL_TYPE_PART);
    EXPECT_GE(model->GetId(), 0);
    EXPECT_EQ(session_->FindModel("bracket", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    // What was built: 3 features of 4 planes each.
    const part_census read = count_part(kkGetGeomToolsModel(model.GetPtr()));
    EXPECT_EQ(read.features, 3);
    EXPECT_EQ(read.planes, 12);
    stream->DoClose();
    session_->EraseModel("bracket", KMODEL_TYPE_PART);
    EXPECT_TRUE(model->IsErased());
    std::filesystem::remove_all(folder);

    // A file that is not there gives no stream; a null stream is refused, and the session goes
    // on.
    EXPECT_TRUE(session_->OpenFileStream((folder / "bracket.prt").string().c_str()).IsNull());
    EXPECT_EQ(thrown_by([&] { session_->LoadModel(nullptr, "bracket"); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_FALSE(session_->CreateModel("bracket").IsNull());
}

} // namespace
