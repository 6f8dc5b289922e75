// The parts, feature and source geometry the feature backup tests share.
#pragma once

#include <store/feat_backup.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

struct backup_fixture : testing::Test {
    sld_part source{};
    sld_part backup{};
    sld_part other{};
    td_feature_record feature{};
    td_feature_record stranger{};
    void SetUp() override {
        source.type = backup.type = other.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&source, 64, DBKEY_KIND_PLAIN), K_OK);
        ASSERT_EQ(dbkey_init(&backup, 64, DBKEY_KIND_PLAIN), K_OK);
        feature.id = 12;
        feature.t_feature = 3;
        alloc_fid_tab(&feature.idtab_ptr, 1);
        stranger.id = 13;
        stranger.t_feature = 3;
        alloc_fid_tab(&stranger.idtab_ptr, 1);
        set_cur_part(&other);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, -1);
        set_cur_part(nullptr);
        free_fid_tab(feature.idtab_ptr);
        free_fid_tab(stranger.idtab_ptr);
        xar_free_attr();
        dbkey_release(&source);
        dbkey_release(&backup);
    }
    void xar_free_attr() { xar_free(&source.attrib_array); }
};

} // namespace

namespace {

// Gives the feature a surface history (type, 7, -1) for surface `id` and registers a surface
// record of that id in the source part.
void add_surface(backup_fixture& f, geom_record& srf, int32_t id, int32_t type) {
    srf.geom_id = id;
    srf.db_type = DB_TYPE_GEOM;
    ASSERT_EQ(dbkey_put(&f.source, &srf, id), K_OK);
    idhist_key* key = nullptr;
    ASSERT_EQ(IdhistAlloc(IDHIST_SURF, &key), K_OK);
    const int32_t key1 = 7, key2 = -1;
    SurfhistSet(key, &type, &key1, &key2);
    void* rec = nullptr;
    EXPECT_EQ(FeatureIdhistAdd(f.feature.idtab_ptr, id, key, IDHIST_SURF, &rec), K_OK);
    IdhistFree(key);
}

} // namespace

namespace {

constexpr int32_t plane_type = 34;

// Two plane surfaces of the feature, (200, 7, -1) and (200, 8, -1), joined by one edge
// (201, a, b, -1); each surface has one contour starting at the edge.
struct source_geometry {
    geom_record* a = nullptr;
    geom_record* b = nullptr;
    edge_record* e = nullptr;
};

void add_hist(fid_tab* idtab, int32_t kind, int32_t id, std::initializer_list<int32_t> keys) {
    idhist_key* key = nullptr;
    ASSERT_EQ(IdhistAlloc(kind, &key), K_OK);
    const int32_t* k = keys.begin();
    const int32_t none = -1;
    if (kind == IDHIST_SURF)
        SurfhistSet(key, &k[0], &k[1], &k[2]);
    else
        EdgehistSet(key, &k[0], &k[1], &k[2], &k[3], &none);
    void* rec = nullptr;
    EXPECT_EQ(FeatureIdhistAdd(idtab, id, key, kind, &rec), K_OK);
    IdhistFree(key);
}

geom_record* plane(sld_part* part, int32_t id, double umax) {
    geom_record* g = alloc_geom();
    g->geom_id = id;
    g->feat_id = 12;
    g->geom_type = plane_type;
    g->srf_prim_ptr = alloc_surf_prim(plane_type);
    g->orient = -1;
    g->envlp[1][0] = umax;
    g->envlp[1][1] = 3.0;
    g->outline[1][2] = 5.0;
    EXPECT_EQ(dbkey_put(part, g, id), K_OK);
    return g;
}

source_geometry build_source(backup_fixture& f) {
    source_geometry s;
    s.a = plane(&f.source, 40, 2.0);
    s.b = plane(&f.source, 41, 4.0);
    s.e = alloc_edge();
    s.e->crv_id = 42;
    s.e->feat_id = 12;
    s.e->type = 3;
    s.e->crv_pnt_dir[0] = 1;
    s.e->crv_pnt_dir[1] = -1;
    s.e->crv_hdr_geom_ptr[0] = s.a;
    s.e->crv_hdr_geom_ptr[1] = s.b;
    s.e->next_crv_hdr_ptr[0] = s.e->next_crv_hdr_ptr[1] = s.e;
    s.e->ref_geom[0] = s.a;
    const double pts[2][4] = {{0, 0, 1, 1}, {2, 0, 1, 0}};
    s.e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(0, sizeof(pts[0]), 4));
    xar_append(&s.e->crv_pnt_arr, 2, pts);
    EXPECT_EQ(dbkey_put(&f.source, s.e, 42), K_OK);
    add_srf_contour(s.a, s.e);
    add_srf_contour(s.b, s.e);
    add_hist(f.feature.idtab_ptr, IDHIST_SURF, 40, {200, 7, -1});
    add_hist(f.feature.idtab_ptr, IDHIST_SURF, 41, {200, 8, -1});
    add_hist(f.feature.idtab_ptr, IDHIST_EDGE, 42, {201, 40, 41, -1});
    return s;
}

void free_source(backup_fixture& f, source_geometry& s) {
    dbkey_put(&f.source, nullptr, 40);
    dbkey_put(&f.source, nullptr, 41);
    dbkey_put(&f.source, nullptr, 42);
    free_geom_record(s.a);
    free_geom_record(s.b);
    free_edge_record(s.e);
}

// Releases whatever the backup part holds under `ids`.
void free_backup(backup_fixture& f, std::initializer_list<int32_t> ids) {
    set_cur_part(&f.backup);
    for (int32_t id : ids) {
        if (id <= 0)
            continue;
        if (auto* g = static_cast<geom_record*>(dbkey_match(nullptr, &f.backup, id, OBJ_TYPE_SURFACE)))
            release_geom(g);
        else if (auto* e = static_cast<edge_record*>(dbkey_match(nullptr, &f.backup, id, OBJ_TYPE_EDGE)))
            release_edge(e);
    }
    set_cur_part(&f.other);
}

} // namespace
