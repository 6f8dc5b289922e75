// kk0001: a model file read straight into a kernel part record by its narrow name.
#include <kkModelRetrieval.h>

#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void kk_release(sld_part* read) {
    const int32_t list = name_list_of_model_type(read->type);
    if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
        remove_name_list_item(list, read->id);
    if (get_cur_part() == read)
        set_cur_part(nullptr);
    if (get_cur_solid_part() == read)
        set_cur_solid_part(nullptr);
    free_g_model(read);
}

class Kk0001 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        init_geomtools_lib();
    }
};

} // namespace

TEST_F(Kk0001, UnknownTypeReadsAPartFileAndAnyNonZeroFlagMeansAFullPath) {
    const std::string path = std::string(RETRIEVE_CORPUS) + "/seed_features_sections";
    for (int flag : {1, 5}) {
        int version = -1;
        sld_part* model = nullptr;
        ASSERT_EQ(kk0001(path.c_str(), -1, flag, &version, &model), K_OK) << flag;
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->type, MODEL_TYPE_PART);
        EXPECT_GT(version, 0);
        int features = 0;
        for (td_feature_record* f = model->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
            ++features;
        EXPECT_EQ(features, 3);
        kk_release(model);
    }
}

TEST_F(Kk0001, MissingFileAnswers4AndNoModel) {
    int version = -1;
    sld_part* model = reinterpret_cast<sld_part*>(&version);
    EXPECT_EQ(kk0001("/nonexistent-folder/none.prt", -1, 1, &version, &model), K_NOT_FOUND);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(kk0001("/nonexistent-folder/none.prt", 2, 0, &version, nullptr), K_NOT_FOUND);
    EXPECT_EQ(kk0001(nullptr, 2, 1, &version, nullptr), K_NOT_FOUND);
}

namespace {

// A copy of the stored part under another name in a folder of its own, made the current folder
// for the test; both are undone afterwards.
class Kk0001ByName : public Kk0001 {
protected:
    void SetUp() override {
        std::string pattern = std::string(std::getenv("TMPDIR") != nullptr && *std::getenv("TMPDIR")
                                              ? std::getenv("TMPDIR")
                                              : "/tmp") +
                              "/kk0001_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        saved_ = here;
        ASSERT_EQ(::chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(saved_.c_str()), 0);
        std::filesystem::remove_all(folder_);
    }
    void Place(const std::string& leaf) {
        std::filesystem::copy_file(std::string(RETRIEVE_CORPUS) + "/seed_features_sections",
                                   folder_ + "/" + leaf);
    }

    std::string folder_, saved_;
};

TEST_F(Kk0001ByName, ABareNameIsLookedForInTheCurrentFolderWithTheTypesExtension) {
    Place("crank.prt");
    int version = -1;
    sld_part* model = nullptr;
    ASSERT_EQ(kk0001("crank", 2, 0, &version, &model), K_OK);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->type, MODEL_TYPE_PART);
    EXPECT_GT(version, 0);
    kk_release(model);
    // As an assembly the bare name means crank.asm, which is not there; with its extension the
    // assembly attempt reads the part file and the part attempt takes it.
    EXPECT_EQ(kk0001("crank", 1, 0, &version, &model), K_NOT_FOUND);
    EXPECT_EQ(model, nullptr);
    ASSERT_EQ(kk0001("crank.prt", -1, 0, &version, &model), K_OK);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->type, MODEL_TYPE_PART);
    kk_release(model);
}

TEST_F(Kk0001ByName, ANameWithoutAVersionFindsTheNewestVersionedFile) {
    Place("shaft.prt.2");
    int version = -1;
    sld_part* model = nullptr;
    ASSERT_EQ(kk0001("shaft", 2, 0, &version, &model), K_OK);
    ASSERT_NE(model, nullptr);
    kk_release(model);
    ASSERT_EQ(kk0001("shaft.prt.2", 2, 0, &version, &model), K_OK);
    ASSERT_NE(model, nullptr);
    kk_release(model);
    EXPECT_EQ(kk0001("shaft.prt.3", 2, 0, &version, &model), K_NOT_FOUND);
    EXPECT_EQ(kk0001("", 2, 0, &version, &model), K_NOT_FOUND);
}

} // namespace
