// History references of stored history records: the rules per kind of record (inside and outside
// external mode), their dispatch by object type, the collected references of a record, and the
// keys of an id read through an id table.
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <kernel/status.h>
#include <qb/registry.h>

#include <qb_test/stderr_capture.h>
#include <store_test/histories.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qb_test::stderr_of;

// One expected reference: object type, id, key slot.
struct ref {
    int32_t type, id, slot;
    bool operator==(const ref&) const = default;
};

std::vector<ref> refs_of(const hist_ref_result& r) {
    std::vector<ref> out;
    for (int32_t i = 0; i < r.count; ++i)
        out.push_back({r.obj_type[i], r.id[i], r.slot[i]});
    return out;
}

std::string show(const std::vector<ref>& refs) {
    std::string s;
    for (const ref& r : refs)
        s += "(" + std::to_string(r.type) + "," + std::to_string(r.id) + "," +
             std::to_string(r.slot) + ")";
    return s.empty() ? "none" : s;
}

// A record kept alive by the test's pool.
template <typename T>
const void* keep(std::vector<std::shared_ptr<void>>& pool, T value) {
    auto p = std::make_shared<T>(value);
    pool.push_back(p);
    return p.get();
}

// The host's member lookup: answers member 42 and remembers the caller's argument.
int g_member_calls = 0;
void* g_member_arg = nullptr;
int host_member(void* arg, int32_t* member) {
    ++g_member_calls;
    g_member_arg = arg;
    *member = 42;
    return 0;
}

struct HistRef : ::testing::Test {
    // The hook looks its name up once: bound before the first call of any test here.
    static void SetUpTestSuite() {
        ASSERT_NE(tal_bind("get_default_ext_ref_memb", reinterpret_cast<tal_func>(&host_member)),
                  0);
    }
    void SetUp() override {
        g_member_calls = 0;
        g_member_arg = nullptr;
    }
};

// Keys: srch2, srch3, srch4 hold the ids 4, 9 and 11 unless a case says otherwise.
struct surf_case {
    int32_t h, s2, s3;
    std::vector<ref> want;
};

TEST_F(HistRef, SurfaceRules) {
    const surf_case cases[] = {
        {205, 4, 0, {}},
        {205, 4, 7, {{5, 7, 3}}},
        {208, 4, 9, {{6, 4, 2}}},
        {208, 0, 9, {{5, 9, 3}}},
        {209, 4, 9, {{5, 4, 2}}},
        {2046, 4, 9, {{5, 4, 2}}},
        {215, 4, 9, {{6, 4, 2}}},
        {254, 4, 9, {{5, 4, 2}, {5, 9, 3}}},
        {259, 4, 9, {{5, 4, 2}, {6, 9, 3}}},
        {260, 4, 9, {{6, 4, 2}}},
        {260, 4, 0, {{5, 4, 2}}},
        {269, 4, 9, {{6, 4, 2}, {6, 9, 3}}},
        {2014, 4, 9, {{5, 4, 2}}},
        {2014, 0, 9, {{6, 9, 3}}},
        {2026, 4, 9, {{57, 4, 2}}},
        {2040, 4, 9, {{5, 4, 2}, {57, 9, 3}}},
        {200, 4, 9, {}},
        {218, 4, 9, {}}, // a copy of another model's surface: external only
    };
    for (const surf_case& c : cases) {
        srf_id_entry rec{100, c.h, c.s2, c.s3};
        hist_ref_result r{};
        r.count = 3; // emptied by the rule
        ASSERT_EQ(surf_hist_ref(&rec, 0, nullptr, &r), K_OK);
        EXPECT_EQ(show(refs_of(r)), show(c.want)) << "surface history " << c.h;
    }
    EXPECT_EQ(g_member_calls, 0);
}

struct edge_case {
    int32_t h, s2, s3, s4;
    std::vector<ref> want;
};

TEST_F(HistRef, EdgeRules) {
    const edge_case cases[] = {
        {223, 4, 0, 0, {{5, 4, 2}}},
        {223, 4, 9, 0, {{5, 4, 2}, {5, 9, 3}}},
        {224, 4, 9, 11, {{6, 4, 2}}},
        {231, 4, 9, 11, {{6, 4, 2}, {6, 9, 3}}},
        // 239 picks its edges by which keys are set.
        {239, 4, 0, 0, {{6, 4, 2}}},
        {239, 4, 9, 0, {{6, 4, 2}, {6, 9, 3}}},
        {239, 0, 0, 11, {{6, 11, 4}}},
        {239, 0, 9, 11, {{6, 9, 3}, {6, 11, 4}}},
        {239, 0, 9, 0, {{6, 9, 3}}},
        {247, 4, 9, 0, {{5, 4, 2}, {6, 9, 3}}},
        {247, 4, 9, 11, {{5, 4, 2}, {6, 9, 3}, {5, 11, 4}}},
        {249, 4, 9, 11, {{6, 4, 2}, {5, 9, 3}}},
        {275, 4, 9, 11, {{5, 4, 2}, {6, 9, 3}}},
        {280, 4, 9, 11, {{5, 4, 2}}},
        {280, 0, 9, 11, {{5, 9, 3}}},
        {299, 4, 9, 11, {{57, 4, 2}, {5, 9, 3}}},
        {299, 4, -1, 11, {{57, 4, 2}}},
        {337, 4, 9, 11, {{5, 4, 2}, {5, 9, 3}, {5, 11, 4}}},
        {345, 4, 9, 11, {{57, 4, 2}}},
        {310, 4, 9, 11, {{6, 4, 2}, {6, 9, 3}}},
        {220, 4, 9, 11, {}},
        {240, 4, 9, 11, {}}, // external only
    };
    for (const edge_case& c : cases) {
        edg_id_entry rec{100, c.h, c.s2, c.s3, c.s4, 0};
        hist_ref_result r{};
        ASSERT_EQ(edge_hist_ref(&rec, 0, nullptr, &r), K_OK);
        EXPECT_EQ(show(refs_of(r)), show(c.want)) << "edge history " << c.h;
    }
}

struct misc_case {
    int32_t misc_type, h;
    std::vector<ref> want;
};

TEST_F(HistRef, MiscRulesByMiscTypeThroughTheDispatch) {
    const misc_case cases[] = {
        {500, 530, {{5, 4, 2}}},
        {502, 541, {{5, 4, 2}, {21, 9, 3}}},
        {500, 539, {{3, 9, 3}}},
        {500, 555, {{62, 4, 2}, {62, 9, 3}}},
        {500, 548, {{6, 9, 3}}},
        {500, 546, {}}, // external only
        {500, 532, {}},
        {501, 200, {{3, 4, 2}}},
        {503, 206, {{57, 4, 2}}},
        {501, 207, {{5, 4, 2}}},
        {501, 214, {{6, 4, 2}}},
        {501, 226, {{241, 4, 2}}},
        {501, 211, {}},
        {501, 201, {}}, // external only
        {504, 803, {{219, 4, 2}}},
        {504, 801, {}},
        {505, 999, {}}, // a tool motion refers to nothing
    };
    for (const misc_case& c : cases) {
        misc_id_entry rec{100, c.h, 4, 9, c.misc_type};
        hist_ref_result r{};
        std::string err;
        err = stderr_of([&] { EXPECT_EQ(GET_HIST_REF_LOW(86, &r, &rec, 0, nullptr), K_OK); });
        EXPECT_EQ(err, "") << c.misc_type << "/" << c.h;
        EXPECT_EQ(show(refs_of(r)), show(c.want)) << "misc " << c.misc_type << "/" << c.h;
    }
}

struct lo_case {
    int32_t lo_type, h, s2;
    std::vector<ref> want;
};

TEST_F(HistRef, LogicalObjectRules) {
    const lo_case cases[] = {
        {700, 762, 4, {{625, 4, 2}}},
        {700, 764, 4, {}},
        {700, 770, 4, {}},
        {701, 763, 4, {{626, 4, 2}}},
        {701, 761, 4, {}},
        {701, 765, 4, {}},
        {701, 770, 4, {{625, 4, 2}, {625, 9, 3}}},
        {701, 770, 0, {{625, 0, 2}, {625, 9, 3}}},
        {701, 770, -1, {}},
        {702, 774, 4, {{913, 4, 2}}},
        {703, 775, 4, {{914, 4, 2}}},
        {704, 780, 4, {{916, 4, 2}}},
        {705, 781, 4, {{915, 4, 2}}},
    };
    for (const lo_case& c : cases) {
        lo_id_entry rec{100, c.h, c.s2, 9, 11, c.lo_type};
        hist_ref_result r{};
        ASSERT_EQ(GET_HIST_REF_LOW(640, &r, &rec, 0, nullptr), K_OK);
        EXPECT_EQ(show(refs_of(r)), show(c.want)) << "lo " << c.lo_type << "/" << c.h;
    }
}

TEST_F(HistRef, UnknownHistoryTypesAreReportedAndReferToNothing) {
    std::vector<std::shared_ptr<void>> pool;
    struct {
        int32_t obj_type;
        const void* rec;
        const char* message;
    } const cases[] = {
        {5, keep(pool, srf_id_entry{1, 213, 4, 9}), "unknown surface history type 213"},
        {6, keep(pool, edg_id_entry{1, 233, 4, 9, 11, 0}), "unknown edge history type 233"},
        {86, keep(pool, misc_id_entry{1, 529, 4, 9, 500}), "unknown entity history type 529"},
        {86, keep(pool, misc_id_entry{1, 202, 4, 9, 501}), "unknown quilt history type 202"},
        {86, keep(pool, misc_id_entry{1, 805, 4, 9, 504}), "unknown annot elem history type 805"},
        {640, keep(pool, lo_id_entry{1, 777, 4, 9, 11, 706}), "unknown log. obj history type 777"},
    };
    for (const auto& c : cases) {
        hist_ref_result r{};
        const std::string err = stderr_of(
            [&] { EXPECT_EQ(GET_HIST_REF_LOW(c.obj_type, &r, c.rec, 0, nullptr), K_OK); });
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("GET_HIST_REF"), std::string::npos) << err;
        EXPECT_EQ(r.count, 0) << c.message;
    }

    // An object type without a rule.
    srf_id_entry rec{1, 209, 4, 9};
    hist_ref_result r{};
    const std::string err =
        stderr_of([&] { EXPECT_EQ(GET_HIST_REF_LOW(7, &r, &rec, 0, nullptr), K_INVALID_INPUT); });
    EXPECT_NE(err.find("invalid hist_type 7"), std::string::npos) << err;
    EXPECT_EQ(r.count, 0);
    // No record or no result.
    EXPECT_EQ(GET_HIST_REF_LOW(5, &r, nullptr, 0, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(GET_HIST_REF_LOW(5, nullptr, &rec, 0, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(get_hist_ref_in_tab(86, nullptr, &r), K_INVALID_INPUT);
}

TEST_F(HistRef, ExternalModeKeepsOnlyReferencesIntoOtherModels) {
    std::vector<std::shared_ptr<void>> pool;
    int arg = 0;
    struct {
        int32_t obj_type;
        const void* rec;
        std::vector<ref> want;
        int member_calls;
    } const cases[] = {
        {5, keep(pool, srf_id_entry{1, 218, 4, 9}), {{5, 4, 2}}, 1},
        {5, keep(pool, srf_id_entry{1, 209, 4, 9}), {}, 0},
        {6, keep(pool, edg_id_entry{1, 240, 4, 9, 11, 0}), {{6, 4, 2}}, 1},
        {6, keep(pool, edg_id_entry{1, 224, 4, 9, 11, 0}), {}, 0},
        {86, keep(pool, misc_id_entry{1, 548, 4, 9, 500}), {{62, 4, 2}}, 1},
        {86, keep(pool, misc_id_entry{1, 571, 4, 9, 502}), {{25, 4, 2}}, 1},
        {86, keep(pool, misc_id_entry{1, 530, 4, 9, 500}), {}, 0},
        {86, keep(pool, misc_id_entry{1, 201, 4, 9, 501}), {{57, 4, 2}}, 1},
        {86, keep(pool, misc_id_entry{1, 802, 4, 9, 504}), {{219, 4, 2}}, 1},
        {640, keep(pool, lo_id_entry{1, 764, 4, 9, 11, 700}), {{625, 4, 2}}, 1},
        {640, keep(pool, lo_id_entry{1, 765, 4, 9, 11, 701}), {{626, 4, 2}}, 1},
        // Types 702 to 705 answer in both modes; only the odd histories reach another model.
        {640, keep(pool, lo_id_entry{1, 774, 4, 9, 11, 702}), {{913, 4, 2}}, 0},
        {640, keep(pool, lo_id_entry{1, 775, 4, 9, 11, 702}), {{913, 4, 2}}, 1},
    };
    for (const auto& c : cases) {
        g_member_calls = 0;
        hist_ref_result r{};
        ASSERT_EQ(GET_HIST_REF_LOW(c.obj_type, &r, c.rec, 1, &arg), K_OK);
        EXPECT_EQ(show(refs_of(r)), show(c.want)) << c.obj_type << " #" << (&c - cases);
        EXPECT_EQ(g_member_calls, c.member_calls) << c.obj_type << " #" << (&c - cases);
        if (c.member_calls) {
            EXPECT_EQ(r.member, 42);
            EXPECT_EQ(g_member_arg, &arg);
        } else {
            EXPECT_EQ(r.member, 0);
        }
    }
}

TEST_F(HistRef, CollectedReferencesOfARecord) {
    int32_t count = -1;
    int32_t refs[3][4];
    const std::string err =
        stderr_of([&] { EXPECT_EQ(IdhistIdreferencesCollect(nullptr, IDNONE, &count, refs), 92); });
    EXPECT_NE(err.find("invalid ID type: IDNONE"), std::string::npos) << err;
    EXPECT_EQ(count, 0);

    edg_id_entry edge{100, 247, 4, 9, 11, 0};
    ASSERT_EQ(IdhistIdreferencesCollect(&edge, IDHIST_EDGE, &count, refs), K_OK);
    ASSERT_EQ(count, 3);
    const int32_t want[3][4] = {{5, 4, 2, 0}, {6, 9, 3, 0}, {5, 11, 4, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(refs[i][j], want[i][j]) << i << "," << j;

    // Kind 3 reads the record as a misc record; a logical object is kind 4.
    misc_id_entry misc{100, 541, 4, 9, 500};
    ASSERT_EQ(IdhistIdreferencesCollect(&misc, IDHIST_MISC, &count, refs), K_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(refs[1][0], 21);
    EXPECT_EQ(refs[1][1], 9);
    lo_id_entry lo{100, 763, 4, 9, 11, 701};
    ASSERT_EQ(IdhistIdreferencesCollect(&lo, IDHIST_LO, &count, refs), K_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(refs[0][0], 626);
    srf_id_entry srf{100, 208, 0, 9};
    ASSERT_EQ(IdhistIdreferencesCollect(&srf, IDHIST_SURF, &count, refs), K_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(refs[0][0], 5);
    EXPECT_EQ(refs[0][1], 9);
    EXPECT_EQ(refs[0][2], 3);
}

TEST_F(HistRef, LogicalObjectTypesToObjectTypes) {
    const int32_t pairs[][2] = {{700, 625}, {701, 626}, {702, 913},
                                {703, 914}, {704, 916}, {705, 915}};
    for (const auto& p : pairs)
        EXPECT_EQ(lo_type_to_t_type(p[0]), p[1]) << p[0];
    const std::string err = stderr_of([] { EXPECT_EQ(lo_type_to_t_type(706), -1); });
    EXPECT_NE(err.find("unknown log. obj. type: 706"), std::string::npos) << err;
}

// ---- Keys of an id in an id table

struct Keys : ::testing::Test {
    fid_tab* t = nullptr;
    void SetUp() override { alloc_fid_tab(&t, 1); }
    void TearDown() override { free_fid_tab(t); }
    void add(int32_t kind, int32_t id, std::vector<int32_t> fields) {
        store_test::add_history(t, kind, id, std::move(fields));
    }
};

TEST_F(Keys, KeysOfAnIdByKind) {
    add(IDHIST_SURF, 20, {209, 4, 9});
    add(IDHIST_EDGE, 21, {247, 4, 9, 11, 1});
    add(IDHIST_LO, 22, {762, 4, 0, 0, 700});
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    ASSERT_EQ(get_surfhist_ref(t, 20, &a, &b, &c), K_OK);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{209, 4, 9}));
    EXPECT_EQ(get_surfhist_ref(t, 21, &a, &b, &c), K_NOT_FOUND);
    ASSERT_EQ(get_edgehist_ref(t, 21, &a, &b, &c, &d, &e), K_OK);
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d, e}), (std::vector<int32_t>{247, 4, 9, 11, 1}));
    ASSERT_EQ(get_edge_hist_of_id(t, 21, &a, &b, &c, &d), K_OK);
    EXPECT_EQ(a, 247);
    EXPECT_EQ(get_edge_hist_of_id(t, 20, &a, &b, &c, &d), K_NOT_FOUND);
    ASSERT_EQ(get_lohist_ref(t, 22, &a, &b, &c, nullptr, nullptr), K_OK);
    EXPECT_EQ(a, 700);
    EXPECT_EQ(b, 762);
    EXPECT_EQ(get_surfhist_ref(nullptr, 20, &a, &b, &c), K_NOT_FOUND);

    void* rec = nullptr;
    ASSERT_EQ(get_ref_hist_for_idtab(t, 21, 6, &rec), K_OK);
    EXPECT_EQ(static_cast<edg_id_entry*>(rec)->srch1, 247);
    ASSERT_EQ(get_ref_hist_for_idtab(t, 22, 625, &rec), K_OK);
    EXPECT_EQ(static_cast<lo_id_entry*>(rec)->lo_id, 22);
    EXPECT_NE(get_ref_hist_for_idtab(t, 21, 5, &rec), K_OK); // an edge id is no surface
    rec = &a;
    const std::string err =
        stderr_of([&] { EXPECT_NE(get_ref_hist_for_idtab(t, 22, 640, &rec), K_OK); });
    EXPECT_NE(err.find("Wrong log obj hist type."), std::string::npos) << err;
    EXPECT_EQ(rec, nullptr);
}

TEST_F(Keys, MiscKeyOfARepeatedIdPrefersTheRecordThatIsNot502) {
    fidtab_fix_bit_set(t, 491, 0); // misc ids may repeat
    add(IDHIST_MISC, 30, {560, 4, 0, 502});
    add(IDHIST_MISC, 30, {537, 7, 0, 500});
    add(IDHIST_MISC, 31, {560, 5, 0, 502});
    int32_t type = 0, s1 = 0, s2 = 0, s3 = 0;
    ASSERT_EQ(get_misc_hist_ref(t, 30, 0, &type, &s1, &s2, &s3), K_OK);
    EXPECT_EQ(type, 502);
    ASSERT_EQ(get_misc_hist_ref(t, 30, 1, &type, &s1, &s2, &s3), K_OK);
    EXPECT_EQ(type, 500);
    EXPECT_EQ(s1, 537);
    EXPECT_EQ(s2, 7);
    // Only a 502 record under the id: nothing further to answer.
    EXPECT_EQ(get_misc_hist_ref(t, 31, 1, &type, &s1, &s2, &s3), K_NOT_FOUND);
    ASSERT_EQ(get_misc_hist_key(t, 31, &type, &s1, &s2, &s3), K_OK);
    EXPECT_EQ(type, 502);
    EXPECT_EQ(s2, 5);
    EXPECT_EQ(get_misc_hist_key(t, 32, &type, &s1, &s2, &s3), K_NOT_FOUND);
}

TEST_F(Keys, IdsByHistoryKey) {
    ASSERT_EQ(set_entity_surfhist(t, 20, 209, 4, 0), K_OK);
    ASSERT_EQ(set_entity_surfhist(t, 24, 0, 0, 0), K_OK);
    ASSERT_EQ(set_entity_edgehist(t, 21, 247, 4, 9, 11, 1), K_OK);
    EXPECT_EQ(set_entity_edgehist(t, 21, 247, 4, 9, 12, 1), K_DUPLICATE_ID);
    add(IDHIST_MISC, 30, {537, 4, 6, 500});
    add(IDHIST_LO, 40, {762, 4, 0, 0, 700});
    EXPECT_EQ(find_srf_id_by_hist(t, 209, 4, 0), 20);
    EXPECT_EQ(find_srf_id_by_hist(t, 209, 5, 0), -1);
    EXPECT_EQ(find_edge_id_by_hist(t, 247, 4, 9, 11), 21); // plus_fc takes no part
    EXPECT_EQ(find_edge_id_by_hist(t, 247, 4, 9, 0), -1);
    EXPECT_EQ(find_misc_id_by_hist(t, 500, 537, 4, 6), 30);
    EXPECT_EQ(find_misc_id_by_hist(t, 502, 537, 4, 6), -1);
    const int32_t first_only[3] = {1, 0, 0};
    EXPECT_EQ(find_misc_id_by_part_hist(t, first_only, 500, 537, 99, 99), 30);
    EXPECT_EQ(find_misc_id_by_part_hist(t, nullptr, 500, 537, 99, 99), -1);
    EXPECT_EQ(find_lo_id_by_hist(t, 700, 762, 4, 0, 0), 40);
    EXPECT_EQ(find_lo_id_by_hist(t, 701, 762, 4, 0, 0), -1);
    EXPECT_EQ(find_srf_id_by_hist(nullptr, 209, 4, 0), -1);

    td_feature_record feature{};
    feature.idtab_ptr = t;
    EXPECT_EQ(find_first_srf_of_feat(&feature), 24);
    EXPECT_EQ(find_first_srf_of_feat(nullptr), -1);
}

TEST(HistTypes, PairsClassesAndQuiltTypes) {
    const int32_t opposite_inters[][2] = {
        {223, 226}, {226, 223}, {225, 227}, {227, 225}, {224, -1}};
    for (const auto& p : opposite_inters)
        EXPECT_EQ(opposite_inters_hist_type(p[0]), p[1]) << p[0];
    const int32_t opposite_side[][2] = {{221, 324}, {324, 221}, {222, 325}, {325, 222}, {223, -1}};
    for (const auto& p : opposite_side)
        EXPECT_EQ(opposite_side_hist_type(p[0]), p[1]) << p[0];
    const int32_t side_of_sweep[][2] = {
        {203, 222}, {204, 221}, {2031, 325}, {2032, 324}, {205, -1}};
    for (const auto& p : side_of_sweep)
        EXPECT_EQ(side_hist_type_of_sweep_type(p[0]), p[1]) << p[0];
    for (int32_t type : {221, 222, 324, 325})
        EXPECT_EQ(is_side_hist_type(type), 1) << type;
    EXPECT_EQ(is_side_hist_type(223), 0);
    for (int32_t type : {203, 204, 2031, 2032})
        EXPECT_EQ(is_sweep_end_hist_type(type), 1) << type;
    EXPECT_EQ(is_sweep_end_hist_type(205), 0);
    for (int32_t type : {220, 302, 303, 304})
        EXPECT_EQ(is_sweep_side_edge_type(type), 1) << type;
    EXPECT_EQ(is_sweep_side_edge_type(301), 0);
    const int32_t classes[][2] = {{221, 3}, {230, 3}, {350, 3}, {357, 3}, {223, 4}, {226, 4},
                                  {303, 4}, {356, 4}, {231, 2}, {239, 2}, {0, 2}};
    for (const auto& p : classes)
        EXPECT_EQ(idhist_class_of_type(p[0]), p[1]) << p[0];
    const int32_t quilts[][2] = {{200, 1},  {207, 8}, {208, 12}, {210, 14}, {216, 23},
                                 {226, 18}, {250, 9}, {211, 0},  {0, 0}};
    for (const auto& p : quilts)
        EXPECT_EQ(quilt_type_of_hist(p[0]), p[1]) << p[0];
}

TEST(IntfEdgeTypes, ImportTypesAndRows) {
    for (int32_t type : {232, 292, 291, 294, 301, 309, 305, 306, 308, 323, 326, 327, 328, 333})
        EXPECT_EQ(is_intf_edge_hist_type(type), 1) << type;
    for (int32_t type : {231, 290, 224, 307, 433, 0, -1})
        EXPECT_EQ(is_intf_edge_hist_type(type), 0) << type;
    const int32_t classes[][2] = {{232, 0}, {290, 2}, {292, -2}, {224, 3},  {291, -3},
                                  {309, 0}, {307, 9}, {308, -9}, {355, 11}, {231, 0}};
    for (const auto& c : classes) {
        edg_id_entry rec{1, c[0], 0, 0, 0, 0};
        EXPECT_EQ(intf_edge_hist_class(&rec), c[1]) << c[0];
    }
    const edg_id_entry plain{1, 231, 9, 9, 9, 0}, plain2{1, 235, 0, 0, 0, 0};
    const edg_id_entry gen{1, 290, 4, 5, 6, 0}, imp{1, 292, 4, 5, 1, 0};
    const edg_id_entry gen_later_row{1, 224, 0, 0, 0, 0}, gen_more{1, 290, 4, 6, 0, 0};
    EXPECT_LT(compare_intf_edge_hist(&plain, &gen), 0); // unclassified first
    EXPECT_GT(compare_intf_edge_hist(&gen, &plain), 0);
    EXPECT_LT(compare_intf_edge_hist(&plain, &plain2), 0); // by type
    EXPECT_LT(compare_intf_edge_hist(&gen, &gen_later_row), 0);
    EXPECT_LT(compare_intf_edge_hist(&imp, &gen_later_row), 0); // by row
    EXPECT_LT(compare_intf_edge_hist(&gen, &imp), 0);           // general before import
    EXPECT_GT(compare_intf_edge_hist(&imp, &gen), 0);
    EXPECT_LT(compare_intf_edge_hist(&gen, &gen_more), 0); // srch3
    EXPECT_EQ(compare_intf_edge_hist(&gen, &gen), 0);
}

TEST_F(Keys, ImportEdgeTypesAreConvertedAndNumbered) {
    add(IDHIST_EDGE, 10, {290, 4, 5, 3, 0});
    add(IDHIST_EDGE, 11, {290, 4, 5, 0, 0});
    add(IDHIST_EDGE, 12, {292, 7, 7, 6, 0});
    add(IDHIST_EDGE, 13, {290, 7, 7, 0, 0});
    add(IDHIST_EDGE, 14, {231, 1, 1, 1, 0});
    add(IDHIST_EDGE, 15, {228, 1, 1, 1, 0});
    fidtab_fix_bit_set(t, 552, 0);
    edg_id_entry* recs[6]{};
    for (int i = 0; i < 6; ++i) {
        void* rec = nullptr;
        ASSERT_EQ(FeatureIdhistIdhist(t, 10 + i, IDHIST_EDGE, &rec), K_OK);
        recs[i] = static_cast<edg_id_entry*>(rec);
    }
    int answer = 0;
    const std::string err = stderr_of([&] { answer = convert_intf_edge_type(t, 6, recs); });
    EXPECT_EQ(answer, 1);
    // Two general records of a row: both become the import type, the second numbered above.
    EXPECT_EQ(recs[0]->srch1, 292);
    EXPECT_EQ(recs[0]->srch4, 3);
    EXPECT_EQ(recs[1]->srch1, 292);
    EXPECT_EQ(recs[1]->srch4, 4);
    // A general record after an import record of the same keys: numbered from it.
    EXPECT_EQ(recs[3]->srch1, 292);
    EXPECT_EQ(recs[3]->srch4, 7);
    // A type in no row: reported and rewritten; 228 stays while fix 552 is off.
    EXPECT_NE(err.find("Edge history type 231 overwritten!"), std::string::npos) << err;
    EXPECT_EQ(recs[4]->srch1, 232);
    EXPECT_EQ(recs[5]->srch1, 228);
    EXPECT_EQ(err.find("228"), std::string::npos) << err;
    // The index follows the rewrites.
    EXPECT_EQ(find_edge_id_by_hist(t, 292, 4, 5, 4), 11);
    EXPECT_EQ(convert_intf_edge_type(nullptr, 6, recs), 0);
}

TEST_F(Keys, HistoryHandedInFromOutsideGoesToTheCurrentTable) {
    void* array = nullptr;
    const int32_t srf_key[5] = {209, 4, 0, 77, 77};
    const int32_t edge_key[5] = {247, 4, 9, 11, 1};
    const int32_t misc_key[5] = {537, 3, 0, 77, 77};
    ASSERT_EQ(add_to_g_hist_arr(&array, 20, 5, srf_key), K_OK);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(add_to_g_hist_arr(&array, 21, 6, edge_key), K_OK);
    ASSERT_EQ(add_to_g_hist_arr(&array, 22, 502, misc_key), K_OK);
    EXPECT_EQ(g_hist_array_size(array), 3);
    EXPECT_EQ(add_to_g_hist_arr(&array, 23, 5, nullptr), K_INVALID_INPUT);

    // Without an id context nothing is added.
    EXPECT_EQ(g_obj_hist_arr_to_feat(array), K_OK);
    EXPECT_EQ(FeatureHisttkCount(t, IDHIST_SURF), 0);

    set_fid_mode(KEY_REUSE, t, 5);
    ASSERT_EQ(g_obj_hist_arr_to_feat(array), K_OK);
    EXPECT_EQ(find_srf_id_by_hist(t, 209, 4, 0), 20);
    EXPECT_EQ(find_edge_id_by_hist(t, 247, 4, 9, 11), 21);
    EXPECT_EQ(find_misc_id_by_hist(t, 502, 537, 3, 0), 22);
    // A second time the surface id is taken: the walk stops at the first failure.
    EXPECT_EQ(g_obj_hist_arr_to_feat(array), K_DUPLICATE_ID);
    set_fid_mode(KEY_NONE, nullptr, -1);

    release_g_hist_array(&array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(g_hist_array_size(array), 0);
    release_g_hist_array(&array);
}

} // namespace
