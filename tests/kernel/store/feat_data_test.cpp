// Feature data shared by feature code, with no host function bound: misc history object types,
// the tests on a feature's section and data records, record clearing, local coordinate-system
// records, and the host's walks answering nothing.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

sec_entity_head entity(int32_t id, int32_t type) {
    sec_entity_head e{};
    e.id = id;
    e.db_type = OBJ_TYPE_SEC_ENTITY;
    e.type = type;
    return e;
}

} // namespace

TEST(MiscHistory, ObjectTypeOfAStoredRecord) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
    sec_entity_head point = entity(0, 1), filled = entity(0, 42), line = entity(0, 2);
    point.id = dbkey_add(&part, &point, 0, -1);
    filled.id = dbkey_add(&part, &filled, 0, -1);
    line.id = dbkey_add(&part, &line, 0, -1);
    struct row {
        int32_t misc_id, srch1, misc_type, expected;
    } rows[] = {
        {point.id, 533, 500, 66},  // a curve record that is a point entity
        {filled.id, 533, 500, 66}, // of the point class too
        {line.id, 533, 500, 62},   // a plain curve
        {77, 533, 500, -1},        // no record of that id in the part
        {77, 531, 500, 21},        // axes and coordinate systems need no record
        {77, 542, 500, 25},        {77, 0, 501, 57},  {77, 0, 503, 630},
        {77, 0, 504, 219},         {77, 0, 505, 907},
    };
    for (const row& r : rows) {
        const misc_id_entry rec{r.misc_id, r.srch1, 0, 0, r.misc_type};
        EXPECT_EQ(misc_hist_obj_type(&part, &rec), r.expected) << r.misc_id << " " << r.srch1;
    }
    const misc_id_entry unknown{point.id, 0, 0, 0, 999};
    const std::string said =
        qb_test::stderr_of([&] { EXPECT_EQ(misc_hist_obj_type(&part, &unknown), -1); });
    EXPECT_NE(said.find("unknown misc hist type: 999"), std::string::npos) << said;
    EXPECT_EQ(misc_hist_obj_type(&part, nullptr), -1);
    dbkey_release(&part);
}

TEST(FeatRecords, SectionAndDataTests) {
    feat_type type{};
    td_feature_record feature{};
    feature.t_feature = FEAT_KIND_FEATURE;
    feature.feat_type_ptr = &type;

    type.type = 941;
    EXPECT_EQ(is_feat_type_941_empty(&feature), 1); // no section entries at all
    void* entries = xar_alloc(0, sizeof(void*), 2);
    feature.gsec_ptr = entries;
    EXPECT_EQ(is_feat_type_941_empty(&feature), 1); // an empty array
    void* one = &type;
    xar_append(&feature.gsec_ptr, 1, &one);
    EXPECT_EQ(is_feat_type_941_empty(&feature), 0);
    xar_free(&feature.gsec_ptr);
    type.type = 942;
    EXPECT_EQ(is_feat_type_941_empty(&feature), 0);
    EXPECT_EQ(is_feat_type_941_empty(nullptr), 0);

    // Without an id table, only the data record decides.
    EXPECT_EQ(feat_fix78_or_plain(&feature), 1); // no data record
    int32_t data[2] = {342, 0};
    feature.dat_ptr = data;
    EXPECT_EQ(feat_fix78_or_plain(&feature), 1);
    data[0] = 343;
    EXPECT_EQ(feat_fix78_or_plain(&feature), 0);
    EXPECT_EQ(feat_fix78_or_plain(nullptr), 0);
}

TEST(FeatRecords, ClearingRecordsAndChoiceSets) {
    int32_t words[6] = {1, 2, 3, 4, 5, 6};
    clear_records(words, 2, 2 * sizeof(int32_t)); // two records of two words
    EXPECT_EQ(std::vector<int32_t>(words, words + 6), (std::vector<int32_t>{0, 0, 0, 0, 5, 6}));
    clear_records(words + 4, 0, 4); // nothing
    clear_records(nullptr, 3, 4);
    EXPECT_EQ(words[4], 5);

    feat_param_choice choice{};
    for (int32_t i = 0; i < FEAT_MISC_CHOICE_WORDS; ++i)
        choice.misc_choice[i] = 7;
    choice.dome_choice = 9;
    clear_choice_set(choice.misc_choice);
    for (int32_t i = 0; i < FEAT_MISC_CHOICE_WORDS; ++i)
        EXPECT_EQ(choice.misc_choice[i], 0);
    EXPECT_EQ(choice.dome_choice, 9); // the word before the set is untouched
    clear_choice_set(nullptr);
}

TEST(FeatRecords, LocalSystemRecordStartsAsIdentity) {
    local_sys_rec* rec = nullptr;
    ASSERT_EQ(alloc_local_sys_rec(&rec), K_OK);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->id, -1);
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(rec->sys[i][j], identity[i][j]) << i << j;
    ASSERT_NE(rec->elements, nullptr);
    EXPECT_EQ(xar_count(&rec->elements), 0);
    void* element = rec;
    xar_append(&rec->elements, 1, &element);
    free_local_sys_rec(&rec);
    EXPECT_EQ(rec, nullptr);
    free_local_sys_rec(&rec);
    EXPECT_EQ(alloc_local_sys_rec(nullptr), K_INVALID_INPUT);
}

TEST(HostWalks, UnboundHostAddsNothing) {
    td_feature_record feature{};
    fid_tab table{};
    feature.idtab_ptr = &table;
    fid_tab* out = &table;
    EXPECT_EQ(rndall_hidden_idtab(&feature, &out), K_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(feat_has_rndall_hidden_idtab(&feature), 0);
    EXPECT_EQ(rndall_hidden_idtab(&feature, nullptr), K_INVALID_INPUT);

    // A part of type 27 gets its first feature from the host only.
    sld_part group{};
    group.type = 27;
    group.first_feat_ptr = &feature;
    td_feature_record* first = &feature;
    EXPECT_EQ(get_first_feat(&group, &first), nullptr);
    EXPECT_EQ(first, nullptr);
}

namespace {

// A surface of the current part with a list of `n` contours, registered under its id, and the
// surface history that names it in the feature's id table.
struct InvisibleSurfaces : ::testing::Test {
    sld_part part{};
    fid_tab table{};
    td_feature_record feature{};
    std::vector<geom_record*> geoms;

    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
        int32_t placeholder = 0;
        dbkey_add(&part, &placeholder, 0, -1); // key 0: history ids of 0 do not count
        feature.idtab_ptr = &table;
        table.srf_id_tab_ptr = static_cast<srf_id_entry**>(xar_alloc(0, sizeof(void*), 4));
        set_cur_part(&part);
    }
    void TearDown() override {
        set_cur_part(nullptr);
        for (int32_t i = 0; i < xar_count(&table.srf_id_tab_ptr); ++i)
            rlsmem(table.srf_id_tab_ptr[i]);
        xar_free(&table.srf_id_tab_ptr);
        for (geom_record* g : geoms) {
            for (contour_record* c = g->frst_cntr_ptr; c;) {
                contour_record* next = c->next_cntr_ptr;
                rlsmem(c);
                c = next;
            }
            rlsmem(g);
        }
        dbkey_release(&part);
    }
    geom_record* surface(int32_t boundary, int n) {
        auto* g = static_cast<geom_record*>(getmem(sizeof(geom_record)));
        g->db_type = DB_TYPE_GEOM;
        g->boundary_type = boundary;
        g->geom_id = dbkey_add(&part, g, 0, -1);
        for (int i = 0; i < n; ++i) {
            auto* c = static_cast<contour_record*>(getmem(sizeof(contour_record)));
            c->next_cntr_ptr = g->frst_cntr_ptr;
            g->frst_cntr_ptr = c;
        }
        history(g->geom_id);
        geoms.push_back(g);
        return g;
    }
    void history(int32_t id) {
        auto* entry = static_cast<srf_id_entry*>(getmem(sizeof(srf_id_entry)));
        entry->geom_id = id;
        xar_append(&table.srf_id_tab_ptr, 1, &entry);
    }
};

} // namespace

TEST_F(InvisibleSurfaces, ContoursOfInvisibleSurfacesGo) {
    geom_record* invisible = surface(-1, 2);
    geom_record* visible = surface(0, 1);
    geom_record* bare = surface(-1, 0);
    history(999); // an id the part does not hold
    history(-4);
    EXPECT_EQ(feat_free_invisible_cntrs(&feature), K_OK);
    EXPECT_EQ(invisible->frst_cntr_ptr, nullptr);
    EXPECT_NE(visible->frst_cntr_ptr, nullptr);
    EXPECT_EQ(bare->frst_cntr_ptr, nullptr);
    EXPECT_EQ(feat_free_invisible_cntrs(nullptr), K_INVALID_INPUT);
}

namespace {

// A feature whose application data holds the given (key, value) entries, in order.
struct ApplFeature {
    td_feature_record feature{};
    explicit ApplFeature(std::initializer_list<feat_appl_entry> entries) {
        feature.appl_data = static_cast<feat_appl_entry*>(xar_alloc(0, sizeof(feat_appl_entry), 2));
        for (const feat_appl_entry& e : entries)
            xar_append(&feature.appl_data, 1, &e);
    }
    ~ApplFeature() { xar_free(&feature.appl_data); }
};

} // namespace

TEST(ApplicationData, TheReferenceIsTheValueOfTheFirstEntryOfKey9030) {
    const struct {
        std::initializer_list<feat_appl_entry> entries;
        int32_t expected;
    } cases[] = {
        {{}, -1},
        {{{9030, 17}}, 17},
        {{{1, 5}, {9030, 17}, {9030, 18}}, 17},
        {{{9031, 4}, {9029, 3}, {30, 9030}}, -1}, // neither a near key nor the value 9030
        {{{9030, -1}}, -1},
        {{{9030, 0}}, 0},
    };
    for (const auto& c : cases) {
        ApplFeature f(c.entries);
        EXPECT_EQ(feat_appl_ref_9030(&f.feature), c.expected) << c.entries.size();
    }
    td_feature_record bare{}; // no application data at all
    EXPECT_EQ(feat_appl_ref_9030(&bare), -1);
    EXPECT_EQ(feat_appl_ref_9030(nullptr), -1);
}

TEST(ApplicationData, TheObjectIsTheRecordOfThatIdInThePart) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
    int32_t first = 0, second = 0;
    const int32_t first_id = dbkey_add(&part, &first, 0, -1);
    const int32_t second_id = dbkey_add(&part, &second, 0, -1);

    ApplFeature to_second({{9030, second_id}});
    EXPECT_EQ(feat_appl_ref_9030_obj(&part, &to_second.feature), &second);
    ApplFeature to_first({{7, second_id}, {9030, first_id}});
    EXPECT_EQ(feat_appl_ref_9030_obj(&part, &to_first.feature), &first);

    // An id the part does not hold, a reference of -1, no reference, no part: nothing, and
    // nothing reported.
    ApplFeature beyond({{9030, second_id + 50}});
    ApplFeature none({{9030, -1}});
    ApplFeature other({{12, first_id}});
    const std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(feat_appl_ref_9030_obj(&part, &beyond.feature), nullptr);
        EXPECT_EQ(feat_appl_ref_9030_obj(&part, &none.feature), nullptr);
        EXPECT_EQ(feat_appl_ref_9030_obj(&part, &other.feature), nullptr);
        EXPECT_EQ(feat_appl_ref_9030_obj(&part, nullptr), nullptr);
        EXPECT_EQ(feat_appl_ref_9030_obj(nullptr, &to_first.feature), nullptr);
    });
    EXPECT_EQ(said, "");
    dbkey_release(&part);
}

TEST_F(InvisibleSurfaces, WithoutTheSurfaceTransformNothingMoves) {
    geom_record* invisible = surface(-1, 0);
    geom_record* visible = surface(0, 0);
    const double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}};
    const std::string said = qb_test::stderr_of(
        [&] { EXPECT_EQ(feat_transform_srfs(&feature, shift, nullptr), K_FAILED); });
    EXPECT_NE(said.find("feat_transform_srfs"), std::string::npos) << said;
    EXPECT_EQ(invisible->boundary_type, -1);
    EXPECT_EQ(visible->boundary_type, 0);
    EXPECT_EQ(feat_transform_srfs(nullptr, shift, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(feat_transform_srfs(&feature, nullptr, nullptr), K_INVALID_INPUT);
}
