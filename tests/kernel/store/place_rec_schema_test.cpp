// The stored placement and symbol values: entries placed at set-up and per file, the version
// rules of old instructions and plin info, the symbol value's choice and its text fix-ups, and
// the plin info records of an instruction.
#include <store/place_rec.h>
#include <store/place_rec_schema.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

using qb_test::stderr_of;

// An input file of a version, disposed of on every exit.
struct input_file {
    ugc_file* file;
    explicit input_file(int32_t version)
        : file(ugc_file_create(UGC_FILE_INPUT, version, -1, UGC_NO_VALUE)) {}
    ~input_file() { ugc_file_dispose(&file); }
};

// A placement instruction as the engine leaves it: from getmem, cleared.
place_instr* new_instr() {
    return static_cast<place_instr*>(getmem(sizeof(place_instr)));
}

plin_info* plin_of(const place_instr* instr, int32_t i) {
    return instr->plin_info_arr[i];
}

} // namespace

TEST(PlaceSchema, SetUpPlacesTheInstructionsTransformsAndCount) {
    ugc_dd_entry field = {.name = "place_rec_ptr", .mem_offset = 72};
    init_place_rec_ptr_ddt(&field);
    ugc_dd_entry* placement = placement_record_entry();
    const ugc_dd_entry* instr = ugc_find_dd_entry(placement, "place_instruction_ptrs");
    ASSERT_NE(instr, nullptr);
    EXPECT_EQ(instr->kind, 0x2000410);
    EXPECT_EQ(instr->dim1, 4);
    EXPECT_EQ(instr->mem_offset, static_cast<int32_t>(offsetof(place_rec, place_instruction_ptrs)));
    EXPECT_EQ(instr->elem_size, static_cast<int32_t>(sizeof(place_instr)));
    EXPECT_EQ(instr->after_read, &place_instr_after_read);
    EXPECT_EQ(instr->adjust, &place_instr_adjust);
    const ugc_dd_entry* count = ugc_find_dd_entry(placement, "numinstr");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->kind, 0x1801);
    EXPECT_NE(count->ext_addr, nullptr);
    const ugc_dd_entry* trf = ugc_find_dd_entry(placement, "trf_arr");
    ASSERT_NE(trf, nullptr);
    EXPECT_EQ(trf->mem_offset, static_cast<int32_t>(offsetof(place_rec, trf_arr)));
    EXPECT_EQ(trf->kind, 0);
    // The feature's field becomes the placement record in its own place, under its own name.
    EXPECT_STREQ(field.name, "place_rec_ptr");
    EXPECT_EQ(field.mem_offset, 72);
    EXPECT_EQ(field.kind, 0x2000400);
    EXPECT_EQ(field.members, placement->members);
    EXPECT_EQ(field.elem_size, static_cast<int32_t>(sizeof(place_rec)));
    // Stored order of the placement's fields.
    const char* order[] = {
        "local_sys", "own_ref_id", "orient", "numinstr", "place_instruction_ptrs",
        "trf_arr",   "local_sys2"};
    ASSERT_EQ(placement->member_count, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(placement->members[i].name, order[i]);
    EXPECT_EQ(placement->members[0].kind, 0x400022);
    init_place_rec_ptr_ddt(nullptr); // only the placement's own entries
}

TEST(PlaceSchema, PerFileTheFeaturesFieldBecomesThePlacementInItsPlace) {
    ugc_dd_entry fields[] = {{.name = "id"}, {.name = "place_rec_ptr", .mem_offset = 64}};
    ugc_dd_entry feature = {.name = "feature_record", .members = fields, .member_count = 2};
    input_file in(1400);
    ugc_dd_entry* field = ugc_re_place_rec_ptr_entry_aux(&feature, in.file);
    ASSERT_EQ(field, &fields[1]);
    EXPECT_EQ(field->mem_offset, 64);
    EXPECT_EQ(field->members, placement_record_entry()->members);
    EXPECT_EQ(field->adjust, &placement_record_adjust);
    ugc_dd_entry other = {.name = "other", .members = fields, .member_count = 1};
    EXPECT_EQ(ugc_re_place_rec_ptr_entry_aux(&other, in.file), nullptr);
    EXPECT_EQ(ugc_re_place_rec_ptr_entry_aux(nullptr, in.file), nullptr);
}

TEST(PlaceSchema, AttributeWordsByFileVersion) {
    init_place_rec_ptr_ddt(nullptr);
    ugc_dd_entry* instr = ugc_find_dd_entry(placement_record_entry(), "place_instruction_ptrs");
    ASSERT_NE(instr, nullptr);
    {
        input_file in(1300);
        place_instr_adjust(instr, in.file);
        const ugc_dd_entry* attr = ugc_find_dd_entry(instr, "attr");
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->kind, 0x21);
        EXPECT_EQ(attr->dim1, 3);
        EXPECT_EQ(attr->mem_offset, static_cast<int32_t>(offsetof(place_instr, attr)));
        EXPECT_EQ(ugc_find_dd_entry(instr, "more_info")->ext_addr, place_instr_more_info_scratch());
    }
    {
        input_file in(1299);
        place_instr_adjust(instr, in.file);
        const ugc_dd_entry* attr = ugc_find_dd_entry(instr, "attr");
        EXPECT_EQ(attr->kind, 0x1001);
        EXPECT_EQ(attr->ext_addr, place_instr_old_attr_scratch());
    }
}

TEST(PlaceSchema, OldInstructionTakesItsOneAttributeWordIntoTheFirst) {
    place_instr* instr = new_instr();
    instr->attr[1] = 0x55; // what a reader left in the words an old file does not hold
    instr->attr[2] = 0x66;
    *place_instr_old_attr_scratch() = 0x1234;
    {
        input_file in(1299);
        EXPECT_EQ(place_instr_after_read(instr, nullptr, in.file), 0);
    }
    EXPECT_EQ(instr->attr[0], 0x1234);
    EXPECT_EQ(instr->attr[1], 0);
    EXPECT_EQ(instr->attr[2], 0);
    EXPECT_EQ(*place_instr_old_attr_scratch(), 0);
    // A newer file keeps the three words it read.
    instr->attr[1] = 0x77;
    {
        input_file in(1300);
        place_instr_after_read(instr, nullptr, in.file);
    }
    EXPECT_EQ(instr->attr[1], 0x77);
    free_place_instr(instr);
}

TEST(PlaceSchema, QueryContextBitIsReportedAndClearedFromVersion1411) {
    struct row {
        int32_t version;
        bool cleared;
    } rows[] = {{1410, false}, {1411, true}, {1500, true}};
    for (const row& r : rows) {
        place_instr* instr = new_instr();
        instr->attr[1] = (1 << 24) | 0x3; // bit 56 and two others in the same word
        input_file in(r.version);
        const std::string out = stderr_of([&] { place_instr_after_read(instr, nullptr, in.file); });
        EXPECT_EQ(instr_attr_is_set(instr, 56), r.cleared ? 0 : 1) << r.version;
        EXPECT_EQ(instr->attr[1] & 0x3, 0x3) << r.version;
        EXPECT_EQ(out.find("T_PART ref attr for query context plin is not reset !") !=
                      std::string::npos,
                  r.cleared)
            << r.version;
        free_place_instr(instr);
    }
}

TEST(PlaceSchema, OldExtraRecordBecomesPlinInfoOfType1) {
    place_instr* instr = new_instr();
    auto* more = static_cast<place_more_info*>(getmem(sizeof(place_more_info)));
    more->id_type1 = 3;
    more->id_type2 = 4;
    more->offset2 = 2.5;
    *place_instr_more_info_scratch() = more;
    input_file in(900);
    place_instr_after_read(instr, nullptr, in.file);
    EXPECT_EQ(*place_instr_more_info_scratch(), nullptr);
    ASSERT_EQ(xar_count(&instr->plin_info_arr), 1);
    EXPECT_EQ(plin_of(instr, 0)->type, 1);
    EXPECT_EQ(plin_of(instr, 0)->data, more);
    EXPECT_EQ(find_plin_info(instr, 1), 1);
    // Without a scratch record nothing is added.
    place_instr_after_read(instr, nullptr, in.file);
    EXPECT_EQ(xar_count(&instr->plin_info_arr), 1);
    free_place_instr(instr);
}

TEST(PlaceSchema, PlinInfoTypesAndDataBlocksOfOldFiles) {
    struct row {
        int32_t version, type, type_after;
        bool block;
    } rows[] = {
        {1299, 68, 74, true}, {1300, 68, 68, false}, {1300, 74, 74, true},
        {1257, 53, 53, true}, {1258, 53, 53, false}, {1000, 12, 12, false},
    };
    for (const row& r : rows) {
        auto* info = static_cast<plin_info*>(getmem(sizeof(plin_info)));
        info->type = r.type;
        input_file in(r.version);
        EXPECT_EQ(plin_info_after_read(info, nullptr, in.file), 0);
        EXPECT_EQ(info->type, r.type_after) << r.version << " " << r.type;
        EXPECT_EQ(info->data != nullptr, r.block) << r.version << " " << r.type;
        if (info->data != nullptr) {
            const char zero[PLIN_DATA_BLOCK_SIZE] = {};
            EXPECT_EQ(std::memcmp(info->data, zero, sizeof zero), 0);
        }
        rlsmem(info->data);
        rlsmem(info);
    }
    // A type-74 record that has its data keeps it.
    auto* info = static_cast<plin_info*>(getmem(sizeof(plin_info)));
    info->type = 74;
    void* data = getmem(40);
    info->data = data;
    input_file in(1200);
    plin_info_after_read(info, nullptr, in.file);
    EXPECT_EQ(info->data, data);
    rlsmem(data);
    rlsmem(info);
}

TEST(PlinInfo, SameTypeTwiceKeepsOneRecord) {
    place_instr* instr = new_instr();
    EXPECT_EQ(put_plin_info(instr, 5, getmem(8)), K_OK);
    std::string out;
    out = stderr_of([&] { EXPECT_EQ(put_plin_info(instr, 5, getmem(8)), K_OK); });
    EXPECT_NE(out.find("plin info of same type exists"), std::string::npos);
    EXPECT_EQ(xar_count(&instr->plin_info_arr), 1);
    EXPECT_EQ(put_plin_info(instr, 6, getmem(8)), K_OK);
    EXPECT_EQ(xar_count(&instr->plin_info_arr), 2);
    EXPECT_EQ(find_plin_info(instr, 6), 1);
    EXPECT_EQ(find_plin_info(instr, 7), 0);
    // Types 28 and 42 and those past 99 carry no data.
    for (int32_t bad : {0, 28, 42, 100, -3}) {
        out = stderr_of([&] { EXPECT_EQ(put_plin_info(instr, bad, getmem(8)), K_INVALID_INPUT); });
        EXPECT_NE(out.find("invalid plin info type"), std::string::npos) << bad;
    }
    EXPECT_EQ(xar_count(&instr->plin_info_arr), 2);
    out = stderr_of([&] { EXPECT_EQ(find_plin_info(nullptr, 5), 0); });
    EXPECT_NE(out.find("invalid input"), std::string::npos);
    EXPECT_EQ(put_plin_info(nullptr, 5, getmem(8)), K_INVALID_INPUT);
    free_place_instr(instr);
}

TEST(PlinInfo, AttributeBitsAcrossTheThreeWords) {
    place_instr instr{};
    instr.attr[0] = 0x1;
    instr.attr[2] = static_cast<int32_t>(0x80000000u);
    EXPECT_EQ(instr_attr_is_set(&instr, 0), 1);
    EXPECT_EQ(instr_attr_is_set(&instr, 95), 1);
    EXPECT_EQ(instr_attr_is_set(&instr, 94), 0);
    EXPECT_EQ(instr_attr_is_set(&instr, -1), 0);
    EXPECT_EQ(instr_attr_is_set(&instr, 96), 0);
    EXPECT_EQ(instr_attr_is_set(nullptr, 0), 0);
    instr_attr_clear(&instr, 95);
    EXPECT_EQ(instr.attr[2], 0);
    instr_attr_clear(&instr, -1);
    instr_attr_clear(nullptr, 3);
    EXPECT_EQ(instr.attr[0], 1);
}

TEST(PlaceRecord, NewPlacementHasTheIdentityAndFreesItsInstructions) {
    place_rec* placement = alloc_place_rec();
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    EXPECT_EQ(std::memcmp(placement->local_sys, identity, sizeof identity), 0);
    EXPECT_EQ(placement->own_ref_id, -1);
    EXPECT_EQ(placement->orient, 1);
    placement->place_instruction_ptrs =
        static_cast<place_instr**>(xar_alloc(0, sizeof(place_instr*), 4));
    place_instr* instr = new_instr();
    instr->memb_id_tab1 = static_cast<int32_t*>(xar_alloc(3, sizeof(int32_t), 5));
    put_plin_info(instr, 9, getmem(16));
    xar_append(&placement->place_instruction_ptrs, 1, &instr);
    placement->trf_arr = static_cast<double(*)[4][3]>(xar_alloc(2, sizeof(double[4][3]), 1));
    free_place_rec(placement); // the leak checker sees what is not freed
}

TEST(PlaceRecord, SecondLocalSystemOfOldFilesIsDropped) {
    ugc_dd_entry* placement = placement_record_entry();
    input_file in(500);
    placement_record_adjust(placement, in.file);
    const ugc_dd_entry* sys2 = ugc_find_dd_entry(placement, "local_sys2");
    ASSERT_NE(sys2, nullptr);
    EXPECT_EQ(sys2->kind, 0x1c00);
    EXPECT_EQ(sys2->ext_addr, place_local_sys2_scratch());
    *place_local_sys2_scratch() = static_cast<double(*)[4][3]>(getmem(sizeof(double[4][3])));
    place_rec placement_rec{};
    EXPECT_EQ(placement_record_after_read(&placement_rec, placement, in.file), 0);
    EXPECT_EQ(*place_local_sys2_scratch(), nullptr);
}

// ---- Symbol values
// -------------------------------------------------------------------------------

TEST(SymbolValue, TypeChoosesTheStoredValue) {
    struct row {
        int32_t type;
        const char* alternative;
    } rows[] = {{50, "(d_val)"}, {51, "(s_val)"}, {52, "(i_val)"},  {53, "(l_val)"},
                {54, "(i_val)"}, {59, "(i_val)"}, {55, "(NO_val)"}, {9, "(NO_val)"}};
    for (const row& r : rows) {
        symbol_value_rec value{};
        value.type = r.type;
        const ugc_dd_entry* chosen = nullptr;
        const std::string out = stderr_of([&] { chosen = symbol_value_fcn(nullptr, &value); });
        ASSERT_NE(chosen, nullptr) << r.type;
        EXPECT_STREQ(chosen->name, r.alternative) << r.type;
        const bool reported =
            out.find("Invalid union member type = " + std::to_string(r.type)) != std::string::npos;
        EXPECT_EQ(reported, std::string(r.alternative) == "(NO_val)") << r.type;
    }
    // The text alternative holds 81 wide characters; the short one an int16.
    symbol_value_rec value{};
    value.type = 51;
    const ugc_dd_entry* text = symbol_value_fcn(nullptr, &value);
    EXPECT_EQ(text->members[0].kind, 0xa);
    EXPECT_EQ(text->members[0].dim1, 81);
    value.type = 53;
    EXPECT_EQ(symbol_value_fcn(nullptr, &value)->members[0].kind, 0x5);
    EXPECT_EQ(symbol_value_entry()->after_read, &symbol_value_after_read);
}

TEST(SymbolValue, LineFeedsOfTextsUpToVersion1412BecomeBlanks) {
    struct row {
        int32_t version;
        const char16_t* expected;
    } rows[] = {{1412, u"two  lines "}, {900, u"two  lines "}, {1413, u"two\n\nlines\n"}};
    for (const row& r : rows) {
        symbol_value_rec value{};
        value.type = 51;
        std::memcpy(value.value.s_val, u"two\n\nlines\n", sizeof(u"two\n\nlines\n"));
        input_file in(r.version);
        EXPECT_EQ(symbol_value_after_read(&value, nullptr, in.file), 0);
        EXPECT_EQ(std::u16string(value.value.s_val), std::u16string(r.expected)) << r.version;
    }
    // Only texts: an integer whose bytes hold a line feed is left alone.
    symbol_value_rec value{};
    value.type = 52;
    value.value.i_val = 10;
    input_file in(1000);
    symbol_value_after_read(&value, nullptr, in.file);
    EXPECT_EQ(value.value.i_val, 10);
    EXPECT_EQ(symbol_value_after_read(nullptr, nullptr, in.file), 0);
}
