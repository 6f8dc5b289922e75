// Owners of ids on a part built in memory: the owner cache, the owner search over the features'
// histories, the cache inside id_to_feat_quick and its verification, the quilt of a feature, the
// id tables of surfaces and edges and the fixes of a surface's own feature.
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <qb_test/stderr_capture.h>
#include <sectools/sec_entity.h>
#include <store_test/features.h>
#include <store_test/histories.h>
#include <tessellation/facet_records.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qb_test::stderr_of;

constexpr int kFeats = 4;

// A run mode other than the user's: cached owners are verified against the records.
struct run_mode_scope {
    int saved = get_run_mode();
    explicit run_mode_scope(int mode) { set_run_mode(mode); }
    ~run_mode_scope() { set_run_mode(saved); }
};

// A line entity of the section tools, as far as its header goes.
struct line_entity {
    sec_entity_head head;
    int32_t rest[16];
};

struct Owners : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feats[kFeats]{};
    geom_head surface{};
    geom_head edge{};
    line_entity curve{};
    bool set_up_done = false;
    std::vector<td_feature_record*> extras;

    static void SetUpTestSuite() {
        // As at start-up: the standard units table read, units file mode 1.
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        // As the kernel library binds it at start-up: a key-table resize empties the cache.
        ASSERT_NE(
            tal_bind("clear_id_owner_cache", reinterpret_cast<tal_func>(&clear_id_owner_cache)), 0);
    }
    td_feature_record* new_feat(int i, int32_t form) {
        td_feature_record* f = store_test::new_hand_feature(part, form);
        fidtab_fix_bit_set(f->idtab_ptr, 491, 0);
        feats[i] = f;
        if (set_up_done)
            extras.push_back(f); // outside the part's chain: released by the test
        return f;
    }
    void SetUp() override {
        part = alloc_part_model();
        for (int i = 0; i < kFeats; ++i) {
            new_feat(i, 900 + i);
            ASSERT_EQ(insert_layer_entry(&part->layer_list, i - 1, feats[i]->id, LAYER_REGULAR),
                      K_OK);
        }
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
        surface = {-1, OBJ_TYPE_SURFACE, 34, feats[2]->id, part};
        surface.id = dbkey_add(part, &surface, 0, -1);
        edge = {-1, OBJ_TYPE_EDGE, 1, feats[2]->id, part};
        edge.id = dbkey_add(part, &edge, 0, -1);
        curve.head = {-1, OBJ_TYPE_SEC_ENTITY, nullptr, nullptr, 2};
        curve.head.id = dbkey_add(part, &curve, 0, -1);
        set_up_done = true;
    }
    void TearDown() override {
        // The geometry stand-ins are the fixture's (some already freed by their test): only the
        // features stay registered, so that the part's release does not reach the others.
        for (int32_t key = 0; key < dbkey_count(part); ++key) {
            void* record = dbkey_get(part, key);
            bool is_feature = false;
            for (td_feature_record* f : feats)
                is_feature = is_feature || record == f;
            for (td_feature_record* f : extras)
                is_feature = is_feature || record == f;
            if (record != nullptr && !is_feature)
                dbkey_put(part, nullptr, key);
        }
        free_g_model(part);
        for (td_feature_record* f : extras)
            release_feat_record(f);
    }

    fid_tab* tab(int i) const { return feats[i]->idtab_ptr; }
    static void add(fid_tab* t, int32_t kind, int32_t id, std::vector<int32_t> fields) {
        store_test::add_history(t, kind, id, std::move(fields));
    }
    // The curve is a datum curve of feature i: a misc entity history (type 500, code 537).
    void curve_made_by(int i) { add(tab(i), IDHIST_MISC, curve.head.id, {537, 1, 0, 500}); }
};

// ---- The cache

TEST_F(Owners, CacheExistsOnlyForPartsAndAssembliesWithoutBarringAttributes) {
    ASSERT_NE(id_owner_cache_get(part), nullptr);
    part->type = MODEL_TYPE_ASSEMBLY;
    EXPECT_NE(id_owner_cache_get(part), nullptr);
    ASSERT_EQ(id_owner_cache_put(part, curve.head.id, 62, &curve, feats[1]), K_OK);

    int32_t type = -1, owner = 0;
    part->type = 27;
    EXPECT_EQ(id_owner_cache_get(part), nullptr);
    EXPECT_EQ(id_owner_cache_find(part, curve.head.id, &type, &owner), K_NOT_FOUND);
    EXPECT_EQ(owner, -1);
    EXPECT_EQ(id_owner_cache_put(part, curve.head.id, 62, &curve, feats[1]), K_NOT_FOUND);
    part->type = MODEL_TYPE_PART;
    for (int32_t attr : {87, 88, 184, 81}) {
        ASSERT_GE(set_part_attr_bit(attr - 1, &part->attrib_array), 0); // attribute n is bit n-1
        refresh_part_attr_count(part, 0);
        type = -1;
        EXPECT_EQ(id_owner_cache_find(part, curve.head.id, &type, &owner), K_NOT_FOUND) << attr;
        clear_part_attr_bit(attr - 1, part->attrib_array);
    }
    type = -1;
    EXPECT_EQ(id_owner_cache_find(part, curve.head.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[1]->id);
}

TEST_F(Owners, CacheFindAnswersTheCachedTypeOrTheCompatibility) {
    const int32_t id = curve.head.id;
    ASSERT_EQ(id_owner_cache_put(part, id, 62, &curve, feats[1]), K_OK);
    struct {
        int32_t asked;
        int status;
        int32_t type_after;
        int32_t owner;
    } const cases[] = {
        {-1, K_OK, 62, feats[1]->id},                                // any type: the cached one
        {62, K_OK, 62, feats[1]->id},  {21, K_OK, 21, feats[1]->id}, // an axis is a curve
        {5, K_UNKNOWN_DB_TYPE, 5, -1},                               // a surface is not
        {40, K_NOT_FOUND, 40, -1}, // a type the key table does not hold
    };
    for (const auto& c : cases) {
        int32_t type = c.asked, owner = 0;
        EXPECT_EQ(id_owner_cache_find(part, id, &type, &owner), c.status) << c.asked;
        EXPECT_EQ(type, c.type_after) << c.asked;
        EXPECT_EQ(owner, c.owner) << c.asked;
    }
    int32_t owner = 0;
    EXPECT_EQ(id_owner_cache_find(part, id, nullptr, &owner), K_FAILED);
    int32_t type = -1;
    EXPECT_EQ(id_owner_cache_find(part, id | DBKEY_SUBTABLE_BIT, &type, &owner), K_NOT_FOUND);
    EXPECT_EQ(id_owner_cache_find(part, 5000, &type, &owner), K_NOT_FOUND);       // past the end
    EXPECT_EQ(id_owner_cache_find(part, surface.id, &type, &owner), K_NOT_FOUND); // no entry
}

TEST_F(Owners, CachePutRefusesAndReportsAChangedOwner) {
    const int32_t id = curve.head.id;
    td_feature_record* handing_on = new_feat(kFeats - 1, 938); // replaces feats[3] in the array
    EXPECT_EQ(id_owner_cache_put(part, id, 62, &curve, handing_on), K_NOT_FOUND);
    EXPECT_EQ(id_owner_cache_put(part, id, 62, &curve, nullptr), K_NOT_FOUND);
    EXPECT_EQ(id_owner_cache_put(part, id | DBKEY_SUBTABLE_BIT, 62, &curve, feats[1]), K_NOT_FOUND);
    EXPECT_EQ(id_owner_cache_put(part, id, 40, &curve, feats[1]), K_NOT_FOUND);
    EXPECT_EQ(id_owner_cache_put(part, id, 919, &curve, feats[1]), K_NOT_FOUND); // not a key type

    // The cache grows to any id; the same owner again is no change.
    ASSERT_EQ(id_owner_cache_put(part, 700, 62, &curve, feats[1]), K_OK);
    ASSERT_EQ(id_owner_cache_put(part, 700, 62, &curve, feats[1]), K_OK);
    std::string err =
        stderr_of([&] { EXPECT_EQ(id_owner_cache_put(part, 700, 62, &curve, feats[2]), 92); });
    EXPECT_NE(err.find("Id's owner of id 700 have suddenly changed"), std::string::npos) << err;
    err = stderr_of([&] { EXPECT_EQ(id_owner_cache_put(part, 700, 5, &curve, feats[2]), 52); });
    EXPECT_NE(err.find("validate_n_update_id_owner"), std::string::npos) << err;
    // The record keeps the new owner id.
    int32_t type = -1, owner = 0;
    EXPECT_EQ(id_owner_cache_find(part, 700, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]->id);
}

TEST_F(Owners, CacheTypeOfANewEntryIsTheGeneralOrRefinedType) {
    struct {
        int32_t type;
        int32_t entity_type;
        int32_t cached;
    } const cases[] = {
        {71, 2, 6},    // an edge end as an edge
        {74, 2, 180},  // a curve end as a composite curve
        {626, 2, 640}, // a logical edge as a logical object
        {62, 13, 21},  // a curve that is an axis line
        {62, 1, 66},   // a point
        {62, 18, 25},  // a coordinate system
        {62, 2, 62},
    };
    int32_t id = 300;
    for (const auto& c : cases) {
        curve.head.type = c.entity_type;
        ASSERT_EQ(id_owner_cache_put(part, id, c.type, &curve, feats[1]), K_OK) << c.type;
        int32_t type = -1, owner = 0;
        ASSERT_EQ(id_owner_cache_find(part, id, &type, &owner), K_OK);
        EXPECT_EQ(type, c.cached) << c.type << "/" << c.entity_type;
        ++id;
    }
}

TEST_F(Owners, ClearingEmptiesTheCacheAndAResizeClearsIt) {
    ASSERT_EQ(id_owner_cache_put(part, curve.head.id, 62, &curve, feats[1]), K_OK);
    int32_t type = -1, owner = 0;
    ASSERT_EQ(id_owner_cache_find(part, curve.head.id, &type, &owner), K_OK);
    ASSERT_EQ(id_owner_cache_clear(part), K_OK);
    type = -1;
    EXPECT_EQ(id_owner_cache_find(part, curve.head.id, &type, &owner), K_NOT_FOUND);
    ASSERT_EQ(id_owner_cache_put(part, curve.head.id, 62, &curve, feats[1]), K_OK);
    ASSERT_EQ(dbkey_resize(part, dbkey_count(part) + 10), K_OK);
    type = -1;
    EXPECT_EQ(id_owner_cache_find(part, curve.head.id, &type, &owner), K_NOT_FOUND);
    EXPECT_EQ(id_owner_cache_clear(nullptr), K_OK);
}

// ---- The owner search

TEST_F(Owners, OwnerSearchFindsTheFeatureThatRecordedTheId) {
    td_feature_record* owner = feats[0];
    int32_t type = -1;
    EXPECT_EQ(id_to_feat_geom(part, -1, &type, &owner), K_NOT_FOUND);
    EXPECT_EQ(owner, nullptr);
    type = 87;
    EXPECT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_NOT_FOUND);
    type = -1;
    EXPECT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_NOT_FOUND); // nobody yet

    curve_made_by(2);
    type = -1;
    ASSERT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]);
    EXPECT_EQ(type, 62);
    // Asked as a surface, the curve has no owner.
    type = 5;
    EXPECT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_NOT_FOUND);
}

TEST_F(Owners, SecondLookUpIsAnsweredFromTheCache) {
    curve_made_by(2);
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    ASSERT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_OK);
    ASSERT_EQ(owner, feats[2]);
    // The history goes; the user's run mode trusts the cache.
    ASSERT_EQ(FeatureHisttkFree(tab(2), IDHIST_MISC), K_OK);
    type = -1;
    owner = nullptr;
    ASSERT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]);
    EXPECT_EQ(type, 62);
    // The hook the kernel asks by name answers the same.
    owner = nullptr;
    type = -1;
    EXPECT_EQ(id_to_feat_hook(part, curve.head.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]);
}

TEST_F(Owners, CachedOwnerThatTheSearchContradictsIsReported) {
    curve_made_by(2);
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    ASSERT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_OK);
    // The curve's history moves to feature 1.
    ASSERT_EQ(FeatureHisttkFree(tab(2), IDHIST_MISC), K_OK);
    curve_made_by(1);
    run_mode_scope verifying(5);
    type = -1;
    const std::string err =
        stderr_of([&] { EXPECT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_OK); });
    EXPECT_NE(err.find("cache is inconsistent for id " + std::to_string(curve.head.id)),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("id_to_feat_geom"), std::string::npos) << err;
    EXPECT_EQ(owner, feats[1]);
}

TEST_F(Owners, QuickLookUpOfASurfaceReadsItsFeatureAndChecksTheCache) {
    add(tab(2), IDHIST_SURF, surface.id, {209, 4, 0});
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    ASSERT_EQ(id_to_feat_quick(part, surface.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]);
    EXPECT_EQ(type, OBJ_TYPE_SURFACE);
    // Cached on the way.
    int32_t cached_type = -1, cached_owner = -1;
    ASSERT_EQ(id_owner_cache_find(part, surface.id, &cached_type, &cached_owner), K_OK);
    EXPECT_EQ(cached_owner, feats[2]->id);
    {
        run_mode_scope verifying(5);
        type = -1;
        ASSERT_EQ(id_to_feat_quick(part, surface.id, &type, &owner), K_OK); // agrees
        EXPECT_EQ(owner, feats[2]);
        // The surface now names feature 1: the cache disagrees.
        surface.feat_id = feats[1]->id;
        type = -1;
        std::string err =
            stderr_of([&] { EXPECT_EQ(id_to_feat_quick(part, surface.id, &type, &owner), 4); });
        EXPECT_NE(err.find("cache is inconsistent for id"), std::string::npos) << err;
        EXPECT_NE(err.find("id_to_feat_n_type_quick"), std::string::npos) << err;
        // A cache that agrees with a surface its feature never recorded.
        ASSERT_EQ(id_owner_cache_clear(part), K_OK);
        ASSERT_EQ(id_owner_cache_put(part, surface.id, 5, &surface, feats[1]), K_OK);
        type = -1;
        err = stderr_of([&] { EXPECT_EQ(id_to_feat_quick(part, surface.id, &type, &owner), 4); });
        EXPECT_NE(err.find("mismatched owner " + std::to_string(feats[1]->id)), std::string::npos)
            << err;
    }
}

TEST_F(Owners, QuickLookUpOfACurveNeedsTheCache) {
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    EXPECT_EQ(id_to_feat_quick(part, curve.head.id, &type, &owner), K_NOT_FOUND);
    ASSERT_EQ(id_owner_cache_put(part, curve.head.id, 62, &curve, feats[3]), K_OK);
    type = -1;
    ASSERT_EQ(id_to_feat_quick(part, curve.head.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[3]);
    EXPECT_EQ(type, 62);
    // Outside the user's run mode the record is read, and the owner only the cache knows comes
    // back as one still to be verified.
    run_mode_scope verifying(5);
    type = -1;
    EXPECT_EQ(id_to_feat_quick(part, curve.head.id, &type, &owner), K_CACHED_OWNER);
    EXPECT_EQ(owner, feats[3]);
    // The owner search verifies it against the histories: feature 3 recorded nothing.
    type = -1;
    EXPECT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_NOT_FOUND);
    curve_made_by(3);
    type = -1;
    EXPECT_EQ(id_to_feat_geom(part, curve.head.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[3]);
}

// Annotation elements and faceted representations name their owner feature in their own
// records: the quick look-up reads it there, without the cache.
TEST_F(Owners, QuickLookUpReadsTheOwnersOfAnnotationElementsAndFacets) {
    ae_obj* element = alloc_ae_obj();
    ASSERT_NE(element, nullptr);
    element->owner.Owner_Type = AE_OWNER_FEATURE;
    element->owner.Owner_Id = feats[1]->id;
    ae_obj_id_set(element, dbkey_add(part, element, 0, -1));
    new_faceted_qlt facets{};
    facets.type = OBJ_TYPE_FACET;
    facets.feat_id = feats[3]->id;
    facets.id = dbkey_add(part, &facets, 0, -1);

    int32_t type = -1;
    td_feature_record* owner = nullptr;
    EXPECT_EQ(id_to_feat_quick(part, ae_obj_id_get(element), &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[1]);
    EXPECT_EQ(type, OBJ_TYPE_ANNOT_ELEM);
    type = OBJ_TYPE_FACET;
    owner = nullptr;
    EXPECT_EQ(id_to_feat_quick(part, facets.id, &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[3]);
    // An element owned by something other than a feature has no owner feature.
    element->owner.Owner_Type = 1;
    ASSERT_EQ(id_owner_cache_clear(part), K_OK);
    type = -1;
    EXPECT_EQ(id_to_feat_quick(part, ae_obj_id_get(element), &type, &owner), K_NOT_FOUND);

    dbkey_put(part, nullptr, ae_obj_id_get(element));
    free_ae_obj(element);
}

TEST_F(Owners, HistoryOfAnIdByKind) {
    add(tab(0), IDHIST_SURF, 20, {209, 4, 0});
    add(tab(0), IDHIST_SURF, 40, {209, 5, 0});
    add(tab(0), IDHIST_EDGE, 30, {224, 20, 0, 0, 0});
    add(tab(0), IDHIST_LO, 50, {763, 4, 0, 0, 701});
    add(tab(0), IDHIST_MISC, 60, {534, 1, 0, 500});
    add(tab(0), IDHIST_MISC, 61, {200, 0, 0, 501});
    struct {
        int32_t id, asked;
        int found;
        int32_t type;
    } const cases[] = {
        {20, -1, 1, 5},  {40, 5, 1, 5},    {20, 6, 0, 6},     {30, -1, 1, 6},
        {30, 71, 1, 6},  {50, -1, 1, 626}, {50, 625, 1, 626}, {60, -1, 1, 25},
        {60, 62, 1, 25}, {61, 57, 1, 57},  {30, 5, 0, 5},     {70, -1, 0, -1},
    };
    for (const auto& c : cases) {
        int32_t type = c.asked;
        EXPECT_EQ(get_hist_ref_of_id(tab(0), c.id, 0, &type, nullptr, nullptr), c.found)
            << c.id << " as " << c.asked;
        EXPECT_EQ(type, c.type) << c.id << " as " << c.asked;
    }
    int32_t type = -1, misc_type = 0, key1 = 0;
    ASSERT_EQ(get_hist_ref_of_id(tab(0), 60, 1, &type, &misc_type, &key1), 1);
    EXPECT_EQ(misc_type, 500);
    EXPECT_EQ(key1, 534);
    EXPECT_EQ(get_hist_ref_of_id(nullptr, 60, 1, &type, nullptr, nullptr), 0);
}

TEST_F(Owners, GroupingFeatureOwnsTheEntitiesOfItsSection) {
    td_feature_record* group = new_feat(1, 932);
    line_entity member{};
    member.head = {-1, OBJ_TYPE_SEC_ENTITY, nullptr, nullptr, 2};
    member.head.id = dbkey_add(part, &member, 0, -1);
    group->entity = reinterpret_cast<sec_entity*>(&member);
    int32_t type = OBJ_TYPE_SEC_ENTITY;
    EXPECT_EQ(feat_owns_id(group, member.head.id, &type), 1);
    EXPECT_EQ(feat_owns_id(group, member.head.id, nullptr), 1);
    EXPECT_EQ(intf_feat_owns_id(group, member.head.id), 1);
    EXPECT_EQ(intf_feat_owns_id(group, curve.head.id), 0);
    // With any type the group's own histories decide: nothing recorded, not owned.
    type = -1;
    EXPECT_EQ(feat_owns_id(group, member.head.id, &type), 0);
    add(group->idtab_ptr, IDHIST_MISC, member.head.id, {537, 0, 0, 501});
    type = -1;
    EXPECT_EQ(feat_owns_id(group, member.head.id, &type), 1);
    // Another feature owns only what its histories hold, and every feature its own id.
    EXPECT_EQ(feat_owns_id(feats[0], member.head.id, nullptr), 0);
    type = -7;
    EXPECT_EQ(feat_owns_id(feats[0], feats[0]->id, &type), 1);
    EXPECT_EQ(type, FEAT_KIND_FEATURE);
    // A model-data object belongs to a component only, and then only when the host says so.
    type = 70019;
    EXPECT_EQ(feat_owns_id(feats[0], 999, &type), 0);
    EXPECT_EQ(feat_owns_id(nullptr, 999, &type), 0);
    group->entity = nullptr;
}

TEST_F(Owners, EntitiesOfAFeatureIncludeComponentsAndSetMembers) {
    // The feature's list: a plain curve, a composite curve of two components, a curve set of two
    // members (the entity linked after the set's last member is not one of them).
    sec_entity plain{}, comp_a{}, comp_b{}, set_a{}, set_b{}, beyond{};
    sec_compcrv composite{};
    sec_crv_set_ent set{};
    const std::pair<sec_entity*, int32_t> ids[] = {{&plain, 50}, {&comp_a, 51}, {&comp_b, 52},
                                                   {&set_a, 53}, {&set_b, 54},  {&beyond, 55}};
    for (const auto& [e, id] : ids) {
        e->id = id;
        e->db_type = OBJ_TYPE_SEC_ENTITY;
        e->type = SEC_ENT_LINE;
    }
    composite.id = 60;
    composite.db_type = OBJ_TYPE_SEC_ENTITY;
    composite.type = SEC_ENT_COMPCRV | 0x100; // flag bits above the code
    composite.comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), 2));
    sec_compref ra{&comp_a, 1, 0}, rb{&comp_b, 1, 0};
    xar_append(&composite.comprefs, 1, &ra);
    xar_append(&composite.comprefs, 1, &rb);
    set.id = 61;
    set.db_type = OBJ_TYPE_SEC_ENTITY;
    set.type = SEC_ENT_CRV_SET;
    set.first_ent = &set_a;
    set.last_ent = &set_b;
    set_a.next_line_ptr = &set_b;
    set_b.next_line_ptr = &beyond;
    plain.next_line_ptr = reinterpret_cast<sec_entity*>(&composite);
    composite.next_line_ptr = reinterpret_cast<sec_entity*>(&set);

    feats[0]->entity = &plain;
    for (int32_t id : {50, 51, 52, 53, 54, 60, 61})
        EXPECT_EQ(feat_has_entity(feats[0], id, nullptr), 1) << id;
    EXPECT_EQ(feat_has_entity(feats[0], 55, nullptr), 0);
    void** list = nullptr;
    EXPECT_EQ(feat_has_entity(feats[0], -1, &list), 0);
    std::vector<void*> got(list, list + xar_count(&list));
    EXPECT_EQ(got,
              (std::vector<void*>{&plain, &composite, &comp_a, &comp_b, &set, &set_a, &set_b}));
    xar_free(&list);
    feats[0]->entity = nullptr;
    EXPECT_EQ(feat_has_entity(nullptr, 50, nullptr), 0);
    xar_free(&composite.comprefs);
}

// ---- Quilts of features

TEST_F(Owners, QuiltOfAFeatureAndTheCorrectedKey) {
    // Feature 1's quilt (id 80) was recorded under feature 3's id.
    add(tab(1), IDHIST_MISC, 80, {200, feats[3]->id, 0, 501});
    int32_t* quilt_rec = static_cast<int32_t*>(getmem(2 * sizeof(int32_t)));
    const std::string err = stderr_of([&] { EXPECT_EQ(feat_to_quilt_id(part, feats[1]->id), 80); });
    EXPECT_NE(err.find("bad srch2 found in feat " + std::to_string(feats[1]->id) + "; corrected"),
              std::string::npos)
        << err;
    int32_t misc_type = 0, s1 = 0, s2 = 0;
    ASSERT_EQ(get_misc_hist_key(tab(1), 80, &misc_type, &s1, &s2, nullptr), K_OK);
    EXPECT_EQ(s2, feats[1]->id);
    // Once corrected, the answer needs no correction.
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(feat_to_quilt_id(part, feats[1]->id), 80); }), "");

    // A quilt of another history type is the feature's own quilt at once.
    add(tab(2), IDHIST_MISC, 81, {200, feats[3]->id, 0, 501});
    add(tab(2), IDHIST_MISC, 82, {206, 5, 0, 501});
    EXPECT_EQ(feat_to_quilt_id(part, feats[2]->id), 82);
    EXPECT_EQ(feat_to_quilt_id(part, feats[0]->id), -1); // no quilt
    EXPECT_EQ(feat_to_quilt_id(part, surface.id), -1);   // not a feature
    EXPECT_EQ(feat_quilt(part, feats[0]->id), nullptr);
    // The quilt record itself.
    quilt_rec[1] = OBJ_TYPE_QUILT;
    quilt_rec[0] = dbkey_add(part, quilt_rec, 0, -1);
    add(tab(0), IDHIST_MISC, quilt_rec[0], {200, feats[0]->id, 0, 501});
    EXPECT_EQ(feat_quilt(part, feats[0]->id), quilt_rec);
    rlsmem(quilt_rec);
}

// ---- Id tables of records

TEST_F(Owners, IdTablesOfRecordsFoundById) {
    fid_tab* t = nullptr;
    EXPECT_EQ(get_fid_table_by_id(part, feats[1]->id, &t), K_OK);
    EXPECT_EQ(t, tab(1));
    EXPECT_EQ(get_fid_table_by_id(part, 900, &t), K_FAILED);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(get_fid_table_by_id(part, -1, &t), K_FAILED);

    EXPECT_EQ(get_geom_fid_table(&surface, &t), K_OK);
    EXPECT_EQ(t, tab(2));
    EXPECT_EQ(get_geom_fid_table(&edge, &t), K_OK);
    EXPECT_EQ(t, tab(2));
    geom_head stray = surface; // same id, not the registered record
    EXPECT_EQ(get_geom_fid_table(&stray, &t), K_FAILED);
    stray.part = nullptr;
    EXPECT_EQ(get_geom_fid_table(&stray, &t), K_FAILED);
    EXPECT_EQ(get_geom_fid_table(&curve, &t), K_FAILED);
    EXPECT_EQ(get_geom_fid_table(nullptr, &t), K_FAILED);

    EXPECT_EQ(get_edge_fid_table(&edge, &t), K_OK);
    EXPECT_EQ(t, tab(2));
    geom_head lost = edge; // an edge that is not the one registered under its id
    std::string err = stderr_of([&] { EXPECT_EQ(get_edge_fid_table(&lost, &t), K_OK); });
    EXPECT_NE(err.find("Edge " + std::to_string(edge.id) + " has wrong model_ptr"),
              std::string::npos)
        << err;
    EXPECT_EQ(t, tab(2)); // the look-up went on
    lost.feat_id = 900;
    stderr_of([&] { EXPECT_EQ(get_edge_fid_table(&lost, &t), K_FAILED); });
    EXPECT_EQ(get_edge_fid_table_any(&edge, &t), K_OK);
    EXPECT_EQ(t, tab(2));

    add(tab(2), IDHIST_EDGE, edge.id, {224, 4, 9, 11, 0});
    int32_t type = 0, s2 = 0, s3 = 0, s4 = 0;
    ASSERT_EQ(get_edge_hist_key(&edge, &type, &s2, &s3, &s4), K_OK);
    EXPECT_EQ((std::vector<int32_t>{type, s2, s3, s4}), (std::vector<int32_t>{224, 4, 9, 11}));
    EXPECT_EQ(get_edge_hist_key(nullptr, &type, &s2, &s3, &s4), K_NOT_FOUND);
    geom_head unnamed = edge;
    unnamed.id = -1;
    EXPECT_EQ(get_edge_hist_key(&unnamed, &type, &s2, &s3, &s4), K_NOT_FOUND);

    add(tab(2), IDHIST_SURF, surface.id, {209, 4, 0});
    int32_t s1 = 0;
    ASSERT_EQ(get_geom_surfhist_ref(reinterpret_cast<geom_record*>(&surface), &s1, &s2, &s3), K_OK);
    EXPECT_EQ(s1, 209);
    EXPECT_EQ(get_geom_surfhist_ref(nullptr, &s1, &s2, &s3), K_FAILED);
}

TEST_F(Owners, FixesOfASurfaceAreItsFeatures) {
    auto* geom = reinterpret_cast<geom_record*>(&surface);
    // No feature is being regenerated: cur_fix_is_on answers 1 for every fix.
    ASSERT_EQ(cur_fix_is_on(2357), 1);
    fidtab_fix_bit_set(tab(2), 2357, 0);
    EXPECT_EQ(geom_fix_is_on(geom, 2357), 0);
    EXPECT_EQ(geom_fix2357_kind(geom), 0);
    fidtab_fix_bit_set(tab(2), 2357, 1);
    EXPECT_EQ(geom_fix_is_on(geom, 2357), 1);
    EXPECT_EQ(geom_fix2357_kind(geom), 3);
    // Without an owner the current context answers.
    fidtab_fix_bit_set(tab(2), 2357, 0);
    surface.feat_id = 900;
    EXPECT_EQ(geom_fix_is_on(geom, 2357), 1);
    geom_head stray = surface;
    EXPECT_EQ(geom_fix_is_on(reinterpret_cast<geom_record*>(&stray), 2357), 1);
    EXPECT_EQ(geom_fix_is_on(nullptr, 2357), 1);
}

// ---- Sweep lookups and the next index of a key family

TEST_F(Owners, SweepSideAndEndLookUps) {
    fid_tab* t = tab(0);
    ASSERT_EQ(set_entity_edgehist(t, 100, 324, 4, 9, 11, 0), K_OK); // the opposite side type
    ASSERT_EQ(set_entity_edgehist(t, 101, 221, 4, 9, 11, 0), K_OK);
    ASSERT_EQ(set_entity_edgehist(t, 102, 222, 5, 8, 12, 0), K_OK);
    // No feature is being regenerated: fix 905 counts as on.
    EXPECT_EQ(find_sweep_side_id(t, 221, 4, 9, 11), 100);
    EXPECT_EQ(find_sweep_side_id(t, 222, 5, 7, 12), 102); // srch3 left out at last
    EXPECT_EQ(find_sweep_side_id(t, 223, 4, 9, 11), -1);
    // With the fix off, only the type itself.
    fid_tab* ctx = nullptr;
    alloc_fid_tab(&ctx, 1);
    fidtab_fix_bit_set(ctx, 905, 0);
    set_fid_mode(KEY_REUSE, ctx, feats[0]->id);
    EXPECT_EQ(find_sweep_side_id(t, 221, 4, 9, 11), 101);
    EXPECT_EQ(find_sweep_side_id(t, 222, 5, 7, 12), -1);

    ASSERT_EQ(set_entity_surfhist(t, 110, 203, 4, 9), K_OK);
    EXPECT_EQ(find_sweep_end_srf_id(t, 203, 4, 9), 110);
    EXPECT_EQ(find_sweep_end_srf_id(t, 203, 4, 8), -1); // fix 905 off
    set_fid_mode(KEY_NONE, nullptr, -1);
    EXPECT_EQ(find_sweep_end_srf_id(t, 203, 4, 8), 110);
    EXPECT_EQ(find_sweep_end_srf_id(t, 205, 4, 9), -1);
    free_fid_tab(ctx);
}

TEST_F(Owners, SideEdgesOfSweeps) {
    fid_tab* t = tab(0);
    // Edges 120 and 121 exist in the part, 122 does not.
    geom_head e120{-1, OBJ_TYPE_EDGE, 1, feats[0]->id, part};
    geom_head e121 = e120;
    e120.id = dbkey_add(part, &e120, 0, -1);
    e121.id = dbkey_add(part, &e121, 0, -1);
    const int32_t gone = 5000;
    ASSERT_EQ(set_entity_edgehist(t, e120.id, 303, 4, 9, 11, 0), K_OK);
    ASSERT_EQ(set_entity_edgehist(t, e121.id, 220, 4, 9, 0, 0), K_OK);
    ASSERT_EQ(set_entity_edgehist(t, gone, 302, 6, 9, 11, 0), K_OK);

    void* edge = nullptr;
    fidtab_fix_bit_set(t, 462, 0);
    EXPECT_EQ(find_side_edge_by_hist(part, t, 11, 4, 9, &edge), 1);
    EXPECT_EQ(edge, &e121); // the old side-edge history
    fidtab_fix_bit_set(t, 462, 1);
    EXPECT_EQ(find_side_edge_by_hist(part, t, 11, 4, 9, &edge), 1);
    EXPECT_EQ(edge, &e120);
    EXPECT_EQ(find_side_edge_by_hist(part, t, 12, 4, 9, &edge), 0); // srch4 differs for 303
    EXPECT_EQ(edge, nullptr);

    // One existing edge agrees on srch2 or srch4: unique; a second one makes it ambiguous.
    const edg_id_entry key304{-1, 304, 4, 9, 0, 0};
    EXPECT_EQ(find_unique_sweep_side_edge(part, t, &key304), e120.id);
    const edg_id_entry key302{-1, 302, 0, 9, 11, 0};
    EXPECT_EQ(find_unique_sweep_side_edge(part, t, &key302), e120.id); // 302 at 5000 is gone
    geom_head e123 = e120;
    e123.id = dbkey_add(part, &e123, 0, -1);
    ASSERT_EQ(set_entity_edgehist(t, e123.id, 302, 7, 9, 11, 0), K_OK);
    EXPECT_EQ(find_unique_sweep_side_edge(part, t, &key302), -1);
    const edg_id_entry other{-1, 220, 4, 9, 0, 0};
    EXPECT_EQ(find_unique_sweep_side_edge(part, t, &other), -1);
}

TEST_F(Owners, NextIndexOfAKeyFamily) {
    fid_tab* t = tab(1);
    set_cur_part(part);
    set_fid_mode(KEY_REUSE, t, feats[1]->id);
    int32_t next = -1;
    EXPECT_EQ(get_srf_next_hist_idx(209, 4, &next), 0);
    EXPECT_EQ(next, 0); // an empty family
    // Surfaces of the family with indices 0, 1 and 4, all present.
    std::vector<geom_head> srfs(3, geom_head{-1, OBJ_TYPE_SURFACE, 34, feats[1]->id, part});
    const int32_t indices[3] = {0, 1, 4};
    for (int i = 0; i < 3; ++i) {
        srfs[i].id = dbkey_add(part, &srfs[i], 0, -1);
        ASSERT_EQ(set_entity_surfhist(t, srfs[i].id, 209, 4, indices[i]), K_OK);
    }
    ASSERT_EQ(set_entity_surfhist(t, 900, 209, 5, 7), K_OK); // another family
    EXPECT_EQ(get_srf_next_hist_idx(209, 4, &next), 0);
    EXPECT_EQ(next, 5);
    // The surface of index 1 no longer exists.
    ASSERT_EQ(dbkey_put(part, nullptr, srfs[1].id), K_OK);
    EXPECT_EQ(get_srf_next_hist_idx(209, 4, &next), 1);
    EXPECT_EQ(next, 1);

    // Misc families: with one key field the index is srch2, else srch3.
    add(t, IDHIST_MISC, curve.head.id, {537, 3, 6, 500});
    EXPECT_EQ(get_misc_next_hist_idx(500, 537, 0, 0, 1, &next), 0);
    EXPECT_EQ(next, 4);
    EXPECT_EQ(get_misc_next_hist_idx(500, 537, 3, 0, 2, &next), 0);
    EXPECT_EQ(next, 7);
    EXPECT_EQ(get_misc_next_hist_idx(502, 537, 3, 0, 2, &next), 0);
    EXPECT_EQ(next, 0);
    next = -9;
    EXPECT_EQ(get_misc_next_hist_idx(500, 537, 3, 0, 0, &next), 0);
    EXPECT_EQ(next, -9); // answered at once
    set_fid_mode(KEY_NONE, nullptr, -1);
    set_cur_part(nullptr);
}

TEST_F(Owners, CollectionsByPartialKey) {
    fid_tab* t = tab(0);
    ASSERT_EQ(set_entity_surfhist(t, 40, 209, 4, 1), K_OK);
    ASSERT_EQ(set_entity_surfhist(t, 30, 209, 4, 0), K_OK);
    ASSERT_EQ(set_entity_surfhist(t, 35, 209, 5, 0), K_OK);
    ASSERT_EQ(set_entity_surfhist(t, surface.id, 210, 4, 0), K_OK);
    ASSERT_EQ(set_entity_edgehist(t, 50, 224, 30, 1, 2, 0), K_OK);
    ASSERT_EQ(set_entity_edgehist(t, 51, 224, 30, 1, 3, 0), K_OK);
    add(t, IDHIST_LO, 60, {762, 4, 0, 0, 700});
    add(t, IDHIST_LO, 61, {762, 5, 0, 0, 701});
    auto ids = [](int32_t* list) {
        std::vector<int32_t> v(list, list + xar_count(&list));
        xar_free(&list);
        return v;
    };
    int32_t* list = nullptr;
    EXPECT_EQ(collect_srf_ids_by_nkeys(t, 2, 209, 4, 99, &list), 2);
    EXPECT_EQ(ids(list), (std::vector<int32_t>{30, 40})); // sorted by id
    list = nullptr;
    const int32_t second_only[3] = {0, 1, 0};
    EXPECT_EQ(collect_srf_ids_by_hist(t, second_only, 0, 4, 0, &list), 3);
    EXPECT_EQ(ids(list), (std::vector<int32_t>{surface.id, 30, 40}));
    list = nullptr;
    EXPECT_EQ(collect_srf_ids_by_hist(t, nullptr, 209, 5, 0, &list), 1);
    EXPECT_EQ(ids(list), (std::vector<int32_t>{35}));
    list = nullptr;
    EXPECT_EQ(collect_edge_ids_by_nkeys(t, 3, 224, 30, 1, 0, &list), 2);
    EXPECT_EQ(collect_edge_ids_by_hist(t, nullptr, 224, 30, 1, 3, &list), 1); // appended
    EXPECT_EQ(ids(list), (std::vector<int32_t>{50, 51, 51}));
    list = nullptr;
    const int32_t by_lo_type[5] = {1, 0, 0, 0, 0};
    EXPECT_EQ(collect_lo_ids_by_hist(t, by_lo_type, 701, 0, 0, 0, 0, &list), 1);
    EXPECT_EQ(ids(list), (std::vector<int32_t>{61}));
    EXPECT_EQ(collect_srf_ids_by_hist(nullptr, nullptr, 209, 4, 0, &list), 0);

    // Records of the part: only the surface that exists answers, -1 meaning any value.
    void** recs = nullptr;
    EXPECT_EQ(collect_srf_recs_by_hist(part, t, -1, 4, -1, &recs), 1);
    ASSERT_EQ(xar_count(&recs), 1);
    EXPECT_EQ(recs[0], &surface);
    xar_free(&recs);
}

} // namespace
