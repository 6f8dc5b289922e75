#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ---------------------------------------------------------------------------------------------
// Kind words and the entry's layout

TEST(UgcDdKind, KindWordsOfStoredRecordsAreTheSumOfTheirNamedBits) {
    struct Case {
        int32_t word; // as a schema table writes it
        int32_t bits;
    };
    const Case cases[] = {
        {0x11, UGC_K_XAR | UGC_K_INT32},
        {0x41, UGC_K_COUNTED | UGC_K_INT32},
        {0x81, UGC_K_FILE_LEN | UGC_K_INT32},
        {0x40a, UGC_K_PTR | UGC_K_WCHAR},
        {0x410, UGC_K_PTR | UGC_K_XAR},
        {0xc00, UGC_K_PTR | UGC_K_NOT_WRITTEN},
        {0x1801, UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN | UGC_K_INT32},
        {0x2400, UGC_K_CHOICE | UGC_K_PTR},
        {0x4001, UGC_K_ATTR_4000 | UGC_K_INT32},
        {0x8400, UGC_K_CHAINED | UGC_K_PTR},
        {0x10400, UGC_K_HUGE | UGC_K_PTR},
        {0x41010, UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_XAR},
        {0x41021, UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_INT32},
        {0x51001, UGC_K_HUGE | UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_INT32},
        {0x51400, UGC_K_HUGE | UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_PTR},
        {0x400022, UGC_K_ATTR_400000 | UGC_K_FIXED | UGC_K_DOUBLE},
        {0x2008400, UGC_K_ATTR_2000000 | UGC_K_CHAINED | UGC_K_PTR},
        {0x2000400, UGC_K_ATTR_2000000 | UGC_K_PTR},
        {0x5, UGC_K_INT16},
        {0x7, UGC_K_INT8},
        {0xb, UGC_K_RECPTR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.word, c.bits) << std::hex << c.word;
    // The element type is the low four bits, whatever form bits lie above.
    EXPECT_EQ(0x51001 & UGC_K_TYPE_MASK, UGC_K_INT32);
    EXPECT_EQ(0x40a & UGC_K_TYPE_MASK, UGC_K_WCHAR);
    // The include, conditional and text-value attributes are bits of their own.
    EXPECT_EQ(UGC_K_INCLUDE, 0x80000);
    EXPECT_EQ(UGC_K_CONDITIONAL, 0x100000);
    EXPECT_EQ(UGC_K_TEXT_VALUE, 0x800000);
}

TEST(UgcDdEntry, MembersLieInTheirDeclaredOrder) {
    const size_t offsets[] = {
        offsetof(ugc_dd_entry, name),          offsetof(ugc_dd_entry, kind),
        offsetof(ugc_dd_entry, default_text),  offsetof(ugc_dd_entry, dim1),
        offsetof(ugc_dd_entry, dim2),          offsetof(ugc_dd_entry, dim3),
        offsetof(ugc_dd_entry, reserved),      offsetof(ugc_dd_entry, count_field),
        offsetof(ugc_dd_entry, on_read_start), offsetof(ugc_dd_entry, after_read),
        offsetof(ugc_dd_entry, before_write),  offsetof(ugc_dd_entry, after_write),
        offsetof(ugc_dd_entry, elem_size),     offsetof(ugc_dd_entry, members),
        offsetof(ugc_dd_entry, member_count),  offsetof(ugc_dd_entry, adjust),
        offsetof(ugc_dd_entry, select),        offsetof(ugc_dd_entry, ext_addr),
        offsetof(ugc_dd_entry, mem_offset),    offsetof(ugc_dd_entry, extra),
        offsetof(ugc_dd_entry, section_addr),  offsetof(ugc_dd_entry, extra9),
    };
    for (size_t i = 1; i < std::size(offsets); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "member " << i;
    // Words 20 to 26, then the section-address callback as the eighth further word.
    EXPECT_EQ(std::size(ugc_dd_entry{}.extra), 7u);
    EXPECT_EQ(offsetof(ugc_top_entry, entry), 0u);
}

// ---------------------------------------------------------------------------------------------
// A part record and its schema, built as the kernel builds "Solid": a static list of field
// names in stored order that code then defines and places.

struct test_part {
    int32_t id;
    int32_t type;
    void* tab_key_struct;
    int32_t* attrib_array;
    int32_t layer_count;
    double rel_part_eps;
    double outline[2][3];
    void* first_feat_ptr;
};

ugc_section_row g_solid_rows[2] = {
    {u"BasicData", nullptr, 0x1},
    {u"BasicText", nullptr, 0x2},
};

class SolidSchema : public testing::Test {
protected:
    static constexpr const char* kNames[] = {"tmp_dtm_prt",  "tab_key_struct", "type",
                                             "layer_count",  "rel_part_eps",   "outline",
                                             "attrib_array", "first_feat_ptr", "user_attr"};
    static constexpr int32_t kCount = static_cast<int32_t>(std::size(kNames));

    void SetUp() override {
        for (int32_t i = 0; i < kCount; ++i)
            fields[i].name = kNames[i];
        solid.entry = {.name = "Solid",
                       .kind = UGC_K_PTR,
                       .default_text = "NULL",
                       .elem_size = static_cast<int32_t>(sizeof(test_part)),
                       .members = fields,
                       .member_count = kCount};
        solid.rows = g_solid_rows;
        solid.row_count = 2;
        solid.long_term_vers[0] = 260;
        solid.long_term_vers[1] = 1;
        solid.long_term_vers[2] = 729;
    }

    std::vector<unsigned char> snapshot() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(fields);
        return {bytes, bytes + sizeof(fields)};
    }

    ugc_dd_entry fields[kCount] = {};
    ugc_top_entry solid = {};
    ugc_dd_entry* record() { return &solid.entry; }
};

TEST_F(SolidSchema, TopEntryIsFollowedByItsSectionTable) {
    // The engine reaches the section table from the record entry it is given.
    const auto* top = reinterpret_cast<const ugc_top_entry*>(record());
    ASSERT_EQ(top->row_count, 2);
    EXPECT_EQ(std::u16string(top->rows[1].tag), u"BasicText");
    EXPECT_EQ(top->rows[1].bit, 0x2);
    EXPECT_EQ(top->long_term_vers[2], 729);
}

TEST_F(SolidSchema, FindsEachFieldByItsStoredName) {
    for (int32_t i = 0; i < kCount; ++i)
        EXPECT_EQ(ugc_find_dd_entry(record(), kNames[i]), &fields[i]) << kNames[i];
}

TEST_F(SolidSchema, NamesCompareExactly) {
    for (const char* near : {"Type", "typ", "type ", "types", "", "rel_part_eps\n", "outline_"})
        EXPECT_EQ(ugc_find_dd_entry(record(), near), nullptr) << '"' << near << '"';
}

TEST_F(SolidSchema, ReplaceGivesTheDefinitionKeepsTheStoredNameAndSetsThePlace) {
    const char* stored_name = fields[4].name;
    ugc_dd_entry eps = {.name = "eps_definition", .kind = UGC_K_DOUBLE, .default_text = "0.0012"};
    ugc_dd_entry outline = {.name = "outline_definition",
                            .kind = UGC_K_FIXED | UGC_K_DOUBLE,
                            .default_text = "0.0",
                            .dim1 = 2,
                            .dim2 = 3};
    const auto before = snapshot();

    ugc_dd_entry* field =
        ugc_replace_entry(record(), "rel_part_eps", &eps, offsetof(test_part, rel_part_eps));
    ASSERT_EQ(field, &fields[4]);
    EXPECT_EQ(field->name, stored_name);
    EXPECT_EQ(field->kind, UGC_K_DOUBLE);
    EXPECT_STREQ(field->default_text, "0.0012");
    EXPECT_EQ(field->mem_offset, static_cast<int32_t>(offsetof(test_part, rel_part_eps)));

    field = ugc_replace_entry(record(), "outline", &outline, offsetof(test_part, outline));
    ASSERT_EQ(field, &fields[5]);
    EXPECT_STREQ(field->name, "outline");
    EXPECT_EQ(field->kind, 0x22);
    EXPECT_EQ(field->dim1, 2);
    EXPECT_EQ(field->dim2, 3);
    EXPECT_EQ(field->mem_offset, static_cast<int32_t>(offsetof(test_part, outline)));

    // The other fields are untouched.
    const auto after = snapshot();
    for (int32_t i : {0, 1, 2, 3, 6, 7, 8})
        EXPECT_EQ(std::memcmp(&before[i * sizeof(ugc_dd_entry)], &after[i * sizeof(ugc_dd_entry)],
                              sizeof(ugc_dd_entry)),
                  0)
            << kNames[i];
}

TEST_F(SolidSchema, ReplaceTakesTheWholeDefinition) {
    // Callbacks, member list and external place come with the definition; a later replace
    // drops what the earlier definition had.
    static int32_t scratch = 0;
    ugc_dd_entry attrib = {.kind = UGC_K_XAR | UGC_K_INT32, .default_text = "NULL", .dim1 = 4};
    ugc_dd_entry external = {.kind = UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_INT32,
                             .default_text = "0",
                             .count_field = "par_size",
                             .ext_addr = &scratch};
    ugc_dd_entry* field = ugc_replace_entry(record(), "attrib_array", &external, 8);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->ext_addr, &scratch);
    EXPECT_STREQ(field->count_field, "par_size");

    field = ugc_replace_entry(record(), "attrib_array", &attrib, offsetof(test_part, attrib_array));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, 0x11);
    EXPECT_EQ(field->dim1, 4);
    EXPECT_EQ(field->ext_addr, nullptr);
    EXPECT_EQ(field->count_field, nullptr);
}

TEST_F(SolidSchema, NullDefinitionOnlyPlacesAndNegativeOffsetKeepsThePlace) {
    ugc_dd_entry* field =
        ugc_replace_entry(record(), "tab_key_struct", nullptr, offsetof(test_part, tab_key_struct));
    ASSERT_EQ(field, &fields[1]);
    EXPECT_EQ(field->kind, 0);
    EXPECT_EQ(field->mem_offset, static_cast<int32_t>(offsetof(test_part, tab_key_struct)));

    // An adjust that changes the definition per file keeps the place given at start-up.
    ugc_dd_entry key_table = {.kind = UGC_K_PTR, .default_text = "NULL", .mem_offset = 999};
    field = ugc_replace_entry(record(), "tab_key_struct", &key_table, -1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, UGC_K_PTR);
    EXPECT_EQ(field->mem_offset, static_cast<int32_t>(offsetof(test_part, tab_key_struct)));
}

TEST_F(SolidSchema, UnknownNameChangesNothingAndAnswersNull) {
    ugc_dd_entry cache = {.kind = UGC_K_PTR, .default_text = "NULL"};
    const auto before = snapshot();
    const ugc_dd_entry record_before = *record();
    EXPECT_EQ(ugc_replace_entry(record(), "id_owner_cache", &cache, 16), nullptr);
    EXPECT_EQ(ugc_replace_entry(record(), "id_owner_cache", nullptr, 16), nullptr);
    EXPECT_EQ(ugc_load_entry(record(), "gen_info", &cache), nullptr);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(std::memcmp(&record_before, record(), sizeof(ugc_dd_entry)), 0);
}

TEST_F(SolidSchema, NeedToReplaceUntilDefined) {
    for (int32_t i = 0; i < kCount; ++i)
        EXPECT_EQ(ugc_need_to_replace_entry(&fields[i]), 1) << kNames[i];

    ugc_dd_entry layer_count = {.kind = UGC_K_INT32, .default_text = "0"};
    ugc_replace_entry(record(), "layer_count", &layer_count, offsetof(test_part, layer_count));
    EXPECT_EQ(ugc_need_to_replace_entry(ugc_find_dd_entry(record(), "layer_count")), 0);
    // Placing a field does not define it.
    ugc_replace_entry(record(), "type", nullptr, offsetof(test_part, type));
    EXPECT_EQ(ugc_need_to_replace_entry(ugc_find_dd_entry(record(), "type")), 1);
    // Kind 0 with a member list is a sub-record embedded in the record: defined.
    ugc_dd_entry unit_fields[2] = {{.name = "basic_unit", .kind = UGC_K_INT32},
                                   {.name = "scale", .kind = UGC_K_FIXED | UGC_K_DOUBLE}};
    ugc_dd_entry unit_def = {
        .name = "unit_def", .kind = 0, .members = unit_fields, .member_count = 2};
    EXPECT_EQ(ugc_need_to_replace_entry(&unit_def), 0);
    EXPECT_EQ(ugc_need_to_replace_entry(record()), 0);
}

// A chained list whose next field is the record kind itself, as the feature list is.
TEST(UgcDdEntry, ReplaceByTheRecordItselfBuildsAChainedList) {
    ugc_dd_entry feature_fields[3] = {
        {.name = "id"}, {.name = "revnum"}, {.name = "next_feat_ptr"}};
    ugc_dd_entry feature = {.name = "feature_record",
                            .kind = UGC_K_CHAINED | UGC_K_PTR,
                            .default_text = "NULL",
                            .elem_size = 64,
                            .members = feature_fields,
                            .member_count = 3};
    feature.extra[4] = 1;
    ugc_dd_entry* next = ugc_replace_entry(&feature, "next_feat_ptr", &feature, 40);
    ASSERT_EQ(next, &feature_fields[2]);
    EXPECT_STREQ(next->name, "next_feat_ptr");
    EXPECT_EQ(next->kind, 0x8400);
    EXPECT_EQ(next->members, feature_fields);
    EXPECT_EQ(next->member_count, 3);
    EXPECT_EQ(next->mem_offset, 40);
    // The chain's record is found again through the field.
    EXPECT_EQ(ugc_find_dd_entry(next, "revnum"), &feature_fields[1]);

    // A field replaced by itself only moves.
    const ugc_dd_entry copy = *next;
    ASSERT_EQ(ugc_replace_entry(&feature, "next_feat_ptr", next, 48), next);
    EXPECT_EQ(next->mem_offset, 48);
    EXPECT_EQ(next->members, copy.members);
    EXPECT_EQ(next->kind, copy.kind);
    EXPECT_EQ(next->name, copy.name);
}

// ---------------------------------------------------------------------------------------------
// Include fields

int g_gen_info_reads = 0;
int gen_info_after_read(void*, ugc_dd_entry*, ugc_file*) {
    return ++g_gen_info_reads, 0;
}
ugc_dd_entry* gen_info_adjust(ugc_dd_entry* entry, ugc_file*) {
    return entry;
}

TEST(UgcDdEntry, LoadEntryIncludesASharedSubRecord) {
    ugc_dd_entry gen_info_fields[3] = {
        {.name = "font", .kind = UGC_K_CONDITIONAL | UGC_K_INT32, .default_text = "0"},
        {.name = "color", .kind = UGC_K_CONDITIONAL | UGC_K_INT32, .default_text = "0"},
        {.name = "width", .kind = UGC_K_CONDITIONAL | UGC_K_DOUBLE, .default_text = "0.0"}};
    const ugc_dd_entry gen_info = {.name = "gen_info",
                                   .kind = 0,
                                   .after_read = &gen_info_after_read,
                                   .elem_size = 24,
                                   .members = gen_info_fields,
                                   .member_count = 3,
                                   .adjust = &gen_info_adjust};
    ugc_dd_entry segment_fields[3] = {
        {.name = "type", .kind = UGC_K_INT32, .default_text = "0", .mem_offset = 0},
        {.name = "gen_info", .kind = UGC_K_INCLUDE, .mem_offset = 8},
        {.name = "ext_id", .kind = UGC_K_INT32, .default_text = "-1", .mem_offset = 32}};
    ugc_dd_entry segment = {.name = "Segtab", .members = segment_fields, .member_count = 3};

    ugc_dd_entry* field = ugc_load_entry(&segment, "gen_info", &gen_info);
    ASSERT_EQ(field, &segment_fields[1]);
    EXPECT_EQ(field->members, gen_info_fields);
    EXPECT_EQ(field->member_count, 3);
    EXPECT_EQ(field->elem_size, 24);
    EXPECT_EQ(field->after_read, &gen_info_after_read);
    EXPECT_EQ(field->adjust, &gen_info_adjust);
    // The field keeps what makes it an include at its place in the segment.
    EXPECT_EQ(field->kind, UGC_K_INCLUDE);
    EXPECT_EQ(field->mem_offset, 8);
    EXPECT_STREQ(field->name, "gen_info");
    EXPECT_EQ(ugc_find_dd_entry(field, "color"), &gen_info_fields[1]);
    EXPECT_EQ(ugc_need_to_replace_entry(field), 0);
    // Its neighbours are untouched.
    EXPECT_EQ(segment_fields[2].members, nullptr);
    EXPECT_EQ(segment_fields[2].mem_offset, 32);
}

TEST(UgcDdEntry, BadArgumentsAreReportedAndAnswerNull) {
    ugc_dd_entry fields[1] = {{.name = "a"}};
    ugc_dd_entry good = {.name = "rec", .members = fields, .member_count = 1};
    ugc_dd_entry no_list = {.name = "broken", .members = nullptr, .member_count = 3};
    ugc_dd_entry negative = {.name = "broken", .members = fields, .member_count = -1};
    struct Case {
        ugc_dd_entry* record;
        const char* name;
    };
    const Case cases[] = {{nullptr, "a"}, {&good, nullptr}, {&no_list, "a"}, {&negative, "a"}};
    for (const Case& c : cases) {
        CaptureStderr();
        EXPECT_EQ(ugc_find_dd_entry(c.record, c.name), nullptr);
        EXPECT_EQ(ugc_replace_entry(c.record, c.name, &good, 0), nullptr);
        EXPECT_EQ(ugc_load_entry(c.record, c.name, &good), nullptr);
        const std::string report = GetCapturedStderr();
        EXPECT_NE(report.find("ugc_find_dd_entry"), std::string::npos) << report;
        EXPECT_NE(report.find("ugc_replace_entry"), std::string::npos) << report;
        EXPECT_NE(report.find("ugc_load_entry"), std::string::npos) << report;
    }
    CaptureStderr();
    EXPECT_EQ(ugc_load_entry(&good, "a", nullptr), nullptr);
    EXPECT_EQ(ugc_need_to_replace_entry(nullptr), 0);
    const std::string report = GetCapturedStderr();
    EXPECT_NE(report.find("ugc_load_entry"), std::string::npos) << report;
    EXPECT_NE(report.find("ugc_need_to_replace_entry"), std::string::npos) << report;
    EXPECT_EQ(fields[0].members, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The file context

struct FileHolder {
    ugc_file* file;
    explicit FileHolder(ugc_file* f) : file(f) {}
    ~FileHolder() { ugc_file_dispose(&file); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
};

TEST(UgcFile, AnswersWhatItWasOpenedWith) {
    FileHolder in(ugc_file_create(UGC_FILE_INPUT, 821, 29, 32));
    ASSERT_NE(in.file, nullptr);
    EXPECT_EQ(ugc_file_get_version(in.file), 821);
    EXPECT_EQ(ugc_file_get_retr_version(in.file), 29);
    EXPECT_EQ(ugc_file_get_prod_id(in.file), 32);
    EXPECT_EQ(ugc_file_is_input(in.file), 1);
    EXPECT_EQ(ugc_file_is_output(in.file), 0);

    // On output the version is the one being written; without a retrieval version of its own
    // the file is retrieved at that version.
    FileHolder out(ugc_file_create(UGC_FILE_OUTPUT, 1404, -1, -1));
    ASSERT_NE(out.file, nullptr);
    EXPECT_EQ(ugc_file_get_version(out.file), 1404);
    EXPECT_EQ(ugc_file_get_retr_version(out.file), 1404);
    EXPECT_EQ(ugc_file_get_prod_id(out.file), UGC_NO_VALUE);
    EXPECT_EQ(ugc_file_is_input(out.file), 0);
    EXPECT_EQ(ugc_file_is_output(out.file), 1);
}

TEST(UgcFile, BadArgumentsAreReported) {
    CaptureStderr();
    EXPECT_EQ(ugc_file_create(7, 100, 100, 32), nullptr);
    EXPECT_EQ(ugc_file_create(UGC_FILE_INPUT, -5, 100, 32), nullptr);
    EXPECT_EQ(ugc_file_get_version(nullptr), UGC_NO_VALUE);
    EXPECT_EQ(ugc_file_get_retr_version(nullptr), UGC_NO_VALUE);
    EXPECT_EQ(ugc_file_get_prod_id(nullptr), UGC_NO_VALUE);
    const std::string report = GetCapturedStderr();
    for (const char* routine : {"ugc_file_create", "ugc_file_get_version",
                                "ugc_file_get_retr_version", "ugc_file_get_prod_id"})
        EXPECT_NE(report.find(routine), std::string::npos) << routine;
    EXPECT_EQ(ugc_file_is_input(nullptr), 0);
    EXPECT_EQ(ugc_file_is_output(nullptr), 0);
    ugc_file_dispose(nullptr);
    ugc_file* empty = nullptr;
    ugc_file_dispose(&empty);
}

TEST(UgcFile, ReleaseInForceIsThatOfTheInputBeingHandled) {
    // With no model being read the current release is in force: nothing is older.
    for (int32_t release : {-1, 0, 456, 999999999})
        EXPECT_EQ(trl_vers_is_less(release), 0) << release;
    {
        FileHolder outer(ugc_file_create(UGC_FILE_INPUT, 500, 300, 32));
        EXPECT_EQ(trl_vers_is_less(456), 1);
        EXPECT_EQ(trl_vers_is_less(301), 1);
        EXPECT_EQ(trl_vers_is_less(300), 0);
        EXPECT_EQ(trl_vers_is_less(73), 0);
        {
            // A component read inside the model is the one handled until it is closed; writing
            // a file changes nothing.
            FileHolder inner(ugc_file_create(UGC_FILE_INPUT, 1400, 1400, 32));
            FileHolder out(ugc_file_create(UGC_FILE_OUTPUT, 200, 200, 32));
            EXPECT_EQ(trl_vers_is_less(456), 0);
            EXPECT_EQ(trl_vers_is_less(1401), 1);
        }
        EXPECT_EQ(trl_vers_is_less(456), 1);
    }
    EXPECT_EQ(trl_vers_is_less(456), 0);
}

// ---------------------------------------------------------------------------------------------
// Per-file adjust callbacks written the way the kernel writes them

// Parent ids of old files were an array counted by par_size.
ugc_dd_entry g_par_id_counted = {
    .kind = UGC_K_COUNTED | UGC_K_INT32, .default_text = "NULL", .count_field = "par_size"};
ugc_dd_entry g_par_id_xar = {.kind = UGC_K_XAR | UGC_K_INT32, .default_text = "NULL"};

ugc_dd_entry* fid_tab_adjust(ugc_dd_entry* record, ugc_file* file) {
    const int32_t version = ugc_file_get_version(file);
    const bool counted = version < 21 || version == 25;
    ugc_replace_entry(record, "par_id_tab", counted ? &g_par_id_counted : &g_par_id_xar, -1);
    return nullptr;
}

TEST(UgcAdjust, ParentIdsAreACountedArrayOnlyInVersionsUpTo20And25) {
    ugc_dd_entry fields[3] = {
        {.name = "par_size", .kind = 0x1801, .default_text = "0"},
        {.name = "par_id_tab"},
        {.name = "cr_flags_xar", .kind = UGC_K_XAR | UGC_K_INT32, .default_text = "NULL"}};
    ugc_dd_entry fid_tab = {.name = "Fid_tab",
                            .kind = UGC_K_ATTR_2000000 | UGC_K_PTR,
                            .members = fields,
                            .member_count = 3,
                            .adjust = &fid_tab_adjust};
    ASSERT_NE(ugc_replace_entry(&fid_tab, "par_id_tab", nullptr, 24), nullptr);

    struct Case {
        int32_t version;
        bool counted;
    };
    const Case cases[] = {
        {1, true},   {20, true},   {21, false},   {24, false}, {25, true},
        {26, false}, {950, false}, {1400, false}, {20, true}}; // back to an old file after newer
                                                               // ones
    for (const Case& c : cases) {
        FileHolder in(ugc_file_create(UGC_FILE_INPUT, c.version, c.version, 32));
        fid_tab.adjust(&fid_tab, in.file);
        const ugc_dd_entry* field = ugc_find_dd_entry(&fid_tab, "par_id_tab");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->kind, c.counted ? 0x41 : 0x11) << c.version;
        if (c.counted)
            EXPECT_STREQ(field->count_field, "par_size") << c.version;
        else
            EXPECT_EQ(field->count_field, nullptr) << c.version;
        EXPECT_STREQ(field->name, "par_id_tab");
        EXPECT_EQ(field->mem_offset, 24) << c.version;
    }
}

int32_t product_32() {
    return 32;
}

// Material and mass fields of old files written by this product are not in the file.
ugc_dd_entry* basic_text_adjust(ugc_dd_entry* record, ugc_file* file) {
    auto product = reinterpret_cast<int32_t (*)()>(tal_call("get_quarnel_product_id"));
    const bool absent =
        ugc_file_get_version(file) <= 1161 && ugc_file_get_prod_id(file) == product();
    for (const char* name : {"mat_name_ptr", "material_arr", "assem_mass_prop_ptr", "mass_prop_ptr",
                             "assign_mp_ptr"}) {
        ugc_dd_entry* field = ugc_find_dd_entry(record, name);
        if (field == nullptr)
            continue;
        if (absent)
            field->kind |= UGC_K_ABSENT;
        else
            field->kind &= ~UGC_K_ABSENT;
    }
    return nullptr;
}

TEST(UgcAdjust, AbsentBitFollowsTheFileVersionAndProduct) {
    ASSERT_NE(tal_bind("get_quarnel_product_id", reinterpret_cast<tal_func>(&product_32)), 0);
    // The adjust is shared: the second record lists only some of the fields it touches.
    ugc_dd_entry view_fields[3] = {{.name = "mat_name_ptr", .kind = 0x40a},
                                   {.name = "user_attr"},
                                   {.name = "material_arr", .kind = 0x410}};
    ugc_dd_entry view = {.name = "Sld_BasicText",
                         .kind = UGC_K_PTR,
                         .members = view_fields,
                         .member_count = 3,
                         .adjust = &basic_text_adjust};
    ugc_dd_entry solid_fields[2] = {{.name = "mass_prop_ptr", .kind = UGC_K_PTR},
                                    {.name = "frst_geom_ptr", .kind = UGC_K_INT32}};
    ugc_dd_entry solid = {.name = "Solid",
                          .kind = UGC_K_PTR,
                          .members = solid_fields,
                          .member_count = 2,
                          .adjust = &basic_text_adjust};

    struct Case {
        int32_t mode;
        int32_t version;
        int32_t product;
        bool absent;
    };
    const Case cases[] = {
        {UGC_FILE_INPUT, 1161, 32, true},  {UGC_FILE_INPUT, 1162, 32, false},
        {UGC_FILE_OUTPUT, 1000, 32, true}, {UGC_FILE_INPUT, 1000, 7, false},
        {UGC_FILE_OUTPUT, 1161, 32, true}, {UGC_FILE_OUTPUT, 1404, 32, false},
        {UGC_FILE_INPUT, 1161, -1, false},
    };
    for (const Case& c : cases) {
        FileHolder f(ugc_file_create(c.mode, c.version, -1, c.product));
        view.adjust(&view, f.file);
        solid.adjust(&solid, f.file);
        const int32_t bit = c.absent ? UGC_K_ABSENT : 0;
        EXPECT_EQ(view_fields[0].kind, 0x40a | bit) << c.version << " " << c.product;
        EXPECT_EQ(view_fields[2].kind, 0x410 | bit) << c.version << " " << c.product;
        EXPECT_EQ(solid_fields[0].kind, UGC_K_PTR | bit) << c.version << " " << c.product;
        EXPECT_EQ(view_fields[1].kind, 0);
        EXPECT_EQ(solid_fields[1].kind, UGC_K_INT32);
    }
}

// ---------------------------------------------------------------------------------------------
// Solid retrieval state

struct RetrievalLog {
    std::vector<std::string> events; // "<name> create" / "<name> free"
    int live = 0;
    bool fail_create = false;
};
RetrievalLog g_log;

struct RetrievalState {
    int32_t kind;
    int32_t serial;
};

int state_a(void** slot, int32_t mode) {
    static int32_t serial = 0;
    if (mode == TAL_SRET_CREATE) {
        auto* state = static_cast<RetrievalState*>(getmem(sizeof(RetrievalState)));
        state->kind = 1001;
        state->serial = ++serial;
        *slot = state;
        ++g_log.live;
        g_log.events.push_back("a create");
        return g_log.fail_create ? 5 : 0;
    }
    relmem(slot);
    --g_log.live;
    g_log.events.push_back("a free");
    return 0;
}

int state_b(void** slot, int32_t mode) {
    if (mode == TAL_SRET_CREATE) {
        *slot = getmem(16);
        ++g_log.live;
        g_log.events.push_back("b create");
        return 0;
    }
    relmem(slot);
    --g_log.live;
    g_log.events.push_back("b free");
    return 0;
}

class SolidRetrieval : public testing::Test {
protected:
    void SetUp() override {
        g_log = {};
        ASSERT_EQ(tal_solid_retr_register(&state_a, 0), UGC_OK);
        ASSERT_EQ(tal_solid_retr_register(&state_b, 1), UGC_OK);
    }
    // The events of our two callbacks (other registrations of the process may run as well).
    std::vector<std::string> events() const { return g_log.events; }
};

TEST_F(SolidRetrieval, EachFileGetsItsOwnStateCreatedOnceAndFreedWithTheFile) {
    FileHolder one(ugc_file_create(UGC_FILE_INPUT, 1400, -1, 32));
    FileHolder two(ugc_file_create(UGC_FILE_OUTPUT, 1400, -1, 32));
    EXPECT_EQ(tal_get_solid_retr_info(one.file), nullptr);

    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(one.file), UGC_OK);
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(two.file), UGC_OK);
    EXPECT_EQ(events(), (std::vector<std::string>{"a create", "b create", "a create", "b create"}));
    const tal_sret_info* info_one = tal_get_solid_retr_info(one.file);
    ASSERT_NE(info_one, nullptr);
    auto* a_one = static_cast<RetrievalState*>(tal_get_solid_retr_info_data(info_one, &state_a));
    auto* a_two = static_cast<RetrievalState*>(
        tal_get_solid_retr_info_data(tal_get_solid_retr_info(two.file), &state_a));
    ASSERT_NE(a_one, nullptr);
    ASSERT_NE(a_two, nullptr);
    EXPECT_NE(a_one, a_two);
    EXPECT_EQ(a_one->kind, 1001);
    EXPECT_NE(tal_get_solid_retr_info_data(info_one, &state_b), nullptr);

    // Set up again when not empty: the same state.
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(one.file), UGC_OK);
    EXPECT_EQ(tal_get_solid_retr_info_data(tal_get_solid_retr_info(one.file), &state_a), a_one);
    EXPECT_EQ(g_log.live, 4);

    ugc_file_dispose(&one.file);
    EXPECT_EQ(one.file, nullptr);
    EXPECT_EQ(g_log.live, 2);
    ugc_file_dispose(&two.file);
    EXPECT_EQ(g_log.live, 0);
    // Freed newest first, with a mode other than create.
    const std::vector<std::string> all = events();
    const std::vector<std::string> tail(all.end() - 4, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"b free", "a free", "b free", "a free"}));
}

TEST_F(SolidRetrieval, SetUpAfreshFreesTheOldStateFirst) {
    FileHolder in(ugc_file_create(UGC_FILE_INPUT, 1400, -1, 32));
    ASSERT_EQ(tal_setup_solid_retr_info(in.file), UGC_OK);
    auto* first = static_cast<RetrievalState*>(
        tal_get_solid_retr_info_data(tal_get_solid_retr_info(in.file), &state_a));
    ASSERT_NE(first, nullptr);
    const int32_t first_serial = first->serial;
    g_log.events.clear();
    ASSERT_EQ(tal_setup_solid_retr_info(in.file), UGC_OK);
    EXPECT_EQ(events(), (std::vector<std::string>{"b free", "a free", "a create", "b create"}));
    auto* second = static_cast<RetrievalState*>(
        tal_get_solid_retr_info_data(tal_get_solid_retr_info(in.file), &state_a));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->serial, first_serial);
    EXPECT_EQ(g_log.live, 2);
}

TEST_F(SolidRetrieval, RegisteringAgainKeepsOneSlot) {
    ASSERT_EQ(tal_solid_retr_register(&state_a, 1), UGC_OK);
    FileHolder in(ugc_file_create(UGC_FILE_INPUT, 1400, -1, 32));
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(in.file), UGC_OK);
    EXPECT_EQ(events(), (std::vector<std::string>{"a create", "b create"}));
}

TEST_F(SolidRetrieval, FailuresAreReportedAndNothingLeaks) {
    CaptureStderr();
    EXPECT_EQ(tal_solid_retr_register(nullptr, 0), UGC_ERROR);
    EXPECT_EQ(tal_setup_solid_retr_info_if_empty(nullptr), UGC_ERROR);
    EXPECT_EQ(tal_setup_solid_retr_info(nullptr), UGC_ERROR);
    EXPECT_EQ(tal_get_solid_retr_info(nullptr), nullptr);
    EXPECT_EQ(tal_get_solid_retr_info_data(nullptr, &state_a), nullptr);

    // A callback that fails still hands over what it made; the file frees it.
    FileHolder in(ugc_file_create(UGC_FILE_INPUT, 1400, -1, 32));
    g_log.fail_create = true;
    EXPECT_EQ(tal_setup_solid_retr_info_if_empty(in.file), UGC_ERROR);
    g_log.fail_create = false;
    const std::string report = GetCapturedStderr();
    for (const char* routine : {"tal_solid_retr_register", "tal_setup_solid_retr_info_if_empty",
                                "tal_setup_solid_retr_info"})
        EXPECT_NE(report.find(routine), std::string::npos) << routine;
    EXPECT_EQ(events(), (std::vector<std::string>{"a create", "b create"}));
    ugc_file_dispose(&in.file);
    EXPECT_EQ(g_log.live, 0);
}

int late_creates = 0;
int late_state(void** slot, int32_t mode) {
    if (mode == TAL_SRET_CREATE) {
        *slot = getmem(8);
        ++late_creates;
    } else {
        relmem(slot);
    }
    return 0;
}

TEST_F(SolidRetrieval, ACallbackRegisteredLaterServesFilesSetUpLater) {
    FileHolder early(ugc_file_create(UGC_FILE_INPUT, 1400, -1, 32));
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(early.file), UGC_OK);
    ASSERT_EQ(tal_solid_retr_register(&late_state, 0), UGC_OK);
    EXPECT_EQ(tal_get_solid_retr_info_data(tal_get_solid_retr_info(early.file), &late_state),
              nullptr);
    FileHolder late(ugc_file_create(UGC_FILE_INPUT, 1400, -1, 32));
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(late.file), UGC_OK);
    EXPECT_NE(tal_get_solid_retr_info_data(tal_get_solid_retr_info(late.file), &late_state),
              nullptr);
    EXPECT_EQ(late_creates, 1);
}

TEST(CoreutilsSret, FreezeSymbolCharsIsKeptPerFile) {
    FileHolder before(ugc_file_create(UGC_FILE_INPUT, 870, -1, 32));
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(before.file), UGC_OK);
    ASSERT_EQ(coreutils_sret_initialize(), UGC_OK);
    ASSERT_EQ(coreutils_sret_initialize(), UGC_OK);
    // A file set up before the base library's state was registered has none.
    CaptureStderr();
    EXPECT_EQ(coreutils_sret_fp_set_freeze_symbol_chars(before.file, 1), UGC_ERROR);
    EXPECT_NE(GetCapturedStderr().find("coreutils_sret_fp_set_freeze_symbol_chars"),
              std::string::npos);
    EXPECT_EQ(coreutils_sret_fp_get_freeze_symbol_chars(before.file), 0);

    FileHolder one(ugc_file_create(UGC_FILE_INPUT, 870, -1, 32));
    FileHolder two(ugc_file_create(UGC_FILE_INPUT, 870, -1, 32));
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(one.file), UGC_OK);
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(two.file), UGC_OK);
    EXPECT_EQ(coreutils_sret_fp_get_freeze_symbol_chars(one.file), 0);
    EXPECT_EQ(coreutils_sret_fp_set_freeze_symbol_chars(one.file, 7), UGC_OK);
    EXPECT_EQ(coreutils_sret_fp_get_freeze_symbol_chars(one.file), 1);
    EXPECT_EQ(coreutils_sret_fp_get_freeze_symbol_chars(two.file), 0);
    EXPECT_EQ(coreutils_sret_fp_get_freeze_symbol_chars(nullptr), 0);
}

} // namespace
