// Feature id histories on a part built in memory: key records, additions, look-ups by id and by
// keys, rewrites, the delayed state, resizing, copying and owners.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/idhist.h>
#include <store/part_model.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qb_test::stderr_of;

// The host's record of what it was told.
struct told {
    int32_t id;
    int32_t kind;
    int32_t added;
};
std::vector<told> g_told;
int record_put_own_ids(sld_part*, int32_t id, int32_t kind, void*, int32_t added) {
    g_told.push_back({id, kind, added});
    return 0;
}

// A part with three features, each with a fresh id table, registered under their keys.
struct Hist : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feats[3]{};

    void SetUp() override {
        part = alloc_part_model();
        ASSERT_NE(part, nullptr);
        td_feature_record* last = nullptr;
        for (auto*& f : feats) {
            f = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
            f->t_feature = FEAT_KIND_FEATURE;
            f->id = dbkey_add_default(part, f);
            ASSERT_GE(f->id, 0);
            alloc_fid_tab(&f->idtab_ptr, 1);
            (last ? last->next_feat_ptr : part->first_feat_ptr) = f;
            last = f;
        }
        part->last_feat_ptr = last;
        g_told.clear();
    }
    void TearDown() override { free_g_model(part); }

    fid_tab* tab(int i) { return feats[i]->idtab_ptr; }

    // A key of the kind with every field after the id set from `fields`.
    static idhist_key* key_of(int32_t kind, std::vector<int32_t> fields) {
        idhist_key* key = nullptr;
        EXPECT_EQ(IdhistAlloc(kind, &key), K_OK);
        for (size_t f = 0; f < fields.size(); ++f) {
            key->words[f + 1] = fields[f];
            key->set[f] = 1;
        }
        return key;
    }
    static int add(fid_tab* t, int32_t kind, int32_t id, std::vector<int32_t> fields,
                   void** rec = nullptr) {
        idhist_key* key = key_of(kind, std::move(fields));
        const int status = FeatureIdhistAdd(t, id, key, kind, rec);
        IdhistFree(key);
        return status;
    }
    // Ids of the table (or index) in storage order.
    static std::vector<int32_t> ids(fid_tab* t, int32_t kind, int use_index) {
        std::vector<int32_t> out;
        idhist_iter it{};
        for (void** s = FeatureIdhistPosInit(t, kind, use_index, &it, 0); s;
             s = FeatureIdhistPosNext(&it))
            out.push_back(static_cast<int32_t*>(*s)[0]);
        return out;
    }
    std::vector<int32_t> collect(fid_tab* t, int32_t kind, idhist_key* key, int32_t flags,
                                 int* status = nullptr) {
        void** list = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
        const int s = FeatureIdhistCollect(part, t, key, kind, flags, &list);
        if (status)
            *status = s;
        std::vector<int32_t> out;
        for (int32_t i = 0; i < xar_count(&list); ++i)
            out.push_back(static_cast<int32_t*>(list[i])[0]);
        xar_free(&list);
        return out;
    }
};

// Words of a stored record of each kind, for the tables over kinds.
struct kind_case {
    int32_t kind;
    int32_t words;
};
constexpr kind_case all_kinds[] = {
    {IDHIST_SURF, 4}, {IDHIST_EDGE, 6}, {IDHIST_MISC, 5}, {IDHIST_LO, 6}};

} // namespace

// ---- Key records

TEST(IdhistKey, AllocStartsEmptyAndRefusesOtherKinds) {
    for (int32_t kind : {0, 5, -1, 7}) {
        idhist_key* key = nullptr;
        EXPECT_EQ(IdhistAlloc(kind, &key), K_INVALID_INPUT) << kind;
        EXPECT_EQ(key, nullptr);
    }
    EXPECT_EQ(IdhistAlloc(IDHIST_EDGE, nullptr), K_OK);
    idhist_key* key = nullptr;
    ASSERT_EQ(IdhistAlloc(IDHIST_EDGE, &key), K_OK);
    EXPECT_EQ(key->words[0], -1);
    EXPECT_EQ(key->local_mark, -1);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(key->words[j + 1], 0);
        EXPECT_EQ(key->set[j], 0);
    }
    EXPECT_EQ(get_srch_level(key, IDHIST_EDGE), 0);
    EXPECT_EQ(IdhistFree(key), K_OK);
    EXPECT_EQ(IdhistFree(nullptr), K_INVALID_INPUT);
}

TEST(IdhistKey, SetWritesValuesAndFlagsAndLevelCountsLeadingFlags) {
    const int32_t a = 201, b = 7, c = 9, d = 11, t = 33;
    idhist_key* lo = nullptr;
    IdhistAlloc(IDHIST_LO, &lo);
    // lo_type comes first among the arguments but is stored after srch4.
    ASSERT_EQ(LOhistSet(lo, &t, &a, &b, &c, &d), K_OK);
    EXPECT_EQ(lo->words[1], a);
    EXPECT_EQ(lo->words[4], d);
    EXPECT_EQ(lo->words[5], t);
    EXPECT_EQ(get_srch_level(lo, IDHIST_LO), 5);
    // Clearing srch2 stops the level at 1 even with srch3 set.
    ASSERT_EQ(LOhistSet(lo, &t, &a, nullptr, &c, &d), K_OK);
    EXPECT_EQ(get_srch_level(lo, IDHIST_LO), 1);
    // All null: every field and flag cleared.
    ASSERT_EQ(LOhistSet(lo, nullptr, nullptr, nullptr, nullptr, nullptr), K_OK);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(lo->words[j + 1], 0);
        EXPECT_EQ(lo->set[j], 0);
    }
    IdhistFree(lo);

    idhist_key* misc = nullptr;
    IdhistAlloc(IDHIST_MISC, &misc);
    ASSERT_EQ(IdhistSet(misc, IDHIST_MISC, &a, &b, &c, &d, &t, &t), K_OK);
    EXPECT_EQ(misc->words[4], t); // type is misc_type; srch4 and plus_fc are not misc fields
    EXPECT_EQ(get_srch_level(misc, IDHIST_MISC), 4);
    std::string err = stderr_of([&] { EXPECT_EQ(get_srch_level(misc, 9), 0); });
    EXPECT_NE(err.find("Invalid call"), std::string::npos);
    // A key that is not local may not be written: reported, status still 0.
    misc->local_mark = 3;
    err = stderr_of([&] { EXPECT_EQ(MischistSet(misc, &a, nullptr, nullptr, nullptr), K_OK); });
    EXPECT_NE(err.find("You cannot update non-local history"), std::string::npos);
    IdhistFree(misc);

    idhist_key* edge = nullptr;
    IdhistAlloc(IDHIST_EDGE, &edge);
    ASSERT_EQ(EdgehistSet(edge, &a, &b, &c, &d, &t), K_OK);
    EXPECT_EQ(edge->words[5], t);
    EXPECT_EQ(get_srch_level(edge, IDHIST_EDGE), 5);
    IdhistFree(edge);
}

// ---- Additions and look-ups by id

TEST_F(Hist, AdditionsKeepIdOrderAndKeyOrderForEveryKind) {
    for (const kind_case& k : all_kinds) {
        SCOPED_TRACE(k.kind);
        fid_tab* t = tab(0);
        // Keys run against the ids, so the two orders differ.
        std::vector<int32_t> f30(static_cast<size_t>(k.words - 1), 1);
        std::vector<int32_t> f10(static_cast<size_t>(k.words - 1), 3);
        std::vector<int32_t> f20(static_cast<size_t>(k.words - 1), 2);
        void* rec = nullptr;
        ASSERT_EQ(add(t, k.kind, 30, f30, &rec), K_OK);
        EXPECT_EQ(static_cast<int32_t*>(rec)[0], 30);
        ASSERT_EQ(add(t, k.kind, 10, f10), K_OK);
        ASSERT_EQ(add(t, k.kind, 20, f20), K_OK);
        EXPECT_EQ(ids(t, k.kind, 0), (std::vector<int32_t>{10, 20, 30}));
        EXPECT_EQ(ids(t, k.kind, 1), (std::vector<int32_t>{30, 20, 10}));
        EXPECT_EQ(FeatureHisttkCount(t, k.kind), 3);
        int32_t position = -1;
        ASSERT_EQ(FeatureIdhistIdhistLow(t, 20, k.kind, &rec, &position), K_OK);
        EXPECT_EQ(position, 1);
        int32_t srch1 = 0;
        EXPECT_EQ(IdhistGetType(rec, &srch1), K_OK);
        EXPECT_EQ(srch1, 2);
        EXPECT_EQ(FeatureIdhistIdhistLow(t, 25, k.kind, &rec, &position), K_NOT_FOUND);
        EXPECT_EQ(position, 2); // where 25 would go
    }
    // The host is told of every addition.
    ASSERT_TRUE(tal_bind("derived_put_own_ids", reinterpret_cast<tal_func>(record_put_own_ids)));
    ASSERT_EQ(add(tab(1), IDHIST_EDGE, 5, {1, 2, 3, 4, 8}), K_OK);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].id, 5);
    EXPECT_EQ(g_told[0].kind, IDHIST_EDGE);
    EXPECT_EQ(g_told[0].added, 1);
}

TEST_F(Hist, ReadersGiveTheStoredFields) {
    void* rec = nullptr;
    ASSERT_EQ(add(tab(0), IDHIST_EDGE, 7, {220, 3, 4, 5, 6}, &rec), K_OK);
    int32_t id = 0, s1 = 0, s4 = 0, plus = 0;
    EXPECT_EQ(EdgehistGet(static_cast<edg_id_entry*>(rec), &id, &s1, nullptr, nullptr, &s4, &plus),
              K_OK);
    EXPECT_EQ((std::vector<int32_t>{id, s1, s4, plus}), (std::vector<int32_t>{7, 220, 5, 6}));
    int32_t r[6] = {};
    EXPECT_EQ(IdhistResultGet(rec, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]), K_OK);
    EXPECT_EQ((std::vector<int32_t>(r, r + 6)), (std::vector<int32_t>{7, 220, 3, 4, 5, 6}));
    int32_t only_type = 0;
    EXPECT_EQ(IdhistResultGet(rec, nullptr, &only_type, nullptr, nullptr, nullptr, nullptr), K_OK);
    EXPECT_EQ(only_type, 220);
    EXPECT_EQ(IdhistResultGet(nullptr, &only_type, nullptr, nullptr, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
    ASSERT_EQ(add(tab(0), IDHIST_LO, 8, {750, 1, 2, 3, 768}, &rec), K_OK);
    int32_t lo_type = 0;
    EXPECT_EQ(
        LOhistGet(static_cast<lo_id_entry*>(rec), &id, &lo_type, &s1, nullptr, nullptr, nullptr),
        K_OK);
    EXPECT_EQ((std::vector<int32_t>{id, lo_type, s1}), (std::vector<int32_t>{8, 768, 750}));
    EXPECT_EQ(SurfhistGet(nullptr, &id, nullptr, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(MischistGet(nullptr, &id, nullptr, nullptr, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(IdhistGetType(nullptr, &s1), K_INVALID_INPUT);
}

TEST_F(Hist, DuplicateIdsAndDuplicateHistories) {
    fid_tab* t = tab(0);
    ASSERT_EQ(add(t, IDHIST_SURF, 10, {200, 1, 1}), K_OK);
    std::string err;
    err = stderr_of([&] { EXPECT_EQ(add(t, IDHIST_SURF, 10, {201, 1, 1}), K_DUPLICATE_ID); });
    EXPECT_NE(err.find("Duplicate ID (10)"), std::string::npos);
    EXPECT_EQ(FeatureHisttkCount(t, IDHIST_SURF), 1);

    // Misc ids may repeat; the same id with the same keys is a duplicate history, kept in the id
    // table only.
    ASSERT_EQ(add(t, IDHIST_MISC, 4, {530, 1, 0, 2}), K_OK);
    ASSERT_EQ(add(t, IDHIST_MISC, 4, {531, 1, 0, 2}), K_OK);
    void* rec = nullptr;
    err = stderr_of([&] {
        EXPECT_EQ(add(t, IDHIST_MISC, 4, {530, 1, 0, 2}, &rec), K_DUPLICATE_HISTORY);
    });
    EXPECT_NE(err.find("Duplicate history"), std::string::npos);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(ids(t, IDHIST_MISC, 0).size(), 3u);
    EXPECT_EQ(ids(t, IDHIST_MISC, 1).size(), 2u);
    // With fix 491 on, a repeated misc id is reported and not answered.
    fidtab_fix_bit_set(t, 491, 0);
    EXPECT_EQ(FeatureIdhistIdhist(t, 4, IDHIST_MISC, &rec), K_OK);
    fidtab_fix_bit_set(t, 491, 1);
    err = stderr_of([&] { EXPECT_EQ(FeatureIdhistIdhist(t, 4, IDHIST_MISC, &rec), K_NOT_FOUND); });
    EXPECT_NE(err.find("duplicate ID"), std::string::npos);
}

// ---- Search and collect

TEST_F(Hist, SearchAndCollectByKeys) {
    fid_tab* t = tab(0);
    // (srch1, srch2, srch3) per id.
    ASSERT_EQ(add(t, IDHIST_SURF, 40, {200, 5, 1}), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, 12, {200, 5, 1}), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, 30, {200, 6, 2}), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, 5, {201, 5, 1}), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, 3, {199, 9, 9}), K_OK);
    const int32_t s200 = 200, s5 = 5, s1 = 1, s2 = 2, s7 = 7;
    idhist_key* key = nullptr;
    IdhistAlloc(IDHIST_SURF, &key);
    void* rec = nullptr;
    struct search_case {
        const int32_t *a, *b, *c;
        int32_t flags;
        int status;
        int32_t id;
        std::vector<int32_t> collected;
    };
    const search_case cases[] = {
        // No flags set: every record; first in key order, or the smallest id.
        {nullptr, nullptr, nullptr, 0, K_OK, 3, {3, 12, 40, 30, 5}},
        {nullptr, nullptr, nullptr, IDHIST_SMALLEST_ID, K_OK, 3, {3, 5, 12, 30, 40}},
        // Identical keys, different ids: both kept, the smaller first.
        {&s200, &s5, &s1, 0, K_OK, 12, {12, 40}},
        // srch1 and srch3 without srch2: level 1, srch3 still has to match.
        {&s200, nullptr, &s2, 0, K_OK, 30, {30}},
        {&s200, nullptr, &s1, 0, K_OK, 12, {12, 40}},
        {&s200, &s7, nullptr, 0, K_NOT_FOUND, -1, {}},
        {&s7, nullptr, nullptr, 0, K_NOT_FOUND, -1, {}},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.id);
        SurfhistSet(key, c.a, c.b, c.c);
        rec = nullptr;
        EXPECT_EQ(FeatureIdhistSearch(part, t, key, IDHIST_SURF, c.flags, &rec), c.status);
        if (c.status == K_OK) {
            EXPECT_EQ(static_cast<int32_t*>(rec)[0], c.id);
        }
        int status = -1;
        EXPECT_EQ(collect(t, IDHIST_SURF, key, c.flags, &status), c.collected);
        EXPECT_EQ(status, c.status);
    }
    IdhistFree(key);
}

TEST_F(Hist, SearchFiltersOnWhetherTheIdHasARecord) {
    fid_tab* t = tab(0);
    geom_head used{};
    used.db_type = 5;
    used.id = dbkey_add_default(part, &used);
    const int32_t unused_id = used.id + 100;
    ASSERT_EQ(add(t, IDHIST_SURF, used.id, {200, 1, 1}), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, unused_id, {200, 1, 1}), K_OK);
    idhist_key* key = key_of(IDHIST_SURF, {200});
    EXPECT_EQ(collect(t, IDHIST_SURF, key, IDHIST_ONLY_USED), (std::vector<int32_t>{used.id}));
    EXPECT_EQ(collect(t, IDHIST_SURF, key, IDHIST_ONLY_UNUSED), (std::vector<int32_t>{unused_id}));
    EXPECT_EQ(collect(t, IDHIST_SURF, key, IDHIST_ONLY_USED | IDHIST_ONLY_UNUSED).size(), 2u);
    IdhistFree(key);
    dbkey_put(part, nullptr, used.id);
}

// plus_fc is not part of the key order: a search that sets it must still see every record with
// the same four keys.
TEST_F(Hist, EdgeSearchWithPlusFcLooksPastOtherPlusFcValues) {
    fid_tab* t = tab(0);
    ASSERT_EQ(add(t, IDHIST_EDGE, 5, {220, 1, 2, 3, 7}), K_OK);
    ASSERT_EQ(add(t, IDHIST_EDGE, 8, {220, 1, 2, 3, 9}), K_OK);
    idhist_key* key = key_of(IDHIST_EDGE, {220, 1, 2, 3, 9});
    void* rec = nullptr;
    ASSERT_EQ(FeatureIdhistSearch(part, t, key, IDHIST_EDGE, 0, &rec), K_OK);
    EXPECT_EQ(static_cast<int32_t*>(rec)[0], 8);
    IdhistFree(key);
}

// ---- Rewrites

TEST_F(Hist, RewritesMoveTheRecordInKeyOrder) {
    fid_tab* t = tab(0);
    void* r10 = nullptr;
    ASSERT_EQ(add(t, IDHIST_SURF, 10, {1, 0, 0}, &r10), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, 20, {2, 0, 0}), K_OK);
    ASSERT_EQ(add(t, IDHIST_SURF, 30, {3, 0, 0}), K_OK);
    ASSERT_TRUE(tal_bind("derived_put_own_ids", reinterpret_cast<tal_func>(record_put_own_ids)));
    g_told.clear();
    auto* rec = static_cast<srf_id_entry*>(r10);
    const int32_t four = 4, zero = 0;
    ASSERT_EQ(FeatureSurfhistOverwrite(t, rec, &four, nullptr, nullptr), K_OK);
    EXPECT_EQ(ids(t, IDHIST_SURF, 1), (std::vector<int32_t>{20, 30, 10}));
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].added, 0);
    // Back to the front, through the other direction of the move.
    ASSERT_EQ(FeatureSurfhistOverwrite(t, rec, &zero, nullptr, nullptr), K_OK);
    EXPECT_EQ(ids(t, IDHIST_SURF, 1), (std::vector<int32_t>{10, 20, 30}));
    idhist_key* key = key_of(IDHIST_SURF, {0});
    void* found = nullptr;
    ASSERT_EQ(FeatureIdhistSearch(part, t, key, IDHIST_SURF, 0, &found), K_OK);
    EXPECT_EQ(found, r10);
    IdhistFree(key);
    // The keys it already has: nothing changes, the host is not told.
    g_told.clear();
    EXPECT_EQ(FeatureSurfhistOverwrite(t, rec, &zero, &zero, nullptr), K_OK);
    EXPECT_TRUE(g_told.empty());

    // Misc: to the keys of another record with the same id is a duplicate history.
    void* m1 = nullptr;
    ASSERT_EQ(add(t, IDHIST_MISC, 6, {530, 1, 1, 0}, &m1), K_OK);
    ASSERT_EQ(add(t, IDHIST_MISC, 6, {531, 1, 1, 0}), K_OK);
    const int32_t s531 = 531;
    std::string err = stderr_of([&] {
        EXPECT_EQ(FeatureMischistOverwrite(t, static_cast<misc_id_entry*>(m1), &s531, nullptr,
                                           nullptr, nullptr),
                  K_DUPLICATE_HISTORY);
    });
    EXPECT_NE(err.find("Duplicate history"), std::string::npos);
    EXPECT_EQ(static_cast<int32_t*>(m1)[1], 530);

    // Edge: plus_fc alone is written without touching the order.
    void* e = nullptr;
    ASSERT_EQ(add(t, IDHIST_EDGE, 9, {220, 1, 1, 1, -1}, &e), K_OK);
    const int32_t plus = 12;
    EXPECT_EQ(FeatureEdgehistOverwrite(t, static_cast<edg_id_entry*>(e), nullptr, nullptr, nullptr,
                                       nullptr, &plus),
              K_OK);
    EXPECT_EQ(static_cast<int32_t*>(e)[5], 12);
    // A record that is not in the table.
    int32_t stray[4] = {99, 1, 0, 0};
    err = stderr_of([&] {
        EXPECT_EQ(FeatureSurfhistOverwrite(t, reinterpret_cast<srf_id_entry*>(stray), &four,
                                           nullptr, nullptr),
                  K_INVALID_INPUT);
    });
    EXPECT_NE(err.find("Record is not in idtab"), std::string::npos);
}

// ---- Delayed state, resize, copy

TEST_F(Hist, DelayedKindAppendsAndResetRestoresOrder) {
    fid_tab* t = tab(0);
    ASSERT_EQ(FeatureHisttkDelay(t, IDHIST_EDGE), K_OK);
    EXPECT_EQ(t->histtk_state, HISTTK_EDGE_DELAYED);
    std::string err = stderr_of([&] { FeatureHisttkDelay(t, IDHIST_EDGE); });
    EXPECT_NE(err.find("Already delayed"), std::string::npos);
    for (int32_t id : {50, 10, 30})
        ASSERT_EQ(add(t, IDHIST_EDGE, id, {220, id, 0, 0, -1}), K_OK);
    EXPECT_EQ(ids(t, IDHIST_EDGE, 0), (std::vector<int32_t>{50, 10, 30}));
    void* rec = nullptr;
    int32_t position = -1;
    EXPECT_EQ(FeatureIdhistIdhistLow(t, 10, IDHIST_EDGE, &rec, &position), K_OK);
    EXPECT_EQ(position, 1);
    idhist_key* key = key_of(IDHIST_EDGE, {220});
    err = stderr_of(
        [&] { EXPECT_EQ(FeatureIdhistSearch(part, t, key, IDHIST_EDGE, 0, &rec), K_NOT_FOUND); });
    EXPECT_NE(err.find("Call FeatureIdhistReset() after FeatureIdhistDelay()"), std::string::npos);
    ASSERT_EQ(FeatureIdhistReset(t, IDHIST_EDGE), K_OK);
    EXPECT_EQ(t->histtk_state, 0);
    EXPECT_EQ(ids(t, IDHIST_EDGE, 0), (std::vector<int32_t>{10, 30, 50}));
    EXPECT_EQ(collect(t, IDHIST_EDGE, key, 0), (std::vector<int32_t>{10, 30, 50}));
    IdhistFree(key);
    // Releasing the index makes the kind unsearchable until the next reset.
    ASSERT_EQ(FeatureHisttkFreeIndex(IDHIST_EDGE, t), K_OK);
    EXPECT_EQ(t->histtk_state, HISTTK_EDGE_DELAYED);
    err = stderr_of([&] { FeatureHisttkFreeIndex(IDHIST_EDGE, t); });
    EXPECT_NE(err.find("Edge history delayed and not restarted"), std::string::npos);
    ASSERT_EQ(FeatureHisttkRestartAll(t), K_OK);
    EXPECT_EQ(t->histtk_state, 0);
    EXPECT_EQ(ids(t, IDHIST_EDGE, 1).size(), 3u);
}

TEST_F(Hist, ResizeKeepsTheSmallestIds) {
    fid_tab* t = tab(0);
    for (int32_t id : {4, 1, 3, 2})
        ASSERT_EQ(add(t, IDHIST_LO, id, {750, 0, 0, 0, 5 - id}), K_OK);
    EXPECT_EQ(FeatureHisttkResize(t, IDHIST_LO, 4), K_OK);
    EXPECT_EQ(FeatureHisttkCount(t, IDHIST_LO), 4);
    std::string err = stderr_of([&] { FeatureHisttkResize(t, IDHIST_LO, 5); });
    EXPECT_NE(err.find("illegal call"), std::string::npos);
    EXPECT_EQ(FeatureHisttkCount(t, IDHIST_LO), 4);
    ASSERT_EQ(FeatureHisttkResize(t, IDHIST_LO, 2), K_OK);
    EXPECT_EQ(ids(t, IDHIST_LO, 0), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ids(t, IDHIST_LO, 1), (std::vector<int32_t>{2, 1})); // lo_type 3, 4
}

TEST_F(Hist, CopyIsDeepAndOrdered) {
    ASSERT_EQ(add(tab(0), IDHIST_SURF, 2, {200, 0, 0}), K_OK);
    ASSERT_EQ(add(tab(0), IDHIST_SURF, 1, {201, 0, 0}), K_OK);
    ASSERT_EQ(add(tab(1), IDHIST_SURF, 9, {200, 0, 0}), K_OK); // replaced by the copy
    ASSERT_EQ(FeatureHisttkCopy(tab(0), tab(1), IDHIST_SURF), K_OK);
    EXPECT_EQ(ids(tab(1), IDHIST_SURF, 0), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ids(tab(1), IDHIST_SURF, 1), (std::vector<int32_t>{2, 1}));
    void* a = nullptr;
    void* b = nullptr;
    FeatureIdhistIdhist(tab(0), 2, IDHIST_SURF, &a);
    FeatureIdhistIdhist(tab(1), 2, IDHIST_SURF, &b);
    EXPECT_NE(a, b);
    EXPECT_EQ(static_cast<int32_t*>(b)[1], 200);
    std::string err =
        stderr_of([&] { EXPECT_EQ(FeatureHisttkCopy(tab(0), tab(1), 6), K_INVALID_INPUT); });
    EXPECT_FALSE(err.empty());
}

// ---- Owners

TEST_F(Hist, FindOwnerWalksTheFeaturesOrAsksTheRecord) {
    ASSERT_EQ(add(tab(2), IDHIST_MISC, 77, {530, 0, 0, 0}), K_OK);
    td_feature_record* owner = nullptr;
    void* rec = nullptr;
    ASSERT_EQ(FeatureIdhistFindOwner(part, 77, IDHIST_MISC, &owner, &rec), K_OK);
    EXPECT_EQ(owner, feats[2]);
    EXPECT_EQ(static_cast<int32_t*>(rec)[0], 77);
    EXPECT_EQ(FeatureIdhistFindOwner(part, 78, IDHIST_MISC, &owner, &rec), K_NOT_FOUND);

    // A surface that names its feature is answered through that feature.
    geom_head geom{};
    geom.db_type = 5;
    geom.id = dbkey_add_default(part, &geom);
    geom.feat_id = feats[1]->id;
    ASSERT_EQ(add(tab(1), IDHIST_SURF, geom.id, {200, 0, 0}), K_OK);
    owner = nullptr;
    ASSERT_EQ(FeatureIdhistFindOwner(part, geom.id, IDHIST_SURF, &owner, &rec), K_OK);
    EXPECT_EQ(owner, feats[1]);
    dbkey_put(part, nullptr, geom.id);
}

// ---- Bad input

TEST_F(Hist, BadInputStatuses) {
    idhist_key* key = key_of(IDHIST_SURF, {200});
    void* rec = nullptr;
    void** list = nullptr;
    fid_tab* t = tab(0);
    struct bad_case {
        const char* what;
        int status;
        int expected;
    };
    std::vector<bad_case> cases;
    stderr_of([&] {
        cases = {
            {"add without table", FeatureIdhistAdd(nullptr, 1, key, IDHIST_SURF, &rec),
             K_INVALID_INPUT},
            {"add without key", FeatureIdhistAdd(t, 1, nullptr, IDHIST_SURF, &rec),
             K_INVALID_INPUT},
            {"add of kind 5", FeatureIdhistAdd(t, 1, key, 5, &rec), K_INVALID_INPUT},
            {"add with a key of another kind", FeatureIdhistAdd(t, 1, key, IDHIST_EDGE, &rec),
             K_INVALID_INPUT},
            {"search without table", FeatureIdhistSearch(part, nullptr, key, 1, 0, &rec),
             K_INVALID_INPUT},
            {"search of kind 0", FeatureIdhistSearch(part, t, key, 0, 0, &rec), K_INVALID_INPUT},
            {"collect without list", FeatureIdhistCollect(part, t, key, 1, 0, nullptr),
             K_INVALID_INPUT},
            {"collect without key", FeatureIdhistCollect(part, t, nullptr, 1, 0, &list),
             K_INVALID_INPUT},
            {"look-up of kind 9", FeatureIdhistIdhist(t, 1, 9, &rec), K_NOT_FOUND},
            {"look-up of a missing misc table", FeatureIdhistIdhist(t, 1, IDHIST_MISC, &rec),
             K_NOT_FOUND},
            {"rewrite without table",
             FeatureSurfhistOverwrite(nullptr, reinterpret_cast<srf_id_entry*>(key->words), nullptr,
                                      nullptr, nullptr),
             K_INVALID_INPUT},
            {"rewrite of a record with id -1",
             FeatureEdgehistOverwrite(t, reinterpret_cast<edg_id_entry*>(key->words), nullptr,
                                      nullptr, nullptr, nullptr, nullptr),
             K_INVALID_INPUT},
            {"set without key", SurfhistSet(nullptr, nullptr, nullptr, nullptr), K_INVALID_INPUT},
            {"set of a bad kind",
             IdhistSet(key, 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
             K_INVALID_INPUT},
            {"resize of kind 0", FeatureHisttkResize(t, 0, 0), K_INVALID_INPUT},
            {"delay of kind 5", FeatureHisttkDelay(t, 5), K_OK},
        };
    });
    for (const bad_case& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;
    EXPECT_EQ(t->histtk_state, 0);
    EXPECT_EQ(FeatureIdhistPosInit(t, 5, 0, nullptr, 0), nullptr);
    EXPECT_EQ(list, nullptr);
    IdhistFree(key);
}
