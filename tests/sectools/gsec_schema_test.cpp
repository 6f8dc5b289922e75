// The stored form of sections: relation lines, dimension symbols of old files, and the read
// conversions a section goes through when it comes back from a file of an older version.
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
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

// ---- Entities held by sketch records ---------------------------------------------------------

namespace {

sec_entity* gsch_line(int32_t id, double x1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), 0);
    e->id = id;
    reinterpret_cast<sec_line*>(e)->end2[0] = x1;
    return e;
}

sec_entity* gsch_chain(std::initializer_list<sec_entity*> ents) {
    sec_entity* first = nullptr;
    sec_entity* prev = nullptr;
    for (sec_entity* e : ents) {
        if (prev == nullptr)
            first = e;
        else
            prev->next_line_ptr = e;
        e->prev_line_ptr = prev;
        prev = e;
    }
    return first;
}

void gsch_add_stroke(gsec2d* sketch, int32_t letter, int32_t loop, int32_t point,
                     sec_entity* stroke) {
    auto* d = static_cast<stroke_descriptor*>(getmem(sizeof(stroke_descriptor)));
    d->text_ent_id = 70;
    d->letter_pos = letter;
    d->loop_ind = loop;
    d->point_ind = point;
    d->text_rev_num = 3;
    d->stroke = stroke;
    const gsec_segdscr item{1, d};
    xar_append(&sketch->segdscr_tab, 1, &item);
}

} // namespace

TEST(GsecEntitiesOfSketchRecords, ShadowEntitiesAndSavedTextsAreStoredByTheirOwnType) {
    gsch_section s;
    gsec2d* k = s.gsec->gsec2d_ptr;
    k->rg_transition =
        static_cast<rg_transition_item*>(xar_alloc(0, sizeof(rg_transition_item), 10));
    rg_transition_item item{};
    item.rg_ref_id = 4;
    item.shadow_ent_ptr = gsch_line(55, 3.0);
    xar_append(&k->rg_transition, 1, &item);
    Segtab seg{};
    seg.type = 47;
    auto* text = static_cast<segm_text_info*>(getmem(sizeof(segm_text_info)));
    text->height_in_sec_units = 2.5;
    text->saved_text = gsch_line(56, 4.0);
    text->alignment = 32;
    seg.ent_spec_data = text;
    xar_append(&k->segtab_ptr, 1, &seg);
    gsch_round_trip(s.gsec, get_save_ver(), &s.back, "gsch_shadow.prt");
    const gsec2d* kb = s.back.gsec2d_ptr;
    ASSERT_NE(kb, nullptr);
    ASSERT_EQ(xar_count(&kb->rg_transition), 1);
    ASSERT_NE(kb->rg_transition[0].shadow_ent_ptr, nullptr);
    EXPECT_EQ(kb->rg_transition[0].shadow_ent_ptr->id, 55);
    EXPECT_EQ(reinterpret_cast<const sec_line*>(kb->rg_transition[0].shadow_ent_ptr)->end2[0], 3.0);
    ASSERT_EQ(xar_count(&kb->segtab_ptr), 1);
    const auto* tb = static_cast<const segm_text_info*>(kb->segtab_ptr[0].ent_spec_data);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->height_in_sec_units, 2.5);
    ASSERT_NE(tb->saved_text, nullptr);
    EXPECT_EQ(tb->saved_text->id, 56);
}

TEST(GsecStrokes, StrokesComeBackAndAFirstStrokeOutOfPlaceIsReported) {
    gsch_section s;
    gsec2d* k = s.gsec->gsec2d_ptr;
    // The first stroke of a text starts its chain: nothing to report.
    gsch_add_stroke(k, 0, 0, 0, gsch_chain({gsch_line(1, 1.0), gsch_line(2, 2.0)}));
    // A chain whose first stroke is put in letter 2, loop 1, point 3.
    gsch_add_stroke(k, 2, 1, 3, gsch_line(3, 3.0));
    testing::internal::CaptureStderr();
    gsch_round_trip(s.gsec, get_save_ver(), &s.back, "gsch_strokes.prt");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("first stroke is in letter 2, loop 1, No.3"), std::string::npos) << err;
    EXPECT_EQ(err.find("first stroke is in letter 0"), std::string::npos) << err;
    EXPECT_EQ(err.find("non-back-terminated strokes list"), std::string::npos) << err;
    const gsec2d* kb = s.back.gsec2d_ptr;
    ASSERT_EQ(xar_count(&kb->segdscr_tab), 2);
    ASSERT_EQ(kb->segdscr_tab[0].ent_mode, 1);
    const auto* d0 = static_cast<const stroke_descriptor*>(kb->segdscr_tab[0].segm_ent_ptr);
    ASSERT_NE(d0, nullptr);
    EXPECT_EQ(d0->text_ent_id, 70);
    EXPECT_EQ(d0->text_rev_num, 3);
    ASSERT_NE(d0->stroke, nullptr);
    EXPECT_EQ(d0->stroke->id, 1);
    ASSERT_NE(d0->stroke->next_line_ptr, nullptr);
    EXPECT_EQ(d0->stroke->next_line_ptr->id, 2);
    const auto* d1 = static_cast<const stroke_descriptor*>(kb->segdscr_tab[1].segm_ent_ptr);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->letter_pos, 2);
    EXPECT_EQ(d1->loop_ind, 1);
    EXPECT_EQ(d1->point_ind, 3);
    ASSERT_NE(d1->stroke, nullptr);
    EXPECT_EQ(d1->stroke->id, 3);
}

TEST(GsecStrokes, FirstStrokeWithABackLinkHasItsChainsBackLinksRebuilt) {
    sec_entity* a = gsch_line(1, 1.0);
    sec_entity* b = gsch_line(2, 2.0);
    sec_entity* c = gsch_line(3, 3.0);
    gsch_chain({a, b, c});
    c->prev_line_ptr = a; // a wrong back link behind the first stroke
    stroke_descriptor first{};
    first.stroke = b;
    testing::internal::CaptureStderr();
    EXPECT_EQ(postread_stroke_descriptor(&first, nullptr, nullptr), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("non-back-terminated strokes list"), std::string::npos) << err;
    EXPECT_EQ(b->prev_line_ptr, nullptr);
    EXPECT_EQ(c->prev_line_ptr, b);
    // A stroke inside a chain that its descriptor puts inside the text is as it should be.
    c->prev_line_ptr = b;
    stroke_descriptor later{};
    later.letter_pos = 1;
    later.stroke = c;
    testing::internal::CaptureStderr();
    EXPECT_EQ(postread_stroke_descriptor(&later, nullptr, nullptr), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("stroke"), std::string::npos) << err;
    EXPECT_EQ(c->prev_line_ptr, b);
    // No stroke, no record: nothing.
    stroke_descriptor none{};
    none.letter_pos = 4;
    EXPECT_EQ(postread_stroke_descriptor(&none, nullptr, nullptr), 0);
    EXPECT_EQ(postread_stroke_descriptor(nullptr, nullptr, nullptr), 0);
    release_sec_entities(a);
}

// ---- The 3D part: reference planes and the chains that leash them ----------------------------

namespace {

struct gsch_sec3d {
    Gsection* gsec = nullptr;
    Gsection back{};
    gsch_sec3d() { alloc_gsec(GSEC_KIND_3D, &gsec); }
    ~gsch_sec3d() {
        release_gsec_contents(gsec);
        rlsmem(gsec);
        release_gsec_contents(&back);
    }
    void add_plane(int32_t plane_id, int32_t ref_type, int32_t flags, int32_t ent_id) {
        Ref_plane plane{};
        plane.plane_id = plane_id;
        plane.ref_type = ref_type;
        plane.ext_ref_id = -1;
        plane.seg_id = -1;
        plane.sub_index = -1;
        plane.flip_flag = flags;
        plane.save_entity_ptr = gsch_line(ent_id, 1.0);
        plane.back_entity_ptr = gsch_line(ent_id + 1, 2.0);
        xar_append(&gsec->gsec3d_ptr->ref_planes, 1, &plane);
    }
    chain_info* add_chain(int32_t type, int32_t ref_id, std::initializer_list<int32_t> indices) {
        auto* chain = static_cast<chain_info*>(getmem(sizeof(chain_info)));
        chain->ref_type = type;
        chain->ref_id = ref_id;
        chain->ext_ref_id = -1;
        chain->offset_dim_ext_id = -1;
        chain->ref_plane_indices = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 10));
        for (int32_t i : indices)
            xar_append(&chain->ref_plane_indices, 1, &i);
        chain_info** tail = &gsec->gsec3d_ptr->first_chain_ptr;
        while (*tail != nullptr)
            tail = &(*tail)->next_chain_ptr;
        *tail = chain;
        return chain;
    }
    std::string read_back(const char* leaf) {
        testing::internal::CaptureStderr();
        gsch_round_trip(gsec, get_save_ver(), &back, leaf);
        return testing::internal::GetCapturedStderr();
    }
};

const chain_info* gsch_chain_at(const Gsection& g, int32_t n) {
    const chain_info* c = g.gsec3d_ptr != nullptr ? g.gsec3d_ptr->first_chain_ptr : nullptr;
    for (; c != nullptr && n > 0; --n)
        c = c->next_chain_ptr;
    return c;
}

} // namespace

TEST(Gsec3dPlanes, CurveSketcherPartWithoutTypedPlanesMarksThemTypeless) {
    gsch_sec3d p;
    p.gsec->gsec3d_ptr->plane_id = -1;
    p.add_plane(21, 5, 0x1, 100);
    p.add_plane(22, 5, 0x800, 102);
    const std::string err = p.read_back("gsch_typeless.prt");
    EXPECT_NE(err.find("set TYPELESS attribute for CURVE SKETCHER gsec3d"), std::string::npos)
        << err;
    const gsec3d* pb = p.back.gsec3d_ptr;
    ASSERT_NE(pb, nullptr);
    ASSERT_EQ(xar_count(&pb->ref_planes), 2);
    EXPECT_EQ(pb->ref_planes[0].flip_flag, 0x1 | 0x40);
    EXPECT_EQ(pb->ref_planes[1].flip_flag, 0x800 | 0x40);
}

TEST(Gsec3dPlanes, TypedFirstPlaneOrASketchPlaneLeavesTheFlags) {
    const struct {
        int32_t plane_id;
        int32_t first_flags;
    } cases[] = {{-1, 0x800}, {14, 0x0}};
    for (const auto& c : cases) {
        gsch_sec3d p;
        p.gsec->gsec3d_ptr->plane_id = c.plane_id;
        p.add_plane(21, 5, c.first_flags, 100);
        p.add_plane(22, 5, 0x2, 102);
        const std::string err = p.read_back("gsch_typed.prt");
        EXPECT_EQ(err.find("TYPELESS"), std::string::npos) << c.plane_id << err;
        EXPECT_EQ(err.find("marks found"), std::string::npos) << c.plane_id << err;
        const gsec3d* pb = p.back.gsec3d_ptr;
        ASSERT_EQ(xar_count(&pb->ref_planes), 2);
        EXPECT_EQ(pb->ref_planes[0].flip_flag, c.first_flags) << c.plane_id;
        EXPECT_EQ(pb->ref_planes[1].flip_flag, 0x2) << c.plane_id;
    }
}

TEST(Gsec3dPlanes, StrandedMarksAreReported) {
    for (int32_t mark : {0x4000, 0x8000, 0x10000}) {
        gsch_sec3d p;
        p.gsec->gsec3d_ptr->plane_id = 14;
        p.add_plane(21, 5, 0x800, 100);
        p.add_plane(22, 5, 0x800 | mark, 102);
        const std::string err = p.read_back("gsch_marks.prt");
        EXPECT_NE(err.find("stranded missing and/or not updated marks found"), std::string::npos)
            << mark;
        // The planes are kept as they are.
        ASSERT_EQ(xar_count(&p.back.gsec3d_ptr->ref_planes), 2) << mark;
        EXPECT_EQ(p.back.gsec3d_ptr->ref_planes[1].flip_flag, 0x800 | mark) << mark;
    }
}

TEST(Gsec3dPlanes, FirstLeashedPlaneTakesTheLeashPlanesIdTypeAndEntities) {
    for (int32_t type : {57, 625}) {
        gsch_sec3d p;
        p.gsec->gsec3d_ptr->plane_id = 14;
        p.add_plane(21, 5, 0x800, 100);   // 0: leashed by the chain
        p.add_plane(22, 5, 0x800, 110);   // 1: leashed by the chain
        p.add_plane(30, 608, 0x800, 120); // 2: the plane the chain is leashed to
        p.add_chain(type, 30, {0, 1});
        p.read_back("gsch_leash.prt");
        const chain_info* c = gsch_chain_at(p.back, 0);
        ASSERT_NE(c, nullptr) << type;
        ASSERT_EQ(xar_count(&c->leashed_ref_planes), 2) << type;
        const Ref_plane& first = c->leashed_ref_planes[0];
        EXPECT_EQ(first.plane_id, 30) << type;
        EXPECT_EQ(first.ref_type, type) << type;
        ASSERT_NE(first.save_entity_ptr, nullptr) << type;
        ASSERT_NE(first.back_entity_ptr, nullptr) << type;
        EXPECT_EQ(first.save_entity_ptr->id, 120) << type;
        EXPECT_EQ(first.back_entity_ptr->id, 121) << type;
        // The others are plain copies of their planes.
        const Ref_plane& second = c->leashed_ref_planes[1];
        EXPECT_EQ(second.plane_id, 22) << type;
        EXPECT_EQ(second.ref_type, 5) << type;
        ASSERT_NE(second.save_entity_ptr, nullptr) << type;
        EXPECT_EQ(second.save_entity_ptr->id, 110) << type;
        // The old leash plane (type 608) leaves the part's planes; the copies are the chain's own.
        const gsec3d* pb = p.back.gsec3d_ptr;
        ASSERT_EQ(xar_count(&pb->ref_planes), 2) << type;
        EXPECT_EQ(pb->ref_planes[0].plane_id, 21) << type;
        EXPECT_EQ(pb->ref_planes[1].plane_id, 22) << type;
        EXPECT_NE(pb->ref_planes[1].save_entity_ptr, second.save_entity_ptr) << type;
    }
}

TEST(Gsec3dPlanes, ChainsOfOtherTypesOrWithoutALeashPlaneKeepTheirCopies) {
    {
        // Type 180 leashes planes but its first one stays as it is.
        gsch_sec3d p;
        p.gsec->gsec3d_ptr->plane_id = 14;
        p.add_plane(21, 5, 0x800, 100);
        p.add_plane(30, 5, 0x800, 120);
        p.add_chain(180, 30, {0});
        p.read_back("gsch_leash180.prt");
        const chain_info* c = gsch_chain_at(p.back, 0);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(xar_count(&c->leashed_ref_planes), 1);
        EXPECT_EQ(c->leashed_ref_planes[0].plane_id, 21);
        EXPECT_EQ(c->leashed_ref_planes[0].save_entity_ptr->id, 100);
    }
    {
        // A type 57 chain whose leash plane is not among the planes: id and type change, the
        // entities stay the plane's own. Indices out of range are passed over.
        gsch_sec3d p;
        p.gsec->gsec3d_ptr->plane_id = 14;
        p.add_plane(21, 5, 0x800, 100);
        p.add_chain(57, 99, {7, -3, 0});
        p.read_back("gsch_leash_none.prt");
        const chain_info* c = gsch_chain_at(p.back, 0);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(xar_count(&c->leashed_ref_planes), 1);
        EXPECT_EQ(c->leashed_ref_planes[0].plane_id, 99);
        EXPECT_EQ(c->leashed_ref_planes[0].ref_type, 57);
        EXPECT_EQ(c->leashed_ref_planes[0].save_entity_ptr->id, 100);
    }
}

TEST(Gsec3dPlanes, PlanesMarkedForDroppingLeaveWhenPlanesAreRebuilt) {
    gsch_sec3d p;
    p.gsec->gsec3d_ptr->plane_id = 14;
    p.add_plane(21, 5, 0x800, 100);
    p.add_plane(22, 5, 0x800 | 0x100000, 110);
    p.add_plane(23, 5, 0x800, 120);
    p.read_back("gsch_dropped.prt");
    const gsec3d* pb = p.back.gsec3d_ptr;
    ASSERT_EQ(xar_count(&pb->ref_planes), 2);
    EXPECT_EQ(pb->ref_planes[0].plane_id, 21);
    EXPECT_EQ(pb->ref_planes[1].plane_id, 23);
}

// ---- Aligned dimensions that cannot become assumptions ---------------------------------------

TEST(GsecReadConversions, AlignedDimensionThatCannotBeAddedIsReportedAndTheReadGoesOn) {
    gsch_section s;
    Segtab segs[2] = {};
    for (int i = 0; i < 2; ++i) {
        segs[i].type = 2;
        segs[i].ext_id = 100 + i;
    }
    xar_append(&s.gsec->gsec2d_ptr->segtab_ptr, 2, segs);
    // Segment 9 is past the two segments.
    const int32_t ids[2] = {0, 9};
    const int32_t senses[2] = {1, 1};
    ASSERT_EQ(ce_sec_dim_temp_save(s.gsec, ids, senses, 2, 40, 0, 900), 0);
    const int32_t good[2] = {0, 1};
    ASSERT_EQ(ce_sec_dim_temp_save(s.gsec, good, senses, 2, 40, 0, 901), 0);
    testing::internal::CaptureStderr();
    gsch_round_trip(s.gsec, get_save_ver(), &s.back, "gsch_aligned_bad.prt");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SKAMP_ALIGNED_ENTS couldn't be added for segments 0 and 9 !"),
              std::string::npos)
        << err;
    const gsec2d* k = s.back.gsec2d_ptr;
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(xar_count(&k->dimtab_ptr), 2);
    EXPECT_EQ(k->dimtab_ptr[0].dim_ref[0].item_id, -1);
    EXPECT_EQ(k->dimtab_ptr[0].dim_ref[1].item_id, -1);
    // The rest of the section is read and converted: the good dimension's assumption is there.
    ASSERT_EQ(xar_count(&k->skamp_ptr), 1);
    EXPECT_EQ(k->skamp_ptr[0].items[0].ent_id, 100);
    EXPECT_EQ(k->skamp_ptr[0].items[1].ent_id, 101);

    // Called directly the section's read step answers 26 for such a dimension.
    Gsection* again = nullptr;
    ASSERT_EQ(alloc_gsec(1, &again), 0);
    xar_append(&again->gsec2d_ptr->segtab_ptr, 2, segs);
    ASSERT_EQ(ce_sec_dim_temp_save(again, ids, senses, 2, 40, 0, 900), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(postread_gsection(again, gsec_dd_record(), nullptr), GSEC_ST_FAILED);
    testing::internal::GetCapturedStderr();
    release_gsec_contents(again);
    rlsmem(again);
}
