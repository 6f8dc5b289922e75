// The start of the standard units with the supplementary file: "units.sup" is read from the
// text folder of the installation. The standard databases are read once per process, so each
// test here runs in a process of its own.
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SupStart : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("sup_start_" + std::to_string(getpid()));
        fs::create_directories(root_ / "text");
    }
    void TearDown() override {
        unsetenv("TAL_DIRECTORY");
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(SupStart, ReadsUnitsSupFromTheTextFolder) {
    std::ofstream(root_ / "text" / "units.sup") << "standard_unit length hand 4 in\n";
    setenv("TAL_DIRECTORY", root_.c_str(), 1);
    ASSERT_EQ(um_initiate_std(1), 0);
    EXPECT_EQ(um_get_unit_id(nullptr, u"hand", 1, nullptr), UM_FILE_ID_BASE);
}

TEST_F(SupStart, WithoutAnInstallationFolderOnlyTheStandardTableIsRead) {
    std::ofstream(root_ / "text" / "units.sup") << "standard_unit length hand 4 in\n";
    unsetenv("TAL_DIRECTORY");
    ASSERT_EQ(um_initiate_std(1), 0);
    EXPECT_EQ(um_get_unit_id(nullptr, u"hand", 1, nullptr), -1);
    EXPECT_GE(um_get_unit_id(nullptr, u"mm", 1, nullptr), 0);
}

} // namespace
