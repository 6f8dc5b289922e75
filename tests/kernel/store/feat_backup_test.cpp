// Feature geometry backups with no host function bound: refused calls, the id context check, and
// the current part and id context put back afterwards.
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
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "feat_backup_fixture.h"

using qb_test::stderr_of;

TEST_F(backup_fixture, NullInputIsRefused) {
    EXPECT_EQ(backup_feat_geometry(nullptr, &backup, &feature, 2), K_INVALID_INPUT);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, nullptr, 2), K_INVALID_INPUT);
    EXPECT_EQ(backup_feat_geometry_in(&source, nullptr, &feature, 0), K_INVALID_INPUT);
}

TEST_F(backup_fixture, BackupModeNeedsTheHostsConsent) {
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, 0), K_FAILED);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_NO_RELINK), K_FAILED);
    // Restoring or copying with own histories does not ask.
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_RESTORE), K_OK);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_OK);
}

TEST_F(backup_fixture, SourceWithAttribute81IsRefused) {
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    set_part_attr_bit(81 - 1, &source.attrib_array); // attribute n is bit n - 1
    refresh_part_attr_count(&source, 0);
    ASSERT_EQ(get_part_attr(&source, 81), 1);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_FAILED);
    EXPECT_EQ(get_cur_part(), &other);
}

TEST_F(backup_fixture, ContextOfAnotherFeatureIsReported) {
    set_fid_mode(KEY_REUSE, stranger.idtab_ptr, stranger.id);
    std::string out = stderr_of([&] {
        EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_FAILED);
    });
    EXPECT_NE(out.find("invalid fid_mode"), std::string::npos) << out;
    EXPECT_EQ(get_cur_part(), &other);
    // The feature's table with another id is no better.
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, stranger.id);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_FAILED);
}

TEST_F(backup_fixture, FeatureWithoutGeometryMakesNoBackup) {
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_OK);
    EXPECT_EQ(feature.indep_attributes & FEAT_HAS_BACKUP_FLAG, 0);
    EXPECT_EQ(get_cur_part(), &other);
}

TEST_F(backup_fixture, WrapperInstallsAndRestoresTheContext) {
    set_fid_mode(KEY_ASSIGN, stranger.idtab_ptr, stranger.id);
    EXPECT_EQ(backup_feat_geometry_in(&source, &backup, &feature, 1), K_OK);
    int32_t mode = -9, feat_id = -9;
    fid_tab* idtab = nullptr;
    get_fid_mode(&mode, &idtab, &feat_id);
    EXPECT_EQ(mode, KEY_ASSIGN);
    EXPECT_EQ(idtab, stranger.idtab_ptr);
    EXPECT_EQ(feat_id, stranger.id);
    EXPECT_EQ(get_cur_part(), &other);
    // Backup mode without the host's consent stays refused through the wrapper.
    EXPECT_EQ(backup_feat_geometry_in(&source, &backup, &feature, 0), K_FAILED);
}

TEST_F(backup_fixture, HistoriesTakenByPassAndMode) {
    // A taken history gives a copy in the backup part (the source surface has no primitive);
    // one passed over gives none.
    struct row {
        int32_t hist_type, flags;
        bool taken;
    } rows[] = {
        {200, FEAT_BACKUP_OWN_HIST, true},
        {265, FEAT_BACKUP_OWN_HIST, true},
        {265, FEAT_BACKUP_RESTORE, true},
        {200, FEAT_BACKUP_RESTORE, false},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        geom_record srf{};
        add_surface(*this, srf, 2, r.hist_type);
        set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
        EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, r.flags), K_OK)
            << r.hist_type << " " << r.flags;
        const int32_t made = find_srf_id_by_hist(feature.idtab_ptr, r.hist_type,
                                                 r.flags == FEAT_BACKUP_RESTORE ? 7 : 7, -1);
        auto* copy =
            made > 0
                ? static_cast<geom_record*>(dbkey_match(nullptr, &backup, made, OBJ_TYPE_SURFACE))
                : nullptr;
        EXPECT_EQ(copy != nullptr, r.taken) << r.hist_type << " " << r.flags;
        EXPECT_EQ(get_cur_part(), &other);
        EXPECT_EQ((feature.indep_attributes & FEAT_HAS_BACKUP_FLAG) != 0, r.taken);
        if (copy) {
            EXPECT_NE(copy, &srf);
            set_cur_part(&backup);
            release_geom(copy);
            set_cur_part(&other);
        }
        feature.indep_attributes = 0;
        dbkey_put(&source, nullptr, 2);
    }
}

TEST_F(backup_fixture, CopyWithOwnHistoriesKeepsIdsAndRelinksInsideTheBackup) {
    source_geometry s = build_source(*this);
    // The edge's flags travel with the rest of the record.
    set_edge_flag1(s.e);
    set_edge_flag2(s.e);
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_OK);
    EXPECT_NE(feature.indep_attributes & FEAT_HAS_BACKUP_FLAG, 0);
    auto* a = static_cast<geom_record*>(dbkey_match(nullptr, &backup, 40, OBJ_TYPE_SURFACE));
    auto* b = static_cast<geom_record*>(dbkey_match(nullptr, &backup, 41, OBJ_TYPE_SURFACE));
    auto* e = static_cast<edge_record*>(dbkey_match(nullptr, &backup, 42, OBJ_TYPE_EDGE));
    ASSERT_TRUE(a && b && e);
    EXPECT_TRUE(a != s.a && b != s.b && e != s.e);
    // The surface's data, a primitive of its own, one contour starting at the copied edge.
    EXPECT_EQ(a->geom_type, plane_type);
    EXPECT_EQ(a->orient, -1);
    EXPECT_EQ(a->envlp[1][0], 2.0);
    EXPECT_EQ(b->envlp[1][0], 4.0);
    EXPECT_EQ(a->outline[1][2], 5.0);
    EXPECT_EQ(a->feat_id, 12);
    EXPECT_EQ(a->model_ptr, &backup);
    ASSERT_NE(a->srf_prim_ptr, nullptr);
    EXPECT_NE(a->srf_prim_ptr, s.a->srf_prim_ptr);
    ASSERT_NE(a->frst_cntr_ptr, nullptr);
    EXPECT_EQ(a->frst_cntr_ptr->next_cntr_ptr, nullptr);
    EXPECT_EQ(a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, e);
    EXPECT_EQ(b->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, e);
    // The edge is the source's record over its own identity: it points at the copies only, and
    // has its own points.
    EXPECT_EQ(e->crv_id, 42);
    EXPECT_EQ(e->feat_id, 12);
    EXPECT_EQ(e->model_ptr, &backup);
    EXPECT_EQ(e->type, 3);
    EXPECT_EQ(is_edge_flag1_set(e), 1);
    EXPECT_EQ(edge_flag2_is_set(e), 1);
    EXPECT_EQ(e->crv_pnt_dir[0], 1);
    EXPECT_EQ(e->crv_pnt_dir[1], -1);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], a);
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], b);
    EXPECT_EQ(e->next_crv_hdr_ptr[0], e);
    EXPECT_EQ(e->ref_geom[0], a);
    EXPECT_EQ(e->ref_geom[1], nullptr);
    ASSERT_NE(e->crv_pnt_arr, nullptr);
    EXPECT_NE(e->crv_pnt_arr, s.e->crv_pnt_arr);
    EXPECT_EQ(xar_count(&e->crv_pnt_arr), 2);
    EXPECT_EQ(e->crv_pnt_arr[1][0], 2.0);
    // The source is untouched.
    EXPECT_EQ(s.e->crv_hdr_geom_ptr[0], s.a);
    EXPECT_EQ(s.a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, s.e);
    EXPECT_EQ(get_cur_part(), &other);

    // A second copy replaces the first under the same ids.
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_OK);
    auto* e2 = static_cast<edge_record*>(dbkey_match(nullptr, &backup, 42, OBJ_TYPE_EDGE));
    auto* a2 = static_cast<geom_record*>(dbkey_match(nullptr, &backup, 40, OBJ_TYPE_SURFACE));
    ASSERT_TRUE(e2 && a2);
    EXPECT_EQ(e2->crv_hdr_geom_ptr[0], a2);
    free_backup(*this, {40, 41, 42});
    free_source(*this, s);
}

TEST_F(backup_fixture, WithoutRelinkTheCopiesHoldNoSourcePointer) {
    source_geometry s = build_source(*this);
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature,
                                   FEAT_BACKUP_OWN_HIST | FEAT_BACKUP_NO_RELINK),
              K_OK);
    auto* a = static_cast<geom_record*>(dbkey_match(nullptr, &backup, 40, OBJ_TYPE_SURFACE));
    auto* e = static_cast<edge_record*>(dbkey_match(nullptr, &backup, 42, OBJ_TYPE_EDGE));
    ASSERT_TRUE(a && e);
    EXPECT_EQ(a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, nullptr);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(e->crv_hdr_geom_ptr[side], nullptr);
        EXPECT_EQ(e->next_crv_hdr_ptr[side], nullptr);
        EXPECT_EQ(e->ref_geom[side], nullptr);
    }
    free_backup(*this, {40, 41, 42});
    free_source(*this, s);
}
