// One part built in memory the way the kernel builds it, used by every family of the store at
// once: features made while models of different releases were being read, each with its id
// table, and the surfaces, edges, quilt and logical object they made registered in the part's key
// table; the records found again by id and kind, the feature list walked, the id histories added
// to and searched as a regeneration does, the fix bits answered per feature and for the feature
// being regenerated, and the statuses of bad input.
#include "fix_tables.h"

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <units/unit_db.h>
#include <units/units.h>

#include <qb/mem.h>
#include <qb/xar.h>

#include <qb_test/stderr_capture.h>
#include <store_test/features.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using fix_test::release_level;
using qb_test::stderr_of;

// Releases of the models being read while each feature was made; -1: none was being read, the
// current release was in force.
constexpr int32_t kCreatedUnder[] = {300, 1020, -1, 1020};
constexpr int kFeats = static_cast<int>(std::size(kCreatedUnder));

// Fixes a backup's bits are compared on: versioned ones on both sides of release 1020.
constexpr int32_t kFixesOfBackup[] = {2, 22, 932, 961, 1030, 75, 349};

// History types of the records each feature makes (srch1).
enum : int32_t {
    HIST_SWEPT = 200,
    HIST_TOP = 201,
    HIST_EDGE_INTERSECTION = 223,
    MISC_ENT_AXIS = 531,
    MISC_TYPE_ENTITY = 500,
};

// A quilt or logical object: the two words every record others refer to begins with.
struct plain_record {
    int32_t id;
    int32_t kind;
};

struct Scenario : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feats[kFeats]{};
    // Per feature: a plane and a cylinder, and the edge where they meet.
    geom_head planes[kFeats]{}, cylinders[kFeats]{}, edges[kFeats]{};
    plain_record quilt{-1, OBJ_TYPE_QUILT};
    plain_record lo{-1, OBJ_TYPE_LOGICAL_OBJECT};
    int32_t axis_id = -1; // a datum axis of the last feature, known only to its history

    static void SetUpTestSuite() {
        // As at start-up: the standard units table read, units file mode 1.
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }

    // A feature registered in the part, with an id table made under the release in force.
    td_feature_record* new_feat(int32_t type_code) {
        td_feature_record* f = store_test::new_hand_feature(part, type_code);
        return f;
    }

    static idhist_key* key(int32_t kind) {
        idhist_key* k = nullptr;
        EXPECT_EQ(IdhistAlloc(kind, &k), K_OK);
        return k;
    }
    static int add_surface(fid_tab* t, int32_t id, int32_t srch1, int32_t srch2) {
        idhist_key* k = key(IDHIST_SURF);
        const int32_t zero = 0;
        SurfhistSet(k, &srch1, &srch2, &zero);
        const int status = FeatureIdhistAdd(t, id, k, IDHIST_SURF, nullptr);
        IdhistFree(k);
        return status;
    }

    // What a feature's creation leaves: its surfaces and edge registered under new keys and
    // bound in its id table to the keys a regeneration computes again.
    void make_geometry(int i) {
        td_feature_record* f = feats[i];
        planes[i] = {-1, OBJ_TYPE_SURFACE, 34, f->id, part};
        cylinders[i] = {-1, OBJ_TYPE_SURFACE, 36, f->id, part};
        edges[i] = {-1, OBJ_TYPE_EDGE, 0, f->id, part};
        for (geom_head* g : {&planes[i], &cylinders[i], &edges[i]})
            g->id = dbkey_add_default(part, g);
        ASSERT_EQ(add_surface(f->idtab_ptr, planes[i].id, HIST_TOP, f->id), K_OK);
        ASSERT_EQ(add_surface(f->idtab_ptr, cylinders[i].id, HIST_SWEPT, f->id), K_OK);
        idhist_key* k = key(IDHIST_EDGE);
        const int32_t srch1 = HIST_EDGE_INTERSECTION, zero = 0, plus_fc = planes[i].id;
        EdgehistSet(k, &srch1, &planes[i].id, &cylinders[i].id, &zero, &plus_fc);
        ASSERT_EQ(FeatureIdhistAdd(f->idtab_ptr, edges[i].id, k, IDHIST_EDGE, nullptr), K_OK);
        IdhistFree(k);
    }

    void SetUp() override {
        part = alloc_part_model();
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(set_cur_part(part), K_OK);
        for (int i = 0; i < kFeats; ++i) {
            if (kCreatedUnder[i] >= 0) {
                release_level in_force(kCreatedUnder[i]);
                feats[i] = new_feat(900 + i);
            } else {
                feats[i] = new_feat(900 + i);
            }
            ASSERT_GE(feats[i]->id, 0);
            // Each new feature goes to the end of the list.
            ASSERT_EQ(insert_feat_entry(part, feats[i], nullptr, -2, LAYER_REGULAR), K_OK);
            make_geometry(i);
        }
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
        refresh_layer_count(part);

        // The second feature made a quilt; the third a logical object, kept in sub-table 3.
        quilt.id = dbkey_add_default(part, &quilt);
        lo.id = dbkey_add(part, &lo, 0, 3);
        // The last feature made a datum axis: a miscellaneous history of its own.
        axis_id = dbkey_add_default(part, nullptr);
        idhist_key* k = key(IDHIST_MISC);
        const int32_t srch1 = MISC_ENT_AXIS, zero = 0, misc_type = MISC_TYPE_ENTITY;
        MischistSet(k, &srch1, &zero, &zero, &misc_type);
        ASSERT_EQ(FeatureIdhistAdd(feats[3]->idtab_ptr, axis_id, k, IDHIST_MISC, nullptr), K_OK);
        IdhistFree(k);
    }

    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        swap_cur_feat(nullptr);
        set_cur_part(nullptr);
        // Every feature back in the chain, so that the part releases it.
        relink_feat_chain(part, -1000);
        // The stand-in records are the fixture's own: they leave the key table before the part
        // releases what its features list.
        for (int i = 0; i < kFeats; ++i)
            for (const geom_head* g : {&planes[i], &cylinders[i], &edges[i]})
                if (g->id > 0 && dbkey_get(part, g->id) == g)
                    dbkey_put(part, nullptr, g->id);
        for (const plain_record* r : {&quilt, &lo})
            if (r->id > 0 && dbkey_get(part, r->id) == r)
                dbkey_put(part, nullptr, r->id);
        free_g_model(part);
    }

    std::vector<int32_t> ids_of(std::initializer_list<int> which) const {
        std::vector<int32_t> out;
        for (int i : which)
            out.push_back(feats[i]->id);
        return out;
    }
    std::vector<int32_t> walk_ids() {
        std::vector<int32_t> out;
        td_feature_record* f = get_first_feat(part, nullptr);
        int32_t position = -1;
        while (f != nullptr) {
            out.push_back(f->id);
            td_feature_record* next = nullptr;
            get_next_feat_ex(part, f, &next, &position);
            f = next;
        }
        return out;
    }
    std::vector<int32_t> chain_ids() const {
        std::vector<int32_t> out;
        for (td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr)
            out.push_back(f->id);
        return out;
    }
};

// ---- Keys and records

TEST_F(Scenario, KeysAreHandedOutDenselyAndTheSubTableKeyCarriesItsSelector) {
    // Each feature takes the next key, then its plane, cylinder and edge.
    for (int i = 0; i < kFeats; ++i) {
        EXPECT_EQ(feats[i]->id, 4 * i) << i;
        EXPECT_EQ(planes[i].id, 4 * i + 1) << i;
        EXPECT_EQ(edges[i].id, 4 * i + 3) << i;
    }
    EXPECT_EQ(quilt.id, 4 * kFeats);
    EXPECT_EQ(axis_id, 4 * kFeats + 1);
    EXPECT_EQ(dbkey_count(part), 4 * kFeats + 2);
    // The first key of sub-table 3: (3 << 25) | bit 30.
    EXPECT_EQ(lo.id, 0x46000000);
    int32_t index = -1;
    EXPECT_EQ(key_split(lo.id, &index), 3);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(dbkey_count_in(part, 3), 1);
    EXPECT_EQ(dbkey_get(part, lo.id), &lo);
    // The main table does not count the sub-table's record.
    EXPECT_EQ(dbkey_get(part, 4 * kFeats + 2), nullptr);
}

TEST_F(Scenario, RecordsAreFoundByIdAndKind) {
    struct row {
        const char* what;
        int32_t id;
        int32_t type;
        const void* expected; // null: no match
    };
    const row rows[] = {
        {"feature as feature", feats[1]->id, OBJ_TYPE_FEATURE, feats[1]},
        {"feature as surface", feats[1]->id, OBJ_TYPE_SURFACE, nullptr},
        {"plane as surface", planes[2].id, OBJ_TYPE_SURFACE, &planes[2]},
        {"plane as surface or edge", planes[2].id, OBJ_TYPE_SURFACE_OR_EDGE, &planes[2]},
        {"plane as edge", planes[2].id, OBJ_TYPE_EDGE, nullptr},
        {"plane as feature", planes[2].id, OBJ_TYPE_FEATURE, nullptr},
        {"edge as edge", edges[0].id, OBJ_TYPE_EDGE, &edges[0]},
        {"edge as edge end", edges[0].id, OBJ_TYPE_EDGE_71, &edges[0]},
        {"edge as surface or edge", edges[0].id, OBJ_TYPE_SURFACE_OR_EDGE, &edges[0]},
        {"edge as surface", edges[0].id, OBJ_TYPE_SURFACE, nullptr},
        {"quilt as quilt", quilt.id, OBJ_TYPE_QUILT, &quilt},
        {"quilt as feature", quilt.id, OBJ_TYPE_FEATURE, nullptr},
        {"logical object", lo.id, OBJ_TYPE_LOGICAL_OBJECT, &lo},
        {"logical object as face", lo.id, 625, &lo},
        {"logical object as feature", lo.id, OBJ_TYPE_FEATURE, nullptr},
        // A type the table does not constrain matches any record.
        {"cylinder under type 4", cylinders[3].id, 4, &cylinders[3]},
        // An id whose key holds nothing, and one beyond the table.
        {"empty key", axis_id, OBJ_TYPE_SEC_ENTITY, nullptr},
        {"beyond the table", 500, OBJ_TYPE_FEATURE, nullptr},
    };
    std::string reports = stderr_of([&] {
        for (const row& r : rows) {
            EXPECT_EQ(dbkey_match(nullptr, part, r.id, r.type), r.expected) << r.what;
            EXPECT_EQ(dbkey_get_typed_obj(part, r.id, r.type), r.expected) << r.what;
        }
    });
    // A named caller hears of a mismatch.
    reports = stderr_of(
        [&] { EXPECT_EQ(dbkey_match("scenario", part, planes[0].id, OBJ_TYPE_EDGE), nullptr); });
    EXPECT_NE(reports.find("model data does not match for id 1, type 6"), std::string::npos)
        << reports;

    // Geometry records lead back to their part and feature.
    for (int i = 0; i < kFeats; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dbkey_get_geom(part, cylinders[i].id), &cylinders[i]);
        EXPECT_EQ(get_geom_model(&cylinders[i]), part);
        EXPECT_EQ(get_geom_feat_ptr(&planes[i]), feats[i]);
        EXPECT_EQ(get_edge_feat_ptr(&edges[i]), feats[i]);
        EXPECT_EQ(dbkey_get_in_geom_part(&edges[i], feats[i]->id), feats[i]);
        EXPECT_EQ(same_part_and_feat(&planes[i], &edges[i]), 1);
    }
    EXPECT_EQ(same_part_and_feat(&planes[0], &planes[1]), 0);
}

// Records under sub-table keys are records of the part like any other.
TEST_F(Scenario, ASurfaceUnderASubTableKeyIsRegisteredAndOwned) {
    geom_head patch{-1, OBJ_TYPE_SURFACE, 34, feats[2]->id, part};
    patch.id = dbkey_add(part, &patch, 0, 2);
    ASSERT_EQ(patch.id, 0x44000000);
    EXPECT_EQ(geom_is_registered(&patch), 1);
    EXPECT_EQ(get_geom_model(&patch), part);
    EXPECT_EQ(get_geom_feat_ptr(&patch), feats[2]);
    EXPECT_EQ(dbkey_get_in_geom_part(&patch, feats[2]->id), feats[2]);
    EXPECT_EQ(same_part_and_feat(&patch, &planes[2]), 1);
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    EXPECT_EQ(id_to_feat_quick(part, patch.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]);
    // A copy that carries the key is not the record filed under it.
    geom_head copy = patch;
    EXPECT_EQ(geom_is_registered(&copy), 0);
    EXPECT_EQ(get_geom_feat_ptr(&copy), nullptr);
    dbkey_put(part, nullptr, patch.id);
    EXPECT_EQ(geom_is_registered(&patch), 0);
}

TEST_F(Scenario, TheOwnerFeatureOfAnIdIsFound) {
    struct row {
        const char* what;
        int32_t id;
        int32_t type;          // asked for; -1: the record's own kind
        int expected_feat;     // index into feats
        int32_t expected_type; // as answered
    };
    const row rows[] = {
        {"a feature owns itself", feats[2]->id, -1, 2, OBJ_TYPE_FEATURE},
        {"a feature asked as one", feats[0]->id, OBJ_TYPE_FEATURE, 0, OBJ_TYPE_FEATURE},
        {"a plane, its kind taken", planes[1].id, -1, 1, OBJ_TYPE_SURFACE},
        {"a cylinder asked as surface", cylinders[3].id, OBJ_TYPE_SURFACE, 3, OBJ_TYPE_SURFACE},
        {"an edge, its kind taken", edges[2].id, -1, 2, OBJ_TYPE_EDGE},
        {"an edge asked as an edge end", edges[0].id, OBJ_TYPE_EDGE_71, 0, OBJ_TYPE_EDGE_71},
    };
    for (const row& r : rows) {
        int32_t type = r.type;
        td_feature_record* owner = nullptr;
        EXPECT_EQ(id_to_feat_quick(part, r.id, &type, &owner), K_OK) << r.what;
        EXPECT_EQ(owner, feats[r.expected_feat]) << r.what;
        EXPECT_EQ(type, r.expected_type) << r.what;
    }
    // The histories name the same owners.
    for (int i = 0; i < kFeats; ++i) {
        td_feature_record* owner = nullptr;
        void* rec = nullptr;
        ASSERT_EQ(FeatureIdhistFindOwner(part, edges[i].id, IDHIST_EDGE, &owner, &rec), K_OK);
        EXPECT_EQ(owner, feats[i]);
        EXPECT_EQ(static_cast<edg_id_entry*>(rec)->edge_id, edges[i].id);
    }
    // The axis has no record; its owner is found by walking the features' histories.
    td_feature_record* owner = nullptr;
    void* rec = nullptr;
    ASSERT_EQ(FeatureIdhistFindOwner(part, axis_id, IDHIST_MISC, &owner, &rec), K_OK);
    EXPECT_EQ(owner, feats[3]);
    EXPECT_EQ(static_cast<misc_id_entry*>(rec)->misc_type, MISC_TYPE_ENTITY);
}

// ---- The feature list

int collect_ids(sld_part*, td_feature_record* feature, void* data, int32_t) {
    static_cast<std::vector<int32_t>*>(data)->push_back(feature->id);
    return 0;
}
int stop_at_third(sld_part*, td_feature_record* feature, void* data, int32_t) {
    auto* seen = static_cast<std::vector<int32_t>*>(data);
    seen->push_back(feature->id);
    return seen->size() == 3 ? 77 : 0;
}

TEST_F(Scenario, TheFeatureListIsWalkedInCreationOrder) {
    const std::vector<int32_t> all = ids_of({0, 1, 2, 3});
    EXPECT_EQ(chain_ids(), all);
    EXPECT_EQ(walk_ids(), all);
    EXPECT_EQ(part->layer_count, 1);
    EXPECT_EQ(get_first_feat(part, nullptr), feats[0]);
    EXPECT_EQ(part->last_feat_ptr, feats[3]);

    std::vector<int32_t> visited;
    EXPECT_EQ(visit_feats_12(part, &collect_ids, &visited), 0);
    EXPECT_EQ(visited, all);
    visited.clear();
    EXPECT_EQ(visit_feats_12(part, &stop_at_third, &visited), 77);
    EXPECT_EQ(visited, ids_of({0, 1, 2}));

    for (int i = 0; i < kFeats; ++i) {
        int32_t number = -1;
        EXPECT_EQ(feat_number_of(part, feats[i]->id, &number), K_OK);
        EXPECT_EQ(number, i + 1);
        EXPECT_EQ(get_feat_layer_index(part, feats[i]), i);
    }
    int32_t first = -1, second = -1;
    EXPECT_EQ(feat_order(part, feats[3]->id, feats[1]->id, &first, &second), K_OK);
    EXPECT_EQ(first, feats[1]->id);
    EXPECT_EQ(second, feats[3]->id);
    EXPECT_EQ(feat_is_after(part, feats[3]->id, feats[1]->id), 1);
    EXPECT_EQ(feat_is_after(part, feats[1]->id, feats[3]->id), 0);
}

TEST_F(Scenario, AFeatureInsertedAfterAnotherIsWalkedInItsPlace) {
    td_feature_record* f = new_feat(950);
    // Without an insert layer id a computed position is the end of the list ...
    ASSERT_EQ(insert_feat_entry(part, f, feats[1], -2, LAYER_REGULAR), K_OK);
    EXPECT_EQ(layer_entry_index(part->layer_list, f->id), kFeats);
    ASSERT_EQ(remove_layer_entry(&part->layer_list, f->id), K_OK);
    // ... so a feature goes after another as a chain of one, in the list and in the chain.
    EXPECT_EQ(insert_feat_chain(part, feats[1], f), f);
    const std::vector<int32_t> expected{feats[0]->id, feats[1]->id, f->id, feats[2]->id,
                                        feats[3]->id};
    EXPECT_EQ(walk_ids(), expected);
    EXPECT_EQ(chain_ids(), expected);
    int32_t number = -1;
    EXPECT_EQ(feat_number_of(part, f->id, &number), K_OK);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(feat_number_of(part, feats[3]->id, &number), K_OK);
    EXPECT_EQ(number, 5);
}

TEST_F(Scenario, AFeatureWhoseKeyWasClearedIsPassedOver) {
    ASSERT_EQ(dbkey_put(part, nullptr, feats[2]->id), K_OK);
    std::vector<int32_t> walked;
    const std::string info = stderr_of([&] { walked = walk_ids(); });
    EXPECT_EQ(walked, ids_of({0, 1, 3}));
    EXPECT_NE(info.find("Skipping NULL feat_ptr"), std::string::npos) << info;
    ASSERT_EQ(dbkey_put(part, feats[2], feats[2]->id), K_OK);
    EXPECT_EQ(walk_ids(), ids_of({0, 1, 2, 3}));
}

TEST_F(Scenario, FooterFeaturesAreWalkedAfterTheMainList) {
    part->footer = static_cast<part_footer*>(getmem(sizeof(part_footer)));
    td_feature_record* footer[2]{};
    for (auto*& f : footer) {
        f = new_feat(970);
        set_feat_attr(f, FEAT_ATTR_FOOTER);
        // A footer feature's entry goes to the footer's list.
        ASSERT_EQ(insert_feat_entry(part, f, nullptr, -2, LAYER_REGULAR), K_OK);
    }
    ASSERT_EQ(relink_footer_feat_chain(part, 0), K_OK);
    refresh_layer_count(part);
    EXPECT_EQ(layer_list_length(part), kFeats);
    EXPECT_EQ(xar_count(&part->footer->foot_layer_list), 2);
    EXPECT_EQ(part->footer->foot_first_feat_ptr, footer[0]);
    EXPECT_EQ(get_feat_layer_index(part, footer[1]), 1);
    EXPECT_EQ(part->layer_count, 1);

    // The plain walk stays in the main list; the walks that go on take the footer after it.
    EXPECT_EQ(walk_ids(), ids_of({0, 1, 2, 3}));
    td_feature_record* next = nullptr;
    int32_t position = -1;
    EXPECT_EQ(get_next_feat_or_second(part, feats[3], &next, &position), LAYER_STEP_REGULAR);
    EXPECT_EQ(next, footer[0]);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(get_next_feat_ex(part, footer[0], &next, &position), LAYER_STEP_REGULAR);
    EXPECT_EQ(next, footer[1]);
    td_feature_record* first = nullptr;
    EXPECT_EQ(get_first_second_list_feat(part, 1, &first), 1);
    EXPECT_EQ(first, footer[0]);

    std::vector<int32_t> visited;
    EXPECT_EQ(visit_feats_12(part, &collect_ids, &visited), 0);
    std::vector<int32_t> expected = ids_of({0, 1, 2, 3});
    expected.push_back(footer[0]->id);
    expected.push_back(footer[1]->id);
    EXPECT_EQ(visited, expected);
    // Numbers go on into the footer.
    int32_t number = -1;
    EXPECT_EQ(feat_number_of(part, footer[1]->id, &number), K_OK);
    EXPECT_EQ(number, kFeats + 2);
    // The part releases the footer's features with it.
}

// ---- Id histories, as a regeneration uses them

TEST_F(Scenario, EachFeatureFindsItsOwnSurfacesByTheirKeys) {
    for (int i = 0; i < kFeats; ++i) {
        SCOPED_TRACE(i);
        fid_tab* t = feats[i]->idtab_ptr;
        EXPECT_EQ(FeatureHisttkCount(t, IDHIST_SURF), 2);
        EXPECT_EQ(FeatureHisttkCount(t, IDHIST_EDGE), 1);
        idhist_key* k = key(IDHIST_SURF);
        const int32_t top = HIST_TOP, swept = HIST_SWEPT;
        void* rec = nullptr;
        SurfhistSet(k, &top, &feats[i]->id, nullptr);
        ASSERT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &rec), K_OK);
        EXPECT_EQ(static_cast<srf_id_entry*>(rec)->geom_id, planes[i].id);
        SurfhistSet(k, &swept, nullptr, nullptr);
        ASSERT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &rec), K_OK);
        EXPECT_EQ(static_cast<srf_id_entry*>(rec)->geom_id, cylinders[i].id);
        // Another feature's keys are not in this table.
        const int32_t other = feats[(i + 1) % kFeats]->id;
        SurfhistSet(k, &top, &other, nullptr);
        EXPECT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &rec), K_NOT_FOUND);
        IdhistFree(k);

        // The edge between them is found by its two surfaces.
        idhist_key* e = key(IDHIST_EDGE);
        const int32_t inter = HIST_EDGE_INTERSECTION;
        EdgehistSet(e, &inter, &planes[i].id, &cylinders[i].id, nullptr, nullptr);
        ASSERT_EQ(FeatureIdhistSearch(part, t, e, IDHIST_EDGE, 0, &rec), K_OK);
        EXPECT_EQ(static_cast<edg_id_entry*>(rec)->edge_id, edges[i].id);
        EXPECT_EQ(static_cast<edg_id_entry*>(rec)->plus_fc, planes[i].id);
        IdhistFree(e);
    }
}

TEST_F(Scenario, ARegeneratedSurfaceGetsBackTheIdItHadBefore) {
    fid_tab* t = feats[1]->idtab_ptr;
    const int32_t old_id = cylinders[1].id;
    // The regeneration drops the old surface: its key goes empty, its history stays.
    ASSERT_EQ(dbkey_put(part, nullptr, old_id), K_OK);

    idhist_key* k = key(IDHIST_SURF);
    const int32_t swept = HIST_SWEPT;
    SurfhistSet(k, &swept, &feats[1]->id, nullptr);
    void* rec = nullptr;
    EXPECT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, IDHIST_ONLY_USED, &rec), K_NOT_FOUND);
    ASSERT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, IDHIST_ONLY_UNUSED, &rec), K_OK);
    EXPECT_EQ(static_cast<srf_id_entry*>(rec)->geom_id, old_id);

    // The new surface is filed under the old id, and the part knows it again.
    geom_head rebuilt{old_id, OBJ_TYPE_SURFACE, 36, feats[1]->id, part};
    ASSERT_EQ(dbkey_put(part, &rebuilt, old_id), K_OK);
    EXPECT_EQ(dbkey_match(nullptr, part, old_id, OBJ_TYPE_SURFACE), &rebuilt);
    EXPECT_EQ(get_geom_feat_ptr(&rebuilt), feats[1]);
    ASSERT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, IDHIST_ONLY_USED, &rec), K_OK);
    EXPECT_EQ(static_cast<srf_id_entry*>(rec)->geom_id, old_id);
    // A second record of that id is refused; the table keeps one.
    const std::string report =
        stderr_of([&] { EXPECT_EQ(add_surface(t, old_id, HIST_SWEPT, 7), K_DUPLICATE_ID); });
    EXPECT_NE(report.find("Duplicate ID (" + std::to_string(old_id) + ")"), std::string::npos);
    EXPECT_EQ(FeatureHisttkCount(t, IDHIST_SURF), 2);
    IdhistFree(k);
    dbkey_put(part, &cylinders[1], old_id);
}

TEST_F(Scenario, BulkAdditionsInTheDelayedStateAreSearchableAfterTheReset) {
    fid_tab* t = feats[2]->idtab_ptr;
    ASSERT_EQ(FeatureHisttkDelay(t, IDHIST_SURF), K_OK);
    // Patches of a split surface, added in descending id order.
    std::vector<geom_head> patches(5);
    for (int j = 4; j >= 0; --j) {
        patches[j] = {-1, OBJ_TYPE_SURFACE, 34, feats[2]->id, part};
        patches[j].id = dbkey_add_default(part, &patches[j]);
    }
    for (int j = 4; j >= 0; --j)
        ASSERT_EQ(add_surface(t, patches[j].id, HIST_TOP, 1000 + j), K_OK);
    // While delayed, look-ups by id still work; searches are refused.
    void* rec = nullptr;
    EXPECT_EQ(FeatureIdhistIdhist(t, patches[3].id, IDHIST_SURF, &rec), K_OK);
    idhist_key* k = key(IDHIST_SURF);
    const int32_t top = HIST_TOP, third = 1002;
    SurfhistSet(k, &top, &third, nullptr);
    stderr_of(
        [&] { EXPECT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &rec), K_NOT_FOUND); });

    ASSERT_EQ(FeatureIdhistReset(t, IDHIST_SURF), K_OK);
    ASSERT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &rec), K_OK);
    EXPECT_EQ(static_cast<srf_id_entry*>(rec)->geom_id, patches[2].id);
    // All top surfaces of the feature, in id order: its own plane first, then the patches.
    SurfhistSet(k, &top, nullptr, nullptr);
    void** list = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
    ASSERT_EQ(FeatureIdhistCollect(part, t, k, IDHIST_SURF, IDHIST_SMALLEST_ID, &list), K_OK);
    std::vector<int32_t> found;
    for (int32_t j = 0; j < xar_count(&list); ++j)
        found.push_back(static_cast<srf_id_entry*>(list[j])->geom_id);
    std::vector<int32_t> expected{planes[2].id};
    for (int j = 4; j >= 0; --j)
        expected.push_back(patches[j].id);
    EXPECT_EQ(found, expected);
    xar_free(&list);
    IdhistFree(k);
    for (const geom_head& p : patches)
        dbkey_put(part, nullptr, p.id);
}

TEST_F(Scenario, IdTableFieldsShowTheHistoriesAndABackupCopiesThemWhole) {
    fid_tab* t = feats[3]->idtab_ptr;
    struct count_case {
        int32_t type;
        int32_t count;
    };
    for (const count_case c :
         {count_case{FIDTAB_SURF, 2}, count_case{FIDTAB_EDGE, 1}, count_case{FIDTAB_MISC, 1},
          count_case{FIDTAB_PARENT, 0}, count_case{FIDTAB_LO, 0}})
        EXPECT_EQ(fidtab_field_count(t, c.type), c.count) << c.type;
    // A history field's element is its stored record, whose first word is the id; in id order.
    auto id_at = [&](int32_t type, int32_t i) {
        return *static_cast<int32_t*>(fidtab_field_access(t, type, i));
    };
    EXPECT_EQ(id_at(FIDTAB_SURF, 0), planes[3].id);
    EXPECT_EQ(id_at(FIDTAB_SURF, 1), cylinders[3].id);
    EXPECT_EQ(id_at(FIDTAB_EDGE, 0), edges[3].id);
    EXPECT_EQ(id_at(FIDTAB_MISC, 0), axis_id);
    std::vector<int32_t> walked;
    fidtab_field_iter it{};
    for (void* e = first_fidtab_field(t, FIDTAB_SURF, &it); e; e = next_fidtab_field(&it))
        walked.push_back(*static_cast<int32_t*>(e));
    EXPECT_EQ(walked, (std::vector<int32_t>{planes[3].id, cylinders[3].id}));
    // The feature's parents.
    const int32_t parents[] = {feats[0]->id, feats[2]->id};
    ASSERT_EQ(fidtab_field_append(t, FIDTAB_PARENT, 2, parents), K_OK);
    EXPECT_EQ(id_at(FIDTAB_PARENT, 1), feats[2]->id);

    // A backup of the id table: histories, parents and fix bits copied whole.
    fid_tab* backup = alloc_fid_tab(nullptr, 1);
    for (int32_t type : {FIDTAB_SURF, FIDTAB_EDGE, FIDTAB_MISC, FIDTAB_PARENT})
        ASSERT_EQ(fidtab_field_copy(backup, t, type), K_OK) << type;
    ASSERT_EQ(copy_fix_bits(backup, t), K_OK);
    EXPECT_EQ(fidtab_field_count(backup, FIDTAB_PARENT), 2);
    idhist_key* k = key(IDHIST_SURF);
    const int32_t top = HIST_TOP;
    SurfhistSet(k, &top, &feats[3]->id, nullptr);
    void* original = nullptr;
    void* copied = nullptr;
    ASSERT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &original), K_OK);
    ASSERT_EQ(FeatureIdhistSearch(part, backup, k, IDHIST_SURF, 0, &copied), K_OK);
    EXPECT_NE(copied, original);
    EXPECT_EQ(static_cast<srf_id_entry*>(copied)->geom_id, planes[3].id);
    // Rewriting the copy leaves the feature's own history as it was.
    const int32_t swept = HIST_SWEPT;
    ASSERT_EQ(FeatureSurfhistOverwrite(backup, static_cast<srf_id_entry*>(copied), nullptr, nullptr,
                                       &swept),
              K_OK);
    EXPECT_EQ(FeatureIdhistSearch(part, t, k, IDHIST_SURF, 0, &original), K_OK);
    EXPECT_EQ(static_cast<srf_id_entry*>(original)->srch3, 0);
    for (size_t j = 0; j < std::size(kFixesOfBackup); ++j)
        EXPECT_EQ(fidtab_fix_bit_test(backup, kFixesOfBackup[j]),
                  fidtab_fix_bit_test(t, kFixesOfBackup[j]))
            << kFixesOfBackup[j];
    IdhistFree(k);
    free_fid_tab(backup);
}

// ---- Fix bits by the release each feature was made under

// Fixes and their releases: 2 (19), 14 (237), 22 (303), 932 (1019), 961 (1021), 1030 (1025),
// 75 (999999999, above every release), 349 (never set at creation), 612 (no release).
constexpr int32_t kFixes[] = {2, 14, 22, 932, 961, 1030, 75, 349, 612};
// Expected bits per feature, in the order of kFixes.
constexpr int kExpectedBits[kFeats][std::size(kFixes)] = {
    {1, 1, 0, 0, 0, 0, 0, 0, 1}, // made while a model of release 300 was read
    {1, 1, 1, 1, 0, 0, 0, 0, 1}, // release 1020
    {1, 1, 1, 1, 1, 1, 1, 0, 1}, // the current release
    {1, 1, 1, 1, 0, 0, 0, 0, 1}, // release 1020
};

TEST_F(Scenario, EachFeatureAnswersTheFixesOfTheReleaseItWasMadeUnder) {
    for (int i = 0; i < kFeats; ++i)
        for (size_t j = 0; j < std::size(kFixes); ++j)
            EXPECT_EQ(feat_fix_is_on(feats[i], kFixes[j]), kExpectedBits[i][j])
                << "feature " << i << " fix " << kFixes[j];
    // The two features of the same release carry the same bits.
    EXPECT_EQ(std::vector<int32_t>(feats[1]->idtab_ptr->cr_flags_xar,
                                   feats[1]->idtab_ptr->cr_flags_xar + FIX_BIT_WORDS),
              std::vector<int32_t>(feats[3]->idtab_ptr->cr_flags_xar,
                                   feats[3]->idtab_ptr->cr_flags_xar + FIX_BIT_WORDS));
    EXPECT_EQ(xar_count(&feats[0]->idtab_ptr->cr_flags_xar), FIX_BIT_WORDS);
}

TEST_F(Scenario, TheFeatureBeingRegeneratedAnswersThroughItsIdContext) {
    // Without a feature being regenerated every fix is on, even one never set at creation.
    for (int32_t fix : kFixes)
        EXPECT_EQ(cur_fix_is_on(fix), 1) << fix;

    // Everything from the first feature on is set aside, then each one regenerated in turn.
    ASSERT_EQ(suspend_feats_from(part, feats[0]), K_OK);
    EXPECT_EQ(chain_ids(), std::vector<int32_t>{});
    for (int i = 0; i < kFeats; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(resume_feat(part, feats[i]), K_OK);
        EXPECT_EQ(get_cur_feat(), feats[i]);
        for (size_t j = 0; j < std::size(kFixes); ++j)
            EXPECT_EQ(cur_fix_is_on(kFixes[j]), kExpectedBits[i][j]) << "fix " << kFixes[j];
        // The one-fix predicates read the same context.
        EXPECT_EQ(cur_fix14_on(), 1);
        EXPECT_EQ(cur_fix2357_level(), 3);
        EXPECT_EQ(cur_fix1433_state(), 1);
        // A fix set while the feature regenerates lands in its own table only.
        EXPECT_EQ(set_cur_fix250(), 0);
        ASSERT_EQ(finish_cur_feat(part, feats[i]), K_OK);
        EXPECT_EQ(cur_fix1433_state(), -1);
    }
    EXPECT_EQ(chain_ids(), ids_of({0, 1, 2, 3}));
    EXPECT_EQ(walk_ids(), ids_of({0, 1, 2, 3}));
    for (int i = 0; i < kFeats; ++i)
        EXPECT_EQ(feat_fix_is_on(feats[i], 250), 1) << i;
    EXPECT_EQ(cur_fix_is_on(349), 1);
}

TEST_F(Scenario, GeometryAnswersTheFixesOfTheFeatureThatMadeIt) {
    auto as_geom = [](geom_head& g) { return reinterpret_cast<const geom_record*>(&g); };
    // While the newest feature is regenerated, each surface and edge still answers for the
    // feature that made it.
    fix_test::context_scope regenerating(KEY_REUSE, feats[2]->idtab_ptr, feats[2]->id);
    for (int i = 0; i < kFeats; ++i)
        for (size_t j = 0; j < std::size(kFixes); ++j) {
            EXPECT_EQ(geom_fix_is_on(as_geom(planes[i]), kFixes[j]), kExpectedBits[i][j])
                << "plane of feature " << i << " fix " << kFixes[j];
            EXPECT_EQ(geom_fix_is_on(as_geom(edges[i]), kFixes[j]), kExpectedBits[i][j])
                << "edge of feature " << i << " fix " << kFixes[j];
        }
    fid_tab* owner = nullptr;
    EXPECT_EQ(get_geom_fid_table(&cylinders[0], &owner), K_OK);
    EXPECT_EQ(owner, feats[0]->idtab_ptr);
    EXPECT_EQ(get_fid_table_by_id(nullptr, feats[3]->id, &owner), K_OK);
    EXPECT_EQ(owner, feats[3]->idtab_ptr);

    // Without an owner the feature being regenerated answers: a copy of a surface that is not
    // the one filed under its id, a surface that names no feature, no surface at all.
    geom_head copy = planes[0];
    geom_head orphan{-1, OBJ_TYPE_SURFACE, 34, -1, part};
    orphan.id = dbkey_add_default(part, &orphan);
    for (const geom_record* g : {as_geom(copy), as_geom(orphan), (const geom_record*)nullptr}) {
        EXPECT_EQ(geom_fix_is_on(g, 22), 1);
        EXPECT_EQ(geom_fix_is_on(g, 349), 0);
        EXPECT_EQ(get_geom_fid_table(g, &owner), K_FAILED);
        EXPECT_EQ(owner, nullptr);
    }
    EXPECT_EQ(get_fid_table_by_id(part, 999, &owner), K_FAILED);
    EXPECT_EQ(get_fid_table_by_id(part, axis_id, &owner), K_FAILED);
    EXPECT_EQ(get_fid_table_by_id(part, -1, &owner), K_FAILED);
    dbkey_put(part, nullptr, orphan.id);
}

TEST_F(Scenario, CopiedBitsMakeAFeatureRegenerateLikeTheOriginal) {
    // A copy of the oldest feature, made now, takes the original's bits over its own.
    td_feature_record* copy = new_feat(900);
    EXPECT_EQ(feat_fix_is_on(copy, 22), 1);
    ASSERT_EQ(copy_fix_bits(copy->idtab_ptr, feats[0]->idtab_ptr), K_OK);
    for (size_t j = 0; j < std::size(kFixes); ++j)
        EXPECT_EQ(feat_fix_is_on(copy, kFixes[j]), kExpectedBits[0][j]) << kFixes[j];
    // A fix that must be set by hand for one feature.
    ASSERT_EQ(set_fix_for_version(copy->idtab_ptr, 349, FIX_MARKER_ALWAYS), K_OK);
    EXPECT_EQ(feat_fix_is_on(copy, 349), 1);
    EXPECT_EQ(feat_fix_is_on(feats[0], 349), 0);
    ASSERT_EQ(insert_feat_entry(part, copy, nullptr, -2, LAYER_REGULAR), K_OK);
    ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
    EXPECT_EQ(walk_ids().back(), copy->id);
}

// ---- Bad input

TEST_F(Scenario, BadInputGetsItsStatus) {
    sld_part* other = alloc_part_model();
    td_feature_record* found = nullptr;
    int32_t type = -1, index = -1, n = 0;
    void* rec = nullptr;
    idhist_key* k = key(IDHIST_SURF);
    // A surface that names no feature, and one that names a record that is no feature.
    geom_head orphan{-1, OBJ_TYPE_SURFACE, 34, -1, part};
    geom_head misowned{-1, OBJ_TYPE_SURFACE, 34, quilt.id, part};
    orphan.id = dbkey_add_default(part, &orphan);
    misowned.id = dbkey_add_default(part, &misowned);
    struct row {
        const char* what;
        std::function<int()> call;
        int status;
    };
    const row rows[] = {
        // Keys
        {"key table made twice", [&] { return dbkey_init(part, 0, DBKEY_KIND_HASHED); },
         K_INVALID_INPUT},
        {"put beyond the main table", [&] { return dbkey_put(part, &lo, 999); }, K_NO_TABLE},
        {"put under key -1", [&] { return dbkey_put(part, &lo, -1); }, K_NO_TABLE},
        {"item table of a part that has none",
         [&] { return dbkey_item_changed(part, feats[0]->id); }, K_NO_TABLE},
        // Owners
        {"owner of id -1", [&] { return id_to_feat_quick(part, -1, &type, &found); }, K_NOT_FOUND},
        {"owner of an empty key", [&] { return id_to_feat_quick(part, axis_id, &type, &found); },
         K_NOT_FOUND},
        {"owner of a surface asked as a feature",
         [&] {
             type = OBJ_TYPE_FEATURE;
             return id_to_feat_quick(part, planes[0].id, &type, &found);
         },
         K_NOT_FOUND},
        {"owner of a surface naming no feature",
         [&] {
             type = -1;
             return id_to_feat_quick(part, orphan.id, &type, &found);
         },
         K_NOT_FOUND},
        {"owner of a surface naming a quilt",
         [&] {
             type = -1;
             return id_to_feat_quick(part, misowned.id, &type, &found);
         },
         K_NOT_FOUND},
        {"owner without part", [&] { return id_to_feat_quick(nullptr, 0, &type, &found); },
         K_INVALID_INPUT},
        {"history owner of an unknown id",
         [&] { return FeatureIdhistFindOwner(part, 777, IDHIST_SURF, &found, &rec); }, K_NOT_FOUND},
        {"id table of no record", [&] { return get_fid_table(nullptr, nullptr); }, K_FAILED},
        // Lists
        {"an id without entry", [&] { return find_layer_entry(part->layer_list, 777, &index); },
         K_NOT_FOUND},
        {"order of ids not listed", [&] { return feat_order(part, 777, 778, nullptr, nullptr); },
         K_FAILED},
        {"number of an id without feature", [&] { return feat_number_of(part, 777, &n); },
         K_NOT_FOUND},
        {"resume on a part not current", [&] { return resume_feat(other, feats[0]); },
         K_NOT_CURRENT_PART},
        {"resume of a regular feature", [&] { return resume_feat(part, feats[0]); },
         K_INVALID_INPUT},
        {"finish of a feature not current", [&] { return finish_cur_feat(part, feats[1]); },
         K_INVALID_INPUT},
        {"outline after no feature", [&] { return update_part_outline(part, nullptr); },
         K_MISSING_RECORD},
        // Histories
        {"surface history into no table",
         [&] { return FeatureIdhistAdd(nullptr, 5, k, IDHIST_SURF, &rec); }, K_INVALID_INPUT},
        {"same surface id twice in one feature",
         [&] { return add_surface(feats[0]->idtab_ptr, planes[0].id, HIST_TOP, 1); },
         K_DUPLICATE_ID},
        {"search of a kind that is none",
         [&] { return FeatureIdhistSearch(part, feats[0]->idtab_ptr, k, IDNONE, 0, &rec); },
         K_INVALID_INPUT},
        {"search of a feature without logical objects",
         [&] {
             idhist_key* l = key(IDHIST_LO);
             const int s = FeatureIdhistSearch(part, feats[0]->idtab_ptr, l, IDHIST_LO, 0, &rec);
             IdhistFree(l);
             return s;
         },
         K_NOT_FOUND},
        {"id look-up of an edge id in the surface table",
         [&] { return FeatureIdhistIdhist(feats[0]->idtab_ptr, edges[0].id, IDHIST_SURF, &rec); },
         K_NOT_FOUND},
        // Fix bits
        {"versioned fix into no table", [&] { return set_fix_for_version(nullptr, 22, 0); },
         K_INVALID_INPUT},
        {"versioned fix that is no fix",
         [&] { return set_fix_for_version(feats[0]->idtab_ptr, 216, 0); }, K_INVALID_INPUT},
        {"creation fixes into no table", [&] { return set_all_version_fixes(nullptr); },
         K_INVALID_INPUT},
        {"copy into no table", [&] { return copy_fix_bits(nullptr, feats[0]->idtab_ptr); },
         K_INVALID_INPUT},
    };
    std::vector<std::pair<const char*, int>> got;
    const std::string reports = stderr_of([&] {
        for (const row& r : rows)
            got.emplace_back(r.what, r.call());
    });
    EXPECT_NE(reports.find("invalid feature id: " + std::to_string(quilt.id)), std::string::npos)
        << reports;
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(got[i].second, rows[i].status) << rows[i].what;

    // None of them changed the part.
    EXPECT_EQ(walk_ids(), ids_of({0, 1, 2, 3}));
    EXPECT_EQ(FeatureHisttkCount(feats[0]->idtab_ptr, IDHIST_SURF), 2);
    EXPECT_EQ(feat_fix_is_on(feats[0], 22), 0);
    EXPECT_EQ(feat_fix_is_on(feats[0], 216), 0);
    EXPECT_EQ(get_cur_feat(), nullptr);
    EXPECT_EQ(dbkey_count(part), 4 * kFeats + 4);
    dbkey_put(part, nullptr, orphan.id);
    dbkey_put(part, nullptr, misowned.id);
    // Lookups that answer a pointer answer null.
    stderr_of([&] {
        EXPECT_EQ(dbkey_get(part, -1), nullptr);
        EXPECT_EQ(dbkey_get(part, 999), nullptr);
        EXPECT_EQ(dbkey_get_in_geom_part(&quilt, 0), nullptr);
        EXPECT_EQ(dbkey_match(nullptr, part, -1, OBJ_TYPE_FEATURE), nullptr);
    });
    IdhistFree(k);
    free_g_model(other);
}

} // namespace
