// The after-read step of a feature's type block: old files' single attribute word becomes the
// first of the seven words, and a block of type 1061 suspends the pointer-to-id translation.
#include <store/dbkey_translate.h>
#include <store/feat_type_read.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

#include <gtest/gtest.h>

namespace {

// The type block's record kind as an old file's adjust leaves it: `attributes` read as one
// external word into `staged`.
struct OldBlockSchema {
    OldBlockSchema() {
        fields[0].name = "table_id";
        fields[0].kind = UGC_K_INT32;
        fields[1].name = "type";
        fields[1].kind = UGC_K_INT32;
        fields[2].name = "attributes";
        fields[2].kind = UGC_K_EXTERNAL | UGC_K_INT32;
        fields[2].ext_addr = &staged;
        record.name = "feat_type";
        record.members = fields;
        record.member_count = 3;
    }
    int32_t staged = 0;
    ugc_dd_entry fields[3];
    ugc_dd_entry record;
};

class TypeBlockAfterRead : public ::testing::Test {
protected:
    void TearDown() override { set_dbkey_translation(1); }

    static feat_type block_with(int32_t type) {
        feat_type block{};
        block.type = type;
        for (int32_t i = 0; i < FEAT_ATTR_WORDS; ++i)
            block.attributes[i] = 100 + i; // what the read left in the record's words
        return block;
    }
};

// The feature record's own type-block entry, as the schema set-up and the adjust for an old file
// leave it: the after-read step is its callback and the single word lies in its external place.
TEST_F(TypeBlockAfterRead, TheSchemasTypeBlockRunsItOnAnOldFile) {
    setup_model_schema();
    ugc_dd_entry* block_entry =
        ugc_find_dd_entry(part_dd_find_record("feature_record"), "feat_type_ptr");
    ASSERT_NE(block_entry, nullptr);
    ASSERT_EQ(block_entry->after_read, &feat_type_after_read);
    ASSERT_NE(block_entry->adjust, nullptr);
    ugc_file* file = ugc_file_create(UGC_FILE_INPUT, 300, -1, UGC_NO_VALUE);
    block_entry->adjust(block_entry, file);
    ugc_dd_entry* attributes = ugc_find_dd_entry(block_entry, "attributes");
    ASSERT_NE(attributes, nullptr);
    ASSERT_NE(attributes->ext_addr, nullptr);
    *static_cast<int32_t*>(attributes->ext_addr) = 0x24; // what the engine read

    feat_type block = block_with(1061);
    EXPECT_EQ(block_entry->after_read(&block, block_entry, file), 0);
    const int32_t expected[FEAT_ATTR_WORDS] = {0x24, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < FEAT_ATTR_WORDS; ++i)
        EXPECT_EQ(block.attributes[i], expected[i]) << i;
    EXPECT_EQ(set_dbkey_translation(1), 0);
    ugc_file_dispose(&file);
    setup_model_schema(); // back to the current form for the tests after
}

TEST_F(TypeBlockAfterRead, OldFileSingleWordBecomesTheFirstOfSeven) {
    OldBlockSchema schema;
    schema.staged = 0x15;
    ugc_file* file = ugc_file_create(UGC_FILE_INPUT, 451, -1, UGC_NO_VALUE);
    ASSERT_NE(file, nullptr);
    feat_type block = block_with(7);

    EXPECT_EQ(feat_type_after_read(&block, &schema.record, file), 0);
    EXPECT_EQ(block.attributes[0], 0x15);
    for (int32_t i = 1; i < FEAT_ATTR_WORDS; ++i)
        EXPECT_EQ(block.attributes[i], 0) << i;
    EXPECT_EQ(block.type, 7);
    ugc_file_dispose(&file);
}

TEST_F(TypeBlockAfterRead, CurrentFileKeepsItsArray) {
    OldBlockSchema schema;
    schema.staged = 0x15;
    for (int32_t version : {452, 1400}) {
        ugc_file* file = ugc_file_create(UGC_FILE_INPUT, version, -1, UGC_NO_VALUE);
        ASSERT_NE(file, nullptr);
        feat_type block = block_with(7);
        EXPECT_EQ(feat_type_after_read(&block, &schema.record, file), 0);
        for (int32_t i = 0; i < FEAT_ATTR_WORDS; ++i)
            EXPECT_EQ(block.attributes[i], 100 + i) << version << " word " << i;
        ugc_file_dispose(&file);
    }
}

TEST_F(TypeBlockAfterRead, OnlyType1061SuspendsTranslation) {
    const struct {
        int32_t version;
        int32_t type;
        int expected_switch;
    } cases[] = {{1400, 1061, 0}, {451, 1061, 0}, {1400, 1060, 1}, {1400, 1062, 1}, {451, 0, 1}};
    OldBlockSchema schema;
    for (const auto& c : cases) {
        set_dbkey_translation(1);
        ugc_file* file = ugc_file_create(UGC_FILE_INPUT, c.version, -1, UGC_NO_VALUE);
        feat_type block = block_with(c.type);
        EXPECT_EQ(feat_type_after_read(&block, &schema.record, file), 0);
        EXPECT_EQ(set_dbkey_translation(1), c.expected_switch) << c.type << " " << c.version;
        ugc_file_dispose(&file);
    }
}

TEST_F(TypeBlockAfterRead, NullBlockIsRefusedWithoutTouchingTheSwitch) {
    ugc_file* file = ugc_file_create(UGC_FILE_INPUT, 451, -1, UGC_NO_VALUE);
    EXPECT_EQ(feat_type_after_read(nullptr, nullptr, file), 0);
    EXPECT_EQ(set_dbkey_translation(1), 1);
    ugc_file_dispose(&file);
}

} // namespace
