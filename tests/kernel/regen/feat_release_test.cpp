// What regeneration keeps on a feature goes with it: the regeneration errors its records raise
// (a duplicate history records error 46 on the current feature), its topology increment and the
// geometry it parked, its quilts and facet representations in the part's lists, an import
// feature's data block. The store reaches these families by name; the process binds them as the
// kernel library's initialisation does. Leaks are the sanitizer build's to find: a record left
// behind by a release fails the run.
#include <regen/part_backup.h>
#include <regen/regen_errors.h>
#include <tessellation/facet_records.h>
#include <tessellation/feat_facets.h>

#include <store/annot_elem.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <units/model_units.h>
#include <units/units.h>

#include <geometry/srf_prim.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <store_test/features.h>
#include <store_test/histories.h>

#include <gtest/gtest.h>

#include <qb_test/alloc_counter.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the host heard and was asked.
int g_intf_data_cleaned = 0;
int g_intf_idtab_answer = 0;
int g_intf_idtab_calls = 0;
std::vector<int32_t> g_events;
int g_feat_item;

int clean_intf_data(void* data) {
    ++g_intf_data_cleaned;
    EXPECT_EQ(*static_cast<int32_t*>(data), 342);
    return 0;
}
int release_intf_idtab(sld_part*, td_feature_record*) {
    ++g_intf_idtab_calls;
    return g_intf_idtab_answer;
}
int notify_basic(int32_t event, sld_part*, void* item, int32_t, int32_t) {
    if (item == &g_feat_item)
        g_events.push_back(event);
    return 0;
}
void* feat_item(sld_part*, td_feature_record*) {
    return &g_feat_item;
}

template <typename F>
void bind(const char* name, F* fn) {
    ASSERT_TRUE(tal_bind(name, reinterpret_cast<tal_func>(fn)));
}

class bound_families : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        set_default_applinfotab();
        // As the kernel library's initialisation binds them.
        bind("add_rgerror", &add_rgerror);
        bind("release_gerror_ptrs", &release_gerror_ptrs);
        bind("release_fid_tab_regen_data", &release_fid_tab_regen_data);
        bind("release_part_backup", &release_part_backup);
        bind("feat_has_saved_geoms", &feat_has_saved_geoms);
        bind("feat_saved_geoms_drop", &feat_saved_geoms_drop);
        bind("unlink_feat_quilts", &unlink_feat_quilts);
        bind("unlink_feat_503_records", &unlink_feat_503_records);
        // The host's side.
        bind("clean_core_intf_feat_data", &clean_intf_data);
        bind("release_intf_feat_idtab", &release_intf_idtab);
        bind("MTrackNotifyBasic", &notify_basic);
        bind("UItemFeatAlloc", &feat_item);
    }
};
testing::Environment* const families_env = testing::AddGlobalTestEnvironment(new bound_families);

sec_entity* line(double x0, double y0, double x1, double y1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->end1[0] = x0;
    l->end1[1] = y0;
    l->end2[0] = x1;
    l->end2[1] = y1;
    return e;
}

template <class T>
T* xar_of(std::initializer_list<T> items, int32_t growth = 2) {
    auto* array = static_cast<T*>(xar_alloc(0, sizeof(T), growth));
    for (const T& item : items)
        xar_append(&array, 1, &item);
    return array;
}

int32_t* ids(std::initializer_list<int32_t> values) {
    return xar_of<int32_t>(values);
}

class FeatRelease : public testing::Test {
protected:
    sld_part* part = nullptr;
    sld_part* previous = nullptr;
    int old_run_mode = 0;

    void SetUp() override {
        old_run_mode = get_run_mode();
        set_run_mode(0); // a user run: a duplicate history is reported, nothing stops
        previous = get_cur_part();
        part = alloc_part_model();
        dbkey_add_default(part, nullptr); // key 0 names no record
        set_cur_part(part);
        g_events.clear();
    }
    void TearDown() override {
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(previous);
        free_g_model(part);
        set_run_mode(old_run_mode);
    }
    // A feature in the part's chain; one that a test cleans up itself stays out of it.
    td_feature_record* feature(int32_t form = 0, bool chained = true) {
        td_feature_record* f = store_test::new_hand_feature(part, form);
        if (!chained)
            return f;
        (part->last_feat_ptr ? part->last_feat_ptr->next_feat_ptr : part->first_feat_ptr) = f;
        part->last_feat_ptr = f;
        return f;
    }
    geom_record* registered_geom(int32_t type, srf_prim* prim) {
        geom_record* geom = alloc_geom_cur();
        geom->geom_type = type;
        geom->srf_prim_ptr = prim;
        geom->geom_id = dbkey_add_default(part, geom);
        return geom;
    }
    quilt_record* quilt_of(int32_t feat_id) {
        auto* quilt = static_cast<quilt_record*>(getmem(sizeof(quilt_record)));
        quilt->data_type = DB_TYPE_QUILT;
        quilt->feat_id = feat_id;
        quilt->used_by_feat_id = -1;
        return quilt;
    }
    static void add_rgerror_to(td_feature_record* f, int32_t kind) {
        td_feature_record* was = swap_cur_feat(f);
        ASSERT_EQ(add_rgerror(kind, 1, 2, 3, 0.5, 0.0, 0.0, nullptr, nullptr, nullptr), K_OK);
        swap_cur_feat(was);
    }
};

// A topology increment that owns something of every kind it can own, and points at what it does
// not own: a shared surface primitive (copy flag bit 0) and the part's own entity.
topo_increment* full_increment(srf_prim* not_owned, sec_entity* part_entity) {
    auto* incr = static_cast<topo_increment*>(getmem(sizeof(topo_increment)));
    std::memset(static_cast<void*>(incr), 0, sizeof *incr);
    incr_cntr_descr removed{ids({4, 5}), 4, 1, -1, {{0, 0}, {1, 1}}};
    incr_cntr_descr inserted{ids({6}), 6, 1, -1, {{0, 0}, {1, 1}}};
    incr_contours contour{nullptr, 3, xar_of<edge_record*>({nullptr}),
                          xar_of<incr_cntr_descr>({removed}), xar_of<incr_cntr_descr>({inserted})};
    incr->contours = xar_of<incr_contours>({contour});
    incr->crv_pnts = har_alloc(sizeof(incr_crv_pnts), 2);
    auto* pnts = static_cast<incr_crv_pnts*>(har_inflate(incr->crv_pnts));
    pnts->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(3, 4 * sizeof(double), 2));
    pnts->crv_pnt_arr2 = static_cast<double(*)[4]>(xar_alloc(2, 4 * sizeof(double), 2));
    incr->next_crv = har_alloc(sizeof(incr_next_crv), 2);
    har_inflate(incr->next_crv);
    incr->bnd_type = har_alloc(sizeof(incr_bnd_type), 2);
    sec_entity* copy = line(0, 0, 1, 0);
    copy->id = 77; // not the record registered under 77
    incr->ent_restore = xar_of<incr_ent_restore>({{1, copy, part_entity}});
    incr->qlt_used = xar_of<incr_qlt_used>({{nullptr, 9, 1, 0, ids({1, 2, 3})}});
    srf_prim* owned = alloc_surf_prim(SPLSRF);
    incr->srf_prim = xar_of<incr_srf_prim>(
        {{nullptr, 5, SPLSRF, 0, -1, owned, COONS, INCR_PRIM_NOT_OWNED, -1, not_owned}});
    incr_lo_restore lo{};
    lo.parent_arr = ids({1});
    lo.children2 = ids({2});
    lo.object_data = static_cast<lo_element*>(xar_alloc(2, sizeof(lo_element), 2));
    incr->lo_restore = xar_of<incr_lo_restore>({lo});
    auto* comp = static_cast<incr_composite_srfs*>(getmem(sizeof(incr_composite_srfs)));
    comp->cur_base_id = -1;
    comp->comp_srf_arr = xar_of<incr_comp_srf>({{1, 2, 0}});
    ae_incr change{};
    change.elem.gen_info.Children_Ids = ids({11, 12});
    incr->newobj_table = xar_of<incr_newobj>(
        {{NEWOBJ_MERGED_SRFS, xar_of<incr_merged_srf>({{1, -1, 2, {{0, 0}, {0, 0}}}})},
         {NEWOBJ_COMPOSITE_SRFS, comp},
         {NEWOBJ_ANNOT_ELEMS, xar_of<ae_incr>({change})}});
    incr->xform_increment = static_cast<incr_xform*>(getmem(sizeof(incr_xform)));
    auto diff = [] {
        auto* d = static_cast<incr_diff*>(getmem(sizeof(incr_diff)));
        d->list_id = 1;
        d->ids_inserted = ids({1});
        d->ids_removed = ids({2});
        return d;
    };
    incr->quilt_diff = diff();
    incr->lo_diff = diff();
    incr->geom_diff = xar_of<incr_diff*>({diff(), diff()});
    incr->objs_affected = static_cast<incr_objs_affected*>(getmem(sizeof(incr_objs_affected)));
    incr->objs_affected->edgs_affected = ids({3});
    incr->SpecTopolRefs = static_cast<incr_spec_topol_refs*>(getmem(sizeof(incr_spec_topol_refs)));
    incr->SpecTopolRefs->refs_n_status =
        static_cast<incr_refs_n_status*>(getmem(sizeof(incr_refs_n_status)));
    incr->SpecTopolRefs->refs_n_status->geom_refs = xar_of<incr_ref_status>({{1, -1}});
    incr->SpecTopolRefs->lists = static_cast<incr_ref_lists*>(getmem(sizeof(incr_ref_lists)));
    incr->SpecTopolRefs->lists->ids_in_solid = ids({1, 2});
    incr->orient = xar_of<incr_orient>({{nullptr, -1, 1, -1}});
    incr->topology_parents = ids({1});
    incr->replaced_srfs = xar_of<incr_replaced>({{nullptr, nullptr}});
    return incr;
}

// Parked geometry with one record of every kind, each with something of its own.
backup_holder* parked_geometry(topo_increment* forward) {
    auto* holder = static_cast<backup_holder*>(getmem(sizeof(backup_holder)));
    std::memset(static_cast<void*>(holder), 0, sizeof *holder);
    holder->sv_frst_geom = -1;
    holder->new_srfs = ids({20});
    holder->geom_iworks = ids({0});
    auto* backup = static_cast<geom_backup*>(getmem(sizeof(geom_backup)));
    std::memset(static_cast<void*>(backup), 0, sizeof *backup);
    geom_record* geom = alloc_geom();
    geom->geom_type = COONS;
    geom->srf_prim_ptr = alloc_surf_prim(COONS);
    geom->srf_prim_ptr->coons.p_le_ent = line(0, 0, 0, 1);
    add_srf_contour(geom, nullptr);
    backup->geoms = xar_of<geom_record*>({geom});
    edge_record* edge = alloc_edge();
    edge->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(2, 4 * sizeof(double), 4));
    backup->curves = xar_of<edge_record*>({edge});
    auto* quilt = static_cast<quilt_record*>(getmem(sizeof(quilt_record)));
    quilt->topol_ref_data = static_cast<topol_ref_rec*>(getmem(sizeof(topol_ref_rec)));
    backup->quilts = xar_of<quilt_record*>({quilt});
    auto* lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
    lo->parent_arr = ids({1});
    lo->object_data = static_cast<lo_element*>(xar_alloc(1, sizeof(lo_element), 2));
    backup->los = xar_of<logical_object*>({lo});
    auto* element = static_cast<ae_obj*>(getmem(sizeof(ae_obj)));
    element->gen_info.Children_Ids = ids({5});
    backup->annot_elems = xar_of<ae_obj*>({element});
    sec_entity* first = line(0, 0, 1, 1);
    sec_entity* second = line(1, 1, 2, 2);
    first->next_line_ptr = second;
    second->prev_line_ptr = first;
    backup->ent_list = first;
    backup->forward_incr = forward;
    holder->backup = backup;
    return holder;
}

} // namespace

// ---- Regeneration errors --------------------------------------------------------------------

TEST_F(FeatRelease, DuplicateHistoryLandsAsError46OnTheCurrentFeatureAndGoesWithIt) {
    td_feature_record* f = create_feature(part, 0);
    ASSERT_NE(f, nullptr);
    swap_cur_feat(f);
    set_fid_mode(KEY_ASSIGN, f->idtab_ptr, f->id);
    geom_record* first = make_geom(201, 7, 0);
    ASSERT_NE(first, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_NE(make_geom(201, 7, 0), nullptr);
    edge_record* e1 = make_edge(221, 1, 2, 3);
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(make_edge(221, 1, 2, 3), nullptr);
    testing::internal::GetCapturedStderr();

    rgerror** errors = f->idtab_ptr->gerrors;
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(xar_count(&errors), 2);
    struct expected {
        int32_t id, obj_class;
    } rows[] = {{first->geom_id, 1}, {e1->crv_id, 3}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(errors[i]->kind, 46);
        EXPECT_EQ(errors[i]->int_data[0], rows[i].id);
        EXPECT_EQ(errors[i]->int_data[1], rows[i].obj_class);
        EXPECT_EQ(errors[i]->int_data[2], 0);
        EXPECT_EQ(errors[i]->ptr_data[0], nullptr);
    }
    // Releasing the feature's records for regeneration drops its errors too.
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    EXPECT_EQ(release_feat_geom_list(part, f->idtab_ptr), K_OK);
    EXPECT_EQ(f->idtab_ptr->gerrors, nullptr);
    // New errors stay until the part goes: the sanitizer sees them freed with the id table.
    add_rgerror_to(f, 46);
    add_rgerror_to(f, 34);
}

TEST_F(FeatRelease, ErrorsWithoutACurrentFeatureAreRefused) {
    swap_cur_feat(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(add_rgerror(46, 1, 1, 0, 0, 0, 0, nullptr, nullptr, nullptr), K_FAILED);
    td_feature_record no_table{};
    no_table.t_feature = FEAT_KIND_FEATURE;
    swap_cur_feat(&no_table);
    EXPECT_EQ(add_rgerror(46, 1, 1, 0, 0, 0, 0, nullptr, nullptr, nullptr), K_FAILED);
    swap_cur_feat(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("add_rgerror"), std::string::npos);
    release_gerror_ptrs(nullptr);
    rgerror** none = nullptr;
    release_gerror_ptrs(&none);
    release_fid_tab_regen_data(nullptr);
}

TEST_F(FeatRelease, ReleasingTheIdTableObjectsDropsTheErrorsLast) {
    td_feature_record* f = feature();
    add_rgerror_to(f, 46);
    EXPECT_EQ(release_fid_tab_objs(part, f->idtab_ptr), K_OK);
    EXPECT_EQ(f->idtab_ptr->gerrors, nullptr);
}

// ---- Backup records ------------------------------------------------------------------------

TEST_F(FeatRelease, AFeatureWithAnIncrementAndParkedGeometryIsFreedWholeByItsCleanup) {
    td_feature_record* f = feature(0, false);
    // Outside the increment's ownership: a primitive a live surface holds and the part's entity.
    geom_record* holder_of_prim = registered_geom(COONS, alloc_surf_prim(COONS));
    sec_entity* own = line(5, 5, 6, 6);
    own->id = dbkey_add_default(part, own);
    f->topology_increment = full_increment(holder_of_prim->srf_prim_ptr, own);
    f->idtab_ptr->save_geoms = parked_geometry(full_increment(nullptr, nullptr));
    EXPECT_EQ(feat_has_saved_geoms(part, f), 1);

    td_feature_record* slot = f;
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_OK);
    EXPECT_EQ(slot, nullptr);
    // What the increment did not own is still there.
    EXPECT_EQ(holder_of_prim->srf_prim_ptr->coons.p_le_ent, nullptr);
    EXPECT_EQ(reinterpret_cast<sec_line*>(own)->end1[0], 5.0);
    dbkey_put(part, nullptr, own->id);
    release_sec_entity(own);
    release_geom(holder_of_prim);
}

TEST_F(FeatRelease, ParkedGeometryIsDroppedOnceAndAnEmptyHolderCountsAsNone) {
    td_feature_record* f = feature();
    EXPECT_EQ(feat_has_saved_geoms(part, f), 0);
    EXPECT_EQ(feat_saved_geoms_drop(part, f), K_FAILED);
    // A holder whose backup holds nothing is not saved geometry.
    f->idtab_ptr->save_geoms = static_cast<backup_holder*>(getmem(sizeof(backup_holder)));
    std::memset(static_cast<void*>(f->idtab_ptr->save_geoms), 0, sizeof(backup_holder));
    f->idtab_ptr->save_geoms->backup = static_cast<geom_backup*>(getmem(sizeof(geom_backup)));
    std::memset(static_cast<void*>(f->idtab_ptr->save_geoms->backup), 0, sizeof(geom_backup));
    EXPECT_EQ(feat_has_saved_geoms(part, f), 0);
    EXPECT_EQ(feat_saved_geoms_drop(part, f), K_OK);
    EXPECT_EQ(f->idtab_ptr->save_geoms, nullptr);
    EXPECT_EQ(feat_saved_geoms_drop(part, f), K_FAILED);

    // The backup's increment is the feature's own: it stays with the feature.
    f->topology_increment = full_increment(nullptr, nullptr);
    f->idtab_ptr->save_geoms = parked_geometry(f->topology_increment);
    EXPECT_EQ(feat_saved_geoms_drop(part, f), K_OK);
    EXPECT_NE(f->topology_increment->contours, nullptr);

    td_feature_record not_feature{};
    not_feature.t_feature = 18;
    EXPECT_EQ(feat_has_saved_geoms(part, &not_feature), 0);
    EXPECT_EQ(feat_saved_geoms_drop(part, &not_feature), K_FAILED);
    EXPECT_EQ(feat_saved_geoms_drop(part, nullptr), K_FAILED);
    release_part_backup(nullptr);
}

// A feature's backup released without its records leaves the parked records to whoever owns
// them, readable and whole; released with them, every block the backup held goes.
TEST_F(FeatRelease, BackupIsReleasedWithOrWithoutItsParkedRecords) {
    td_feature_record* f = feature();
    f->idtab_ptr->save_geoms = parked_geometry(nullptr);
    const geom_backup* backup = f->idtab_ptr->save_geoms->backup;
    geom_record* geom = backup->geoms[0];
    edge_record* edge = backup->curves[0];
    quilt_record* quilt = backup->quilts[0];
    logical_object* lo = backup->los[0];
    ae_obj* element = backup->annot_elems[0];
    release_feat_backup(f->idtab_ptr, 0, f);
    EXPECT_EQ(f->idtab_ptr->save_geoms, nullptr);
    EXPECT_EQ(geom->geom_type, COONS);
    ASSERT_NE(geom->srf_prim_ptr, nullptr);
    EXPECT_NE(geom->srf_prim_ptr->coons.p_le_ent, nullptr);
    EXPECT_EQ(xar_count(&edge->crv_pnt_arr), 2);
    EXPECT_NE(quilt->topol_ref_data, nullptr);
    EXPECT_EQ(xar_count(&lo->parent_arr), 1);
    EXPECT_EQ(xar_count(&element->gen_info.Children_Ids), 1);
    free_geom_record(geom);
    free_edge_record(edge);
    rlsmem(quilt->topol_ref_data);
    rlsmem(quilt);
    xar_free(&lo->parent_arr);
    xar_free(&lo->object_data);
    rlsmem(lo);
    xar_free(&element->gen_info.Children_Ids);
    rlsmem(element);

    long built = 0, left = 0;
    {
        qb_test::alloc_window window;
        f->idtab_ptr->save_geoms = parked_geometry(nullptr);
        built = window.live();
        release_feat_backup(f->idtab_ptr, 1, f);
        left = window.live();
    }
    EXPECT_EQ(f->idtab_ptr->save_geoms, nullptr);
    EXPECT_GT(built, 15);
    EXPECT_EQ(left, 0);
    // No holder, or no table: nothing to do.
    release_feat_backup(f->idtab_ptr, 1, f);
    release_feat_backup(nullptr, 1, f);
}

TEST_F(FeatRelease, RegenerationReleaseKeepsTheIncrementForFlag19OrParkedGeometry) {
    struct row {
        const char* name;
        bool flag19, parked;
        bool increment_kept, parked_kept;
    } rows[] = {
        {"plain", false, false, false, false},
        {"flag 19", true, false, true, false},
        {"parked geometry", false, true, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        td_feature_record* f = feature();
        if (r.flag19)
            f->indep_attributes |= 1 << 18;
        f->topology_increment = full_increment(nullptr, nullptr);
        if (r.parked)
            f->idtab_ptr->save_geoms = parked_geometry(nullptr);
        geom_record* geom = registered_geom(PLANE, alloc_surf_prim(PLANE));
        store_test::add_history(f->idtab_ptr, IDHIST_SURF, geom->geom_id, {100, 1, 0});
        const int32_t geom_id = geom->geom_id;
        EXPECT_EQ(feat_release_regen_data(part, f, 0, 0), K_OK);
        EXPECT_EQ(f->topology_increment != nullptr, r.increment_kept);
        EXPECT_EQ(f->idtab_ptr->save_geoms != nullptr, r.parked_kept);
        EXPECT_EQ(dbkey_get(part, geom_id), nullptr); // the feature's records went
    }
    EXPECT_EQ(feat_release_regen_data(part, nullptr, 0, 0), K_INVALID_INPUT);
    EXPECT_EQ(feat_release_data(part, nullptr), K_INVALID_INPUT);
}

TEST_F(FeatRelease, FullRegenerationReleaseTakesTheFeatureOutOfThePartsLists) {
    td_feature_record* f = feature();
    td_feature_record* other = feature();
    quilt_record* mine = quilt_of(f->id);
    quilt_record* theirs = quilt_of(other->id);
    mine->next_quilt_ptr = theirs;
    part->first_quilt_ptr = mine;
    auto* lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
    lo->db_type = DB_TYPE_LOGICAL_OBJECT;
    lo->lo_id = 4321; // not registered: it stays its owner's, only the chain lets go
    part->first_lo_ptr = lo;
    store_test::add_history(f->idtab_ptr, IDHIST_LO, lo->lo_id, {0, 0, 0, 0, 700});
    f->topology_increment = full_increment(nullptr, nullptr);

    EXPECT_EQ(feat_release_regen_data(part, f, 0, 1), K_OK);
    EXPECT_EQ(part->first_quilt_ptr, theirs);
    EXPECT_EQ(theirs->next_quilt_ptr, nullptr);
    EXPECT_EQ(part->first_lo_ptr, nullptr);
    EXPECT_EQ(f->topology_increment, nullptr);
    rlsmem(mine);
    part->first_quilt_ptr = nullptr;
    rlsmem(theirs);
    rlsmem(lo);
}

// ---- The part's lists ----------------------------------------------------------------------

TEST_F(FeatRelease, UnlinkingAFeaturesQuiltsAndFacetsLeavesTheOthersInOrder) {
    quilt_record* q[4] = {quilt_of(7), quilt_of(8), quilt_of(7), quilt_of(9)};
    for (int i = 0; i < 3; ++i)
        q[i]->next_quilt_ptr = q[i + 1];
    part->first_quilt_ptr = q[0];
    unlink_feat_quilts(part, 7);
    EXPECT_EQ(part->first_quilt_ptr, q[1]);
    EXPECT_EQ(q[1]->next_quilt_ptr, q[3]);
    EXPECT_EQ(q[3]->next_quilt_ptr, nullptr);
    unlink_feat_quilts(nullptr, 7);
    unlink_feat_quilts(part, 12345); // none of its quilts: nothing changes
    EXPECT_EQ(part->first_quilt_ptr, q[1]);
    part->first_quilt_ptr = nullptr;

    new_faceted_qlt facets[3]{};
    const int32_t owners[3] = {5, 6, 5};
    for (int i = 0; i < 3; ++i) {
        facets[i].type = 630;
        facets[i].feat_id = owners[i];
        facets[i].next_fct_rep = i < 2 ? &facets[i + 1] : nullptr;
    }
    part->first_fct_rep_ptr = &facets[0];
    td_feature_record owner{};
    owner.id = 5;
    EXPECT_EQ(unlink_feat_503_records(part, &owner), K_OK);
    EXPECT_EQ(part->first_fct_rep_ptr, &facets[1]);
    EXPECT_EQ(facets[1].next_fct_rep, nullptr);
    EXPECT_EQ(unlink_feat_503_records(nullptr, &owner), K_INVALID_INPUT);
    EXPECT_EQ(unlink_feat_503_records(part, nullptr), K_INVALID_INPUT);
    part->first_fct_rep_ptr = nullptr;
    for (quilt_record* quilt : q)
        rlsmem(quilt);
}

TEST_F(FeatRelease, CleanupUnlinksTheFeaturesFacetsAndFreesItsImportData) {
    td_feature_record* f = feature(0, false);
    new_faceted_qlt facets{};
    facets.feat_id = f->id;
    part->first_fct_rep_ptr = &facets;
    f->dat_ptr = getmem(4 * sizeof(int32_t));
    *static_cast<int32_t*>(f->dat_ptr) = 342;
    g_intf_data_cleaned = 0;
    td_feature_record* slot = f;
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_OK);
    EXPECT_EQ(part->first_fct_rep_ptr, nullptr);
    EXPECT_EQ(g_intf_data_cleaned, 1); // and the block is freed: the sanitizer checks
}

// ---- Import features ------------------------------------------------------------------------

TEST_F(FeatRelease, AnImportFeatureMergedAsItIsLeavesItsRecordsToTheImportFamily) {
    constexpr int32_t form_import = 932;
    for (int answer : {0, 13}) {
        SCOPED_TRACE(answer);
        td_feature_record* f = feature(form_import);
        f->feat_type_ptr->param_choice_ptr =
            static_cast<feat_param_choice*>(getmem(sizeof(feat_param_choice)));
        std::memset(static_cast<void*>(f->feat_type_ptr->param_choice_ptr), 0,
                    sizeof(feat_param_choice));
        f->feat_type_ptr->param_choice_ptr->misc_choice[1] = 1 << 8; // choice 40
        geom_record* geom = registered_geom(PLANE, alloc_surf_prim(PLANE));
        const int32_t id = geom->geom_id;
        store_test::add_history(f->idtab_ptr, IDHIST_SURF, id, {100, 1, 0});
        g_intf_idtab_answer = answer;
        g_intf_idtab_calls = 0;
        EXPECT_EQ(release_feat_regen_geoms(part, f, 0), K_OK);
        EXPECT_EQ(g_intf_idtab_calls, 1);
        // 13 hands the work back to the kernel; any other answer means it is done.
        EXPECT_EQ(dbkey_get(part, id) == nullptr, answer == 13);
        // With the keep flag the import family is not asked.
        EXPECT_EQ(release_feat_regen_geoms(part, f, 1), K_OK);
        EXPECT_EQ(g_intf_idtab_calls, 1);
        EXPECT_EQ(dbkey_get(part, id), nullptr);
    }
}

TEST_F(FeatRelease, ACopySurfaceThatTakesItsSourcesPrimitiveIsAnnounced) {
    td_feature_record* f = feature(932);
    fidtab_fix_bit_set(f->idtab_ptr, 1588, 1);
    ASSERT_EQ(feat_fix1588_applies(f), 1);
    geom_record* source = registered_geom(PLANE, alloc_surf_prim(PLANE));
    geom_record* copy = registered_geom(PLANE, nullptr);
    store_test::add_history(f->idtab_ptr, IDHIST_SURF, source->geom_id, {100, 1, 0});
    store_test::add_history(f->idtab_ptr, IDHIST_SURF, copy->geom_id,
                            {SRF_HIST_COPY, source->geom_id, 0});
    EXPECT_EQ(share_copy_srf_prims(part, f, 0, 0), K_OK);
    EXPECT_EQ(copy->srf_prim_ptr, source->srf_prim_ptr);
    EXPECT_EQ(g_events, std::vector<int32_t>{5324});

    // Switched off, the copy is still given the primitive, silently.
    copy->srf_prim_ptr = nullptr;
    EXPECT_EQ(set_srf_prim_notification(0), 1);
    EXPECT_EQ(share_copy_srf_prims(part, f, 0, 0), K_OK);
    EXPECT_EQ(copy->srf_prim_ptr, source->srf_prim_ptr);
    EXPECT_EQ(g_events.size(), 1u);
    set_srf_prim_notification(1);
    // The copy stands on its source's primitive without a share: it lets go before the release.
    copy->srf_prim_ptr = nullptr;
}

TEST_F(FeatRelease, AFeatureFreedWithoutAPartStillTakesItsBackupRecords) {
    auto* f = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    f->t_feature = FEAT_KIND_FEATURE;
    f->feat_type_ptr = static_cast<feat_type*>(getmem(sizeof(feat_type)));
    f->id = -3; // marked as being freed
    alloc_fid_tab(&f->idtab_ptr, 1);
    f->topology_increment = full_increment(nullptr, nullptr);
    f->idtab_ptr->save_geoms = parked_geometry(full_increment(nullptr, nullptr));
    add_rgerror_to(f, 46);
    td_feature_record* slot = f;
    EXPECT_EQ(g_model_feat_cleanup(nullptr, &slot), K_OK);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(get_cur_part(), part);
}
