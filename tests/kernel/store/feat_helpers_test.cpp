// Helpers on whole features: the section entities a feature owns released with their keys and
// filed again, its uv curves visited and their reference surfaces found again, the outlines of
// its surfaces and the types of its edges refreshed, and its geometry moved by a transform,
// through the services of the families above the store bound by name (test doubles here).
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <sectools/special_ent.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_helpers.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_create.h>
#include <units/model_units.h>
#include <units/units.h>

#include "../../support/store_test/features.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- Test doubles of the services above the store ------------------------------------------
std::vector<int32_t> g_outlined, g_settled, g_moved_geoms;
std::vector<const void*> g_moved_prims;
std::vector<sec_entity*> g_moved_lists;
int32_t g_step_feat = -1;

int fake_outline(geom_record* geom, const double*, const double (*)[3], double box[2][3]) {
    g_outlined.push_back(geom->geom_id);
    for (int j = 0; j < 3; ++j) {
        box[0][j] = -geom->geom_id;
        box[1][j] = geom->geom_id;
    }
    return 0;
}
void fake_settle(edge_record* edge) {
    g_settled.push_back(edge->crv_id);
    edge->type = 1;
}
int fake_move_geom(geom_record* geom, const double[4][3]) {
    g_moved_geoms.push_back(geom->geom_id);
    g_moved_prims.push_back(geom->srf_prim_ptr);
    return 0;
}
int fake_move_ents(const double[4][3], sec_entity* list) {
    g_moved_lists.push_back(list);
    return 0;
}
int fake_step(sld_part*, int32_t feat_id, const double[4][3]) {
    g_step_feat = feat_id;
    return 33; // whatever the feature's own step answers is the answer
}
// The uv curve's reference: the surface registered under its stored id.
int fake_uv_refresh(const sld_part* part, sec_entity* curve) {
    auto* uv = reinterpret_cast<sec_uv_curve*>(curve);
    uv->loc_geom = uv->ref_geom >= 0 ? dbkey_get(part, uv->ref_geom) : nullptr;
    return 1;
}
geom_record* fake_uv_get(const sec_entity* curve) {
    return static_cast<geom_record*>(reinterpret_cast<const sec_uv_curve*>(curve)->loc_geom);
}

template <typename F>
void bind(const char* name, F* fn) {
    tal_bind(name, reinterpret_cast<tal_func>(fn));
}
void unbind(const char* name) {
    tal_bind(name, tal_call_get_default());
}

void bind_all() {
    bind(FEAT_SRV_SURFACE_OUTLINE, &fake_outline);
    bind(FEAT_SRV_SETTLE_EDGE_TYPE, &fake_settle);
    bind(FEAT_SRV_TRANSFORM_GEOM, &fake_move_geom);
    bind(FEAT_SRV_TRANSFORM_ENTS, &fake_move_ents);
    bind(FEAT_SRV_TRANSFORM_STEP, &fake_step);
    bind(FEAT_SRV_UV_REF_BY_ID, &fake_uv_refresh);
    bind(FEAT_SRV_UV_REF_GET, &fake_uv_get);
}

std::string captured_err(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    fn();
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

constexpr double k_identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

struct FeatHelpers : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feat = nullptr;
    int32_t n_feats = 0;

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        bind_all();
        g_outlined.clear();
        g_settled.clear();
        g_moved_geoms.clear();
        g_moved_prims.clear();
        g_moved_lists.clear();
        g_step_feat = -1;
        part = alloc_part_model();
        set_cur_part(part);
        feat = new_feat(100);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        for (td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr) {
            // Entity lists are the test's: released here with the keys they hold.
            for (sec_entity* e = reinterpret_cast<sec_entity*>(f->entity_ptr); e;
                 e = e->next_line_ptr)
                if (e->id >= 0 && dbkey_get(part, e->id) == e)
                    dbkey_put(part, nullptr, e->id);
            release_entity_list(reinterpret_cast<sec_entity*>(f->entity_ptr));
            f->entity_ptr = nullptr;
        }
        set_cur_part(nullptr);
        free_g_model(part);
    }
    td_feature_record* new_feat(int32_t form) {
        td_feature_record* f = store_test::new_hand_feature(part, form);
        EXPECT_EQ(insert_layer_entry(&part->layer_list, n_feats++ - 1, f->id, LAYER_REGULAR), K_OK);
        EXPECT_EQ(relink_feat_chain(part, 0), K_OK);
        return f;
    }
    sec_entity* line(bool keyed = true) {
        sec_entity* e = nullptr;
        EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
        if (keyed)
            e->id = dbkey_add(part, e, 0, -1);
        return e;
    }
    sec_entity* composite(std::initializer_list<std::pair<sec_entity*, int>> members) {
        sec_entity* c = nullptr;
        EXPECT_EQ(alloc_entity(SEC_ENT_COMPCRV, &c), K_OK);
        c->id = dbkey_add(part, c, 0, -1);
        auto* comp = reinterpret_cast<sec_compcrv*>(c);
        for (const auto& [member, owned] : members) {
            sec_compref ref{member, 1, owned};
            xar_append(&comp->comprefs, 1, &ref);
        }
        return c;
    }
    // The entities become the feature's list, in order.
    static void give(td_feature_record* f, std::initializer_list<sec_entity*> list) {
        sec_entity* prev = nullptr;
        for (sec_entity* e : list) {
            if (prev) {
                prev->next_line_ptr = e;
                e->prev_line_ptr = prev;
            } else {
                f->entity_ptr = reinterpret_cast<sec_entity_ptr*>(e);
            }
            prev = e;
        }
    }
    void* key(const sec_entity* e) const { return dbkey_get(part, e->id); }
};

} // namespace

TEST_F(FeatHelpers, OwnedComponentsGoWithTheirKeysAndTheirOwnComponentsOthersStay) {
    sec_entity* inner = line();
    sec_entity* owned = composite({{inner, 1}}); // owned, and owning a line of its own
    sec_entity* shared = line();                 // another's: stays with its owner
    sec_entity* top = composite({{owned, 1}, {shared, 0}});
    const int32_t inner_id = inner->id, owned_id = owned->id;

    ASSERT_EQ(release_owned_subentities(part, top), K_OK);
    auto* comp = reinterpret_cast<sec_compcrv*>(top);
    ASSERT_EQ(xar_count(&comp->comprefs), 2);
    EXPECT_EQ(comp->comprefs[0].component_ptr, nullptr);
    EXPECT_EQ(comp->comprefs[1].component_ptr, shared);
    EXPECT_EQ(dbkey_get(part, owned_id), nullptr);
    EXPECT_EQ(dbkey_get(part, inner_id), nullptr);
    EXPECT_EQ(key(shared), shared);
    EXPECT_EQ(key(top), top);
    // The released records are gone for LeakSanitizer's count; what stays is the test's.
    give(feat, {top, shared});
    EXPECT_EQ(release_owned_subentities(part, nullptr), K_INVALID_INPUT);
}

TEST_F(FeatHelpers, AnOwnedComponentsKeyHoldingAnotherRecordIsLeftToThatRecord) {
    sec_entity* owned = line();
    sec_entity* top = composite({{owned, 1}});
    sec_entity* other = line(false);
    const int32_t id = owned->id;
    dbkey_put(part, other, id); // the id now names another record
    ASSERT_EQ(release_owned_subentities(part, top), K_OK);
    EXPECT_EQ(dbkey_get(part, id), other);
    dbkey_put(part, nullptr, id);
    release_sec_entity(other);
    give(feat, {top});
}

TEST_F(FeatHelpers, ACurveSetLosesItsChainButNotWhatFollowsIt) {
    sec_entity* set = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_CRV_SET, &set), K_OK);
    sec_entity* a = line();
    sec_entity* b = line();
    sec_entity* after = line(); // linked after the last member: not the set's
    a->next_line_ptr = b;
    b->prev_line_ptr = a;
    b->next_line_ptr = after;
    after->prev_line_ptr = b;
    auto* s = reinterpret_cast<sec_crv_set_ent*>(set);
    s->first_ent = a;
    s->last_ent = b;
    const int32_t ids[] = {a->id, b->id};

    ASSERT_EQ(release_owned_subentities(part, set), K_OK);
    EXPECT_EQ(s->first_ent, nullptr);
    EXPECT_EQ(s->last_ent, nullptr);
    for (int32_t id : ids)
        EXPECT_EQ(dbkey_get(part, id), nullptr);
    EXPECT_EQ(key(after), after);
    after->prev_line_ptr = nullptr;
    give(feat, {set, after});
}

TEST_F(FeatHelpers, EveryEntityOfTheFeatureReleasesWhatItOwns) {
    sec_entity* l1 = line();
    sec_entity* l2 = line();
    sec_entity* c1 = composite({{l1, 1}});
    sec_entity* c2 = composite({{l2, 1}});
    const int32_t ids[] = {l1->id, l2->id};
    give(feat, {c1, c2});
    ASSERT_EQ(release_feat_subentities(part, feat), K_OK);
    for (int32_t id : ids)
        EXPECT_EQ(dbkey_get(part, id), nullptr);
    EXPECT_EQ(reinterpret_cast<sec_compcrv*>(c1)->comprefs[0].component_ptr, nullptr);
    EXPECT_EQ(reinterpret_cast<sec_compcrv*>(c2)->comprefs[0].component_ptr, nullptr);
    EXPECT_EQ(release_feat_subentities(part, nullptr), K_INVALID_INPUT);
}

TEST_F(FeatHelpers, ComponentsAreFiledAgainUnderTheirOwnIds) {
    sec_entity* member = line();
    sec_entity* unkeyed = line(false); // id -1: nothing to file
    sec_entity* top = composite({{member, 0}, {unkeyed, 1}});
    sec_entity* stranger = line(false);
    dbkey_put(part, stranger, member->id);
    ASSERT_EQ(rekey_comp_components(part, top), K_OK);
    EXPECT_EQ(key(member), member);
    release_sec_entity(stranger);
    give(feat, {top, member});
    EXPECT_EQ(rekey_comp_components(nullptr, top), K_INVALID_INPUT);
}

TEST_F(FeatHelpers, UvCurvesAreVisitedAlsoInsideCompositesUntilOneAnswers) {
    sec_entity* uv_a = alloc_uv_curve(SEC_ENT_LINE);
    sec_entity* uv_b = alloc_uv_curve(SEC_ENT_LINE);
    sec_entity* plain = line();
    sec_entity* comp = composite({{line(), 1}, {uv_b, 1}});
    give(feat, {plain, uv_a, comp});

    struct seen_t {
        std::vector<sec_entity*> curves;
        int answer_at = -1;
    } seen;
    const auto visit = [](sld_part*, sec_entity* curve, void* data) {
        auto* s = static_cast<seen_t*>(data);
        s->curves.push_back(curve);
        return static_cast<int>(s->curves.size()) == s->answer_at ? 7 : 0;
    };
    EXPECT_EQ(visit_feat_uv_curves(part, feat, visit, &seen), 0);
    EXPECT_EQ(seen.curves, (std::vector<sec_entity*>{uv_a, uv_b}));

    seen = {};
    seen.answer_at = 1;
    EXPECT_EQ(visit_feat_uv_curves(part, feat, visit, &seen), 7);
    EXPECT_EQ(seen.curves.size(), 1u);
    EXPECT_EQ(visit_feat_uv_curves(part, feat, nullptr, nullptr), K_INVALID_INPUT);
}

TEST_F(FeatHelpers, AUvCurveFindsItsSurfaceAgainAndAChangedOneIsReportedWhenChecked) {
    geom_record* right = alloc_geom_cur();
    right->geom_id = dbkey_add(part, right, 0, -1);
    geom_record* stale = alloc_geom_cur();
    sec_entity* curve = alloc_uv_curve(SEC_ENT_LINE);
    auto* uv = reinterpret_cast<sec_uv_curve*>(curve);
    uv->ref_geom = right->geom_id;
    uv->loc_geom = stale;
    curve->id = 5;

    std::string err = captured_err([&] { EXPECT_EQ(upd_uv_crv_geom_fr_id_cb(part, curve, 1), 0); });
    EXPECT_EQ(uv->loc_geom, right);
    EXPECT_NE(err.find("Wrong reference geom."), std::string::npos) << err;
    err = captured_err([&] { upd_uv_crv_geom_fr_id_cb(part, curve, 1); }); // now unchanged
    EXPECT_EQ(err.find("Wrong reference geom."), std::string::npos) << err;

    uv->loc_geom = stale; // unchecked, or a curve without an id of its own: refreshed silently
    err = captured_err([&] { upd_uv_crv_geom_fr_id_cb(part, curve, 0); });
    EXPECT_EQ(uv->loc_geom, right);
    EXPECT_EQ(err.find("Wrong reference geom."), std::string::npos) << err;

    sec_entity* plain = line(false);
    EXPECT_EQ(upd_uv_crv_geom_fr_id_cb(part, plain, 1), 0); // not a uv curve: nothing

    unbind(FEAT_SRV_UV_REF_BY_ID);
    uv->loc_geom = stale;
    err = captured_err([&] { EXPECT_EQ(upd_uv_crv_geom_fr_id_cb(part, curve, 1), K_FAILED); });
    EXPECT_EQ(uv->loc_geom, stale);
    uv->loc_geom = nullptr;
    release_sec_entity(curve);
    release_sec_entity(plain);
    free_geom_record(stale);
    dbkey_put(part, nullptr, right->geom_id);
    free_geom_record(right);
}

namespace {

// Surfaces and edges made by the feature under its id context, so that its id table lists them.
struct made_geometry {
    geom_record* plain;
    geom_record* ref_geom;
    geom_record* marked;
    edge_record* edges[2];
};

made_geometry make_feature_geometry(td_feature_record* f) {
    set_fid_mode(KEY_REUSE, f->idtab_ptr, f->id);
    made_geometry m{};
    m.plain = make_geom(201, 1, 0);
    m.ref_geom = make_geom(201, 1, 1);
    m.ref_geom->boundary_type = 6;
    m.marked = make_geom(201, 1, 2);
    m.marked->geom_mark = -1;
    m.edges[0] = make_edge(223, 1, 2, 0);
    m.edges[1] = make_edge(223, 1, 2, 1);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    return m;
}

} // namespace

TEST_F(FeatHelpers, OutlinesOfTheFeaturesSurfacesButNotOfReferenceGeometry) {
    made_geometry m = make_feature_geometry(feat);
    ASSERT_EQ(update_feat_srf_outlines(part, feat), K_OK);
    EXPECT_EQ(g_outlined, std::vector<int32_t>{m.plain->geom_id});
    EXPECT_EQ(m.plain->outline[1][2], m.plain->geom_id); // written into the surface's own box
    EXPECT_EQ(m.ref_geom->outline[1][2], 0.0);

    g_outlined.clear();
    set_feat_attr(feat, 9); // the feature's marked surfaces count too
    ASSERT_EQ(update_feat_srf_outlines(part, feat), K_OK);
    EXPECT_EQ(g_outlined, (std::vector<int32_t>{m.plain->geom_id, m.marked->geom_id}));

    fid_tab* idtab = feat->idtab_ptr;
    EXPECT_EQ(update_feat_srf_outlines(nullptr, feat), K_NONE_FOUND);
    EXPECT_EQ(update_feat_srf_outlines(part, nullptr), K_NONE_FOUND);
    feat->idtab_ptr = nullptr;
    EXPECT_EQ(update_feat_srf_outlines(part, feat), K_NONE_FOUND);
    EXPECT_EQ(settle_feat_edge_types(part, feat), K_NONE_FOUND);
    feat->idtab_ptr = idtab;

    unbind(FEAT_SRV_SURFACE_OUTLINE);
    std::string err;
    err = captured_err([&] { EXPECT_EQ(update_feat_srf_outlines(part, feat), K_FAILED); });
    EXPECT_NE(err.find("update_feat_srf_outlines"), std::string::npos) << err;
}

TEST_F(FeatHelpers, EveryEdgeOfTheFeatureIsSettled) {
    made_geometry m = make_feature_geometry(feat);
    ASSERT_EQ(m.edges[0]->type, UNINIT_EDGE);
    ASSERT_EQ(settle_feat_edge_types(part, feat), K_OK);
    EXPECT_EQ(g_settled, (std::vector<int32_t>{m.edges[0]->crv_id, m.edges[1]->crv_id}));
    EXPECT_EQ(m.edges[0]->type, 1);
    EXPECT_EQ(m.edges[1]->type, 1);
    unbind(FEAT_SRV_SETTLE_EDGE_TYPE);
    captured_err([&] { EXPECT_EQ(settle_feat_edge_types(part, feat), K_FAILED); });
}

TEST_F(FeatHelpers, TransformMovesSurfacesAndEntitiesButNotBackupsOrReferenceGeometry) {
    made_geometry m = make_feature_geometry(feat);
    set_fid_mode(KEY_REUSE, feat->idtab_ptr, feat->id);
    geom_record* backup = make_geom(SRF_HIST_BACKUP, m.plain->geom_id, -1);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    ASSERT_NE(backup, nullptr);
    sec_entity* ent = line();
    give(feat, {ent});

    EXPECT_EQ(transform_feat(k_identity, feat), 33); // the feature's own step answers
    EXPECT_EQ(g_moved_geoms, (std::vector<int32_t>{m.plain->geom_id, m.marked->geom_id}));
    EXPECT_EQ(g_moved_lists, std::vector<sec_entity*>{ent});
    EXPECT_EQ(g_step_feat, feat->id);

    g_moved_geoms.clear();
    g_moved_lists.clear();
    unbind(FEAT_SRV_TRANSFORM_STEP); // half a move is worse than none
    captured_err([&] { EXPECT_EQ(transform_feat(k_identity, feat), K_FAILED); });
    EXPECT_TRUE(g_moved_geoms.empty());
    EXPECT_TRUE(g_moved_lists.empty());
    EXPECT_EQ(transform_feat(k_identity, nullptr), K_INVALID_INPUT);
    captured_err([&] { EXPECT_EQ(transform_feat_geom(nullptr, feat, nullptr), K_INVALID_INPUT); });
}

TEST_F(FeatHelpers, CopiesSharingTheirSourcesPrimitiveMoveItOnceAndShareItAgain) {
    td_feature_record* copier = new_feat(932);
    fidtab_fix_bit_set(copier->idtab_ptr, 1588, 1);
    fidtab_fix_bit_set(copier->idtab_ptr, 2528, 1);
    set_fid_mode(KEY_REUSE, copier->idtab_ptr, copier->id);
    geom_record* source = make_geom(201, 1, 0);
    geom_record* copy = make_geom(SRF_HIST_COPY, source->geom_id, 0);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    ASSERT_TRUE(source && copy);
    source->geom_type = copy->geom_type = 34;
    srf_prim* prim = alloc_surf_prim(34);
    source->srf_prim_ptr = copy->srf_prim_ptr = prim;

    EXPECT_EQ(transform_feat(k_identity, copier), 33);
    ASSERT_EQ(g_moved_geoms.size(), 2u);
    int moved_prim = 0;
    for (const void* p : g_moved_prims)
        moved_prim += p == prim;
    EXPECT_EQ(moved_prim, 1);
    EXPECT_EQ(source->srf_prim_ptr, prim);
    EXPECT_EQ(copy->srf_prim_ptr, prim);
    copy->srf_prim_ptr = nullptr; // one owner for the part's release
}

TEST(FeatHelperArrays, AllEntriesSetAndPointerArraysFreed) {
    int32_t set_a = 4, set_b = 9, unset = 0;
    struct row {
        std::vector<void*> entries;
        int expected;
    };
    const row rows[] = {
        {{}, 0}, {{&set_a, &set_b}, 1}, {{&set_a, &unset}, 0}, {{&set_a, nullptr}, 0}};
    for (const row& r : rows) {
        void** entries = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
        for (void* e : r.entries)
            xar_append(&entries, 1, &e);
        EXPECT_EQ(all_entries_set(entries), r.expected);
        xar_free(&entries);
    }
    EXPECT_EQ(all_entries_set(nullptr), 0);

    void** owned = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
    for (int i = 0; i < 3; ++i) {
        void* block = getmem(16);
        xar_append(&owned, 1, &block);
    }
    free_ptr_array(&owned); // LeakSanitizer sees the blocks go
    EXPECT_EQ(owned, nullptr);
    free_ptr_array(&owned);
}
