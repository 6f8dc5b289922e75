// Feature walks and id tables with the host's functions bound before the first call: the alumni
// and stock-member visits of visit_feats, the first feature of a group model, and the hidden id
// table of a round-all.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

#include <hooks/hook_records.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two features of a part, and one alumnus and one stock member the host knows of.
td_feature_record g_feats[2]{};
feat_type g_types[2]{};
td_feature_record g_alumnus{};
td_feature_record g_member{};
sld_part g_member_part{};
fid_tab g_hidden{};

int host_alumni(sld_part* part, td_feature_record* feature, hk_feat_visit_fn visit, void* data) {
    // Every feature has the one alumnus; it is visited in the feature's own part.
    (void)feature;
    return visit(part, &g_alumnus, data, -1);
}

int host_stock_members(sld_part*, td_feature_record* feature, hk_obj_visit_fn visit, void* ctx) {
    // Only the first feature has a stock member.
    if (feature != &g_feats[0])
        return 0;
    return visit(&g_member, &g_member_part, ctx, 7);
}

td_feature_record* host_first_group_feat(sld_part*) {
    return &g_feats[1];
}

int host_has_hidden(td_feature_record* feature) {
    return feature == &g_feats[1];
}

int host_hidden(td_feature_record*, fid_tab** out) {
    *out = &g_hidden;
    return 0;
}

// The host keeps the contours of surfaces of type 36 only.
int host_keep_cntrs(geom_record* geom) {
    return geom->geom_type == 36;
}

template <class F>
tal_func as_tal(F* f) {
    return reinterpret_cast<tal_func>(f);
}

struct bind_host : testing::Environment {
    void SetUp() override {
        tal_bind("visit_relevant_alumni_feats", as_tal(&host_alumni));
        tal_bind("visit_stock_membs_top", as_tal(&host_stock_members));
        tal_bind("get_first_group_feat", as_tal(&host_first_group_feat));
        tal_bind("rndall_has_hidden_idtab", as_tal(&host_has_hidden));
        tal_bind("get_rndall_hidden_idtab", as_tal(&host_hidden));
        tal_bind("keep_cntrs_of_invisible_geom_bind", as_tal(&host_keep_cntrs));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_host);

struct visit_log {
    std::vector<std::string> seen;
    std::string stop_at; // the visit answering 5
};

std::string name_of(const td_feature_record* f) {
    if (f == &g_alumnus)
        return "alumnus";
    if (f == &g_member)
        return "member";
    return "f" + std::to_string(f->id);
}

int log_visit(sld_part* part, td_feature_record* feature, void* data, int32_t position) {
    auto* log = static_cast<visit_log*>(data);
    std::string entry = name_of(feature);
    if (part == &g_member_part)
        entry += "@member_part#" + std::to_string(position);
    log->seen.push_back(entry);
    return entry == log->stop_at ? 5 : 0;
}

struct HostPart : ::testing::Test {
    sld_part part{};
    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        g_member_part.type = MODEL_TYPE_PART;
        for (int i = 0; i < 2; ++i) {
            g_feats[i] = td_feature_record{};
            g_feats[i].id = i + 1;
            g_feats[i].t_feature = FEAT_KIND_FEATURE;
            g_feats[i].feat_type_ptr = &g_types[i];
        }
        g_feats[0].next_feat_ptr = &g_feats[1];
        part.first_feat_ptr = &g_feats[0];
    }
};

} // namespace

TEST_F(HostPart, AlumniAndStockMembersAreVisitedAsTheFlagsAsk) {
    struct row {
        int32_t flags;
        std::vector<std::string> expected;
    } rows[] = {
        {VISIT_MAIN_LIST, {"f1", "f2"}},
        {VISIT_MAIN_LIST | VISIT_ALUMNI, {"f1", "alumnus", "f2", "alumnus"}},
        {VISIT_MAIN_LIST | VISIT_STOCK_MEMBERS, {"f1", "member@member_part#7", "f2"}},
        // A member of a part is followed by its own alumnus too.
        {VISIT_MAIN_LIST | VISIT_STOCK_MEMBERS | VISIT_ALUMNI,
         {"f1", "alumnus", "member@member_part#7", "alumnus@member_part#-1", "f2", "alumnus"}},
    };
    for (const row& r : rows) {
        visit_log log;
        EXPECT_EQ(visit_feats(&part, r.flags, log_visit, &log), 0) << r.flags;
        EXPECT_EQ(log.seen, r.expected) << r.flags;
    }
}

TEST_F(HostPart, FirstNonZeroAnswerOfAnyVisitEndsTheWalk) {
    const int32_t all = VISIT_MAIN_LIST | VISIT_STOCK_MEMBERS | VISIT_ALUMNI;
    visit_log log;
    log.stop_at = "member@member_part#7";
    EXPECT_EQ(visit_feats(&part, all, log_visit, &log), 5);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"f1", "alumnus", "member@member_part#7"}));

    log = visit_log{};
    log.stop_at = "alumnus";
    EXPECT_EQ(visit_feats(&part, all, log_visit, &log), 5);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"f1", "alumnus"}));
}

TEST_F(HostPart, AlumniOnlyForPartsAndAssemblies) {
    part.type = MODEL_TYPE_GMODEL;
    visit_log log;
    EXPECT_EQ(visit_feats(&part, VISIT_MAIN_LIST | VISIT_ALUMNI, log_visit, &log), 0);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"f1", "f2"}));

    // A stock member of a model of the third kind gets no alumni either.
    g_member_part.type = MODEL_TYPE_GMODEL;
    feat_visit_ctx ctx{log_visit, &log, 1};
    log = visit_log{};
    EXPECT_EQ(visit_with_alumni(&g_member, &g_member_part, &ctx, 3), 0);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"member@member_part#3"}));
    EXPECT_EQ(visit_with_alumni(&g_member, &g_member_part, nullptr, 3), 0);
}

TEST_F(HostPart, GroupModelStartsAtTheHostsFirstFeature) {
    part.type = 27;
    td_feature_record* first = nullptr;
    EXPECT_EQ(get_first_feat(&part, &first), &g_feats[1]);
    EXPECT_EQ(first, &g_feats[1]);
    part.type = MODEL_TYPE_PART;
    EXPECT_EQ(get_first_feat(&part, nullptr), &g_feats[0]);
}

TEST_F(HostPart, HiddenIdTableOfARoundAll) {
    fid_tab own{};
    g_feats[0].idtab_ptr = &own;
    g_feats[1].idtab_ptr = &own;
    fid_tab* out = nullptr;
    EXPECT_EQ(rndall_hidden_idtab(&g_feats[1], &out), K_OK);
    EXPECT_EQ(out, &g_hidden);
    EXPECT_EQ(feat_has_rndall_hidden_idtab(&g_feats[1]), 1);
    EXPECT_EQ(rndall_hidden_idtab(&g_feats[0], &out), K_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(feat_has_rndall_hidden_idtab(&g_feats[0]), 0);
}

TEST(HostContours, ContoursTheHostKeepsStay) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
    int32_t placeholder = 0;
    dbkey_add(&part, &placeholder, 0, -1);
    contour_record kept_ring{}, *freed_ring = nullptr;
    freed_ring = static_cast<contour_record*>(getmem(sizeof(contour_record)));
    geom_record kept{}, freed{};
    kept.db_type = freed.db_type = DB_TYPE_GEOM;
    kept.boundary_type = freed.boundary_type = -1;
    kept.geom_type = 36;
    freed.geom_type = 34;
    kept.frst_cntr_ptr = &kept_ring;
    freed.frst_cntr_ptr = freed_ring;
    srf_id_entry h1{dbkey_add(&part, &kept, 0, -1), 0, 0, 0};
    srf_id_entry h2{dbkey_add(&part, &freed, 0, -1), 0, 0, 0};
    fid_tab table{};
    table.srf_id_tab_ptr = static_cast<srf_id_entry**>(xar_alloc(0, sizeof(void*), 2));
    srf_id_entry* entries[2] = {&h1, &h2};
    xar_append(&table.srf_id_tab_ptr, 2, entries);
    td_feature_record feature{};
    feature.idtab_ptr = &table;
    set_cur_part(&part);
    EXPECT_EQ(feat_free_invisible_cntrs(&feature), K_OK);
    EXPECT_EQ(kept.frst_cntr_ptr, &kept_ring);
    EXPECT_EQ(freed.frst_cntr_ptr, nullptr);
    set_cur_part(nullptr);
    xar_free(&table.srf_id_tab_ptr);
    dbkey_release(&part);
}

namespace {

// The surface transform of the geometry family, as a recording stand-in: every call with the
// surface's boundary type at that moment; the surface of type 37 answers 4.
struct transform_call {
    const geom_record* geom;
    int32_t boundary_seen;
    double shift_x;
};
std::vector<transform_call> g_transform_calls;

int record_transform(geom_record* geom, const double transform[4][3]) {
    g_transform_calls.push_back({geom, geom->boundary_type, transform[3][0]});
    return geom->geom_type == 37 ? 4 : 0;
}

int only_copies(int32_t srch1) {
    return srch1 == 214;
}

// Surfaces of the current part named by the feature's surface histories: (boundary type, history
// type, surface type) each; ids of no record and records that are not surfaces are named too.
struct MovedSurfaces : ::testing::Test {
    sld_part part{};
    fid_tab table{};
    td_feature_record feature{};
    geom_record geoms[5]{};
    edge_record edge{};
    std::vector<srf_id_entry> entries;
    std::vector<srf_id_entry*> slots;

    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
        int32_t placeholder = 0;
        dbkey_add(&part, &placeholder, 0, -1);
        const struct {
            int32_t boundary, srch1, type;
        } made[5] = {{0, 200, 34}, {-1, 214, 36}, {6, 214, 34}, {4, 200, 38}, {-1, 214, 37}};
        entries.reserve(8);
        for (int i = 0; i < 5; ++i) {
            geoms[i].db_type = DB_TYPE_GEOM;
            geoms[i].boundary_type = made[i].boundary;
            geoms[i].geom_type = made[i].type;
            geoms[i].geom_id = dbkey_add(&part, &geoms[i], 0, -1);
            entries.push_back({geoms[i].geom_id, made[i].srch1, 0, 0});
        }
        edge.db_type = DB_TYPE_EDGE;
        edge.crv_id = dbkey_add(&part, &edge, 0, -1);
        entries.push_back({edge.crv_id, 214, 0, 0}); // a record that is not a surface
        entries.push_back({999, 214, 0, 0});         // an id the part does not hold
        entries.push_back({-1, 214, 0, 0});
        for (srf_id_entry& e : entries)
            slots.push_back(&e);
        table.srf_id_tab_ptr = static_cast<srf_id_entry**>(xar_alloc(0, sizeof(void*), 8));
        xar_append(&table.srf_id_tab_ptr, static_cast<int32_t>(slots.size()), slots.data());
        feature.idtab_ptr = &table;
        set_cur_part(&part);
        g_transform_calls.clear();
        tal_bind("transform_geom", as_tal(&record_transform));
    }
    void TearDown() override {
        set_cur_part(nullptr);
        xar_free(&table.srf_id_tab_ptr);
        dbkey_release(&part);
    }
};

} // namespace

TEST_F(MovedSurfaces, EverySurfaceButReferenceGeometryMovesAsAVisibleOne) {
    const double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2.5, 0, 0}};
    // The surface of type 37 answers 4: the first status other than 0 is the answer, and the
    // surfaces after it still move.
    EXPECT_EQ(feat_transform_srfs(&feature, shift, nullptr), 4);
    ASSERT_EQ(g_transform_calls.size(), 4u);
    const struct {
        const geom_record* geom;
        int32_t boundary_seen;
    } expected[4] = {{&geoms[0], 0}, {&geoms[1], 0}, {&geoms[3], 4}, {&geoms[4], 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_transform_calls[i].geom, expected[i].geom) << i;
        EXPECT_EQ(g_transform_calls[i].boundary_seen, expected[i].boundary_seen) << i;
        EXPECT_EQ(g_transform_calls[i].shift_x, 2.5) << i;
    }
    // Invisible surfaces are invisible again; the others keep their boundary types.
    const int32_t after[5] = {0, -1, 6, 4, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(geoms[i].boundary_type, after[i]) << i;
}

TEST_F(MovedSurfaces, TheFilterChoosesByHistoryType) {
    const double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    EXPECT_EQ(feat_transform_srfs(&feature, shift, &only_copies), 4);
    ASSERT_EQ(g_transform_calls.size(), 2u);
    EXPECT_EQ(g_transform_calls[0].geom, &geoms[1]);
    EXPECT_EQ(g_transform_calls[1].geom, &geoms[4]);
    EXPECT_EQ(geoms[1].boundary_type, -1);
    EXPECT_EQ(geoms[4].boundary_type, -1);

    // A feature without surface histories moves nothing.
    g_transform_calls.clear();
    td_feature_record bare{};
    fid_tab empty{};
    bare.idtab_ptr = &empty;
    EXPECT_EQ(feat_transform_srfs(&bare, shift, nullptr), K_OK);
    bare.idtab_ptr = nullptr;
    EXPECT_EQ(feat_transform_srfs(&bare, shift, nullptr), K_OK);
    EXPECT_TRUE(g_transform_calls.empty());
}
