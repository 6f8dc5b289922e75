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
