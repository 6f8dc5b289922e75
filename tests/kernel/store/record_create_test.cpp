// Creating records under the id context: surfaces, edges, quilts and logical objects of a part's
// features under each id mode, the ids a regenerated feature gets back from its histories, the
// duplicate-history handling, the coincident-edge take-over, the next free index of a key family,
// section entities, facet records and annotation elements made and found again, how a live
// miscellaneous record is matched, and the refusals without a context or for an unknown kind.
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/annot_elem.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/geom_alloc.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_create.h>
#include <tessellation/facet_records.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct err_seen {
    int32_t error, id, obj_class;
};
std::vector<err_seen> g_errors;
// Stands in for the regeneration errors of the current feature, bound under "add_rgerror".
int record_err(int32_t error, int32_t id, int32_t obj_class, int32_t, double, double, double, void*,
               void*, void*) {
    g_errors.push_back({error, id, obj_class});
    return 0;
}

struct RecordCreate : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feat = nullptr;
    int old_run_mode = 0;

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        set_default_applinfotab();
    }
    void SetUp() override {
        old_run_mode = get_run_mode();
        set_run_mode(0); // a user run: duplicates are reported, nothing stops
        part = alloc_part_model();
        set_cur_part(part);
        feat = create_feature(part, 0);
        ASSERT_NE(feat, nullptr);
        g_errors.clear();
        tal_bind("add_rgerror", reinterpret_cast<tal_func>(&record_err));
    }
    void TearDown() override {
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_hist_dup_check_off(0);
        set_cur_part(nullptr);
        free_g_model(part);
        set_run_mode(old_run_mode);
    }
    void enter(int32_t mode, td_feature_record* f = nullptr) {
        f = f ? f : feat;
        set_fid_mode(mode, f->idtab_ptr, f->id);
    }
    int32_t count(int32_t kind) const { return FeatureHisttkCount(feat->idtab_ptr, kind); }
};

std::string captured(void (*fn)(void*), void* data) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    fn(data);
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

// One record of each kind a creator makes, for the tests of what every creator refuses.
struct created {
    void* g;
    void* e;
    void* q;
    void* lo;
    void expect_none() const {
        EXPECT_EQ(g, nullptr);
        EXPECT_EQ(e, nullptr);
        EXPECT_EQ(q, nullptr);
        EXPECT_EQ(lo, nullptr);
    }
};

void create_one_of_each(void* data) {
    auto* o = static_cast<created*>(data);
    o->g = make_geom(214, 1, 0); // a type every mode may make anew
    o->e = make_edge(223, 1, 2, 0);
    o->q = make_quilt(200, 200, 1);
    o->lo = make_lo(1, 1, 0, -1, -1, nullptr);
}

} // namespace

TEST_F(RecordCreate, WithoutContextNothingIsCreated) {
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    created out{};
    const std::string err = captured(create_one_of_each, &out);
    out.expect_none();
    EXPECT_NE(err.find("make_geom"), std::string::npos) << err;
    EXPECT_NE(err.find("make_edge"), std::string::npos) << err;
    EXPECT_NE(err.find("cur_idmode == KEY_NONE"), std::string::npos) << err;
}

// A context whose id table is missing would leave a keyed record that no id table lists, and so
// nothing could ever release: every creator refuses it, and no key is taken.
TEST_F(RecordCreate, ContextWithoutIdTableCreatesNothing) {
    for (int32_t mode : {KEY_ASSIGN, KEY_REUSE, KEY_REASSIGN}) {
        SCOPED_TRACE(mode);
        set_fid_mode(mode, nullptr, feat->id);
        const int32_t keys = dbkey_count(part);
        created out{};
        const std::string err = captured(create_one_of_each, &out);
        out.expect_none();
        EXPECT_EQ(dbkey_count(part), keys);
        EXPECT_NE(err.find("make_geom"), std::string::npos) << err;
        EXPECT_NE(err.find("make_edge"), std::string::npos) << err;
    }
}

TEST_F(RecordCreate, NewRecordsGetNewKeysAndHistoriesInCreatingModes) {
    for (int32_t mode : {KEY_ASSIGN, KEY_REUSE}) {
        SCOPED_TRACE(mode);
        enter(mode);
        const int32_t k = 10 + mode; // keys of their own for each mode
        geom_record* g = make_geom(201, k, 0);
        ASSERT_NE(g, nullptr);
        EXPECT_GE(g->geom_id, 0);
        EXPECT_NE(g->geom_id, feat->id);
        EXPECT_EQ(g->feat_id, feat->id);
        EXPECT_EQ(g->db_type, DB_TYPE_GEOM);
        EXPECT_EQ(g->model_ptr, part);
        EXPECT_EQ(dbkey_get(part, g->geom_id), g);
        EXPECT_EQ(find_srf_id_by_hist(feat->idtab_ptr, 201, k, 0), g->geom_id);

        edge_record* e = make_edge(223, k, 2, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->feat_id, feat->id);
        EXPECT_EQ(dbkey_get(part, e->crv_id), e);
        EXPECT_EQ(find_edge_id_by_hist(feat->idtab_ptr, 223, k, 2, 0), e->crv_id);
        EXPECT_NE(e->crv_id, g->geom_id);

        quilt_record* q = make_quilt(200, k, 1);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->data_type, DB_TYPE_QUILT);
        EXPECT_EQ(q->feat_id, feat->id);
        EXPECT_EQ(q->used_by_feat_id, -1);
        EXPECT_EQ(dbkey_get(part, q->quilt_id), q);
        EXPECT_EQ(find_misc_id_by_hist(feat->idtab_ptr, MISC_QUILT, k, 1, -1), q->quilt_id);
    }
}

TEST_F(RecordCreate, ReassignRefusesSurfacesWithoutHistoryButNotExemptTypesOrQuilts) {
    enter(KEY_REASSIGN);
    testing::internal::CaptureStdout();
    geom_record* refused = make_geom(201, 3, 0); // "TOP": not recreatable for a plain feature
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(out.find("make_geom: invalid surface recreation."), std::string::npos) << out;
    EXPECT_EQ(count(IDHIST_SURF), 0);

    geom_record* exempt = make_geom(214, 3, 0); // a COPY surface may always be made anew
    ASSERT_NE(exempt, nullptr);
    EXPECT_EQ(find_srf_id_by_hist(feat->idtab_ptr, 214, 3, 0), exempt->geom_id);

    quilt_record* q = make_quilt(200, 200, feat->id);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(find_misc_id_by_hist(feat->idtab_ptr, MISC_QUILT, 200, feat->id, -1), q->quilt_id);
}

TEST_F(RecordCreate, RegeneratedFeatureGetsItsIdsBack) {
    enter(KEY_REUSE);
    geom_record* g0 = make_geom(201, 1, 0);
    geom_record* g1 = make_geom(201, 1, 1);
    edge_record* e = make_edge(223, 4, 5, 0);
    quilt_record* q = make_quilt(200, 200, feat->id);
    ASSERT_TRUE(g0 && g1 && e && q);
    const int32_t ids[] = {g0->geom_id, g1->geom_id, e->crv_id, q->quilt_id};
    const int32_t hist[] = {count(IDHIST_SURF), count(IDHIST_EDGE), count(IDHIST_MISC)};
    const int32_t keys = dbkey_count(part);

    // The feature's records go away, as at the start of its regeneration.
    release_geom(g0);
    release_geom(g1);
    release_edge(e);
    release_quilt(q);

    for (int32_t mode : {KEY_REASSIGN, KEY_REUSE}) {
        SCOPED_TRACE(mode);
        enter(mode);
        geom_record* n1 = make_geom(201, 1, 1); // in another order than first made
        geom_record* n0 = make_geom(201, 1, 0);
        edge_record* ne = make_edge(223, 4, 5, 0);
        quilt_record* nq = make_quilt(200, 200, feat->id);
        ASSERT_TRUE(n0 && n1 && ne && nq);
        EXPECT_EQ(n0->geom_id, ids[0]);
        EXPECT_EQ(n1->geom_id, ids[1]);
        EXPECT_EQ(ne->crv_id, ids[2]);
        EXPECT_EQ(nq->quilt_id, ids[3]);
        EXPECT_EQ(dbkey_get(part, ids[0]), n0);
        EXPECT_EQ(dbkey_get(part, ids[2]), ne);
        EXPECT_EQ(count(IDHIST_SURF), hist[0]);
        EXPECT_EQ(count(IDHIST_EDGE), hist[1]);
        EXPECT_EQ(count(IDHIST_MISC), hist[2]);
        EXPECT_EQ(dbkey_count(part), keys); // no new key
        if (mode == KEY_REASSIGN) {
            release_geom(n0);
            release_geom(n1);
            release_edge(ne);
            release_quilt(nq);
        }
    }
}

TEST_F(RecordCreate, LiveQuiltIsReusedUnchanged) {
    enter(KEY_REUSE);
    int32_t created = -1;
    auto* q = static_cast<quilt_record*>(make_misc_low(MISC_QUILT, 200, 207, 11, -1, &created));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(created, 1);
    auto* again = static_cast<quilt_record*>(make_misc_low(MISC_QUILT, 200, 207, 11, -1, &created));
    EXPECT_EQ(again, q);
    EXPECT_EQ(created, 0);
}

TEST_F(RecordCreate, ToolMotionIsOwnedByTheFeatureAndReusedWhileLive) {
    enter(KEY_REUSE);
    int32_t created = -1;
    auto* m = static_cast<tool_motion*>(make_misc_low(MISC_TOOL_MOTION, 0, 1, 2, 3, &created));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(m->type, 907);
    EXPECT_EQ(m->owner_feat_id, feat->id);
    EXPECT_EQ(dbkey_get(part, m->id), m);
    EXPECT_EQ(find_misc_id_by_hist(feat->idtab_ptr, MISC_TOOL_MOTION, 1, 2, 3), m->id);
    EXPECT_EQ(make_misc_low(MISC_TOOL_MOTION, 0, 1, 2, 3, &created), m);
    EXPECT_EQ(created, 0);
    // Freeing the part leaves tool motions to their owner's own release.
    dbkey_put(part, nullptr, m->id);
    release_tool_motion(m);
}

TEST_F(RecordCreate, DuplicateHistoryInAssignGetsNewIdAndRecordsTheError) {
    enter(KEY_ASSIGN);
    geom_record* first = make_geom(201, 7, 0);
    ASSERT_NE(first, nullptr);
    testing::internal::CaptureStderr();
    geom_record* second = make_geom(201, 7, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->geom_id, first->geom_id);
    EXPECT_EQ(dbkey_get(part, first->geom_id), first);
    EXPECT_EQ(dbkey_get(part, second->geom_id), second);
    EXPECT_NE(err.find("an attempt to overwrite geom id " + std::to_string(first->geom_id)),
              std::string::npos)
        << err;
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].error, 46);
    EXPECT_EQ(g_errors[0].id, first->geom_id);
    EXPECT_EQ(g_errors[0].obj_class, 1);

    edge_record* e1 = make_edge(221, 1, 2, 3);
    testing::internal::CaptureStderr();
    edge_record* e2 = make_edge(221, 1, 2, 3);
    const std::string edge_err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(e1 && e2);
    EXPECT_NE(e1->crv_id, e2->crv_id);
    EXPECT_NE(edge_err.find("an attempt to overwrite edge id"), std::string::npos) << edge_err;
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(g_errors[1].obj_class, 3);
}

TEST_F(RecordCreate, DuplicateHistoryInReuseReplacesTheRecordUnlessCheckingIsOff) {
    enter(KEY_REUSE);
    geom_record* first = make_geom(201, 8, 0);
    ASSERT_NE(first, nullptr);
    testing::internal::CaptureStderr();
    geom_record* second = make_geom(201, 8, 0);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geom_id, first->geom_id);
    EXPECT_EQ(dbkey_get(part, first->geom_id), second);
    EXPECT_EQ(g_errors.size(), 1u);
    free_geom_record(first); // no longer registered: the part would not free it

    set_hist_dup_check_off(1);
    testing::internal::CaptureStderr();
    geom_record* third = make_geom(201, 8, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->geom_id, second->geom_id);
    EXPECT_EQ(dbkey_get(part, second->geom_id), second);
    EXPECT_EQ(err, "");
    EXPECT_EQ(g_errors.size(), 1u);
}

TEST_F(RecordCreate, CoincidentEdgeTakesOverTheFreeHistoryWithExchangedKeys) {
    enter(KEY_REUSE);
    edge_record* from_other_side = make_edge(223, 9, 7, 1);
    edge_record* other = make_edge(223, 9, 7, 3);
    ASSERT_TRUE(from_other_side && other);
    const int32_t id = from_other_side->crv_id;
    const int32_t other_id = other->crv_id;
    release_edge(from_other_side);
    release_edge(other);

    enter(KEY_ASSIGN); // new ids only
    edge_record* assigned = make_edge(223, 7, 9, 3);
    ASSERT_NE(assigned, nullptr);
    EXPECT_NE(assigned->crv_id, other_id);

    enter(KEY_REUSE);
    edge_record* e = make_edge(223, 7, 9, 2); // no history with key3 2 either way: new
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->crv_id, id);
    edge_record* taken = make_edge(223, 7, 9, 1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->crv_id, id);
    // A live record under the exchanged history is no match: the edge gets its own id.
    edge_record* live = make_edge(223, 9, 7, 4);
    ASSERT_NE(live, nullptr);
    edge_record* beside = make_edge(223, 7, 9, 4);
    ASSERT_NE(beside, nullptr);
    EXPECT_NE(beside->crv_id, live->crv_id);
}

TEST_F(RecordCreate, CoincidentEdgeOfThePartnerTypeIsRewritten) {
    enter(KEY_REUSE);
    // Two free COINC2 histories with the same leading keys: the one with the same key3 wins.
    edge_record* a = make_edge(226, 3, 4, 5);
    edge_record* b = make_edge(226, 3, 4, 6);
    ASSERT_TRUE(a && b);
    const int32_t id_b = b->crv_id;
    release_edge(a);
    release_edge(b);
    edge_record* e = make_edge(223, 3, 4, 6);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->crv_id, id_b);
    // Its history now says what it is.
    EXPECT_EQ(find_edge_id_by_hist(feat->idtab_ptr, 223, 3, 4, 6), id_b);
    EXPECT_EQ(find_edge_id_by_hist(feat->idtab_ptr, 226, 3, 4, 6), -1);
}

TEST_F(RecordCreate, LogicalObjectIsMatchedWithoutNewHistory) {
    enter(KEY_REUSE);
    int32_t matched = -1;
    logical_object* lo = make_lo(3, 1, 0, -1, -1, &matched);
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(lo->lo_type, 3);
    EXPECT_EQ(lo->lo_subtype, 1);
    EXPECT_EQ(lo->feat_id, feat->id);
    EXPECT_EQ(lo->model_ptr, part);
    EXPECT_EQ(dbkey_get(part, lo->lo_id), lo);
    const int32_t hist = count(IDHIST_LO);
    EXPECT_EQ(hist, 1);
    EXPECT_EQ(make_lo(3, 1, 0, -1, -1, &matched), lo);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(count(IDHIST_LO), hist);

    int32_t index = -1;
    logical_object* next = make_lo_next(3, 1, &index);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(index, 1);
    for (logical_object* l : {lo, next}) {
        dbkey_put(part, nullptr, l->lo_id);
        rlsmem(l);
    }
}

TEST_F(RecordCreate, NextFreeIndexFindsAFreedSlotOrTheEnd) {
    enter(KEY_REUSE);
    EXPECT_EQ(next_free_srf_index_cur(201, 5), 0);
    geom_record* g[3];
    for (int32_t i = 0; i < 3; ++i)
        g[i] = make_geom(201, 5, i);
    EXPECT_EQ(next_free_srf_index_cur(201, 5), 3);
    release_geom(g[1]);
    EXPECT_EQ(next_free_srf_index_cur(201, 5), 1);
    EXPECT_EQ(next_free_srf_index_cur(201, 6), 0);
    int32_t k2 = -1;
    geom_record* again = make_geom_by_hist(201, 5, &k2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(k2, 1);

    // Edges of a class-4 type vary key3 (the -th edge between the same two surfaces).
    edge_record* e[2];
    for (int32_t i = 0; i < 2; ++i)
        e[i] = make_edge(223, 1, 2, i);
    int32_t index = -1;
    EXPECT_EQ(next_free_edge_index_cur(223, 1, 2, &index), 0);
    EXPECT_EQ(index, 2);
    release_edge(e[0]);
    EXPECT_EQ(next_free_edge_index_cur(223, 1, 2, &index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(next_edge_index_cur(223, 1, 2, &index), 0);
    EXPECT_EQ(index, 2);
}

TEST_F(RecordCreate, UnknownKindsAndEntityTypesWithoutRecordAreRefused) {
    enter(KEY_REUSE);
    struct row {
        int32_t kind, type;
    } rows[] = {{499, 0}, {506, 0}, {MISC_SEC_ENTITY, 200}, {MISC_SEC_ENTITY_NOKEY, 200}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        const int32_t keys = dbkey_count(part);
        int32_t created = -1;
        testing::internal::CaptureStderr();
        void* rec = make_misc_low(r.kind, r.type, 1, 2, 3, &created);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rec, nullptr);
        EXPECT_EQ(created, 0);
        EXPECT_NE(err.find("make_misc_low"), std::string::npos) << err;
        EXPECT_EQ(count(IDHIST_MISC), 0);
        EXPECT_EQ(dbkey_count(part), keys);
    }
}

namespace {

// Takes a miscellaneous record out of the part and frees it, as a feature's regeneration does.
void drop_misc(sld_part* part, int32_t kind, void* record, bool keyed = true) {
    const int32_t id = static_cast<const int32_t*>(record)[0];
    if (keyed)
        dbkey_put(part, nullptr, id);
    release_misc_data(kind, record);
}

// The owner feature id a record of each kind carries.
int32_t owner_of(int32_t kind, int32_t type, const void* record) {
    switch (kind) {
    case MISC_SEC_ENTITY:
        if (type == SEC_ENT_POINT)
            return static_cast<const sec_point*>(record)->feat_id;
        if (type == SEC_ENT_COORD_SYS)
            return static_cast<const sec_coord_sys*>(record)->feat_id;
        return -2; // the kind carries no owner word
    case MISC_FACET_REP:
        return static_cast<const new_faceted_qlt*>(record)->feat_id;
    case MISC_ANNOT_ELEM: {
        const auto* element = static_cast<const ae_obj*>(record);
        return element->owner.Owner_Type == 3 ? element->owner.Owner_Id : -1;
    }
    default:
        return -1;
    }
}

} // namespace

TEST_F(RecordCreate, MiscKindsAreMadeInAssignAndFoundAgainInReuse) {
    struct row {
        int32_t kind, type, record_type;
    } rows[] = {
        {MISC_SEC_ENTITY, SEC_ENT_POINT, 62},
        {MISC_SEC_ENTITY, SEC_ENT_LINE, 62},
        {MISC_SEC_ENTITY, SEC_ENT_COORD_SYS, 62},
        {MISC_FACET_REP, 0, 630},
        {MISC_ANNOT_ELEM, 0, 219},
    };
    int32_t key1 = 530;
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.type);
        ++key1;
        enter(KEY_ASSIGN);
        int32_t created = -1;
        void* rec = make_misc_low(r.kind, r.type, key1, 4, -1, &created);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(created, 1);
        const auto* words = static_cast<const int32_t*>(rec);
        const int32_t id = words[0];
        EXPECT_GE(id, 0);
        EXPECT_EQ(words[1], r.record_type);
        EXPECT_EQ(dbkey_get(part, id), rec);
        EXPECT_EQ(find_misc_id_by_hist(feat->idtab_ptr, r.kind, key1, 4, -1), id);
        if (r.kind == MISC_SEC_ENTITY) {
            EXPECT_EQ(get_entity_type(static_cast<const sec_entity*>(rec)), r.type);
            if (r.type != SEC_ENT_LINE)
                EXPECT_EQ(owner_of(r.kind, r.type, rec), feat->id);
        } else {
            EXPECT_EQ(owner_of(r.kind, r.type, rec), feat->id);
        }
        const int32_t hist = count(IDHIST_MISC);
        const int32_t keys = dbkey_count(part);

        // While it lives, the same history answers the same record, unchanged.
        enter(KEY_REUSE);
        EXPECT_EQ(make_misc_low(r.kind, r.type, key1, 4, -1, &created), rec);
        EXPECT_EQ(created, 0);

        // Regenerated: a new record under the old id, with no new history or key.
        drop_misc(part, r.kind, rec);
        void* again = make_misc_low(r.kind, r.type, key1, 4, -1, &created);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(created, 1);
        EXPECT_EQ(static_cast<const int32_t*>(again)[0], id);
        EXPECT_EQ(dbkey_get(part, id), again);
        EXPECT_EQ(count(IDHIST_MISC), hist);
        EXPECT_EQ(dbkey_count(part), keys);
        drop_misc(part, r.kind, again);
    }
}

TEST_F(RecordCreate, UnkeyedEntityGetsItsHistoryIdButNoKeyEntry) {
    enter(KEY_ASSIGN);
    int32_t created = -1;
    auto* ent = static_cast<sec_entity*>(
        make_misc_low(MISC_SEC_ENTITY_NOKEY, SEC_ENT_ARC, 535, 1, 2, &created));
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(created, 1);
    const int32_t id = ent->id;
    EXPECT_GE(id, 0);
    EXPECT_EQ(get_entity_type(ent), SEC_ENT_ARC);
    EXPECT_EQ(find_misc_id_by_hist(feat->idtab_ptr, MISC_SEC_ENTITY_NOKEY, 535, 1, 2), id);
    EXPECT_EQ(dbkey_get(part, id), nullptr);

    // Never reused: each call makes its own record with the id of the history.
    enter(KEY_REUSE);
    auto* other = static_cast<sec_entity*>(
        make_misc_low(MISC_SEC_ENTITY_NOKEY, SEC_ENT_ARC, 535, 1, 2, &created));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, ent);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(other->id, id);
    EXPECT_EQ(dbkey_get(part, id), nullptr);
    EXPECT_EQ(count(IDHIST_MISC), 1);
    release_sec_entity(ent);
    release_sec_entity(other);
}

TEST_F(RecordCreate, OwnersOfKeyedMiscRecordsAreCachedButNotOfUnkeyedEntities) {
    enter(KEY_REUSE);
    struct row {
        int32_t kind, type, cached_type;
    } rows[] = {{MISC_SEC_ENTITY, SEC_ENT_LINE, 62}, {MISC_ANNOT_ELEM, 0, 219}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        void* rec = make_misc(r.kind, r.type, 801, 1, -1);
        ASSERT_NE(rec, nullptr);
        const int32_t id = static_cast<const int32_t*>(rec)[0];
        int32_t type = -1, owner = -1;
        EXPECT_EQ(id_owner_cache_find(part, id, &type, &owner), K_OK);
        EXPECT_EQ(type, r.cached_type);
        EXPECT_EQ(owner, feat->id);
        drop_misc(part, r.kind, rec);
    }
    auto* ent = static_cast<sec_entity*>(make_misc(MISC_SEC_ENTITY_NOKEY, SEC_ENT_LINE, 535, 1, 2));
    ASSERT_NE(ent, nullptr);
    int32_t type = -1, owner = -1;
    EXPECT_NE(id_owner_cache_find(part, ent->id, &type, &owner), K_OK);
    EXPECT_EQ(owner, -1);
    release_sec_entity(ent);
}

TEST_F(RecordCreate, LiveEntityOfAnotherTypeIsReplaced) {
    enter(KEY_REUSE);
    auto* point = static_cast<sec_entity*>(make_misc(MISC_SEC_ENTITY, SEC_ENT_POINT, 530, 1, -1));
    ASSERT_NE(point, nullptr);
    const int32_t id = point->id;
    int32_t created = -1;
    testing::internal::CaptureStderr();
    auto* line = static_cast<sec_entity*>(
        make_misc_low(MISC_SEC_ENTITY, SEC_ENT_LINE, 530, 1, -1, &created));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line, point);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(line->id, id);
    EXPECT_EQ(get_entity_type(line), SEC_ENT_LINE);
    EXPECT_EQ(dbkey_get(part, id), line);
    EXPECT_NE(err.find("mismatched entity type: 1, 2; entity id"), std::string::npos) << err;
    release_sec_entity(point);
    drop_misc(part, MISC_SEC_ENTITY, line);
}

TEST_F(RecordCreate, ReassignMakesEntitiesOnlyForTheExemptKey) {
    enter(KEY_REASSIGN);
    testing::internal::CaptureStdout();
    void* refused = make_misc(MISC_SEC_ENTITY, SEC_ENT_LINE, 530, 1, -1);
    void* refused_ae = make_misc(MISC_ANNOT_ELEM, 0, 803, 1, -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(refused_ae, nullptr);
    EXPECT_NE(out.find("invalid misc. recreation"), std::string::npos) << out;
    void* made = make_misc(MISC_SEC_ENTITY, SEC_ENT_LINE, 550, 1, -1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(count(IDHIST_MISC), 1);
    drop_misc(part, MISC_SEC_ENTITY, made);
}

TEST(MiscData, EachKindIsAllocatedWithItsRecordTypeAndId) {
    struct row {
        int32_t kind, record_type;
    } rows[] = {{MISC_SEC_ENTITY, 62}, {MISC_QUILT, 57},       {MISC_SEC_ENTITY_NOKEY, 62},
                {MISC_FACET_REP, 630}, {MISC_ANNOT_ELEM, 219}, {MISC_TOOL_MOTION, 907}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        void* rec = alloc_misc_data(r.kind, 77);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(static_cast<const int32_t*>(rec)[0], 77);
        EXPECT_EQ(static_cast<const int32_t*>(rec)[1], r.record_type);
        EXPECT_EQ(match_p_misc(rec, r.kind, 77,
                               r.kind == MISC_SEC_ENTITY || r.kind == MISC_SEC_ENTITY_NOKEY
                                   ? SEC_ENT_DUMMY
                                   : 0),
                  1);
        release_misc_data(r.kind, rec);
    }
    EXPECT_EQ(alloc_misc_data(499, 1), nullptr);
    EXPECT_EQ(alloc_misc_data(506, 1), nullptr);
    EXPECT_EQ(alloc_misc_data_typed(MISC_SEC_ENTITY, 1, 200), nullptr);
}

TEST(MiscData, MismatchesAreReportedAndAnswerNo) {
    void* point = alloc_misc_data_typed(MISC_SEC_ENTITY, 5, SEC_ENT_POINT);
    void* quilt = alloc_misc_data(MISC_QUILT, 5);
    void* facets = alloc_misc_data(MISC_FACET_REP, 5);
    void* element = alloc_misc_data(MISC_ANNOT_ELEM, 5);
    void* motion = alloc_misc_data(MISC_TOOL_MOTION, 5);
    struct row {
        const void* record;
        int32_t kind, id, ent_class;
        const char* message; // null: a match
    } rows[] = {
        {point, MISC_SEC_ENTITY, 5, SEC_ENT_POINT | SEC_FLAG_KNOWN, nullptr},
        {point, MISC_SEC_ENTITY, 6, SEC_ENT_POINT, "mismatched entity id: 5, 6"},
        {point, MISC_SEC_ENTITY, 5, SEC_ENT_LINE, "mismatched entity type: 1, 2; entity id 5"},
        {quilt, MISC_SEC_ENTITY, 5, SEC_ENT_POINT, "mismatched entity id: -1, 5"},
        {quilt, MISC_QUILT, 6, 0, "mismatched quilt id: 5, 6"},
        {point, MISC_QUILT, 5, 0, "invalid quilt data type: 62; quilt id 5"},
        {facets, MISC_FACET_REP, 5, 0, nullptr},
        {quilt, MISC_FACET_REP, 5, 0, "facet id 5"},
        {element, MISC_ANNOT_ELEM, 5, 0, nullptr},
        {element, MISC_ANNOT_ELEM, 6, 0, "invalid annot elem data ; ae obj id 6"},
        {motion, MISC_ANNOT_ELEM, 5, 0, "invalid annot elem data ; ae obj id 5"},
        {motion, MISC_TOOL_MOTION, 4, 0, "invalid tool motion data ; tool motion id 4"},
        {element, MISC_TOOL_MOTION, 5, 0, "invalid tool motion data ; tool motion id 5"},
        {nullptr, MISC_QUILT, 5, 0, "match_p_misc"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.id << " " << r.ent_class);
        testing::internal::CaptureStderr();
        const int answer = match_p_misc(r.record, r.kind, r.id, r.ent_class);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, r.message ? 0 : 1);
        if (r.message)
            EXPECT_NE(err.find(r.message), std::string::npos) << err;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(match_p_misc(quilt, 600, 5, 0), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unknown misc_type"), std::string::npos) << err;
    release_misc_data(MISC_SEC_ENTITY, point);
    release_misc_data(MISC_QUILT, quilt);
    release_misc_data(MISC_FACET_REP, facets);
    release_misc_data(MISC_ANNOT_ELEM, element);
    release_misc_data(MISC_TOOL_MOTION, motion);
}

TEST_F(RecordCreate, FeatureQuiltIsMadeInTheFeaturesContextAndListedById) {
    td_feature_record* other = create_feature(part, 0);
    ASSERT_NE(other, nullptr);
    enter(KEY_REUSE, other);
    geom_record* g = make_geom(201, 1, 0);
    ASSERT_NE(g, nullptr);
    enter(KEY_ASSIGN); // the context the quilt must leave behind

    quilt_record* q1 = make_feat_own_quilt(nullptr, other, g);
    ASSERT_NE(q1, nullptr);
    EXPECT_EQ(q1->feat_id, other->id);
    EXPECT_EQ(q1->first_geom_ptr, g);
    EXPECT_EQ(other->first_geom_id, g->geom_id);
    EXPECT_EQ(find_misc_id_by_hist(other->idtab_ptr, MISC_QUILT, 200, other->id, -1), q1->quilt_id);
    quilt_record* q2 = make_feat_quilt2(nullptr, other, nullptr, 201, 5, 6);
    ASSERT_NE(q2, nullptr);
    ASSERT_GT(q2->quilt_id, q1->quilt_id);
    // Listed by id, whatever the order of insertion.
    quilt_record* listed[] = {part->first_quilt_ptr, nullptr};
    ASSERT_NE(listed[0], nullptr);
    listed[1] = listed[0]->next_quilt_ptr;
    EXPECT_EQ(listed[0], q1);
    EXPECT_EQ(listed[1], q2);

    int32_t mode = -9, feat_id = -9;
    fid_tab* table = nullptr;
    get_fid_mode(&mode, &table, &feat_id);
    EXPECT_EQ(mode, KEY_ASSIGN);
    EXPECT_EQ(table, feat->idtab_ptr);
    EXPECT_EQ(feat_id, feat->id);

    quilt_record* own = make_srf_quilt(g); // in the current context, outside the list
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->feat_id, feat->id);
    EXPECT_EQ(own->first_geom_ptr, g);
    EXPECT_EQ(find_misc_id_by_hist(feat->idtab_ptr, MISC_QUILT, 207, g->geom_id, -1),
              own->quilt_id);
    EXPECT_EQ(q2->next_quilt_ptr, nullptr);
    part->first_quilt_ptr = nullptr; // the quilts go with their id tables
}

TEST(RecordChain, SurfaceIsAppendedAtTheEndOfTheChain) {
    geom_record a{}, b{}, c{};
    EXPECT_EQ(add_geom_to_chain(&a, &b), &b);
    EXPECT_EQ(add_geom_to_chain(&a, &c), &c);
    EXPECT_EQ(a.next_geom_ptr, &b);
    EXPECT_EQ(b.next_geom_ptr, &c);
    EXPECT_EQ(add_geom_to_chain(&a, nullptr), nullptr);
    EXPECT_EQ(c.next_geom_ptr, nullptr);
}
