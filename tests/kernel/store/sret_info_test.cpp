// The kernel's retrieval state of one open model file: its empty form, the callback that the
// base library's per-file state calls, the set-once fields and the guards.
#include <store/sret_info.h>

#include <kernel/status.h>
#include <store/part_accuracy.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/ugc_file.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Runs `body` in a development run mode and answers what it reported.
std::string sret_reports(const std::function<void()>& body) {
    const int mode = get_run_mode();
    set_run_mode(1);
    testing::internal::CaptureStderr();
    body();
    fflush(stderr);
    std::string out = testing::internal::GetCapturedStderr();
    set_run_mode(mode);
    return out;
}

// An input file whose retrieval state carries the kernel's record.
struct sret_file {
    ugc_file* file = nullptr;
    sret_file() {
        EXPECT_EQ(register_geom_sret_info(), K_OK);
        file = ugc_file_create(UGC_FILE_INPUT, 1400, -1, UGC_NO_VALUE);
        EXPECT_EQ(tal_setup_solid_retr_info_if_empty(file), UGC_OK);
    }
    ~sret_file() {
        // The part memory belongs to whoever takes the part; here nobody does.
        if (void* mem = geom_sret_fp_get_solidmem_addr(file))
            rlsmem(mem);
        ugc_file_dispose(&file);
    }
    GeomSolidRetrInfo* info() const { return geom_sret_fp_get_info(file); }
};

std::u16string repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

} // namespace

TEST(GeomSretInfo, AllocatedRecordIsEmpty) {
    GeomSolidRetrInfo* info = alloc_geom_sret_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 1001);
    EXPECT_EQ(info->size, static_cast<int32_t>(sizeof(GeomSolidRetrInfo)));
    EXPECT_EQ(info->magic1, 43707);
    EXPECT_EQ(info->magic2, 43707);
    EXPECT_EQ(info->magic3, 43707);
    EXPECT_EQ(info->cur_part, nullptr);
    EXPECT_EQ(info->part_mem, nullptr);
    EXPECT_EQ(info->cur_asm, nullptr);
    EXPECT_EQ(info->cur_feat, nullptr);
    EXPECT_EQ(info->dup_flag, 0);
    EXPECT_EQ(info->cur_retr_solid_type, -1);
    EXPECT_EQ(info->solid_name[0], 0);
    EXPECT_EQ(info->orig_model_name[0], 0);
    EXPECT_EQ(geom_sret_validate(info), 1);
    rlsmem(info);
}

TEST(GeomSretInfo, CallbackCreatesAndFreesTheSlot) {
    void* slot = nullptr;
    EXPECT_EQ(geom_sret_info_callback(&slot, TAL_SRET_CREATE), K_OK);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(static_cast<GeomSolidRetrInfo*>(slot)->magic2, GEOM_SRET_MAGIC);
    EXPECT_EQ(geom_sret_info_callback(&slot, TAL_SRET_FREE), K_OK);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(geom_sret_info_callback(nullptr, TAL_SRET_CREATE), K_INVALID_INPUT);
}

TEST(GeomSretInfo, EveryFileSetUpAfterRegistrationCarriesARecord) {
    sret_file f;
    GeomSolidRetrInfo* info = f.info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, GEOM_SRET_KIND);
    EXPECT_EQ(geom_sret_get_info_handle(tal_get_solid_retr_info(f.file), f.file), info);
    // A file whose state is not set up has none.
    ugc_file* bare = ugc_file_create(UGC_FILE_OUTPUT, 1400, -1, UGC_NO_VALUE);
    EXPECT_EQ(geom_sret_fp_get_info(bare), nullptr);
    ugc_file_dispose(&bare);
}

TEST(GeomSretInfo, InitDataSetsEachSlotOnceAndKeepsTheFirstValue) {
    sret_file f;
    GeomSolidRetrInfo* info = f.info();
    int a = 0, b = 0;
    struct row {
        int32_t slot;
        const char* message;
        std::function<void*()> field;
    } rows[] = {
        {GEOM_SOLID_RETR_CUR_PART, "GEOM_SOLID_RETR_CUR_PART : multiple initialize",
         [&] { return static_cast<void*>(info->cur_part); }},
        {GEOM_SOLID_RETR_CUR_ASM, "GEOM_SOLID_RETR_CUR_ASM : multiple initialize",
         [&] { return info->cur_asm; }},
        {GEOM_SOLID_RETR_CUR_FEAT, "GEOM_SOLID_RETR_CUR_FEAT : multiple initialize",
         [&] { return info->cur_feat; }},
    };
    for (const row& r : rows) {
        EXPECT_EQ(geom_sret_init_data(info, r.slot, &a), K_OK);
        EXPECT_EQ(r.field(), &a);
        int status = -1;
        std::string out = sret_reports([&] { status = geom_sret_init_data(info, r.slot, &b); });
        EXPECT_EQ(status, K_FAILED);
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
        EXPECT_EQ(r.field(), &a);
    }
    EXPECT_EQ(geom_sret_init_data(info, 4, &a), K_INVALID_INPUT);
    EXPECT_EQ(geom_sret_get_cur_asm(info), &a);
    EXPECT_EQ(geom_sret_get_cur_feat(info), &a);
}

TEST(GeomSretInfo, CurrentPartIsReportedWhenItIsNotTheKernelsCurrentPart) {
    sret_file f;
    sld_part part{};
    sld_part* kept = get_cur_part();
    ASSERT_EQ(geom_sret_init_data(f.info(), GEOM_SOLID_RETR_CUR_PART, &part), K_OK);
    set_cur_part(&part);
    std::string quiet = sret_reports([&] { EXPECT_EQ(geom_sret_fp_get_cur_part(f.file), &part); });
    EXPECT_EQ(quiet, "");
    set_cur_part(nullptr);
    std::string out = sret_reports([&] { EXPECT_EQ(geom_sret_fp_get_cur_part(f.file), &part); });
    EXPECT_NE(out.find("wrong value of current part"), std::string::npos) << out;
    set_cur_part(kept);
}

TEST(GeomSretInfo, SolidTypeIsSetOnceAndAnUnsetTypeIsReported) {
    sret_file f;
    std::string out =
        sret_reports([&] { EXPECT_EQ(geom_sret_fp_get_cur_retr_solid_type(f.file), -1); });
    EXPECT_NE(out.find("wrong value of cur solid type"), std::string::npos) << out;
    EXPECT_EQ(geom_sret_fp_set_cur_retr_solid_type(f.file, MODEL_TYPE_PART), K_OK);
    out = sret_reports([&] {
        EXPECT_EQ(geom_sret_fp_set_cur_retr_solid_type(f.file, MODEL_TYPE_ASSEMBLY), K_FAILED);
    });
    EXPECT_NE(out.find("geom_sret_fp_set_cur_retr_solid_type"), std::string::npos) << out;
    EXPECT_NE(out.find("multiple initialize"), std::string::npos) << out;
    EXPECT_EQ(geom_sret_fp_get_cur_retr_solid_type(f.file), MODEL_TYPE_PART);
}

TEST(GeomSretInfo, DuplicateFlagReadsWhatWasWritten) {
    sret_file f;
    EXPECT_EQ(geom_sret_get_dup_flag(f.info()), 0);
    EXPECT_EQ(geom_sret_set_dup_flag(f.info(), 1), K_OK);
    EXPECT_EQ(geom_sret_get_dup_flag(f.info()), 1);
    EXPECT_EQ(geom_sret_set_dup_flag(f.info(), 0), K_OK);
    EXPECT_EQ(geom_sret_get_dup_flag(f.info()), 0);
}

TEST(GeomSretInfo, SolidNameIsCutTo259CharactersAndSetOnce) {
    sret_file f;
    const std::u16string long_name = repeat(u'x', 300);
    EXPECT_EQ(geom_sret_fp_set_cur_retr_solid_name(f.file, long_name.c_str()), K_OK);
    const std::u16string kept = geom_sret_fp_get_cur_retr_solid_name(f.file);
    EXPECT_EQ(kept, repeat(u'x', 259));
    std::string out = sret_reports(
        [&] { EXPECT_EQ(geom_sret_fp_set_cur_retr_solid_name(f.file, u"/other"), K_FAILED); });
    EXPECT_NE(out.find("geom_sret_fp_set_cur_retr_solid_name"), std::string::npos) << out;
    EXPECT_EQ(std::u16string(geom_sret_fp_get_cur_retr_solid_name(f.file)), kept);
}

TEST(GeomSretInfo, OriginalModelNameIsRefusedOnlyWhenSetAndNotCleared) {
    sret_file f;
    const std::u16string long_name = repeat(u'm', 40);
    EXPECT_EQ(geom_sret_fp_set_orig_model_name(f.file, long_name.c_str()), K_OK);
    EXPECT_EQ(std::u16string(geom_sret_fp_get_orig_model_name(f.file)), repeat(u'm', 31));
    std::string out = sret_reports(
        [&] { EXPECT_EQ(geom_sret_fp_set_orig_model_name(f.file, u"OTHER"), K_FAILED); });
    EXPECT_NE(out.find("geom_sret_fp_set_orig_model_name"), std::string::npos) << out;
    // An empty name always clears, and then a new one is taken.
    EXPECT_EQ(geom_sret_fp_set_orig_model_name(f.file, u""), K_OK);
    EXPECT_EQ(geom_sret_fp_get_orig_model_name(f.file)[0], 0);
    EXPECT_EQ(geom_sret_fp_set_orig_model_name(f.file, u"OTHER"), K_OK);
    EXPECT_EQ(geom_sret_fp_set_orig_model_name(f.file, nullptr), K_OK);
    EXPECT_EQ(geom_sret_fp_get_orig_model_name(f.file)[0], 0);
}

TEST(GeomSretInfo, SectionAddressIsOneZeroedPartRecordPerFile) {
    sret_file f;
    EXPECT_EQ(geom_sret_fp_get_solidmem_addr(f.file), nullptr);
    auto* first = static_cast<unsigned char*>(
        get_solidmem_addr(static_cast<int32_t>(sizeof(sld_part)), nullptr, f.file));
    ASSERT_NE(first, nullptr);
    for (size_t i = 0; i < sizeof(sld_part); ++i)
        ASSERT_EQ(first[i], 0) << i;
    EXPECT_EQ(geom_sret_fp_get_solidmem_addr(f.file), first);
    // Every later section fills the same record, whatever length it names.
    EXPECT_EQ(get_solidmem_addr(8, nullptr, f.file), first);
    std::string out =
        sret_reports([&] { EXPECT_EQ(geom_sret_fp_set_solidmem_addr(f.file, &out), K_FAILED); });
    EXPECT_NE(out.find("geom_sret_fp_set_solidmem_addr"), std::string::npos) << out;
    EXPECT_EQ(geom_sret_fp_get_solidmem_addr(f.file), first);
}

TEST(GeomSretInfo, ShortSectionLengthStillGivesAWholePartRecord) {
    sret_file f;
    auto* mem = static_cast<sld_part*>(get_solidmem_addr(4, nullptr, f.file));
    ASSERT_NE(mem, nullptr);
    // Writing the last field of a part record stays inside the block (ASan would say otherwise).
    mem->neut_assem = mem;
    EXPECT_EQ(get_solidmem_addr(0, nullptr, f.file), mem);
    sret_file g;
    EXPECT_EQ(get_solidmem_addr(0, nullptr, g.file), nullptr);
    EXPECT_EQ(get_solidmem_addr(-5, nullptr, g.file), nullptr);
}

TEST(GeomSretInfo, BrokenGuardIsReportedAndTheRecordIsNeitherReadNorWritten) {
    sret_file f;
    GeomSolidRetrInfo* info = f.info();
    ASSERT_EQ(geom_sret_set_dup_flag(info, 1), K_OK);
    info->magic3 = 0;
    std::string out = sret_reports([&] {
        EXPECT_EQ(geom_sret_get_dup_flag(info), 0);
        EXPECT_EQ(geom_sret_set_dup_flag(info, 5), K_INVALID_INPUT);
        EXPECT_EQ(geom_sret_init_data(info, GEOM_SOLID_RETR_CUR_PART, info), K_INVALID_INPUT);
        EXPECT_EQ(geom_sret_fp_set_cur_retr_solid_name(f.file, u"x"), K_INVALID_INPUT);
        EXPECT_EQ(get_solidmem_addr(100, nullptr, f.file), nullptr);
    });
    EXPECT_NE(out.find("GeomSolidRetrInfo corrupted"), std::string::npos) << out;
    EXPECT_NE(out.find("geom_sret_validate"), std::string::npos) << out;
    EXPECT_EQ(info->dup_flag, 1);
    EXPECT_EQ(info->cur_part, nullptr);
    EXPECT_EQ(info->solid_name[0], 0);
    EXPECT_EQ(info->part_mem, nullptr);
    info->magic3 = GEOM_SRET_MAGIC;
}

TEST(GeomSretInfo, MissingRecordIsReportedOutsideUserRunModeOnly) {
    std::string out = sret_reports([] { EXPECT_EQ(geom_sret_validate(nullptr), 0); });
    EXPECT_NE(out.find("GeomSolidRetrInfo corrupted"), std::string::npos) << out;
    const int mode = get_run_mode();
    set_run_mode(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(geom_sret_fp_get_cur_part(nullptr), nullptr);
    EXPECT_EQ(geom_sret_fp_get_cur_retr_solid_type(nullptr), -1);
    EXPECT_EQ(geom_sret_fp_get_cur_retr_solid_name(nullptr)[0], 0);
    EXPECT_EQ(get_solidmem_addr(10, nullptr, nullptr), nullptr);
    fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    set_run_mode(mode);
}
