// The stored form of sections: relation lines, dimension symbols of old files, and the read
// conversions a section goes through when it comes back from a file of an older version.
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

char16_t* gsch_wide(const std::u16string& s) {
    auto* t = static_cast<char16_t*>(getmem((s.size() + 1) * sizeof(char16_t)));
    for (size_t i = 0; i < s.size(); ++i)
        t[i] = s[i];
    return t;
}

std::u16string gsch_u16(const char* s) {
    std::u16string out;
    for (; *s != 0; ++s)
        out.push_back(static_cast<char16_t>(*s));
    return out;
}

char16_t** gsch_texts(const std::vector<std::u16string>& lines) {
    auto** arr = static_cast<char16_t**>(xar_alloc(0, sizeof(char16_t*), 10));
    for (const std::u16string& l : lines) {
        char16_t* t = gsch_wide(l);
        xar_append(&arr, 1, &t);
    }
    return arr;
}

std::vector<std::u16string> gsch_lines(char16_t** arr) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < xar_count(&arr); ++i)
        out.emplace_back(arr[i]);
    return out;
}

void gsch_free_texts(char16_t*** arr) {
    for (int32_t i = 0; i < xar_count(arr); ++i)
        rlsmem((*arr)[i]);
    xar_free(arr);
}

} // namespace

TEST(GsecRelationLines, LongLineWithoutBreaksIsCutAfterSeventyNineCharacters) {
    const std::u16string line(100, u'x');
    char16_t** arr = gsch_texts({u"a=1", line, u"b=2"});
    ASSERT_EQ(gsec_split_relation_lines(&arr), 0);
    const std::vector<std::u16string> got = gsch_lines(arr);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], u"a=1");
    EXPECT_EQ(got[1], std::u16string(79, u'x') + u"\\");
    EXPECT_EQ(got[2], std::u16string(21, u'x'));
    EXPECT_EQ(got[3], u"b=2");
    gsch_free_texts(&arr);
}

TEST(GsecRelationLines, CutFallsAfterTheLastOperatorOfTheWindow) {
    // 60 x, "+", 30 y: the cut is after the "+" (61 characters and a backslash).
    const std::u16string line = std::u16string(60, u'x') + u"+" + std::u16string(30, u'y');
    char16_t** arr = gsch_texts({u"  " + line});
    gsec_split_relation_lines(&arr);
    const std::vector<std::u16string> got = gsch_lines(arr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::u16string(60, u'x') + u"+\\");
    EXPECT_EQ(got[1], std::u16string(30, u'y'));
    // Lines of 80 characters stay as they are, leading blanks included.
    char16_t** keep = gsch_texts({u"  " + std::u16string(78, u'z')});
    gsec_split_relation_lines(&keep);
    EXPECT_EQ(gsch_lines(keep)[0], u"  " + std::u16string(78, u'z'));
    gsch_free_texts(&arr);
    gsch_free_texts(&keep);
}

TEST(GsecRelationLines, CommentsAreCutEarlierAndContinuedAsComments) {
    // "/*" and 118 c: the first piece is 77 characters and a backslash, the rest (43 c) becomes
    // a comment again.
    const std::u16string line = u"/*" + std::u16string(118, u'c');
    char16_t** arr = gsch_texts({line});
    gsec_split_relation_lines(&arr);
    const std::vector<std::u16string> got = gsch_lines(arr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], u"/*" + std::u16string(75, u'c') + u"\\");
    EXPECT_EQ(got[1], u"/*" + std::u16string(43, u'c'));
    gsch_free_texts(&arr);
}

TEST(GsecRelationLines, EveryPieceOfAVeryLongLineFitsEightyCharacters) {
    std::u16string line;
    for (int i = 0; i < 60; ++i)
        line += u"ab + ";
    char16_t** arr = gsch_texts({line});
    gsec_split_relation_lines(&arr);
    const std::vector<std::u16string> got = gsch_lines(arr);
    ASSERT_GE(got.size(), 4u);
    std::u16string joined;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_LE(got[i].size(), 80u) << i;
        if (i + 1 < got.size()) {
            ASSERT_EQ(got[i].back(), u'\\') << i;
            joined += got[i].substr(0, got[i].size() - 1);
        } else {
            joined += got[i];
        }
    }
    EXPECT_EQ(joined, line);
    gsch_free_texts(&arr);
}

TEST(GsecRelationLines, DimensionSymbolsOfOldFilesGainAnS) {
    const struct {
        const char* in;
        const char* out; // null: unchanged
    } cases[] = {{"d1 = d2 + 2", "sd1 = sd2 + 2"}, {"add1 = 3", nullptr}, {"x_d1 = 1", nullptr},
                 {"(d12*d3)", "(sd12*sd3)"},       {"d = 1", nullptr},    {"sd4 = 2", nullptr}};
    for (const auto& c : cases) {
        const std::u16string in = gsch_u16(c.in);
        char16_t* renamed = gsec_rename_dim_symbols(in.c_str());
        if (c.out == nullptr) {
            EXPECT_EQ(renamed, nullptr) << c.in;
        } else {
            ASSERT_NE(renamed, nullptr) << c.in;
            EXPECT_EQ(std::u16string(renamed), gsch_u16(c.out)) << c.in;
        }
        rlsmem(renamed);
    }
}

// ---- Write and read back at a file version --------------------------------------------------

namespace {

std::u16string gsch_path(const char* leaf) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string narrow = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf;
    char16_t wide[260] = {};
    strtows(narrow.c_str(), wide, 260);
    return wide;
}

// Writes `gsec` at file `version` and reads it into `back`.
void gsch_round_trip(Gsection* gsec, int32_t version, Gsection* back, const char* leaf) {
    const std::u16string path = gsch_path(leaf);
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, version);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(ugc_writestruct(out, gsec_dd_record(), gsec), UGC_OK);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    ugc_file* in = ugc_open_input(path.c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ugc_readstruct(in, gsec_dd_record(), back), UGC_OK);
    ugc_close_input(in);
}

struct gsch_section {
    Gsection* gsec = nullptr;
    Gsection back{};
    gsch_section() { alloc_gsec(1, &gsec); }
    ~gsch_section() {
        release_gsec_contents(gsec);
        rlsmem(gsec);
        release_gsec_contents(&back);
    }
};

} // namespace

TEST(GsecReadConversions, OldFileRenamesSymbolsCopiesRelationsAndFixesTheAccuracy) {
    gsch_section s;
    char16_t* r1 = gsch_wide(u"d1 = d2 + 2");
    char16_t* r2 = gsch_wide(u"add1 = 3");
    xar_append(&s.gsec->relations, 1, &r1);
    xar_append(&s.gsec->relations, 1, &r2);
    s.gsec->rel_accuracy = 0.0;
    gsch_round_trip(s.gsec, 300, &s.back, "gsch_old.prt");
    ASSERT_EQ(xar_count(&s.back.relations), 2);
    EXPECT_EQ(std::u16string(s.back.relations[0]), u"sd1 = sd2 + 2");
    EXPECT_EQ(std::u16string(s.back.relations[1]), u"add1 = 3");
    ASSERT_EQ(xar_count(&s.back.bak_relations), 2);
    EXPECT_EQ(std::u16string(s.back.bak_relations[0]), u"sd1 = sd2 + 2");
    EXPECT_EQ(s.back.rel_accuracy, 1.0);
    ASSERT_NE(s.back.name, nullptr);
    EXPECT_EQ(s.back.name[0], u'\0');
    // The same section from a current file keeps its texts and its empty copies.
    Gsection now{};
    gsch_round_trip(s.gsec, get_save_ver(), &now, "gsch_now.prt");
    EXPECT_EQ(std::u16string(now.relations[0]), u"d1 = d2 + 2");
    EXPECT_EQ(xar_count(&now.bak_relations), 0);
    release_gsec_contents(&now);
}

TEST(GsecReadConversions, AlignedDimensionBecomesAnAssumptionBetweenItsSegments) {
    gsch_section s;
    Segtab segs[6] = {};
    for (int i = 0; i < 6; ++i) {
        segs[i].type = 2;
        segs[i].ext_id = 100 + i;
        segs[i].pointid[0] = 2 * i;
        segs[i].pointid[1] = 2 * i + 1;
    }
    xar_append(&s.gsec->gsec2d_ptr->segtab_ptr, 6, segs);
    const int32_t ids[2] = {3, 5};
    const int32_t senses[2] = {1, 1};
    ASSERT_EQ(ce_sec_dim_temp_save(s.gsec, ids, senses, 2, 40, 0, 900), 0);
    gsch_round_trip(s.gsec, get_save_ver(), &s.back, "gsch_aligned.prt");
    const gsec2d* k = s.back.gsec2d_ptr;
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(xar_count(&k->dimtab_ptr), 1);
    ASSERT_EQ(xar_count(&k->dimtab_ptr[0].dim_ref), 2);
    EXPECT_EQ(k->dimtab_ptr[0].dim_ref[0].item_id, -1);
    EXPECT_EQ(k->dimtab_ptr[0].dim_ref[1].item_id, -1);
    ASSERT_EQ(xar_count(&k->skamp_ptr), 1);
    EXPECT_EQ(k->skamp_ptr[0].type, SKAMP_ALIGNED_ENTS);
    EXPECT_EQ(k->skamp_ptr[0].items[0].ent_id, 103);
    EXPECT_EQ(k->skamp_ptr[0].items[1].ent_id, 105);
    // Point ids 0 to 11: the next free one is 12.
    EXPECT_EQ(k->totalpointid, 12);
}

TEST(GsecReadConversions, ReferenceSectionStoresNoneOfItsOwnParts) {
    gsch_section s;
    s.gsec->is_ref_gsec = 1;
    s.gsec->name[0] = u'S';
    char16_t* r1 = gsch_wide(u"a = 1");
    xar_append(&s.gsec->relations, 1, &r1);
    const gsec_order_item item{4, 1};
    xar_append(&s.gsec->order_ptr, 1, &item);
    s.gsec->xsec_id = 12;
    gsch_round_trip(s.gsec, get_save_ver(), &s.back, "gsch_ref.prt");
    EXPECT_EQ(s.back.is_ref_gsec, 1);
    EXPECT_EQ(s.back.xsec_id, 12);
    EXPECT_EQ(s.back.gsec2d_ptr, nullptr);
    EXPECT_EQ(s.back.gsec3d_ptr, nullptr);
    EXPECT_EQ(s.back.name[0], u'\0');
    EXPECT_EQ(xar_count(&s.back.order_ptr), 0);
    EXPECT_EQ(xar_count(&s.back.relations), 0);
}

TEST(GsecReadConversions, SketcherDataWithoutScalesGetsTwoAndAGuessTable) {
    gsch_section s;
    nsket_info* info = s.gsec->gsec2d_ptr->nsket_info;
    info->scale = 2.5;
    info->last_was_permanent = 1;
    nsket_var vars[2] = {};
    vars[0].guess = 1.0;
    vars[0].value = 10.0;
    vars[1].guess = 2.0;
    vars[1].value = 20.0;
    xar_append(&info->var_arr, 2, vars);
    gsch_round_trip(s.gsec, get_save_ver(), &s.back, "gsch_scales.prt");
    const nsket_info* got = s.back.gsec2d_ptr->nsket_info;
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(xar_count(&got->scales), 2);
    EXPECT_EQ(got->scales[0], 2.5);
    EXPECT_EQ(got->scales[1], 2.5);
    ASSERT_EQ(xar_count(&got->guesses), 4);
    const double expected[4] = {1.0, 2.0, 10.0, 20.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got->guesses[i], expected[i]);
    EXPECT_EQ(got->last_was_permanent, 0);
    // Homogeneity is stored, its default 1 applies only when absent.
    EXPECT_EQ(got->var_arr[0].homogeneity, 0);
}

TEST(GsecReadConversions, OldAssumptionsOfTypeSixteenBecomeTypeZero) {
    gsch_section s;
    const skamp_item items[1] = {{1, 0}};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, SKAMP_OLD_TYPE_16, 0, items, 1, nullptr, 0, &index), 0);
    gsch_round_trip(s.gsec, 900, &s.back, "gsch_skamp16.prt");
    ASSERT_EQ(xar_count(&s.back.gsec2d_ptr->skamp_ptr), 1);
    EXPECT_EQ(s.back.gsec2d_ptr->skamp_ptr[0].type, 0);
    Gsection now{};
    gsch_round_trip(s.gsec, get_save_ver(), &now, "gsch_skamp16b.prt");
    EXPECT_EQ(now.gsec2d_ptr->skamp_ptr[0].type, SKAMP_OLD_TYPE_16);
    release_gsec_contents(&now);
}

TEST(GsecReadConversions, ConstructionSegmentsOfOldFilesLoseFontFour) {
    gsch_section s;
    Segtab seg{};
    seg.type = 2 | SEGM_CONSTRUCTION_FLAG;
    seg.gen_info.font = 4;
    Segtab plain{};
    plain.type = 2;
    plain.gen_info.font = 4;
    xar_append(&s.gsec->gsec2d_ptr->segtab_ptr, 1, &seg);
    xar_append(&s.gsec->gsec2d_ptr->segtab_ptr, 1, &plain);
    gsec_set_attr(s.gsec, 39);
    gsch_round_trip(s.gsec, 1300, &s.back, "gsch_font.prt");
    EXPECT_EQ(s.back.gsec2d_ptr->segtab_ptr[0].gen_info.font, 0);
    EXPECT_EQ(s.back.gsec2d_ptr->segtab_ptr[1].gen_info.font, 4);
    EXPECT_EQ(gsec_test_attr(&s.back, 39), 0);
}
