// A read that fails gives back what it left in the read's scratch places: the custom units, the
// old parent and dimension tables, the old quilt list and the geometry containers are empty
// after it, so the next read starts from nothing and no block outlives the failed read.
#include "model_file_fixture.h"
#include "part_schema_internal.h"

#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <store/geom_schema.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

std::vector<uint8_t> scratch_input(const char* name) {
    std::ifstream in(std::string(QUARNEL_RETRIEVE_CORPUS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void expect_scratch_empty(const char* name) {
    for (void* custom : part_dd::g_unit_scratch.custom_unit_arr)
        EXPECT_EQ(custom, nullptr) << name;
    EXPECT_EQ(part_dd::g_part_scratch.parent_table, nullptr) << name;
    EXPECT_EQ(part_dd::g_part_scratch.dep_dims_array, nullptr) << name;
    EXPECT_EQ(part_dd::g_part_scratch.quilt_list, nullptr) << name;
    for (int32_t instance = GEOM_DD_ACTIVE; instance <= GEOM_DD_EXTERNAL; ++instance) {
        geom_arrays* a = geom_dd_arrays(instance);
        EXPECT_EQ(a->srf_array, nullptr) << name << " " << instance;
        EXPECT_EQ(a->crv_array, nullptr) << name << " " << instance;
        EXPECT_EQ(a->qlt_array, nullptr) << name << " " << instance;
        EXPECT_EQ(a->lo_array, nullptr) << name << " " << instance;
    }
}

} // namespace

// Files whose units section fills the custom units and whose read then fails further on.
TEST(ModelReadScratch, AFailedReadLeavesNoCustomUnitsOrTablesInScratch) {
    for (const char* name :
         {"leak-nested-list-after-failed-read", "leak-nested-lists-of-unknown-model-type"}) {
        const std::vector<uint8_t> bytes = scratch_input(name);
        ASSERT_FALSE(bytes.empty()) << name;
        ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
        ASSERT_NE(in, nullptr) << name;
        sld_part* part = nullptr;
        int32_t version = -1;
        const int rc = read_solid_keep_cur(MODEL_TYPE_PART, in, &version, &part, 1, 0);
        ugc_close_input(in);
        EXPECT_NE(rc, K_OK) << name;
        EXPECT_EQ(part, nullptr) << name;
        store_test::release_read_model(part);
        expect_scratch_empty(name);
    }
}
